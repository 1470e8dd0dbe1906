/*
 * Tests the way from the raw bytes of a question bank to its questions: bytes become text, groups
 * of six characters become UTF-16 units, the units become lines, and the lines are cut into blocks
 * or refused. The decoding tests stay in memory, the file tests write a bank into a temporary
 * program folder and load it, and the block tests start from ready-made lines. A refusal arrives
 * as a Failure, which a helper turns into its message so that whole texts can be compared. The
 * code page override and the working directory belong to the whole process, so a test that changes
 * one has to put it back.
 */
#include "core/category.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "platform/codepage.h"
#include "support/utf16bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

// The bank encoding of a text: one group per UTF-16 unit, fillers varying, digits in both cases.
QByteArray enc(const QString& text)
{
    // One of the fillers is itself a digit, so a reader that searched for digits instead of
    // counting positions would fail. With seven fillers and the closing one three places ahead,
    // "A\r" becomes "#0041 x000D9": the second group has an odd index, hence the capital D.
    static const char fillers[] = "#x~ 9Zq";
    QByteArray out;
    int k = 0;
    for (QChar c : text) {
        const QByteArray hex = QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
        out += fillers[k % 7];
        out += (k % 2) ? hex.toUpper() : hex;
        out += fillers[(k + 3) % 7];
        ++k;
    }
    return out;
}

QStringList decodeBytes(const QByteArray& bytes)
{
    // The same two steps without a file: no path, no pieces and no check of the blocks, so text
    // without a single tag line can be decoded here.
    return decodeBank(bankFileText(bytes));
}

QString failureOf(const std::function<void()>& step)
{
    // Only Failure is turned into text. Another exception passes through and fails the running
    // test instead of being taken for a refusal.
    try {
        step();
    } catch (const Failure& f) {
        return f.message();
    }
    // A marker rather than an empty string, so that a Failure with an empty message could not pass
    // for success.
    return QStringLiteral("<no failure>");
}

const Category& konst()
{
    return category(CategoryId::konst);
}

const QString konstPath = QStringLiteral("subdivision/kz/konst.tst");

// Restores the locale's code page when a test has set another.
struct CodePageOverride
{
    // The destructor also runs when an ASSERT leaves the test early, so later tests don't inherit
    // the code page. It clears the override instead of putting back an earlier one, so two of
    // these must not be nested.
    explicit CodePageOverride(const QString& name) { setAnsiCodePageOverride(name); }
    ~CodePageOverride() { setAnsiCodePageOverride(QString()); }
};

} // namespace

TEST(BankDecoding, FileTextBecomesLinesOfQuestionText)
{
    const QString schwa = QString(QChar(0x04D8));
    // Beyond the 16-bit range: U+1F600 is the pair D83D DE00, so it takes two groups in the file.
    const QString smile = QString::fromUtf16(u"\U0001F600");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // The counts of leftover characters include the CR LF that the reader supplies at the end:
    // "#0041#zz" leaves two characters, plus two makes four, too few for a group. Breaks count as
    // characters too: "#0041\n0042#" is read as "#0041\r" and "\n0042#", so CR and LF serve as
    // fillers and both digit fields stay in place.
    const Case cases[] = {
        {"one line of 6n characters", "#0041##0042#", {"AB"}},
        {"the same with CR LF at the end", "#0041##0042#\r\n", {"AB"}},
        {"the same with LF at the end", "#0041##0042#\n", {"AB"}},
        {"digits in lower and upper case", "#04d8##04D8#", {schwa + schwa}},
        {"fillers are never examined", "Z0041\t!0042 ", {"AB"}},
        {"three characters left over are ignored", "#0041#z", {"A"}},
        {"four left over", "#0041#zz", {"A"}},
        {"five left over", "#0041#zzz\r\n", {"A"}},
        {"a file line break is CR LF in the stream, LF alone too", "#0041\n0042#", {"AB"}},
        {"a lone CR in the file likewise", "#0041\r0042#", {"AB"}},
        {"decoded CR LF, lone CR and lone LF split lines", enc("A\r\nB\rC\nD"), {"A", "B", "C", "D"}},
        {"empty lines between breaks are kept", enc("A\r\rB\n\nC"), {"A", "", "B", "", "C"}},
        {"a final decoded break adds no empty line", enc("A\r\n"), {"A"}},
        {"only the last break is dropped", enc("A\r\n\r\n"), {"A", ""}},
        {"code unit 0 ends the decoded text", enc("A\r\nB") + "#0000#" + enc("C\r\nD"), {"A", "B"}},
        {"a NUL in the file ends the text", QByteArray("#0041#\0#0042#", 13), {"A"}},
        {"surrogate pairs stay two units", "#d83d##DE00#", {smile}},
        {"an empty file has no lines", "", {}},
        {"a file of line breaks has no groups", "\r\n\r\n", {}},
        {"UTF-8 byte-order mark, multi-byte fillers",
         "\xEF\xBB\xBF\xD0\xAF"
         "0041\xD0\xAF",
         {"A"}},
        {"UTF-16 LE byte-order mark", utf16(QStringLiteral("Я0041Я\r\nЯ"), true), {"A"}},
        {"UTF-16 BE byte-order mark", utf16(QStringLiteral("Я0041ЯЯ0042Я"), false), {"AB"}},
        {"UTF-16 with a NUL unit", utf16(QStringLiteral("#0041#") + QChar(0) + "#0042#", true), {"A"}},
        {"UTF-16 with an odd trailing byte", utf16(QStringLiteral("#0041#"), true) + "x", {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeBytes(c.bytes), c.lines);
    }
}

TEST(BankDecoding, FileWithoutByteOrderMarkIsReadInTheCodePage)
{
    {
        CodePageOverride cp(QStringLiteral("CP1251"));
        // One byte per filler: the Cyrillic letters A and B of CP1251.
        EXPECT_EQ(decodeBytes("\xC0"
                              "0041\xC1"),
                  QStringList{"A"});
        // Fillers are not examined, so the decoding above would give "A" under any single-byte
        // code page. Only the text itself shows that CP1251 was used.
        EXPECT_EQ(bankFileText("\xC0\xC1"), QStringLiteral("АБ"));
        // CP1251 has no letter Ә. It comes from the digits 04d8, so the code page limits the
        // fillers and not the question text.
        EXPECT_EQ(decodeBytes("#0041##04d8#"), QStringList{QStringLiteral("AӘ")});
    }
    {
        CodePageOverride cp(QStringLiteral("UTF-8"));
        // Each filler is two bytes but one character; counted in bytes, the digits would be
        // shifted. The literal is split because a \x escape would take the following 0041 as more
        // hexadecimal digits.
        EXPECT_EQ(decodeBytes("\xD0\x90"
                              "0041\xD0\x91"),
                  QStringList{"A"});
    }
}

TEST(BankDecoding, NonHexadecimalDigitsFailWithTheGroupAsItStands)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // The message quotes the four characters in the digit positions. After "#0041#" a line break
    // gives "\r\n#004" as the next group, hence "\n#00". A decoded unit 0 ends the text but not
    // the checking of later groups, unlike a raw NUL in the file, after which nothing is read. The
    // last row has a byte-order mark so that its Arabic-Indic digit arrives as one character under
    // any code page.
    const Case cases[] = {
        {"letter G", "#00G1#", "'$00G1' is not a valid integer value"},
        {"lower case kept", "#0041##zz0x#", "'$zz0x' is not a valid integer value"},
        {"blank among the digits", "# 041#", "'$ 041' is not a valid integer value"},
        {"a line break shifts the next group", "#0041#\n#0042#", "'$\n#00' is not a valid integer value"},
        {"groups after code unit 0 are still read", "#0000##00x0#", "'$00x0' is not a valid integer value"},
        {"non-ASCII digit", "\xEF\xBB\xBF#00\xD9\xA1\x31#", "'$00\xD9\xA1\x31' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { decodeBytes(c.bytes); }), QString::fromUtf8(c.message));
    }
}

TEST(BankFile, IsFoundInTheProgramFolderNotTheWorkingDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("subdivision/kz"));
    QFile file(dir.filePath(konstPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(enc(QStringLiteral("[konst] 1\r\nСұрақ?\r\n+Иә\r\n-Жоқ\r\n\\/\r\n")));
    file.close();

    // The load runs from an unrelated folder, so a path resolved against the working directory
    // would find nothing. The old directory is restored before the expectations, and as failureOf
    // catches a Failure, a refused load does not skip that step.
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    QStringList lines;
    const QString failure = failureOf([&] { lines = loadBank(dir.path() + "/", "kz", konst()); });
    QDir::setCurrent(before);

    EXPECT_EQ(failure, "<no failure>");
    EXPECT_EQ(lines, (QStringList{"[konst] 1", "Сұрақ?", "+Иә", "-Жоқ", "\\/"}));
    EXPECT_EQ(bankRelativePath("ru", category(CategoryId::pravoohr)),
              QDir::toNativeSeparators("subdivision/ru/pravoohr.tst"));
}

TEST(BankFile, UnreadableFileFailsWithPathAndReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    const QString prefix = "Cannot open file \"" + QDir::toNativeSeparators(konstPath) + "\". ";

    // At this point the language folder does not exist either; a missing parent gives the same
    // reason as a missing file.
    EXPECT_EQ(failureOf([&] { loadBank(folder, "kz", konst()); }), prefix + "No such file or directory");

    // Creates a folder with the bank's own file name. The rmdir below removes just that last
    // level, leaving subdivision/kz in place for the pipe, the link and the file that follow.
    ASSERT_TRUE(QDir(dir.path()).mkpath(konstPath));
    EXPECT_EQ(failureOf([&] { loadBank(folder, "kz", konst()); }), prefix + "Is a directory");
    ASSERT_TRUE(QDir(dir.path()).rmdir(konstPath));

    // Neither a pipe nobody writes to nor an endless device is waited for.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(konstPath)).constData(), 0600), 0);
    EXPECT_EQ(failureOf([&] { loadBank(folder, "kz", konst()); }), prefix + "Not a regular file");
    ASSERT_TRUE(QFile::remove(dir.filePath(konstPath)));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath(konstPath)));
    EXPECT_EQ(failureOf([&] { loadBank(folder, "kz", konst()); }), prefix + "Not a regular file");
    ASSERT_TRUE(QFile::remove(dir.filePath(konstPath)));

    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the super-user";
    QFile file(dir.filePath(konstPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(enc("[konst]\r\nQ\r\n+A\r\n\\/"));
    file.close();
    // Leaves the owner the right to write but not to read, so the file exists and opening it for
    // reading is what fails. It must come after the writing and closing.
    ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
    EXPECT_EQ(failureOf([&] { loadBank(folder, "kz", konst()); }), prefix + "Permission denied");
}

TEST(BankFile, MalformedBlockIsRejectedOnLoadingWithFileAndLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("subdivision/kz"));
    QFile file(dir.filePath(konstPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(enc("[konst]\r\nQ\r\n+A\r\n\\/\r\n[konst]\r\n\\/\r\n"));
    file.close();
    EXPECT_EQ(failureOf([&] { loadBank(dir.path() + "/", "kz", konst()); }),
              "Question bank " + QDir::toNativeSeparators(konstPath) +
                  ", line 5: the question has no question line (the terminator follows the tag line)");
}

// Groups of the letter x filling exactly `size` bytes (at least 18): fillers of one byte or of
// two (a Cyrillic letter in UTF-8) make every size reachable.
QByteArray padding(qsizetype size, qsizetype& letters)
{
    // A group takes 6 to 8 bytes, so the size divided by 8 and rounded up is the smallest number
    // of groups that can fill it, and `extra` is what 6 bytes each leave over. Size 19 gives 3
    // groups and 1 extra byte: 7 + 6 + 6. Size 17 would also give 3 groups but an extra of -1,
    // which is why small sizes are excluded.
    qsizetype groups = (size + 7) / 8;
    qsizetype extra = size - 6 * groups;
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i < groups; ++i) {
        // Each group absorbs up to two extra bytes, the first in its opening filler and the second
        // in its closing one, until none remain.
        const qsizetype here = std::min<qsizetype>(extra, 2);
        extra -= here;
        out += here >= 1 ? "\xD0\xAF"
                           "0078"
                         : "#0078";
        out += here == 2 ? "\xD0\xAF" : "#";
    }
    // The caller needs the number of groups to know how many x the decoded line begins with.
    letters = groups;
    return out;
}

TEST(BankFile, LargeFilesAreReadInPiecesThatJoinSeamlessly)
{
    // The reader takes a file in pieces of 1 MiB; each case puts something that must not be split
    // across that boundary, at `offset`.
    const qsizetype piece = qsizetype(1) << 20;
    // The two-byte padding fillers count as one character only in UTF-8, and the files have no
    // byte-order mark to say so.
    CodePageOverride cp(QStringLiteral("UTF-8"));
    struct Case
    {
        const char* name;
        qsizetype offset;
        QByteArray tail;
        QString decoded;
    };
    // At piece - 6, "#0041\r" fills the last six bytes, so CR ends one piece and LF, if present,
    // begins the next. Treating them as two breaks would insert two characters and shift the
    // digits of 0042. In the last row the zzzz after the NUL would be refused if it were read.
    const Case cases[] = {
        {"CR LF across the boundary", piece - 6, "#0041\r\n0042#", "AB"},
        {"a lone CR ends a piece", piece - 6, "#0041\r0042#", "AB"},
        {"a two-byte filler across the boundary", piece - 1,
         "\xD0\xAF"
         "0041#",
         "A"},
        {"a three-byte filler, one byte before", piece - 1,
         "\xE2\x82\xAC"
         "0041#",
         "A"},
        {"a three-byte filler, two bytes before", piece - 2,
         "\xE2\x82\xAC"
         "0041#",
         "A"},
        {"a NUL in the second piece", piece + 100, QByteArray("\0#zzzz#", 7), ""},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("subdivision/kz"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype letters = 0;
        const QByteArray bytes = padding(c.offset, letters) + c.tail;
        // The line holds no tag, so the block check in loadBank has nothing to refuse and the
        // decoded text can be compared whole.
        const QStringList expected{QString(letters, 'x') + c.decoded};
        QFile file(dir.filePath(konstPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_EQ(loadBank(dir.path() + "/", "kz", konst()), expected);
        // Decoding the same bytes in one go must agree with the load in pieces.
        EXPECT_EQ(decodeBytes(bytes), expected);
    }

    // UTF-16 over several pieces, with Kazakh text in the groups' fillers and digits.
    QString text;
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("[konst] %1\r\nСұрақ %1?\r\n+Иә\r\n\\/\r\n").arg(i);
    QString encoded;
    for (QChar c : text)
        encoded += QStringLiteral("Ә%1ә").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    QFile file(dir.filePath(konstPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(utf16(encoded, false));
    file.close();
    // Guards the premise: with a smaller file the checks below would pass without crossing several
    // boundaries.
    ASSERT_GT(file.size(), 3 * piece);
    const QStringList lines = loadBank(dir.path() + "/", "kz", konst());
    // Four lines for each of 40000 questions; the final line break adds no empty line.
    ASSERT_EQ(lines.size(), 160000);
    EXPECT_EQ(lines[159998], "+Иә");
    EXPECT_EQ(lines.mid(4, 4), (QStringList{"[konst] 1", "Сұрақ 1?", "+Иә", "\\/"}));
}

TEST(BankBlocks, CutCopiesLinesUpToTheTerminator)
{
    const QStringList lines = {"intro, belongs to no question",
                               "(12) [konst] extra text",
                               "Question?",
                               "+",
                               "-wrong",
                               "\\/ trailing text",
                               "[konst]",
                               "Q2",
                               "1",
                               "+2",
                               "3",
                               "4",
                               "5",
                               "\\/"};
    // The second argument is an index from 0, while answers are numbered from 1. The eight places
    // are tag line, question, five answers and terminator; unused ones stay empty. The terminator
    // is recognized by how its line begins and stored without the trailing text.
    const QuestionBlock first = cutBlock(lines, 1);
    EXPECT_EQ(first.lines,
              (std::array<QString, 8>{"(12) [konst] extra text", "Question?", "+", "-wrong", "\\/"}));
    EXPECT_EQ(first.answerCount(), 2);
    EXPECT_TRUE(first.isCorrect(1));
    EXPECT_EQ(first.answerText(1), "");
    EXPECT_FALSE(first.isCorrect(2));

    const QuestionBlock full = cutBlock(lines, 6);
    EXPECT_EQ(full.lines, (std::array<QString, 8>{"[konst]", "Q2", "1", "+2", "3", "4", "5", "\\/"}));
    EXPECT_EQ(full.answerCount(), 5);

    struct Case
    {
        const char* name;
        QStringList lines;
        int g;
        const char* message;
    };
    const Case failures[] = {
        {"tag line is the last line", {"x", "[konst]"}, 1, "List index out of bounds (2)"},
        {"no terminator before the end", {"[konst]", "Q", "+A"}, 0, "List index out of bounds (3)"},
        {"line number past the end", {"[konst]", "Q", "\\/"}, 3, "List index out of bounds (3)"},
        {"six answers",
         {"[konst]", "Q", "1", "2", "3", "4", "5", "6", "\\/"},
         0,
         "Question at line 1: the question has more than five answers"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { cutBlock(c.lines, c.g); }), c.message);
    }
}

TEST(BankBlocks, CheckRejectsEveryTagLineWhoseBlockDoesNotFit)
{
    const QString at = "Question bank " + konstPath + ", line ";
    struct Case
    {
        const char* name;
        QStringList lines;
        QString message; // empty: accepted
    };
    // A tag counts wherever it stands in a line, so "+see [konst]" is checked as a tag line of its
    // own, and the terminator right after it leaves no question. Blocks of other categories are
    // passed over: "[logic]" followed directly by "\/" is accepted. With seven lines after the
    // question tag's own question and no terminator, running off the end is reported, not too many
    // answers.
    const Case cases[] = {
        {"five answers fit, other tags and stray lines are ignored",
         {"stray", "[konst]", "Q", "1", "2", "3", "4", "+5", "\\/", "[logic]", "\\/", "stray"},
         ""},
        {"six answers",
         {"[konst]", "Q", "+A", "\\/", "x", "[konst]", "Q", "1", "2", "3", "4", "5", "6", "\\/"},
         at + "6: the question has more than five answers"},
        {"no question line",
         {"[konst]", "\\/"},
         at + "1: the question has no question line (the terminator follows the tag line)"},
        {"a quoted tag in an answer right before the terminator",
         {"[konst]", "Q", "+see [konst]", "\\/"},
         at + "3: the question has no question line (the terminator follows the tag line)"},
        {"tag line beginning with the terminator",
         {"\\/[konst]", "Q", "\\/"},
         at + "1: the tag line begins with the terminator \\/"},
        {"no terminator before the end",
         {"[konst]", "Q", "+A", "\\/", "[konst]", "Q", "1", "2"},
         "List index out of bounds (8)"},
        {"long block without terminator",
         {"[konst]", "Q", "1", "2", "3", "4", "5", "6", "7"},
         "List index out of bounds (9)"},
        {"tag on the last line", {"[konst]", "Q", "+A", "\\/", "[konst]"}, "List index out of bounds (5)"},
        {"empty bank", {}, "List index out of bounds (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = c.message.isEmpty() ? QStringLiteral("<no failure>") : c.message;
        // The path serves only as the name in the message; no file is opened, and it appears
        // exactly as passed.
        EXPECT_EQ(failureOf([&] { checkBlocks(c.lines, konst(), konstPath); }), expected);
    }
}
