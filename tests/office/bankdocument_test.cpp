/*
 * Exercises the document that opens, edits, checks and saves question banks, against fixture banks
 * in a temporary folder. The fixture's set-up writes the banks, opens them and looks up the
 * Russian konst bank; the tests then edit by bank and question index and compare the lines in
 * memory, the findings and the bytes on disk. One undo stack serves all banks of a document, so a
 * single step may span two of them and undoing can leave a saved bank modified again. The last
 * tests make saving fail on a small mounted file system and follow item statistics as questions
 * move.
 */
#include "office/bankdocument.h"

#include "banks/banktext.h"
#include "localisation/languagefile.h"
#include "officefixture.h"

#include <functional>

using namespace kevo;
using namespace kevo::testing;

namespace {

using Kind = BankProblem::Kind;

// The test framework builds a new object for each test, so no test sees another's folder, edits or
// undo steps.
class BankDocumentTest : public ::testing::Test
{
protected:
    // Members are initialised in this order: folder needs dir, and doc is given the address of
    // texts. Destruction runs the other way, so doc goes before the texts it was given.
    QTemporaryDir dir;
    QString folder = dir.path();
    LanguageFile texts{QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")};
    BankDocument doc{&texts, QStringLiteral("ru")};
    int konst = -1;

    void SetUp() override
    {
        writeFixtureBanks(folder);
        // A fatal failure here keeps the test body from running, so the tests can take an open
        // folder for granted.
        ASSERT_TRUE(doc.openFolder(folder)) << doc.errorText().toStdString();
        konst = doc.bankIndex(QStringLiteral("ru"), CategoryId::konst);
    }
    QString bankPath(const QString& language, const Category& c) const
    {
        // For the Russian konst bank this gives subdivision/ru/konst.tst below the folder.
        return folder + QStringLiteral("/subdivision/") + language + QLatin1Char('/') + c.bankFile;
    }
    // The kinds of the findings at each question that has any (row -1: the bank).
    QList<std::pair<int, Kind>> findings(int bank) const
    {
        // The findings of the questions come first and the bank's shortfall last, and the expected
        // lists have to keep that order.
        QList<std::pair<int, Kind>> out;
        for (const QuestionFinding& f : doc.bank(bank).findings)
            out.append({f.question, f.problem.kind});
        if (const auto shortfall = doc.bank(bank).figures.shortfall(*doc.bank(bank).category))
            out.append({-1, shortfall->kind});
        return out;
    }
};

TEST_F(BankDocumentTest, OpensTheTwelveBanksWithTheirFiguresAndNoFindings)
{
    ASSERT_EQ(doc.bankCount(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const OpenBank& b = doc.bank(i);
        // The banks are ordered by language, then by category: index 7 is ru because it is not
        // below 6, and 7 % 6 makes it the second category.
        EXPECT_EQ(b.language, i < 6 ? "kz" : "ru");
        EXPECT_EQ(b.category, &categories()[i % 6]);
        EXPECT_FALSE(b.readOnly());
        // The fixture holds one question more than the quota, so one can be removed without an
        // error and a second one cannot.
        EXPECT_EQ(doc.questionCount(i), b.category->count + 1);
        EXPECT_TRUE(findings(i).isEmpty());
        EXPECT_EQ(b.figures.different, b.category->count + 1);
        EXPECT_EQ(b.figures.quota, b.category->count);
    }
    EXPECT_FALSE(doc.isModified());
}

// Every kind of edit, against the bank's lines, its findings, undo and redo, and the saved bytes.
TEST_F(BankDocumentTest, EachEditChangesTheLinesAndFindingsUndoesRedoesAndSavesAsTheToolEncodes)
{
    const Category& c = category(CategoryId::konst);
    // The edit works on the document, expected makes the same change by hand on a copy of the
    // fixture's lines, and findings lists what the bank should report afterwards.
    struct Row
    {
        const char* name;
        std::function<void(BankDocument&, int)> edit;
        std::function<void(QStringList&)> expected; // the fixture's lines as the edit leaves them
        QList<std::pair<int, Kind>> findings;
    };
    const QString q0 = QStringLiteral("konst вопрос 0");
    const Row rows[] = {
        {"question text, a pasted line break joined",
         [](BankDocument& d, int b) {
             bool joined = false;
             // Each line break becomes one space, CRLF as well as LF, since a break would split
             // the question over two lines of the bank. The flag tells the caller that this
             // happened.
             d.setQuestionText(b, 0, QStringLiteral("Первая\r\nвторая\nтретья"), &joined);
             EXPECT_TRUE(joined);
         },
         [](QStringList& l) { l[1] = QStringLiteral("Первая вторая третья"); },
         {}},
        {"question text typed letter by letter is one edit",
         [](BankDocument& d, int b) {
             QString typed = d.question(b, 2).question;
             for (QChar letter : QStringLiteral("?!")) {
                 typed += letter;
                 d.setQuestionText(b, 2, typed);
             }
             // Consecutive changes to the same question's text merge into one undo step.
             EXPECT_EQ(d.undoStack()->count(), 1);
         },
         [](QStringList& l) { l[15] += QStringLiteral("?!"); },
         {}},
        {"answer text like another: a warning at its question",
         [](BankDocument& d, int b) { d.setAnswerText(b, 1, 2, QStringLiteral("неверно 1")); },
         [](QStringList& l) { l[11] = QStringLiteral("-неверно 1"); },
         {{1, Kind::SameAnswer}}},
        {"another answer right",
         [](BankDocument& d, int b) { d.setRightAnswer(b, 0, 2); },
         [](QStringList& l) {
             // Just the leading signs change; the texts and the order of the answers stay.
             l[2] = QStringLiteral("-верно 0");
             l[4] = QStringLiteral("+иначе 0");
         },
         {}},
        {"an answer added, empty",
         [](BankDocument& d, int b) { d.addAnswer(b, 0); },
         [](QStringList& l) { l.insert(5, QStringLiteral("-")); },
         {}},
        {"an answer removed",
         [](BankDocument& d, int b) { d.removeAnswer(b, 0, 1); },
         [](QStringList& l) { l.removeAt(3); },
         {}},
        {"answers reordered",
         [](BankDocument& d, int b) { d.moveAnswer(b, 0, 0, 2); },
         [](QStringList& l) { l.move(2, 4); },
         {}},
        {"a question added: empty, to be written",
         [](BankDocument& d, int b) { EXPECT_EQ(d.addQuestion(b, 0), 0); },
         [&](QStringList& l) {
             // A new question has an empty text and two empty answers, hence both findings: the
             // answers equal each other. A single empty answer, as in the row that adds one,
             // raises none.
             l = QStringList({c.tag, QString(), QStringLiteral("+"), QStringLiteral("-"),
                              QStringLiteral("\\/"), QString()}) +
                 l;
         },
         {{0, Kind::EmptyQuestionLine}, {0, Kind::SameAnswer}}},
        {"a question duplicated: the same question twice",
         [](BankDocument& d, int b) { EXPECT_EQ(d.duplicateQuestion(b, 0), 1); },
         [](QStringList& l) { l = l.mid(0, 7) + l.mid(0, 7) + l.mid(7); },
         {{1, Kind::SameQuestion}}},
        {"a question removed, the quota still met",
         [](BankDocument& d, int b) { d.removeQuestion(b, 3); },
         [](QStringList& l) { l.erase(l.begin() + 21, l.begin() + 28); },
         {}},
        {"two questions removed: below the quota, an error of the bank",
         [](BankDocument& d, int b) {
             // The later question goes first, so index 9 still names the same question for the
             // second call. Nine are left where the quota is ten.
             d.removeQuestion(b, 10);
             d.removeQuestion(b, 9);
         },
         [](QStringList& l) { l.erase(l.begin() + 63, l.end()); },
         {{-1, Kind::QuotaShort}}},
        {"a question moved",
         [](BankDocument& d, int b) { d.moveQuestion(b, 0, 1); },
         [](QStringList& l) { l = l.mid(7, 7) + l.mid(0, 7) + l.mid(14); },
         {}},
        {"a question moved to another subject",
         [](BankDocument& d, int b) {
             const int ovd = d.bankIndex(QStringLiteral("ru"), CategoryId::ovd);
             // The result is the question's index in the other bank: that one holds questions 0 to
             // 10, so the newcomer is 11. Its tag line is rewritten to the new subject.
             EXPECT_EQ(d.moveToSubject(b, 0, CategoryId::ovd), 11);
             EXPECT_EQ(d.question(ovd, 11).tagLine, "[ovd]");
             EXPECT_EQ(d.question(ovd, 11).question, "konst вопрос 0");
         },
         [](QStringList& l) { l.erase(l.begin(), l.begin() + 7); },
         {}},
        {"questions brought in from a file: one step over two banks, a copy among them found",
         [&](BankDocument& d, int b) {
             const int ovd = d.bankIndex(QStringLiteral("ru"), CategoryId::ovd);
             const Category& o = category(CategoryId::ovd);
             using Q = Bank::Question;
             // A bank index that does not exist and an empty list are both refused, and neither
             // leaves a step on the undo stack.
             EXPECT_FALSE(d.addQuestions(99, {Q::make(c, QStringLiteral("мимо"), {"да", "нет"}, 0)}));
             EXPECT_FALSE(d.addQuestions(b, {}));
             EXPECT_EQ(d.undoStack()->count(), 0);
             // The konst bank is named twice with ovd in between. Its two questions still go in by
             // the order of the list, and the whole call is one undo step.
             EXPECT_TRUE(
                 d.addQuestions({{b, {Q::make(c, QStringLiteral("Вопрос из файла"), {"да", "нет"}, 0)}},
                                 {ovd, {Q::make(o, QStringLiteral("ovd из файла"), {"x", "y"}, 1)}},
                                 {b, {Q::make(c, q0, {"а", "б"}, 1)}}}));
             EXPECT_EQ(d.undoStack()->count(), 1);
             // The bank had one question more than its quota, so now it has two more, and the new
             // one sits at index count + 1.
             EXPECT_EQ(d.questionCount(ovd), o.count + 2);
             EXPECT_EQ(d.question(ovd, o.count + 1).question, "ovd из файла");
         },
         [&](QStringList& l) {
             // A blank line comes first because the fixture's last question has none after it. The
             // second question repeats the text of question 0 and lands at index 12, which is
             // where the finding is expected: at the copy, not at the first one.
             l << QString() << c.tag << QStringLiteral("Вопрос из файла") << QStringLiteral("+да")
               << QStringLiteral("-нет") << QStringLiteral("\\/") << QString() << c.tag << q0
               << QStringLiteral("-а") << QStringLiteral("+б") << QStringLiteral("\\/");
         },
         {{12, Kind::SameQuestion}}},
    };
    const QStringList original = fixtureBank(c, c.count + 1);
    const int ovd = doc.bankIndex(QStringLiteral("ru"), CategoryId::ovd);
    // Some rows change the ovd bank too, so undo has to be checked there as well.
    const QStringList ovdOriginal = doc.bank(ovd).bank.lines();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList expected = original;
        row.expected(expected);

        row.edit(doc, konst);
        EXPECT_EQ(doc.bank(konst).bank.lines(), expected);
        EXPECT_EQ(findings(konst), row.findings);
        EXPECT_TRUE(doc.isModified(konst));

        // A row may have pushed several steps, such as two removals, so undo runs until none is
        // left.
        while (doc.undoStack()->canUndo())
            doc.undoStack()->undo();
        EXPECT_EQ(doc.bank(konst).bank.lines(), original);
        EXPECT_EQ(doc.bank(ovd).bank.lines(), ovdOriginal);
        EXPECT_TRUE(findings(konst).isEmpty());
        // Back at the opened state, no bank counts as modified, though the steps can still be
        // redone.
        EXPECT_FALSE(doc.isModified());

        while (doc.undoStack()->canRedo())
            doc.undoStack()->redo();
        EXPECT_EQ(doc.bank(konst).bank.lines(), expected);

        const auto result = doc.save(konst);
        // Too few questions stop the save, and the file keeps the fixture's bytes. The other
        // findings in the table, an empty question text, equal answers or a repeated question, do
        // not stop it.
        if (row.findings.contains({-1, Kind::QuotaShort})) {
            EXPECT_EQ(result, BankDocument::SaveResult::HasErrors);
            EXPECT_EQ(readBytes(bankPath("ru", c)), encodeLines(original));
        } else {
            ASSERT_EQ(result, BankDocument::SaveResult::Ok) << doc.errorText().toStdString();
            EXPECT_FALSE(doc.isModified(konst));
            EXPECT_EQ(readBytes(bankPath("ru", c)),
                      encodedByTool(expected, dir.path(), QStringLiteral("konst")));
        }
        // Back to the fixture for the next row, saved as well.
        while (doc.undoStack()->canUndo())
            doc.undoStack()->undo();
        // After a save, undoing moves the bank away from what is on disk and it counts as
        // modified, so it is saved once more. A bank that was never saved in this row is back at
        // its file's state and is skipped.
        for (const int b : {konst, ovd}) {
            if (doc.isModified(b)) {
                ASSERT_EQ(doc.save(b), BankDocument::SaveResult::Ok);
            }
        }
        // Rows check the number of steps on the stack, so each has to start with an empty one.
        doc.undoStack()->clear();
        ASSERT_EQ(doc.bank(konst).bank.lines(), original);
    }
    // Every save kept the version it replaced beside the bank, and the oldest is the fixture.
    const QList<BankVersion> versions = doc.versions(konst);
    ASSERT_FALSE(versions.isEmpty());
    // The list runs from the newest version to the oldest.
    EXPECT_EQ(readBytes(versions.last().path), encodeLines(original));
}

TEST_F(BankDocumentTest, AnEarlierVersionIsListedAndRestoredAsAnEditThatCanBeUndone)
{
    doc.setQuestionText(konst, 0, QStringLiteral("Изменённый вопрос"));
    ASSERT_EQ(doc.save(konst), BankDocument::SaveResult::Ok);
    const QList<BankVersion> versions = doc.versions(konst);
    // One save has replaced one file, so there is one version, and it holds the fixture.
    ASSERT_EQ(versions.size(), 1);
    ASSERT_TRUE(doc.restoreVersion(konst, versions[0].path));
    EXPECT_EQ(doc.question(konst, 0).question, "konst вопрос 0");
    EXPECT_TRUE(doc.isModified(konst));
    // Restoring went onto the undo stack above the save, so one undo returns to the saved text and
    // the bank is unmodified again.
    doc.undoStack()->undo();
    EXPECT_EQ(doc.question(konst, 0).question, "Изменённый вопрос");
    EXPECT_FALSE(doc.isModified(konst));
}

TEST_F(BankDocumentTest, ABankChangedOnDiskIsNoticedBeforeItIsOverwritten)
{
    const QString path = bankPath("ru", category(CategoryId::konst));
    // Fifteen questions differ from the fixture's count, so the reload below can be told by its
    // number of questions.
    const QByteArray theirs = encodeLines(fixtureBank(category(CategoryId::konst), 15));
    ASSERT_TRUE(writeBytes(path, theirs));
    doc.setQuestionText(konst, 0, QStringLiteral("Наш вопрос"));
    EXPECT_TRUE(doc.changedOnDisk(konst));
    // Without the second argument the save stops at the foreign change: the file stays as the
    // other side wrote it and the edits stay in the document.
    EXPECT_EQ(doc.save(konst), BankDocument::SaveResult::ChangedOnDisk);
    EXPECT_EQ(readBytes(path), theirs);
    EXPECT_TRUE(doc.isModified(konst));
    // Asked to, the edits replace it (the other's version kept beside it) ...
    ASSERT_EQ(doc.save(konst, true), BankDocument::SaveResult::Ok);
    EXPECT_EQ(readBytes(doc.versions(konst).first().path), theirs);
    // ... or the bank is read again, the edits an undo away.
    ASSERT_TRUE(writeBytes(path, theirs));
    ASSERT_TRUE(doc.reload(konst));
    EXPECT_EQ(doc.questionCount(konst), 15);
    // The content now equals the file. The reload is itself a step on the stack, which is how the
    // undo below brings the edits back.
    EXPECT_FALSE(doc.isModified(konst));
    doc.undoStack()->undo();
    EXPECT_EQ(doc.question(konst, 0).question, "Наш вопрос");
}

TEST_F(BankDocumentTest, BanksThatDoNotDecodeOpenReadOnlyWithTheirReasonAndMissingOnesEmpty)
{
    const QString ovd = bankPath("kz", category(CategoryId::ovd));
    // G is no hexadecimal digit, so decoding stops there and the message names the value.
    ASSERT_TRUE(writeBytes(ovd, "x00G1yx0041y"));
    QFile::remove(bankPath("kz", category(CategoryId::logic)));
    ASSERT_TRUE(doc.openFolder(folder));
    const int broken = doc.bankIndex("kz", CategoryId::ovd);
    EXPECT_EQ(doc.bank(broken).readOnlyReason,
              "файл банка не читается: '$00G1' is not a valid integer value");
    // Each call refuses in its own way: false, an index of -1, and the ReadOnly result. The bytes
    // on disk stay as they are.
    EXPECT_FALSE(doc.setQuestionText(broken, 0, "x"));
    EXPECT_EQ(doc.addQuestion(broken, 0), -1);
    EXPECT_EQ(doc.save(broken), BankDocument::SaveResult::ReadOnly);
    EXPECT_EQ(readBytes(ovd), "x00G1yx0041y");

    // A missing file opens as an empty bank that can be edited, not as a read-only one. It has
    // errors from the start because no questions are fewer than the quota asks for.
    const int missing = doc.bankIndex("kz", CategoryId::logic);
    EXPECT_FALSE(doc.bank(missing).readOnly());
    EXPECT_FALSE(doc.bank(missing).existsOnDisk);
    EXPECT_EQ(doc.questionCount(missing), 0);
    EXPECT_TRUE(doc.bank(missing).hasErrors());
    // In Kazakh, the office's other language.
    doc.setLanguage(QStringLiteral("kz"));
    // The reason follows the language set last, without opening the folder again. The part after
    // the colon stays the same in both languages.
    EXPECT_EQ(doc.bank(broken).readOnlyReason, "банк файлы оқылмайды: '$00G1' is not a valid integer value");
}

TEST_F(BankDocumentTest, ASourceOpensWithItsSubjectAndLanguageAndSavesAsASource)
{
    const QString source = dir.path() + QStringLiteral("/texts/ru/ovd.txt");
    const QStringList lines = fixtureBank(category(CategoryId::ovd), 12);
    // Written with a UTF-8 mark and CRLF line ends, without a line end after the last line.
    ASSERT_TRUE(writeBytes(source, "\xEF\xBB\xBF" + lines.join("\r\n").toUtf8()));
    ASSERT_TRUE(doc.openSource(source));
    // Opening a source replaces the twelve banks that were open before.
    ASSERT_EQ(doc.bankCount(), 1);
    EXPECT_EQ(doc.bank(0).category, &category(CategoryId::ovd));
    EXPECT_EQ(doc.bank(0).language, "ru");
    doc.setAnswerText(0, 0, 0, QStringLiteral("исправлено"));
    ASSERT_EQ(doc.save(0), BankDocument::SaveResult::Ok);
    QStringList expected = lines;
    expected[2] = QStringLiteral("+исправлено");
    EXPECT_EQ(readSourceLines(source), expected);
}

// A save the system refuses says why in the office's words, leaves the file as it was and keeps
// the edits.
TEST_F(BankDocumentTest, AFailedSaveSaysWhyLeavesTheFileAndKeepsTheEdits)
{
    struct Row
    {
        const char* name;
        bool readOnly; // else full
        const char* words;
    };
    // Both rows run the same steps on a mount of their own, named mnt-1 for the read-only case and
    // mnt-0 for the full one.
    for (const Row row : {Row{"read-only file system", true, "диск только для чтения"},
                          Row{"disk full", false, "диск заполнен"}}) {
        SCOPED_TRACE(row.name);
        const QString mounted = dir.path() + QStringLiteral("/mnt-") + QString::number(row.readOnly);
        ScratchMount mount;
        // Mounting may be refused where the tests run; the test is then skipped with the reason
        // given and does not fail. The small size lets the filler use up the space quickly.
        if (const auto refused = mount.mount(mounted, "256k"))
            GTEST_SKIP() << refused->toStdString();
        // The banks have to be written and opened while the mount still takes data; the obstacle
        // comes just before the save.
        writeFixtureBanks(mounted);
        BankDocument onMount(&texts, QStringLiteral("ru"));
        ASSERT_TRUE(onMount.openFolder(mounted));
        const int b = onMount.bankIndex("ru", CategoryId::konst);
        const QString path = mounted + QStringLiteral("/subdivision/ru/konst.tst");
        const QByteArray before = readBytes(path);
        if (row.readOnly)
            ASSERT_TRUE(mount.remountReadOnly());
        else
            fillUp(mounted + QStringLiteral("/filler"));
        onMount.setQuestionText(b, 0, QStringLiteral("Правка, которую нельзя терять"));
        EXPECT_EQ(onMount.save(b), BankDocument::SaveResult::Failed) << onMount.errorText().toStdString();
        EXPECT_TRUE(onMount.errorText().contains(QString::fromUtf8(row.words)))
            << onMount.errorText().toStdString();
        EXPECT_TRUE(onMount.errorText().contains(QStringLiteral("правки остались в окне")));
        EXPECT_EQ(readBytes(path), before);
        // The failed save leaves no kept version behind either.
        EXPECT_TRUE(onMount.versions(b).isEmpty());
        EXPECT_TRUE(onMount.isModified(b));
        EXPECT_EQ(onMount.question(b, 0).question, "Правка, которую нельзя терять");
    }
}

} // namespace

namespace {

// The register's figures of a question, too hard: a tenth of a hundred answers right.
ItemAnalysis tooHard(const QString& id, const QString& language)
{
    ItemSums sums;
    sums.questionId = id;
    sums.language = language;
    sums.keySlot = 1;
    sums.choiceCount = 3;
    sums.answers = 100;
    sums.rights = 10;
    // The counts agree with the sums above: 10 + 60 + 30 makes the 100 answers, and slot 1, the
    // key, holds the 10 right ones.
    sums.chosen = {0, 10, 60, 30, 0, 0};
    return analyseItem(sums);
}

// The figures stay with the question's text as it was opened: the question moved, edited or moved
// to another subject keeps showing them, marked as edited once its text changed; a new question has
// none.
TEST_F(BankDocumentTest, ItemStatisticsFollowTheQuestionAsItWasOpened)
{
    // The identity is taken from the question as it was opened, before any edit.
    const QString id = BankDocument::identityOf(doc.question(konst, 2));
    ASSERT_FALSE(id.isEmpty());
    // Figures for both languages go in under one identity, so the single item expected below shows
    // that the bank picks those of its own language.
    doc.setItemStatistics({{id, {tooHard(id, "ru"), tooHard(id, "kz")}}});
    EXPECT_TRUE(doc.itemFlagged(konst, 2));
    EXPECT_FALSE(doc.itemFlagged(konst, 1));
    // Starts as true, so that the false below must have been written by the call.
    bool edited = true;
    ASSERT_EQ(doc.itemsAt(konst, 2, &edited).size(), 1); // its own language's figures
    EXPECT_FALSE(edited);

    doc.moveQuestion(konst, 2, 0);
    EXPECT_TRUE(doc.itemFlagged(konst, 0));
    doc.setQuestionText(konst, 0, QStringLiteral("Другой текст"));
    ASSERT_EQ(doc.itemsAt(konst, 0, &edited).size(), 1);
    EXPECT_TRUE(edited);
    // The new question takes index 0 and pushes the one with figures to index 1. The new one shows
    // none, although it stands where the figures were a moment ago.
    doc.addQuestion(konst, 0);
    EXPECT_TRUE(doc.itemsAt(konst, 0).isEmpty());
    EXPECT_TRUE(doc.itemFlagged(konst, 1));
    const int ovd = doc.bankIndex("ru", CategoryId::ovd);
    const int moved = doc.moveToSubject(konst, 1, CategoryId::ovd);
    EXPECT_TRUE(doc.itemFlagged(ovd, moved));
    // Undone, every figure is where it was.
    while (doc.undoStack()->canUndo())
        doc.undoStack()->undo();
    EXPECT_TRUE(doc.itemFlagged(konst, 2));
    // Question 0 as opened never had figures; they were there just while question 2 stood in its
    // place.
    EXPECT_EQ(doc.itemsAt(konst, 0).size(), 0);
}

} // namespace
