// kevo-bank run as a process: encoding and decoding, its messages and exit codes, and the
// problems `check` finds in small banks built in a scratch folder.

#include "toolrunner.h"

#include "register/itemanalysis.h"
#include "register/sittingregister.h"
#include "register/syntheticoffice.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace kevo::test;

namespace {

// Runs kevo-bank as a separate process on banks and sources written to temporary folders, and
// judges it by exit code, standard output, standard error and the files it leaves. Source text is
// written to disk, encoded by the tool, then decoded or checked by it, so the encoder is also the
// fixture builder for the check tests. Two tables of cases drive parameterised tests; the rest are
// single scenarios. Exit code 0 means done, 1 a problem with the data or files, 2 wrong arguments.
// Tests with item statistics also fill a register in this process before the tool opens it.
struct RoundTripCase
{
    const char* name;
    QByteArray source; // the plain-text source as written by an editor
    QStringList lines; // the lines a test reads back
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// whole struct would be dumped as raw bytes; the name alone tells which case failed.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

// Gives the form in which decode prints a bank: a line feed after each line, the last included, so
// {"a", "b"} becomes "a\nb\n" and an empty list an empty string. The tests use it both to build
// sources and as the expected output.
QString joinedWithLf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

// Pairs each source, as raw bytes, with the lines expected back. The two are kept apart because
// they differ on purpose in some cases: byte-order mark, kind of line break and a missing final
// break belong to the source and must not come back from decode.
std::vector<RoundTripCase> roundTripCases()
{
    const QString longLine = QString(10000, QChar(0x04D8)); // Ә
    // Both symbols lie outside the Basic Multilingual Plane, so each is two UTF-16 code units and
    // takes two groups in the bank. An encoder that worked per character instead of per code unit
    // would fail the size check of the round trip.
    const QStringList surrogates = {QStringLiteral("[logic]"), QStringLiteral("Emoji 😀 and the clef 𝄞?"),
                                    QStringLiteral("+😀"), QStringLiteral("-𝄞 𝄞"), QStringLiteral("\\/")};
    const QStringList kazakh = {QStringLiteral("[konst]"), QStringLiteral("ӘәҒғҚқҢңӨөҰұҮүҺһІі?"),
                                QStringLiteral("+Иә"), QStringLiteral("-Жоқ"), QStringLiteral("\\/")};
    // A bare "+" is an answer with empty text. It must come back as a line of its own, marker
    // included, and not be dropped as blank.
    const QStringList emptyAnswer = {QStringLiteral("[konst]"), QStringLiteral("Which is empty?"),
                                     QStringLiteral("+"), QStringLiteral("-full"), QStringLiteral("\\/")};
    // With lines of 7, 10000, 10001 and 2 units plus two for each break, this bank holds 20018
    // groups, or 120108 bytes on a single line. It would catch a reader or writer with a fixed
    // line buffer.
    const QStringList longLines = {QStringLiteral("[konst]"), longLine, QStringLiteral("+") + longLine,
                                   QStringLiteral("\\/")};
    // Brackets that do not form a subject tag are ordinary text, also when unbalanced or when they
    // enclose a subject's name the wrong way round.
    const QStringList brackets = {QStringLiteral("[konst]"), QStringLiteral("Article [1] of [[x]]] [ ["),
                                  QStringLiteral("+["), QStringLiteral("-]konst["), QStringLiteral("\\/")};
    // The two empty strings are blank lines between blocks, which encoding keeps. The tab and the
    // text after the terminator mark have to survive too: the encoder carries lines as they are
    // and does not tidy them.
    const QStringList blanks = {QStringLiteral("[ovd]"),
                                QStringLiteral("Q1"),
                                QStringLiteral("+a"),
                                QStringLiteral("\\/"),
                                QString(),
                                QString(),
                                QStringLiteral("[ovd]"),
                                QStringLiteral("Q2\tTab"),
                                QStringLiteral("+b"),
                                QStringLiteral("\\/ rest of the terminator line")};
    auto utf8 = [](const QStringList& lines) { return joinedWithLf(lines).toUtf8(); };
    // In the byte-order mark case chopped(2) takes off the last CR LF, yet the expected lines are
    // the same as with it: a last line without a break still counts as a line. The lone carriage
    // returns show that CR by itself ends a line. The empty source has no lines, so its bank has
    // to be zero bytes long.
    return {
        {"SurrogatePairs", utf8(surrogates), surrogates},
        {"KazakhLetters", utf8(kazakh), kazakh},
        {"EmptyAnswerAfterPlus", utf8(emptyAnswer), emptyAnswer},
        {"LinesOf10000Characters", utf8(longLines), longLines},
        {"SquareBrackets", utf8(brackets), brackets},
        {"BlankLinesCrLfByteOrderMarkNoFinalBreak",
         "\xEF\xBB\xBF" + joinedWithLf(blanks).toUtf8().replace("\n", "\r\n").chopped(2), blanks},
        {"LoneCarriageReturns",
         QByteArray("[konst]\rQ\r+a\r\\/\r"),
         {QStringLiteral("[konst]"), QStringLiteral("Q"), QStringLiteral("+a"), QStringLiteral("\\/")}},
        {"EmptySource", QByteArray(), {}},
    };
}

// Carries the case as the test parameter and holds no state. Each case runs as a test of its own
// with its own temporary folder, so one failure does not hide the others.
class RoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RoundTrip, DecodingTheEncodedSourceGivesItsLines)
{
    const RoundTripCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.txt"));
    const QString bank = dir.filePath(QStringLiteral("bank.tst"));
    writeBytes(source, c.source);

    // Force is needed because these sources are too small to make a test, and because neither
    // "source.txt" nor "bank.tst" names a subject to judge them by.
    const ToolRun encoded = runTool({QStringLiteral("encode"), QStringLiteral("--force"), source, bank});
    ASSERT_EQ(encoded.code, 0) << encoded.err.toStdString();

    // One line of six-character groups, plain ASCII, one group per code unit plus CR LF per line.
    const QByteArray bytes = readBytes(bank);
    // Counts UTF-16 code units, which is what QString::size() returns, plus two per line for CR
    // LF. For the lone carriage return case the lines are 7, 1, 2 and 2 long: 12 units and 8 for
    // the breaks make 20, so the bank must be 120 bytes. The source's own kind of break plays no
    // part.
    qsizetype units = 0;
    for (const QString& line : c.lines)
        units += line.size() + 2;
    ASSERT_EQ(bytes.size(), units * 6);
    // Stops at the first bad byte, since a shifted group would otherwise report a failure for
    // thousands of positions. Raw line breaks are excluded because the text's own breaks are
    // encoded as groups like any other character.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        ASSERT_TRUE(b > 0 && b < 127 && b != '\r' && b != '\n') << "byte " << i;
        // Positions 1 to 4 of a group hold the four hexadecimal digits of the code unit; positions
        // 0 and 5 are fillers, whose values are left open here.
        if (i % 6 >= 1 && i % 6 <= 4) {
            ASSERT_TRUE(isxdigit(static_cast<unsigned char>(b))) << "digit at " << i;
        }
    }

    const ToolRun decoded = runTool({QStringLiteral("decode"), bank});
    ASSERT_EQ(decoded.code, 0) << decoded.err.toStdString();
    // Decode writes line feeds whatever breaks the source had, so the comparison is with the
    // expected lines and not with the source bytes.
    EXPECT_EQ(decoded.outText(), joinedWithLf(c.lines));
    EXPECT_TRUE(decoded.err.isEmpty());

    // The same source always gives the same file.
    const QString again = dir.filePath(QStringLiteral("again.tst"));
    // The byte checks above leave the fillers open and decoding would not show them, so comparing
    // two encodings is what would reveal fillers that change from run to run.
    ASSERT_EQ(runTool({QStringLiteral("encode"), QStringLiteral("--force"), source, again}).code, 0);
    EXPECT_EQ(readBytes(again), bytes);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores. The table is built when the tests are registered, before the first one runs, so
// it cannot depend on anything a test sets up.
INSTANTIATE_TEST_SUITE_P(KevoBank, RoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Failures go to standard error in the reader's wording, and standard output stays empty. The open
// errors are compared by their beginning, leaving the reason after it free, while the message for
// bad digits is compared whole.
TEST(KevoBankDecode, ReportsTheReadersMessagesWithExitCodeOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.tst"));
    ToolRun run = runTool({QStringLiteral("decode"), missing});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.errText().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing)))
        << run.err.toStdString();

    // A folder is an existing path that cannot be read as a bank, and it has to give the same kind
    // of message as a missing file.
    run = runTool({QStringLiteral("decode"), dir.path()});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.errText().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(dir.path())));

    // The first group is a good "A", the second has a G among its digits. Standard output must
    // still be empty, which means the whole bank is read before anything is printed; a partial
    // text could be mistaken for a complete one.
    const QString nonHex = dir.filePath(QStringLiteral("nonhex.tst"));
    writeBytes(nonHex, "x0041yx00G1y");
    run = runTool({QStringLiteral("decode"), nonHex});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.errText(), QStringLiteral("'$00G1' is not a valid integer value\n"));

    // To decode, an empty file is a valid bank with no lines, hence exit code 0 and no output. The
    // check command judges the same content as an error, because no test can be drawn from it.
    const QString empty = dir.filePath(QStringLiteral("empty.tst"));
    writeBytes(empty, QByteArray());
    run = runTool({QStringLiteral("decode"), empty});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty());
}

// The reader must go by the digits of each group and ignore what the fillers are. The text is
// seven code units, giving 42 characters of groups, 44 with the final break, 88 bytes in UTF-16
// and 90 with the mark.
TEST(KevoBankDecode, ReadsBanksWrittenByOtherWriters)
{
    // UTF-16 LE with a byte-order mark, lower-case digits, odd fillers and a final line break.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString encoded;
    // Iterating over the literal also visits its terminating zero, which the condition leaves out;
    // otherwise the bank would end in an encoded NUL. Each unit is padded to four digits, so Ә
    // (U+04D8) becomes "~04d8 ".
    for (char16_t unit : u"Ә\r\n+x\r\n") {
        if (unit)
            encoded += QStringLiteral("~%1 ").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
    }
    // This break is outside the groups, as an editor would add it. It must be taken neither for
    // the start of another group nor for an extra line of the text.
    encoded += QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE");
    // The size in bytes is twice the number of code units. utf16() gives them in the machine's own
    // byte order, which has to be little-endian to agree with the FF FE mark.
    bytes.append(reinterpret_cast<const char*>(encoded.utf16()), encoded.size() * 2);
    const QString path = dir.filePath(QStringLiteral("utf16.tst"));
    writeBytes(path, bytes);
    const ToolRun run = runTool({QStringLiteral("decode"), path});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.outText(), QStringLiteral("Ә\n+x\n"));
}

// Help that was asked for is a success and goes to standard output. Wrong arguments give exit code
// 2 with the usage on standard error, so a script can tell a mistyped command from a bank with
// errors, which gives 1.
TEST(KevoBankArguments, HelpAndWrongArguments)
{
    const ToolRun help = runTool({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    for (const char* part :
         {"Usage:", "kevo-bank encode", "kevo-bank decode", "kevo-bank check", "[konst]", "\\/", "Example:"})
        EXPECT_TRUE(help.outText().contains(QLatin1String(part))) << part;

    // Covers no command, an unknown command, too few and too many files, and unknown options. The
    // encode line with "--bogus" is otherwise complete, so the option alone must cause the refusal
    // and not be taken for a file name.
    const QList<QStringList> wrong = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("decode")},
        {QStringLiteral("decode"), QStringLiteral("a.tst"), QStringLiteral("b.tst")},
        {QStringLiteral("encode"), QStringLiteral("only.txt")},
        {QStringLiteral("encode"), QStringLiteral("--bogus"), QStringLiteral("a.txt"),
         QStringLiteral("konst.tst")},
        {QStringLiteral("check")},
        {QStringLiteral("check"), QStringLiteral("--quiet"), QStringLiteral(".")},
    };
    for (const QStringList& args : wrong) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.errText().contains(QLatin1String("Usage:"))) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(KevoBankEncode, RefusesASourceThatCannotMakeATestUnlessForced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("konst.txt"));
    const QString bank = dir.filePath(QStringLiteral("konst.tst"));
    writeBytes(source, (goodBlocks(QStringLiteral("[konst]"), 10) +
                        QStringLiteral("[konst]\nToo many?\n+1\n-2\n-3\n-4\n-5\n-6\n\\/\n"))
                           .toUtf8());
    // Existing content shows that a refused encode leaves the old bank alone instead of truncating
    // it first.
    writeBytes(bank, "previous");

    ToolRun run = runTool({QStringLiteral("encode"), source, bank});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.errText().contains(QStringLiteral("%1:61: error: 6 answers").arg(source)))
        << run.err.toStdString();
    EXPECT_EQ(readBytes(bank), QByteArray("previous"));

    // Force writes the bank in spite of the error. The old content is 8 bytes, which is not a
    // multiple of 6, so the size check also proves that it was replaced.
    run = runTool({QStringLiteral("encode"), QStringLiteral("--force"), source, bank});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(readBytes(bank).size() % 6, 0);
    EXPECT_GT(readBytes(bank).size(), 6);

    // A short bank is refused as well; the subject comes from the output's name.
    writeBytes(source, goodBlocks(QStringLiteral("[pravoohr]"), 19).toUtf8());
    // The source is still called konst.txt and the output pravoohr.tst. Nineteen questions would
    // be plenty for konst, which draws 10, so the message about 20 shows that the output's name
    // decides.
    run = runTool({QStringLiteral("encode"), source, dir.filePath(QStringLiteral("pravoohr.tst"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(
        run.errText().contains(QLatin1String("only 19 different questions can be drawn, a test draws 20")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pravoohr.tst"))));

    // Warnings are shown, the file is written.
    writeBytes(source, (QStringLiteral("[konst]\nNo right answer?\n-a\n-b\n\\/\n") +
                        goodBlocks(QStringLiteral("[konst]"), 10))
                           .toUtf8());
    // The block without a right answer comes first and is named by its tag line, 1. A warning does
    // not change the exit code or hold back the file, unlike the errors above.
    run = runTool({QStringLiteral("encode"), source, bank});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.errText().contains(QStringLiteral("%1:1: warning: no answer is marked").arg(source)));

    // Without a subject in either name nothing is judged, and nothing is written.
    const QString plain = dir.filePath(QStringLiteral("questions.txt"));
    // Questions enough for konst, with [konst] tags inside, still do not tell the subject: it is
    // taken from the file names, not from the text.
    writeBytes(plain, goodBlocks(QStringLiteral("[konst]"), 10).toUtf8());
    run = runTool({QStringLiteral("encode"), plain, dir.filePath(QStringLiteral("out.tst"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.errText().contains(QLatin1String("cannot tell the subject")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.tst"))));
}

// Force overrides judgements about the questions, not faults in the text itself. Such a source
// gives exit code 1 with the line of the fault, and no output file appears.
TEST(KevoBankEncode, RefusesTextItCannotCarryEvenWhenForced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("konst.txt"));
    const QString bank = dir.filePath(QStringLiteral("konst.tst"));
    // In the first case C3 opens a two-byte UTF-8 sequence, but 28 cannot continue it. In the
    // second the explicit length is needed to carry the NUL at offset 15; a QByteArray made from
    // the bare literal would end just before it, and the case would test nothing.
    const struct
    {
        QByteArray bytes;
        QString message;
    } cases[] = {
        {QByteArray("[konst]\nQ\n+\xC3\x28 broken\n\\/\n"),
         QStringLiteral("%1:3: the text is not UTF-8").arg(source)},
        {QByteArray("[konst]\nQ\n-a\n+b\0c\n\\/\n", 19), QStringLiteral("%1:4: a NUL character").arg(source)},
    };
    for (const auto& c : cases) {
        writeBytes(source, c.bytes);
        const ToolRun run = runTool({QStringLiteral("encode"), QStringLiteral("--force"), source, bank});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.errText().startsWith(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(bank));
    }

    // The source is good this time, so the missing folder is the one reason to fail: encode does
    // not create folders for its output.
    writeBytes(source, goodBlocks(QStringLiteral("[konst]"), 10).toUtf8());
    const ToolRun run = runTool({QStringLiteral("encode"), QStringLiteral("--force"), source,
                                 dir.filePath(QStringLiteral("no/such/folder/konst.tst"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.errText().startsWith(QLatin1String("Cannot write file"))) << run.err.toStdString();
}

TEST(KevoBankEncode, ALinkUnderTheOutputNameIsReplacedNotWrittenThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("konst.txt"));
    writeBytes(source, goodBlocks(QStringLiteral("[konst]"), 10).toUtf8());
    const QString bank = dir.filePath(QStringLiteral("konst.tst"));

    // A link to another file: the link gives way to the bank, the other file stays as it was.
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    writeBytes(other, "other");
    ASSERT_TRUE(QFile::link(other, bank));
    // Opening the link's name for writing would follow it and overwrite the other file. The result
    // must therefore be a new file put in place of the link, which the next checks confirm from
    // both sides: the name is no link any more, and the target's bytes are unchanged.
    ToolRun run = runTool({QStringLiteral("encode"), source, bank});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo(bank).isSymLink());
    EXPECT_EQ(readBytes(other), QByteArray("other"));
    EXPECT_EQ(runTool({QStringLiteral("decode"), bank}).code, 0);

    // A name that leads to a pipe is refused, not replaced.
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The bank from the first half has to go first, because QFile::link fails when the name is
    // already taken.
    ASSERT_TRUE(QFile::remove(bank));
    ASSERT_TRUE(QFile::link(pipe, bank));
    // Opening a pipe for writing normally blocks until somebody reads from it, so the tool has to
    // look at what the link leads to before it opens anything.
    run = runTool({QStringLiteral("encode"), source, bank}, 10000);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.errText(), QStringLiteral("Cannot write file \"%1\". Not a regular file\n").arg(bank));
    // A refusal changes nothing: the link is still a link, and the pipe has not been replaced by a
    // regular file.
    EXPECT_TRUE(QFileInfo(bank).isSymLink());
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

// What the tool reads is read only when it is a regular file, as the program reads its banks: a
// pipe or a device under a bank's or a source's name is refused at once, never waited on or read
// without end.
TEST(KevoBankReads, OnlyRegularFiles)
{
    // A way to put something that is not a regular file under a given path. make returns whether
    // that worked, so a failed setup stops the test instead of passing for a refusal.
    struct Stand
    {
        const char* what;
        std::function<bool(const QString& path)> make;
    };
    // The two fail differently in a careless reader. A pipe without a writer blocks on opening,
    // while /dev/null reads as empty at once and decode would report success, as it does for an
    // empty bank.
    const Stand stands[] = {
        {"pipe",
         [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"link to /dev/null",
         [](const QString& path) { return QFile::link(QStringLiteral("/dev/null"), path); }},
    };
    struct Command
    {
        const char* what;
        QString file; // the name the stand-in takes, in the folder
        // The arguments are built from the folder when the command runs, since each combination
        // gets a fresh temporary folder whose path is not known when the table is made.
        std::function<QStringList(const QString& dir)> args;
        bool reportOnOutput; // check reports on standard output
    };
    const Command commands[] = {
        {"decode", QStringLiteral("konst.tst"),
         [](const QString& dir) {
             return QStringList{QStringLiteral("decode"), dir + QStringLiteral("/konst.tst")};
         },
         false},
        {"check of a bank", QStringLiteral("konst.tst"),
         [](const QString& dir) {
             return QStringList{QStringLiteral("check"), dir + QStringLiteral("/konst.tst")};
         },
         true},
        {"check of a folder", QStringLiteral("konst.tst"),
         [](const QString& dir) {
             return QStringList{QStringLiteral("check"), dir};
         },
         true},
        {"encode", QStringLiteral("konst.txt"),
         [](const QString& dir) {
             // The folder "out" does not exist and is not created by the test. The refusal has to
             // come from the source before any thought of the output, and the last check of the
             // loop makes sure that nothing appeared there.
             return QStringList{QStringLiteral("encode"), dir + QStringLiteral("/konst.txt"),
                                dir + QStringLiteral("/out/konst.tst")};
         },
         false},
    };
    for (const Stand& stand : stands) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(command.what) + " of a " + stand.what);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.path() + QLatin1Char('/') + command.file;
            ASSERT_TRUE(stand.make(path));
            const ToolRun run = runTool(command.args(dir.path()), 10000);
            EXPECT_EQ(run.code, 1);
            const QString message = QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path);
            // Check lists problems in its report, after the bank's path and ": error: ", and may
            // have more to say, such as the banks missing from the folder; hence contains. The
            // other commands must print exactly the one message and nothing on standard output.
            if (command.reportOnOutput) {
                EXPECT_TRUE(run.outText().contains(path + QStringLiteral(": error: ") + message))
                    << run.out.toStdString();
            } else {
                EXPECT_EQ(run.errText(), message + QLatin1Char('\n'));
                EXPECT_TRUE(run.out.isEmpty());
            }
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
        }
    }
}

// A report that does not reach its reader fails the command, with the reason.
TEST(KevoBankOutput, AFailedWriteFailsTheCommand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bank = dir.filePath(QStringLiteral("konst.tst"));
    writeBytes(dir.filePath(QStringLiteral("konst.txt")), goodBlocks(QStringLiteral("[konst]"), 10).toUtf8());
    ASSERT_EQ(runTool({QStringLiteral("encode"), dir.filePath(QStringLiteral("konst.txt")), bank}).code, 0);
    // Covers the different producers of output: a bank's text, a report, the general help, and
    // help asked for after a command.
    const QStringList commands[] = {
        {QStringLiteral("decode"), bank},
        {QStringLiteral("check"), bank},
        {QStringLiteral("--help")},
        {QStringLiteral("decode"), QStringLiteral("--help")},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // The same command first writes to an ordinary file and must succeed, so the failure that
        // follows can be put down to the device.
        EXPECT_EQ(runTool(args, 10000, dir.filePath(QStringLiteral("report"))).code, 0);
        // Linux's /dev/full accepts being opened but fails each write with "no space left". Short
        // output may stay in a buffer until the end, so the tool has to flush and look at the
        // result before it chooses its exit code.
        const ToolRun run = runTool(args, 10000, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.errText().startsWith(QLatin1String("kevo-bank: cannot write the standard output: ")))
            << run.err.toStdString();
    }
}

// ---- check ----

// Writes source text encoded (forced) as dir/name.
void makeBank(const QTemporaryDir& dir, const QString& name, const QString& text)
{
    // The source lies beside the bank under the full name plus ".txt", for example konst.tst.txt.
    // A name with a folder in it, such as ru/konst.tst, needs that folder to exist already.
    const QString source = dir.filePath(name + QStringLiteral(".txt"));
    writeBytes(source, text.toUtf8());
    // Forced because many of these banks are faulty on purpose and encode would refuse them.
    const ToolRun run =
        runTool({QStringLiteral("encode"), QStringLiteral("--force"), source, dir.filePath(name)});
    // ASSERT in a helper leaves only the helper. The calling test goes on, so after a failure here
    // expect further failures about a missing bank.
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The source is removed so that a folder given to check holds just the banks.
    QFile::remove(source);
}

// One bank and what check must say about it. The exit code serves twice: it is compared with the
// tool's, and a value other than 0 also demands that the report contain an error line, while 0
// forbids one.
struct CheckCase
{
    const char* name;
    const char* file;     // bank file name; its subject is what check judges by
    QString text;         // the bank's source
    int code;             // expected exit code
    QStringList findings; // expected in the report, after "<file>"
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// Most cases add one faulty block to a bank that is otherwise sufficient, so the exit code shows
// how serious that fault alone is: errors give 1, warnings 0.
std::vector<CheckCase> checkCases()
{
    const QString konst = QStringLiteral("[konst]");
    const QString ten = goodBlocks(konst, 10);
    return {
        {"GoodBank", "konst.tst", ten, 0, {QStringLiteral(": 10 blocks, 10 different questions, quota 10")}},
        {"MoreThanFiveAnswers",
         "konst.tst",
         QStringLiteral("[konst]\nQ?\n+1\n-2\n-3\n-4\n-5\n-6\n\\/\n") + ten,
         1,
         {QStringLiteral(":1: error: 6 answers")}},
        {"NoQuestionLine",
         "konst.tst",
         QStringLiteral("[konst]\n\\/\n") + ten,
         1,
         {QStringLiteral(":1: error: no question line")}},
        {"NoTerminator",
         "konst.tst",
         ten + QStringLiteral("[konst]\nLast?\n+a\n-b\n"),
         1,
         {QStringLiteral(":61: error: the question runs to the end of the bank without a terminator")}},
        {"TagLineIsLastLine",
         "konst.tst",
         ten + konst,
         1,
         {QStringLiteral(":61: error: the tag line is the last line")}},
        {"TagLineBeginsWithTerminator",
         "konst.tst",
         QStringLiteral("\\/[konst]\nQ?\n+a\n\\/\n") + ten,
         1,
         {QStringLiteral(":1: error: a tag line must not begin with")}},
        {"QuestionWithoutAnswers",
         "konst.tst",
         QStringLiteral("[konst]\nNo answers?\n\\/\n") + ten,
         0,
         {QStringLiteral(":1: warning: the question has no answers")}},
        {"NoAnswerMarkedPlus",
         "konst.tst",
         QStringLiteral("[konst]\nNone right?\n-a\n-b\n\\/\n") + ten,
         0,
         {QStringLiteral(":1: warning: no answer is marked \"+\"")}},
        {"EmptyAnswerLine",
         "konst.tst",
         QStringLiteral("[konst]\nGap?\n\n+a\n-b\n\\/\n") + ten,
         0,
         {QStringLiteral(":3: warning: empty answer line")}},
        {"SameQuestionTwice",
         "konst.tst",
         ten + QStringLiteral("[konst]\nQuestion 1?\n+x\n-y\n\\/\n"),
         0,
         {QStringLiteral(":62: warning: the same question as line 2"),
          QStringLiteral(": 11 blocks, 10 different questions, quota 10")}},
        {"SameQuestionTwiceFallsShort",
         "konst.tst",
         goodBlocks(konst, 9) + QStringLiteral("[konst]\nQuestion 1?\n+x\n-y\n\\/\n"),
         1,
         {QStringLiteral(":56: warning: the same question as line 2"),
          QStringLiteral(": error: only 9 different questions can be drawn, a test draws 10")}},
        {"SameAnswerTwice",
         "konst.tst",
         QStringLiteral("[konst]\nWhich?\n+Yes\n-No\n-Yes\n\\/\n") + ten,
         0,
         {QStringLiteral(":5: warning: the same answer as line 3: the examinee cannot tell the two apart")}},
        {"AnswersThatDifferOnlyInTheirMarkers",
         "konst.tst",
         ten + QStringLiteral("[konst]\nWhich?\n+same\n-same\n\\/\n"),
         0,
         {QStringLiteral(":64: warning: the same answer as line 63")}},
        {"OwnTagInQuestionLine",
         "konst.tst",
         QStringLiteral("[konst]\nWhat is [konst]?\n+a\n-b\n\\/\n") + ten,
         1,
         {QStringLiteral(":2: error: the question line holds the tag \"[konst]\"")}},
        {"OwnTagInAnswerLine",
         "konst.tst",
         QStringLiteral("[konst]\nQ?\n+a\n[konst]\nQ2?\n+b\n\\/\n") + ten,
         1,
         {QStringLiteral(":4: error: an answer line holds the tag \"[konst]\"")}},
        {"OtherTagInAnswerLine",
         "konst.tst",
         QStringLiteral("[konst]\nQ?\n+see [ovd]\n-b\n\\/\n") + ten,
         0,
         {QStringLiteral(":3: warning: an answer line holds the tag \"[ovd]\"")}},
        {"BankOfAnotherSubject",
         "konst.tst",
         goodBlocks(QStringLiteral("[ovd]"), 10),
         1,
         {QStringLiteral(":1: warning: a question of another subject (\"[ovd]\") in the bank of konst"),
          QStringLiteral(": error: only 0 different questions can be drawn")}},
        {"QuestionOfAnotherSubject",
         "konst.tst",
         QStringLiteral("[ovd]\nQ?\n+a\n-b\n\\/\n") + ten,
         0,
         {QStringLiteral(":1: warning: a question of another subject (\"[ovd]\") in the bank of konst"),
          QStringLiteral(": 10 blocks, 10 different questions, quota 10")}},
        {"OwnTagInAQuestionOfAnotherSubject",
         "konst.tst",
         QStringLiteral("[ovd]\nWhat is [konst]?\n+a\n-b\n\\/\n") + ten,
         1,
         {QStringLiteral(":2: error: a line of the question of ovd holds the tag \"[konst]\"")}},
        {"TagLineFiledUnderAnEarlierTag",
         "ovd.tst",
         QStringLiteral("[ovd] [korrup]\nQ?\n+a\n\\/\n") + goodBlocks(QStringLiteral("[ovd]"), 10),
         1,
         {QStringLiteral(
             ":1: error: the tag line also holds \"[korrup]\", which the test screen tries first")}},
        {"TextOutsideAnyQuestion",
         "konst.tst",
         QStringLiteral("Lost question?\n+a\n\\/\n") + ten,
         0,
         {QStringLiteral(":1: warning: text outside any question is never used")}},
        {"ShortBank",
         "pravoohr.tst",
         goodBlocks(QStringLiteral("[pravoohr]"), 19),
         1,
         {QStringLiteral(": error: only 19 different questions can be drawn, a test draws 20")}},
        {"EmptyBank", "logic.tst", QString(), 1, {QStringLiteral(": error: the bank holds no lines")}},
    };
}

// Like the round trip's fixture it only carries the parameter; the bank is built inside the test,
// in a folder of its own.
class CheckFinds : public ::testing::TestWithParam<CheckCase>
{
};

// The bank gets the case's file name, because check takes the subject, and with it the quota and
// the tag to expect, from that name.
TEST_P(CheckFinds, TheProblemWithItsLine)
{
    const CheckCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bank = dir.filePath(QLatin1String(c.file));
    makeBank(dir, QLatin1String(c.file), c.text);

    const ToolRun run = runTool({QStringLiteral("check"), bank});
    EXPECT_EQ(run.code, c.code) << run.out.toStdString();
    // Each finding is looked for right after the bank's full path, so a message with the right
    // words but another line number does not match. Findings that the case does not list are
    // tolerated, apart from errors in a case that expects code 0.
    for (const QString& finding : c.findings)
        EXPECT_TRUE(run.outText().contains(bank + finding))
            << "missing: " << finding.toStdString() << "\nin:\n"
            << run.out.toStdString();
    // Ties the exit code to the report in both directions: no failure without an error line to
    // explain it, and no error line in a run that ends with 0.
    const bool errors = run.outText().contains(QLatin1String(": error: "));
    EXPECT_EQ(errors, c.code != 0) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(KevoBank, CheckFinds, ::testing::ValuesIn(checkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KevoBankCheck, ReportsWhatTheReaderRefuses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bank = dir.filePath(QStringLiteral("kodeks.tst"));
    writeBytes(bank, "x0041yxZZZZy");
    // Three unusable names in one call: digits that do not decode, a file that does not exist, and
    // a name that belongs to no subject. The run must go on after each, so that the report covers
    // them all and the last line counts 3 of 3.
    const ToolRun run = runTool({QStringLiteral("check"), bank, dir.filePath(QStringLiteral("logic.tst")),
                                 dir.filePath(QStringLiteral("notes.tst"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(
        run.outText().contains(bank + QStringLiteral(": error: '$ZZZZ' is not a valid integer value")));
    EXPECT_TRUE(run.outText().contains(dir.filePath(QStringLiteral("logic.tst")) +
                                       QStringLiteral(": error: Cannot open file")));
    EXPECT_TRUE(run.outText().contains(dir.filePath(QStringLiteral("notes.tst")) +
                                       QStringLiteral(": error: not the name of a bank")));
    EXPECT_TRUE(run.outText().contains(QLatin1String("3 of 3 banks cannot make a test.")));
}

// Six good banks of distinct questions in dir.
void makeLanguageFolder(const QTemporaryDir& dir)
{
    // The letter in the third argument keeps the questions of the six banks distinct. With the
    // same texts in two banks they would count as shared, and the later bank could fall short.
    // Each bank holds exactly its quota, 20 for pravoohr and 10 for the others, so losing a single
    // question is enough to fail it.
    makeBank(dir, QStringLiteral("konst.tst"),
             goodBlocks(QStringLiteral("[konst]"), 10, QStringLiteral("K")));
    makeBank(dir, QStringLiteral("pravoohr.tst"),
             goodBlocks(QStringLiteral("[pravoohr]"), 20, QStringLiteral("P")));
    makeBank(dir, QStringLiteral("ovd.tst"), goodBlocks(QStringLiteral("[ovd]"), 10, QStringLiteral("O")));
    makeBank(dir, QStringLiteral("korrup.tst"),
             goodBlocks(QStringLiteral("[korrup]"), 10, QStringLiteral("C")));
    makeBank(dir, QStringLiteral("kodeks.tst"),
             goodBlocks(QStringLiteral("[kodeks]"), 10, QStringLiteral("H")));
    makeBank(dir, QStringLiteral("logic.tst"),
             goodBlocks(QStringLiteral("[logic]"), 10, QStringLiteral("L")));
}

TEST(KevoBankCheck, LanguageFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeLanguageFolder(dir);
    // A stray .tst file in the folder earns a warning but does not fail the check, and the summary
    // still speaks of 6 banks.
    writeBytes(dir.filePath(QStringLiteral("konst-old.tst")), "x0041y");
    ToolRun run = runTool({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    EXPECT_TRUE(run.outText().contains(dir.filePath(QStringLiteral("konst-old.tst")) +
                                       QStringLiteral(": warning: not a bank of the test")));
    EXPECT_TRUE(run.outText().endsWith(QLatin1String("All 6 banks can make a test.\n")));

    // A missing bank fails the folder.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("logic.tst"))));
    // The subjects expected in a folder are fixed, so an absent bank is reported by name and
    // counted among the 6, instead of the total shrinking to 5.
    run = runTool({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.outText().contains(dir.filePath(QStringLiteral("logic.tst")) +
                                       QStringLiteral(": error: missing bank")));
    EXPECT_TRUE(run.outText().contains(QLatin1String("1 of 6 banks cannot make a test.")));

    run = runTool({QStringLiteral("check"), dir.filePath(QStringLiteral("nowhere"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.outText().contains(QLatin1String(": error: no such folder")));
}

TEST(KevoBankCheck, QuestionsOfAnEarlierSubjectDoNotCountForALaterOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeLanguageFolder(dir);
    // korrup asks three of the konst questions: seven of its own are left, ten are drawn.
    makeBank(dir, QStringLiteral("korrup.tst"),
             goodBlocks(QStringLiteral("[korrup]"), 3, QStringLiteral("K")) +
                 goodBlocks(QStringLiteral("[korrup]"), 7, QStringLiteral("C")));
    const QString korrup = dir.filePath(QStringLiteral("korrup.tst"));

    // The konst test draws 10 of its 10 questions and so can use up all 3 that korrup shares with
    // it. Of korrup's 10 that leaves 10 - 3 = 7 for certain, short of its own 10. The bank's own
    // figures stay at 10 different questions, since the loss comes from the combination.
    ToolRun run = runTool({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(
        run.outText().contains(korrup + QStringLiteral(": 10 blocks, 10 different questions, quota 10")));
    EXPECT_TRUE(run.outText().contains(
        korrup +
        QStringLiteral(": error: only 7 different questions are sure to be left, a test draws 10: the "
                       "draws of konst can take 3 of the 3 questions shared with earlier banks")))
        << run.out.toStdString();

    // The same holds for bank files named one by one; alone, korrup is fine.
    run = runTool({QStringLiteral("check"), korrup, dir.filePath(QStringLiteral("konst.tst"))});
    EXPECT_EQ(run.code, 1);
    run = runTool({QStringLiteral("check"), korrup});
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
}

// ---- check --items ----

// The register's item statistics name the flagged blocks of a bank: the synthetic office's
// sittings in a scratch register, its Constitution questions (and one the register never saw) in
// a bank. The wrong key is named with its block, line and reason; a question the statistics do not
// flag is not; the unknown one is counted. A register that cannot be used: its message, exit 1,
// and the check's report all the same.
TEST(KevoBankCheckItems, NamesTheFlaggedBlocksOfTheRegister)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out/"));
    // The office supplies both the sittings and the questions with their known faults, so the test
    // knows which key is wrong without asking the tool.
    kevo::SyntheticOffice office(2026, 20);
    QList<kevo::SittingRow> rows;
    // Starts are a minute apart from 08:00, so the 500 sittings run to 16:19 and stay within one
    // day.
    for (int n = 0; n < 500; ++n)
        rows << office.sitting(n, QDateTime(QDate(2026, 3, 10), QTime(8, 0)).addSecs(n * 60));
    // Holds the analysis made in this process from the same register, by question. It is used
    // further down to pick a question the statistics do not flag, whose text must then be absent
    // from the tool's report.
    QHash<QString, kevo::ItemAnalysis> analysed;
    {
        // The register lives only in this inner block, so it is closed before the tool opens the
        // same file from another process.
        kevo::RegisterSettings settings;
        settings.sqliteFile = output + QStringLiteral("register.sqlite");
        kevo::SittingRegister reg(settings, output + QStringLiteral("register-queue"));
        ASSERT_EQ(reg.insertRows(rows), rows.size());
        const auto sums = reg.itemSums();
        ASSERT_TRUE(sums.has_value());
        for (const kevo::ItemSums& s : *sums)
            analysed.insert(s.questionId, kevo::analyseItem(s));
    }

    // First a question the register never saw (six lines), then the office's.
    QString source = goodBlocks(QStringLiteral("[konst]"), 1, QStringLiteral("Never asked"));
    int line = 7, number = 1, wrongKeyLine = 0, wrongKeyNumber = 0, trueSlot = 0;
    QString wrongKey, unflagged;
    for (const kevo::SyntheticOffice::Question& q : office.questions()) {
        if (q.subject != QLatin1String("konst"))
            continue;
        ++number;
        // Taken before the block is appended, so line is still that of its tag, which is the line
        // the report is expected to give. trueSlot is the answer that is really right and that the
        // stronger examinees choose.
        if (q.fault == kevo::SyntheticOffice::Fault::WrongKey) {
            wrongKey = q.block.question();
            wrongKeyLine = line;
            wrongKeyNumber = number;
            trueSlot = q.trueSlot;
        } else if (unflagged.isEmpty() && analysed.contains(q.id) && !analysed.value(q.id).flagged()) {
            unflagged = q.block.question();
        }
        // Copies the block up to and including its terminator; the slots after it are unused and
        // would add blank lines and shift the numbers. A block with four answers is tag, question,
        // four answers and terminator, so line grows by 7.
        for (int slot = 0; slot < 8; ++slot) {
            source += q.block[slot] + QLatin1Char('\n');
            ++line;
            if (q.block[slot].startsWith(QStringLiteral("\\/")))
                break;
        }
    }
    // Both texts must have been found. An empty string is contained in any text, so the search for
    // the question would pass or fail without meaning.
    ASSERT_FALSE(wrongKey.isEmpty());
    ASSERT_FALSE(unflagged.isEmpty());
    QDir().mkpath(dir.filePath(QStringLiteral("ru")));
    makeBank(dir, QStringLiteral("ru/konst.tst"), source);
    const QString bank = dir.filePath(QStringLiteral("ru/konst.tst"));
    const QString site = dir.filePath(QStringLiteral("kevo.ini"));
    writeBytes(site, "[office]\nlanguage=ru\n");
    const QString lang = QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini");

    // The same check without statistics, for comparison: flagged questions are advice and must not
    // change the exit code.
    const ToolRun plain = runTool({QStringLiteral("check"), bank});
    const ToolRun run =
        runTool({QStringLiteral("check"), bank, QStringLiteral("--items"), QStringLiteral("--lang"), lang,
                 QStringLiteral("--site"), site, QStringLiteral("--output"), output});
    EXPECT_EQ(run.code, plain.code) << run.errText().toStdString();
    const QString text = run.outText();
    // The bank's lines in the office's language, as the items' lines beside them.
    const QString bankLines =
        bank + QStringLiteral(": блоков %1, разных вопросов %1, тест берёт 10\nБанк может составить тест.\n")
                   .arg(number);
    EXPECT_TRUE(plain.outText().startsWith(bank + QStringLiteral(": %1 blocks, ").arg(number)))
        << plain.outText().toStdString();
    EXPECT_TRUE(text.startsWith(bankLines)) << text.toStdString();
    // The report shows no more than the first 80 characters of a question, so the expected line is
    // cut the same way.
    EXPECT_TRUE(text.contains(QStringLiteral("%1:%2: блок %3: %4\n")
                                  .arg(bank)
                                  .arg(wrongKeyLine)
                                  .arg(wrongKeyNumber)
                                  .arg(wrongKey.left(80))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ответ %1 выбирают более сильные, чем ключ").arg(trueSlot)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("решаемость "))) << text.toStdString();
    EXPECT_FALSE(text.contains(unflagged)) << text.toStdString();
    // The one question the register does not know is the block put at the head of the bank.
    EXPECT_TRUE(text.contains(QStringLiteral("нет в реестре 1"))) << text.toStdString();

    // A register file that is empty cannot be used: the register's message, exit 1.
    const QString broken = dir.filePath(QStringLiteral("broken/"));
    QDir().mkpath(broken);
    // SQLite itself opens a zero-length file as a new, empty database. The tool has to notice and
    // refuse it, or a lost register would look like one without sittings; the last line of the
    // test makes sure that the file was not initialised either.
    writeBytes(broken + QStringLiteral("register.sqlite"), QByteArray());
    const ToolRun failed =
        runTool({QStringLiteral("check"), bank, QStringLiteral("--items"), QStringLiteral("--lang"), lang,
                 QStringLiteral("--site"), site, QStringLiteral("--output"), broken});
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.errText().contains(QStringLiteral("повреждён"))) << failed.errText().toStdString();
    // The bank's own report does not depend on the register, so it must still come out in full,
    // with the failure shown by the exit code and standard error.
    EXPECT_TRUE(failed.outText().startsWith(bankLines)) << failed.outText().toStdString();
    EXPECT_EQ(readBytes(broken + QStringLiteral("register.sqlite")).size(), 0);
}

} // namespace

namespace {

// With --items the bank's lines speak the office's language, in the words of the workstation
// check, as the item lines after them; so does the register's trouble, without the workstation's
// words about its queue.
TEST(KevoBankCheckItems, SpeaksTheOfficesLanguageThroughout)
{
    QTemporaryDir dir;
    makeBank(dir, QStringLiteral("konst.tst"),
             goodBlocks(QStringLiteral("[konst]"), 10) + goodBlocks(QStringLiteral("[konst]"), 1));
    const QString bank = dir.filePath(QStringLiteral("konst.tst"));
    const QString lang = QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini");
    const QString broken = dir.filePath(QStringLiteral("broken/"));
    QDir().mkpath(broken);
    writeBytes(broken + QStringLiteral("register.sqlite"), QByteArray());
    // The expected words for one office language, each from a different part of the output: the
    // bank's figures, a warning with its line, the verdict, the heading of the item lines and the
    // word for a damaged register.
    struct Case
    {
        const char* language;
        const char* figures;
        const char* warning;
        const char* verdict;
        const char* heading;
        const char* damaged;
    };
    for (const Case& c :
         {Case{"kz", ": блоктар 11, әртүрлі сұрақтар 10, тест 10 сұрақ алады\n",
               ":62: ескерту: 2-жолдағы сұрақпен бірдей", "Банк тест құра алады.",
               "Тізілім статистикасы белгілеген сұрақтар:", "бүлінген"},
          Case{"ru", ": блоков 11, разных вопросов 10, тест берёт 10\n",
               ":62: предупреждение: тот же вопрос, что в строке 2", "Банк может составить тест.",
               "Вопросы, отмеченные статистикой реестра:", "повреждён"}}) {
        SCOPED_TRACE(c.language);
        // Each language has a site file of its own, while both share the bank and the damaged
        // register.
        const QString site = dir.filePath(QStringLiteral("kevo-%1.ini").arg(QLatin1String(c.language)));
        writeBytes(site, QStringLiteral("[office]\nlanguage=%1\n").arg(QLatin1String(c.language)).toUtf8());
        // Ends with the bare option on purpose; each run appends the output folder it needs, first
        // one without sittings, then the one with the damaged register.
        const QStringList args = {
            QStringLiteral("check"),  bank, QStringLiteral("--items"), QStringLiteral("--lang"), lang,
            QStringLiteral("--site"), site, QStringLiteral("--output")};
        // Having no statistics yet is no failure: the code stays 0 and the heading is printed all
        // the same.
        ToolRun run = runTool(args + QStringList{dir.filePath(QStringLiteral("out/"))});
        EXPECT_EQ(run.code, 0) << run.errText().toStdString();
        const QString text = run.outText();
        EXPECT_TRUE(text.startsWith(bank + QString::fromUtf8(c.figures))) << text.toStdString();
        EXPECT_TRUE(text.contains(bank + QString::fromUtf8(c.warning))) << text.toStdString();
        // Checks order and spacing too: the verdict on the bank, a blank line, then the heading of
        // the item lines.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.verdict) + QStringLiteral("\n\n") +
                                  QString::fromUtf8(c.heading)))
            << text.toStdString();

        run = runTool(args + QStringList{broken});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.errText().contains(QString::fromUtf8(c.damaged))) << run.errText().toStdString();
        // Looked for in both languages, so that neither a wrong text nor an untranslated one slips
        // through.
        EXPECT_FALSE(run.errText().contains(QStringLiteral("Повторная сдача")) ||
                     run.errText().contains(QStringLiteral("Қайта тапсыру")))
            << run.errText().toStdString();
    }
}

} // namespace

namespace {

// An installation whose site file names the office's language: kevo-bank's help, check lines and
// refusals speak it; without a name, English.
TEST(KevoBankArguments, AnInstallationNamingTheOfficesLanguageSpeaksIt)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("kevo-bank"));
    // The program is copied because it is expected to find kevo.ini and lang/lang.ini beside
    // itself; no option names them in the calls below. QFile::copy keeps the permissions, so the
    // copy can be run.
    ASSERT_TRUE(QFile::copy(toolPath(), program));
    QDir().mkpath(dir.filePath(QStringLiteral("lang")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"),
                            dir.filePath(QStringLiteral("lang/lang.ini"))));
    const QString notABank = dir.filePath(QStringLiteral("history.tst"));
    // The content does not matter: history is not a subject, so the name alone is refused.
    writeBytes(notABank, "x");
    // Starts the copy, not the built tool. The two streams are joined because help and check
    // report on standard output and wrong arguments on standard error. Standard output comes
    // first, so a text that begins with the error message also shows that nothing was printed
    // there.
    const auto run = [&](const QStringList& args) {
        QProcess process;
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() +
                                                                    process.readAllStandardError()));
    };
    struct Case
    {
        const char* site; // the site file's text; null: none
        const char* help;
        const char* check;
        const char* wrong;
        const char* importHelp; // import and export in the commands' help
        const char* exportHelp;
    };
    for (const Case& c :
         {Case{nullptr, "A bank holds the questions of one subject",
               ": error: not the name of a bank: a bank is named",
               "encode takes a source and an output file", "import  reads questions from another format",
               "export  writes a bank (.tst or source)"},
          Case{"[office]\nlanguage=kz\n", "Банкте бір пәннің сұрақтары болады", ": қате: бұл банк атауы емес",
               "encode бастапқы файл мен банк файлын қабылдайды", "import  сұрақтарды басқа пішімнен оқиды",
               "export  банкті (.tst немесе бастапқы мәтін)"},
          Case{"[office]\nlanguage=ru\n", "Банк содержит вопросы одного предмета",
               ": ошибка: это не имя банка", "encode принимает исходный файл и файл банка",
               "import  читает вопросы из другого формата", "export  записывает банк (.tst или исходный текст)"}}) {
        SCOPED_TRACE(c.site ? c.site : "no site file");
        // The site file of the previous round must go, or the language would carry over; the first
        // case relies on there being none.
        QFile::remove(dir.filePath(QStringLiteral("kevo.ini")));
        if (c.site)
            writeBytes(dir.filePath(QStringLiteral("kevo.ini")), c.site);
        auto [code, text] = run({QStringLiteral("--help")});
        EXPECT_EQ(code, 0);
        // The command syntax is the same in each language: option and command names are what the
        // user types and are not translated.
        EXPECT_TRUE(text.contains(QStringLiteral("kevo-bank encode [--force] SOURCE.txt OUT.tst")));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.help))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.importHelp))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.exportHelp))) << text.toStdString();
        std::tie(code, text) = run({QStringLiteral("check"), notABank});
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(text.contains(notABank + QString::fromUtf8(c.check))) << text.toStdString();
        // Encode without files is a wrong call, so the code is 2 here as well. The program's name
        // before the message stays as it is, and the sentence after it is translated.
        std::tie(code, text) = run({QStringLiteral("encode")});
        EXPECT_EQ(code, 2);
        EXPECT_TRUE(text.startsWith(QStringLiteral("kevo-bank: ") + QString::fromUtf8(c.wrong)))
            << text.toStdString();
    }
}

} // namespace
