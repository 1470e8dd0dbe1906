// Bank files as anybody with access to the workstation may leave them: each is refused with the
// message the person at the workstation sees, or read, and the program goes on: no crash, no
// hang, and memory within a few copies of the file.

#include "core/category.h"
#include "core/examsession.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "fakes.h"
#include "support/peakmemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

constexpr qint64 MB = 1000 * 1000;

QString failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return QString();
}

const Category& cat(CategoryId id)
{
    return category(id);
}

const QString konstPath = QDir::toNativeSeparators(QStringLiteral("subdivision/kz/konst.tst"));

// The file of a bank inside a program folder, its folders made.
QString bankFile(const QString& folder, const Category& c)
{
    QDir().mkpath(folder + QStringLiteral("subdivision/kz"));
    return folder + QStringLiteral("subdivision/kz/") + c.bankFile;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The encoded text of a bank's lines, each followed by CR LF, as one file line.
QByteArray encodedLines(const QStringList& lines)
{
    return encodeBank(QStringList{lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")});
}

// Writes `unit` again and again until the file holds at least `size` bytes.
bool writeRepeated(const QString& path, const QByteArray& unit, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    while (chunk.size() < 4 * 1024 * 1024)
        chunk += unit;
    for (qint64 written = 0; written < size; written += chunk.size()) {
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

const QStringList oneQuestion = {"[konst] 1", "Сұрақ?", "+Иә", "-Жоқ", "\\/"};

// A load of a sound bank after a refused one shows that nothing stayed broken.
void expectSoundBankLoads()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(writeBytes(bankFile(folder, cat(CategoryId::konst)), encodeBank(oneQuestion)));
    EXPECT_EQ(loadBank(folder, "kz", cat(CategoryId::konst)), oneQuestion);
}

TEST(HostileBank, EachBadFileIsRefusedWithItsMessage)
{
    const QString cannotOpen = "Cannot open file \"" + konstPath + "\". ";
    const QString at = "Question bank " + konstPath + ", line ";
    const QByteArray sound = encodeBank({"[konst]", "Q", "+A", "\\/"}); // 18 groups, no final break
    struct Row
    {
        const char* name;
        std::function<void(const QString& path)> make;
        QString message;
    };
    const Row rows[] = {
        {"empty", [](const QString& p) { writeBytes(p, {}); }, "List index out of bounds (0)"},
        {"binary garbage: the head of a PNG picture",
         [](const QString& p) { writeBytes(p, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)); },
         "'$PNG\r' is not a valid integer value"},
        {"cut three characters into a group: the rest is not examined, the block has no end",
         [&](const QString& p) { writeBytes(p, sound.left(17 * 6 + 3)); }, "List index out of bounds (4)"},
        {"cut four characters into a group: the line break the reader adds lands among the digits",
         [&](const QString& p) { writeBytes(p, sound.left(17 * 6 + 4)); },
         "'$002\r' is not a valid integer value"},
        {"a non-hexadecimal digit",
         [&](const QString& p) { writeBytes(p, sound.left(6) + "x04Z8y" + sound.mid(12)); },
         "'$04Z8' is not a valid integer value"},
        {"only filler characters", [](const QString& p) { writeBytes(p, QByteArray(600, 'y')); },
         "'$yyyy' is not a valid integer value"},
        {"only line breaks", [](const QString& p) { writeBytes(p, QByteArray(600, '\n')); },
         "'$\n\r\n\r' is not a valid integer value"},
        {"the tag on every line: the last answer is taken for a tag line without a question",
         [](const QString& p) {
             writeBytes(p, encodeBank({"[konst]", "[konst] Q", "+[konst]", "\\/"}));
         },
         at + "3: the question has no question line (the terminator follows the tag line)"},
        {"a block with six answers",
         [](const QString& p) {
             writeBytes(p, encodeBank({"[konst]", "Q", "1", "2", "3", "4", "5", "+6", "\\/"}));
         },
         at + "1: the question has more than five answers"},
        {"the file is missing", [](const QString&) {}, cannotOpen + "No such file or directory"},
        {"a folder where the file should be", [](const QString& p) { QDir().mkpath(p); },
         cannotOpen + "Is a directory"},
        // Permissions do not bind the super-user, who may run these tests; a path through a file
        // cannot be opened by anybody (BankFile.UnreadableFileFailsWithPathAndReason covers chmod 000).
        {"a file where the language folder should be: the path leads through a file",
         [](const QString& p) {
             const QString languageFolder = QFileInfo(p).path();
             QDir(languageFolder).removeRecursively();
             writeBytes(languageFolder, "not a folder");
         },
         cannotOpen + "Not a directory"},
        {"a link to itself", [](const QString& p) { QFile::link(p, p); },
         cannotOpen + "Too many levels of symbolic links"},
        {"a named pipe that nobody writes to", [](const QString& p) { ::mkfifo(QFile::encodeName(p), 0600); },
         cannotOpen + "Not a regular file"},
        {"a link to an endless device", [](const QString& p) { QFile::link("/dev/zero", p); },
         cannotOpen + "Not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        row.make(bankFile(folder, cat(CategoryId::konst)));
        EXPECT_EQ(failureOf([&] { loadBank(folder, "kz", cat(CategoryId::konst)); }), row.message);
        expectSoundBankLoads();
    }
}

TEST(HostileBank, ByteOrderMarksInsideTheTextAreCharactersLikeAnyOther)
{
    // U+FEFF and U+FFFE are code units like any other once decoded: a line that begins with one
    // keeps it and is not turned around, and a group holding one among its digits names it.
    const QStringList lines = {QStringLiteral("\uFEFF[konst] 1"), QStringLiteral("\uFFFE\u4100\u4200?"),
                               QStringLiteral("+\uFEFF"), QStringLiteral("\uFEFF-no"), "\\/"};
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(writeBytes(bankFile(folder, cat(CategoryId::konst)), encodeBank(lines)));
    EXPECT_EQ(loadBank(folder, "kz", cat(CategoryId::konst)), lines);
    EXPECT_EQ(decodeBank(QString::fromLatin1(encodeBank(lines))), lines);

    EXPECT_EQ(failureOf([] { decodeBank(QStringLiteral("x0041yx\uFEFF041y")); }),
              QStringLiteral("'$\uFEFF041' is not a valid integer value"));
}

// A scratch installation of six sound banks, each holding its quota once, and a session on it.
class HostileBankComposition : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + QLatin1Char('/');
    FakeTestView view;
    FakeBoxes boxes;
    FixedRandom random{4242};
    SteppingClock clock;
    ExamSession session{view, boxes, random, clock};

    void SetUp() override
    {
        session.setEvents(&view);
        ASSERT_TRUE(dir.isValid());
        for (const Category& c : categories())
            ASSERT_TRUE(writeBank(folder, "kz", c.key, bankLines(subjectQuestions(c.tag, c.key, c.count))));
    }

    void compose() { session.compose(Registration{}, folder); }

    // The questions placed in the test, in test order.
    QStringList placedQuestions() const
    {
        QStringList out;
        for (const QuestionBlock& block : session.record().questions)
            out << block.question();
        return out;
    }
};

QString shortBank(const QString& key, const QString& tag, int found, int needed)
{
    return QStringLiteral("В банке вопросов \"%1\" (язык kz) недостаточно вопросов с меткой %2: найдено %3, "
                          "нужно %4. Повторы и вопросы, уже выбранные из других банков, не засчитываются.")
        .arg(QDir::toNativeSeparators("subdivision/kz/" + key + ".tst"), tag)
        .arg(found)
        .arg(needed);
}

TEST_F(HostileBankComposition, BanksThatCannotMakeATestStopItWithTheirMessage)
{
    std::vector<BankQuestion> sharedWithKonst = subjectQuestions("[pravoohr]", "pravoohr", 15);
    for (const BankQuestion& q : subjectQuestions("[konst]", "konst", 5))
        sharedWithKonst.push_back({"[pravoohr] copy", q.question, q.answers});
    std::vector<BankQuestion> tagInOtherCase = subjectQuestions("[Konst]", "konst", 12);

    struct Row
    {
        const char* name;
        CategoryId id;
        std::vector<BankQuestion> bank;
        QString message;
    };
    const Row rows[] = {
        {"no tags: the questions carry the tag in another case", CategoryId::konst, tagInOtherCase,
         shortBank("konst", "[konst]", 0, 10)},
        {"fewer questions than the quota", CategoryId::konst, subjectQuestions("[konst]", "konst", 9),
         shortBank("konst", "[konst]", 9, 10)},
        {"the same questions in two subjects' banks", CategoryId::pravoohr, sharedWithKonst,
         shortBank("pravoohr", "[pravoohr]", 15, 20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Category& c = cat(row.id);
        ASSERT_TRUE(writeBank(folder, "kz", c.key, bankLines(row.bank)));
        ExamSession failing(view, boxes, random);
        EXPECT_EQ(failureOf([&] { failing.compose(Registration{}, folder); }), row.message);
        ASSERT_TRUE(writeBank(folder, "kz", c.key, bankLines(subjectQuestions(c.tag, c.key, c.count))));
    }
    // Mended banks make a test in the same program.
    compose();
    EXPECT_EQ(placedQuestions().size(), 70);
    EXPECT_EQ(placedQuestions().removeDuplicates(), 0);
}

TEST_F(HostileBankComposition, QuestionsWithoutAnswersCanOnlyBePutOffAndTheClockEndsTheTest)
{
    std::vector<BankQuestion> bank = subjectQuestions("[logic]", "logic", 10);
    for (BankQuestion& q : bank)
        q.answers.clear();
    ASSERT_TRUE(writeBank(folder, "kz", "logic", bankLines(bank)));
    compose();

    const int firstLogic = session.record().questionTotal() - 10;
    while (session.record().currentQuestion < firstLogic)
        session.postpone();
    EXPECT_TRUE(view.shownChoices().empty());
    EXPECT_FALSE(view.nextEnabled); // no choice to click, so no answer
    session.postpone();
    EXPECT_EQ(session.record().currentQuestion, firstLogic + 1);

    for (int tick = 0; tick < 70 * 60 && !session.finished(); ++tick)
        session.tick();
    EXPECT_TRUE(session.finished());
    EXPECT_EQ(view.steps, (QStringList{"stopClock", "hideTest", "makeResults", "showResults"}));
}

// The big rows: the load must hold at most a few copies of the file. Figures are checked only
// where the peak can be measured and no sanitizer keeps freed memory from being used again.
void expectPeakWithin(qint64 peak, qint64 fileSize, int copies)
{
    if (peak < 0 || underAddressSanitizer)
        return;
    EXPECT_LE(peak, copies * fileSize)
        << "peak " << peak / MB << " MB for a file of " << fileSize / MB << " MB";
}

TEST_F(HostileBankComposition, A200MegabyteBankMakesATestWithinAFewCopiesOfItsSize)
{
    // 20 questions again and again: the bank is sound, only large.
    const qint64 size = (underAddressSanitizer ? 40 : 200) * MB;
    const QString path = bankFile(folder, cat(CategoryId::konst));
    ASSERT_TRUE(writeRepeated(path, encodedLines(bankLines(subjectQuestions("[konst]", "konst", 20))), size));
    const qint64 fileSize = QFileInfo(path).size();

    const bool measured = PeakMemory::reset();
    const qint64 before = PeakMemory::peakBytes();
    compose();
    const qint64 after = PeakMemory::peakBytes();
    ASSERT_TRUE(QFile::remove(path));

    QStringList konst = placedQuestions().mid(0, 10);
    EXPECT_EQ(konst.removeDuplicates(), 0);
    for (const QString& q : konst)
        EXPECT_TRUE(q.startsWith("konst вопрос ")) << q.toStdString();
    expectPeakWithin(measured ? after - before : -1, fileSize, 3);
}

TEST_F(HostileBankComposition, A50MegabyteLineIsAQuestionLikeAnyOther)
{
    // One question of the bank is one line of 50 MB in the file, about 8 million characters.
    const qint64 size = (underAddressSanitizer ? 10 : 50) * MB;
    std::vector<BankQuestion> bank = subjectQuestions("[konst]", "konst", 10);
    const QString path = bankFile(folder, cat(CategoryId::konst));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(file.write(encodedLines(bankLines({bank.begin(), bank.begin() + 9}))), 0);
        ASSERT_GT(file.write(encodeBank(QStringList{"[konst] long\r\n"})), 0);
        QByteArray chunk;
        while (chunk.size() < MB)
            chunk += encodeBank(QStringList{"long question "});
        for (qint64 written = 0; written < size; written += chunk.size())
            ASSERT_EQ(file.write(chunk), chunk.size());
        ASSERT_GT(file.write(encodedLines({"?", "+yes", "-no", "\\/"})), 0);
    }
    const qint64 fileSize = QFileInfo(path).size();

    const bool measured = PeakMemory::reset();
    const qint64 before = PeakMemory::peakBytes();
    compose();
    const qint64 after = PeakMemory::peakBytes();

    const QStringList konst = placedQuestions().mid(0, 10);
    const auto longOne =
        std::find_if(konst.begin(), konst.end(), [](const QString& q) { return q.size() > 1000; });
    ASSERT_NE(longOne, konst.end());
    EXPECT_GE(longOne->size(), size / 6);
    EXPECT_TRUE(longOne->startsWith("long question long question ")) << longOne->left(40).toStdString();
    EXPECT_TRUE(longOne->endsWith("long question ?"));
    expectPeakWithin(measured ? after - before : -1, fileSize, 3);
}

} // namespace
