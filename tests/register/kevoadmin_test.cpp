// kevo-admin run as a process over a register and an output folder in a scratch folder.

#include "core/category.h"
#include "localisation/languagefile.h"
#include "platform/codepage.h"
#include "register/roomregister.h"
#include "postgresserver.h"
#include "register/roomregister.h"
#include "register/sittingregister.h"
#include "register/syntheticoffice.h"
#include "platform/codepage.h"
#include "scratchinstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringEncoder>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kevo;
using kevo::test::PostgresServer;

namespace {

// Runs the built kevo-admin program on a register, output folder and language file in a temporary
// folder, and checks its exit code, its two output streams and what it leaves behind. The
// KevoAdmin fixture prepares sittings with their sheets and protocols, or protocol text made from
// the synthetic office, and adminAt starts the process, feeds its input and collects the outcome.
// Test and process share nothing but files and the database, so the helpers open the register anew
// to see what the process wrote. The tests expect 0 for success, 1 for trouble found or work
// refused, and 2 for wrong arguments.
struct AdminRun
{
    // Stays -1 when the process does not finish in time or crashes, so neither can pass for an
    // expected exit code.
    int code = -1;
    QString out;
    QString err;
};

// Each test gets its own fixture object and with it a new temporary folder, removed with
// everything in it when the test ends.
class KevoAdmin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash is needed: paths are made by plain concatenation, as in outputDir +
        // "result/".
        outputDir = dir.filePath("out/");
        langPath = dir.filePath("lang.ini");
        // The program learns its output folder from this section, so a test that writes the
        // language file anew has to repeat it.
        write(langPath, ("[dir]\ndir=" + outputDir + "\n").toUtf8());
        // Sheets go to result and protocols to appel. Both must exist before write is called,
        // since QFile does not create folders.
        QDir().mkpath(outputDir + "result");
        QDir().mkpath(outputDir + "appel");
    }

    // Passes an empty language path, which adminAt replaces with the fixture's own file.
    AdminRun admin(QStringList args, const QByteArray& input = {}) { return adminAt(std::move(args), {}, input); }

    AdminRun adminAt(QStringList args, const QString& lang, const QByteArray& input = {})
    {
        // Appended last, so the command and its own arguments keep their places at the front, in
        // the usage cases as well.
        args << "--lang" << (lang.isEmpty() ? langPath : lang);
        QProcess p;
        // Taken from the member, so a test can change the locale of the processes it starts
        // without touching its own.
        p.setProcessEnvironment(environment);
        // The arguments go as a list with no shell between, so spaces, quotes and percent signs
        // reach the program as they are.
        p.start(QStringLiteral(KEVO_BIN_DIR "/kevo-admin"), args);
        p.write(input);
        // Ends the program's standard input after the given bytes. A command that asks for a
        // password or a confirmation then reads end of file instead of waiting for more.
        p.closeWriteChannel();
        AdminRun run;
        if (!p.waitForFinished(60000)) {
            ADD_FAILURE() << "kevo-admin did not finish";
            return run;
        }
        // exitCode means something after a normal exit alone; a crash is turned into -1 so that it
        // is not taken for a refusal with code 1.
        run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    // Replaces what the file held; with empty bytes it leaves a file of 0 bytes, which the damaged
    // register tests use. A failed open ends this helper, not the test that called it.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }

    // A file that cannot be opened gives an empty array, the same as an empty file, so callers
    // compare the contents or their beginning.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A finished sitting with its sheet and protocol on disk and its row in the register.
    SittingRow sit(const QString& surname, bool passed, int rankIndex = 2, int day = 10,
                   const std::function<void(SittingRow&)>& adjust = {})
    {
        return sitAt(outputDir, langPath, "WS-1", surname, passed, rankIndex, day, adjust);
    }

    // Writes the sheet and the protocol, puts their hashes into the row and then begins and
    // finishes the sitting through the register that langPath leads to. Folder, language file and
    // workstation are parameters so that two workstations can be played on one server.
    SittingRow sitAt(const QString& outputDir, const QString& langPath, const QString& workstation,
                     const QString& surname, bool passed, int rankIndex = 2, int day = 10,
                     const std::function<void(SittingRow&)>& adjust = {})
    {
        SittingRow row;
        row.examinee.surname = surname;
        row.examinee.name = "Асан";
        row.examinee.patronymic = "Ерланұлы";
        // Two rank texts, split at index 5, so that the report has separate rank lines to count:
        // index 2 is a sergeant and index 7 a major.
        row.examinee.rankText = rankIndex < 5 ? "сержант" : "майор";
        row.examinee.rankIndex = rankIndex;
        row.language = "kz";
        row.workstation = workstation;
        // Called before the file names are derived, so a changed name reaches the sitting's key
        // and its files. What is assigned further down, such as the times, the scores and passed,
        // overrides whatever adjust sets there.
        if (adjust)
            adjust(row);
        row.start = QDateTime(QDate(2026, 3, day), QTime(10, 0));
        row.end = row.start.addSecs(3600);
        // Ten questions a subject and twenty in the second, 70 together. A passed sitting has them
        // all right; a failed one has one right in each subject, which is 10 % and, in the second,
        // 5 %.
        for (int i = 0; i < 6; ++i) {
            row.questions[i] = i == 1 ? 20 : 10;
            row.correct[i] = passed ? row.questions[i] : 1;
            row.percent[i] = row.correct[i] * 100.0 / row.questions[i];
        }
        row.passed = passed;
        // The key names both files, so two sittings of the same examinee in one folder would
        // overwrite each other's; the tests use different surnames.
        const QString key = sittingKey(row.examinee);
        row.sheetFile = key + ".PDF";
        row.protocolFile = key + ".TXT";
        const QByteArray sheet = "%PDF-1.4 sheet of " + surname.toUtf8();
        const QByteArray protocol = "/\\" + surname.toUtf8() + " protocol\r\n";
        write(outputDir + "result/" + row.sheetFile, sheet);
        write(outputDir + "appel/" + row.protocolFile, protocol);
        // Hashed from the very bytes written above: verify can report a changed file only if the
        // row holds the hash of the unchanged one.
        row.sheetSha256 = QCryptographicHash::hash(sheet, QCryptographicHash::Sha256).toHex();
        row.protocolSha256 = QCryptographicHash::hash(protocol, QCryptographicHash::Sha256).toHex();
        auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
        EXPECT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Started);
        EXPECT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Written);
        return row;
    }

    // The protocol a workstation writes for a sitting of the synthetic office, line by line: the
    // head, one group per question (subject, question, answers, the answer given, its score),
    // the summaries and the end.
    static QStringList protocolOf(const SittingRow& sat, const SyntheticOffice& office)
    {
        // The head takes five lines: marker with name, start, end, date and a blank. So line index
        // 1 is the start time and index 5 the first subject heading, which the damaged protocol
        // test relies on. Times and date are fixed, so a sitting to be compared must start on 11
        // March 2026 at 9:05.
        QStringList lines = {"/\\" + sat.examinee.surname + " " + sat.examinee.name + " " +
                                 sat.examinee.patronymic,
                             "9:05:00", "10:01:30", "11.03.2026", " "};
        for (const SittingAnswer& a : sat.answers) {
            // Dereferenced unchecked: the sitting must come from the office given here, or its
            // question ids are not found.
            const auto q = std::find_if(office.questions().begin(), office.questions().end(),
                                        [&](const auto& q) { return q.id == a.questionId; });
            lines << categoryByKey(a.subject)->fullNameDefault;
            // Copies the question's lines from index 1 up to its closing marker, and not past
            // index 8.
            for (int slot = 1; slot <= 8 && !q->block[slot].startsWith("\\/"); ++slot)
                lines << q->block[slot];
            // Slot 0 stands for no answer given; the label is then written with nothing after it.
            lines << " "
                  << "Тестируемый ответил: " + (a.slot ? q->block.answerText(a.slot) : QString())
                  << QStringLiteral("Балл за ответ: %1").arg(int(a.right)) << QString(55, '-') << " ";
        }
        // The counts come from sat.correct and not from the answers just written, so the two must
        // agree; the importer refuses a summary that its questions do not add up to.
        for (const Category& c : categories())
            lines << QStringLiteral("По предмету \"%1\" экзаменуемый ответил на %2 вопрос(а) из %3")
                         .arg(c.summaryTitle)
                         .arg(sat.correct[size_t(c.id)])
                         .arg(c.count)
                  << " ";
        lines << QString(71, '=') << " "
              << "\\/";
        return lines;
    }

    // Joins with CR LF and ends the last line too, in UTF-8 without a byte-order mark.
    static QByteArray crlf(const QStringList& lines) { return (lines.join("\r\n") + "\r\n").toUtf8(); }

    // The rows of the register in the output folder.
    QList<SittingRow> rows() const
    {
        // Opened anew at each call, so it shows what a kevo-admin process has written meanwhile.
        const auto all = SittingRegister::open(LanguageFile(langPath), outputDir)->sittings();
        EXPECT_TRUE(all.has_value());
        return all.value_or(QList<SittingRow>());
    }

    // Declared first: outputDir and langPath are paths inside it.
    QTemporaryDir dir;
    QString outputDir;
    QString langPath;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(KevoAdmin, VerifyFindsAChangedProtocolADeletedSheetAndAFileWithoutARow)
{
    const SittingRow a = sit("Алиев", true);
    const SittingRow b = sit("Бекова", false);
    sit("Сейтов", true);
    // The untouched folder must verify without complaint first; otherwise the findings below could
    // have been there before the damage.
    AdminRun run = admin({"verify", "--workstation", "WS-1"});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();

    const QString protocolA = outputDir + "appel/" + a.protocolFile;
    QByteArray bytes = read(protocolA);
    // Bytes 0 and 1 are the marker and bytes 2 and 3 the letter А, 0xD0 0x90 in UTF-8. The last
    // becomes 0x91, so the name reads Блиев: the length is unchanged and the content hash tells
    // the difference.
    bytes[3] = bytes[3] ^ 1; // one byte
    write(protocolA, bytes);
    QFile::remove(outputDir + "result/" + b.sheetFile);
    // A sheet that no row names. Together with the changed protocol and the deleted sheet it gives
    // one finding of each kind.
    write(outputDir + "result/ЖАНЕ_БІР_АДАМ.PDF", "%PDF-1.4");

    run = admin({"verify", "--workstation", "WS-1"});
    EXPECT_EQ(run.code, 1);
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    lines.removeLast(); // other workstations' rows
    lines.removeLast(); // the totals
    // The whole list is compared, order included: the missing file, the changed one, then the file
    // without a row. A further finding would fail the test as well.
    EXPECT_EQ(lines,
              (QStringList{"нет файла: " + outputDir + "result/" + b.sheetFile, "изменён: " + protocolA,
                           "нет записи в реестре: " + outputDir + "result/ЖАНЕ_БІР_АДАМ.PDF"}));
}

// Two workstations, each with its own output folder, share one register on a real PostgreSQL
// server: each one's verify checks its own rows and counts the other's; --all takes every row.
TEST_F(KevoAdmin, VerifyOnTwoWorkstationsSharingAServerChecksEachOnesOwnRows)
{
    // A server of this test's own; start returns the problem in words, or an empty text when it
    // runs.
    PostgresServer server;
    const QString problem = server.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    const QString section = server.registerSection(server.createDatabase());
    struct Workstation
    {
        QString name, outputDir, langPath;
    };
    QList<Workstation> stations;
    for (const QString name : {"WS-A", "WS-B"}) {
        Workstation w{name, dir.filePath(name + "/out/"), dir.filePath(name + "/lang.ini")};
        QDir().mkpath(w.outputDir + "result");
        QDir().mkpath(w.outputDir + "appel");
        // Both language files end with the same database section but name different output
        // folders: one shared register, separate files.
        write(w.langPath, ("[dir]\ndir=" + w.outputDir + "\n" + section).toUtf8());
        stations << w;
    }
    // Two rows for WS-A and one for WS-B, unequal so that the counts of other workstations' rows
    // differ below.
    sitAt(stations[0].outputDir, stations[0].langPath, "WS-A", "Алиев", true);
    sitAt(stations[0].outputDir, stations[0].langPath, "WS-A", "Бекова", false);
    const SittingRow b = sitAt(stations[1].outputDir, stations[1].langPath, "WS-B", "Сейтов", true);

    for (const Workstation& w : stations) {
        const AdminRun run = adminAt({"verify", "--workstation", w.name}, w.langPath);
        EXPECT_EQ(run.code, 0) << w.name.toStdString() << ": " << run.out.toStdString()
                               << run.err.toStdString();
        // WS-A must count the one row of WS-B, and WS-B the two of WS-A. The space after the
        // number keeps 1 from matching 10 or more.
        EXPECT_TRUE(run.out.contains(
            QStringLiteral("Записей других рабочих мест: %1 ").arg(w.name == "WS-A" ? 1 : 2)))
            << run.out.toStdString();
    }
    // The shared check of one folder misses the other workstation's files.
    AdminRun run = adminAt({"verify", "--all"}, stations[0].langPath);
    // With --all the row of WS-B is looked for in the folder of WS-A too, where its sheet was not
    // written, so the check has to fail.
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.contains("нет файла: " + stations[0].outputDir + "result/" + b.sheetFile))
        << run.out.toStdString();

    const QString protocolB = stations[1].outputDir + "appel/" + b.protocolFile;
    QByteArray bytes = read(protocolB);
    bytes[5] = bytes[5] ^ 0x20;
    write(protocolB, bytes);
    run = adminAt({"verify", "--workstation", "WS-B"}, stations[1].langPath);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.contains("изменён: " + protocolB)) << run.out.toStdString();
    // The damage lies in the other workstation's folder and belongs to the other's row, so WS-A
    // still verifies without complaint.
    EXPECT_EQ(adminAt({"verify", "--workstation", "WS-A"}, stations[0].langPath).code, 0);
}

// An emptied register file is damaged: named, kept at 0 bytes, never made anew, and the queued
// row stays in the queue.
TEST_F(KevoAdmin, EmptyRegisterFileIsReportedAndKept)
{
    // SQLite takes a file of 0 bytes for a new database and would fill it without a word. The test
    // requires that it is reported as damaged instead, since an emptied register means lost rows.
    const QString file = outputDir + "register.sqlite";
    write(file, {});
    SittingRow waiting;
    waiting.sittingId = "waiting-1";
    waiting.examinee.surname = "Кезекте";
    waiting.state = SittingRow::State::Finished;
    // The queue lies in a folder beneath the output folder; the row is put there directly, as if
    // it had been waiting when the register was emptied.
    RegisterQueue queue(outputDir + "register-queue");
    ASSERT_TRUE(queue.save(waiting));

    for (const QStringList& args : {QStringList{"list"}, QStringList{"verify"}}) {
        const AdminRun run = admin(args);
        EXPECT_EQ(run.code, 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("повреждён") && run.err.contains(file)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Ожидают передачи в реестр сдач: 1")) << run.err.toStdString();
    }
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(queue.count(), 1);
    // Lists files and not folders, so result, appel and the queue do not count: no copy, journal
    // or replacement may have appeared beside the register.
    EXPECT_EQ(QDir(outputDir).entryList(QDir::Files), QStringList{"register.sqlite"});
}

TEST_F(KevoAdmin, ImportBuildsRowsFromProtocolsOnce)
{
    SyntheticOffice office(3, 20);
    // The same start as the fixed head that protocolOf writes, so the imported times can be
    // checked against it.
    SittingRow sat = office.sitting(1, QDateTime(QDate(2026, 3, 11), QTime(9, 5)));
    sat.examinee.surname = "НҰРЛАНОВ";
    sat.examinee.name = "ДӘУРЕН";
    sat.examinee.patronymic = "ҚАЙРАТҰЛЫ";
    write(outputDir + "appel/НҰРЛАНОВ_ДӘУРЕН_ҚАЙРАТҰЛЫ.TXT", crlf(protocolOf(sat, office)));
    write(outputDir + "result/НҰРЛАНОВ_ДӘУРЕН_ҚАЙРАТҰЛЫ.PDF", "%PDF-1.4 old sheet");
    // Not a protocol. The import has to name it on the error stream, pass over it and still end
    // with 0.
    write(outputDir + "appel/notes.txt", "shopping list\r\n");

    AdminRun run = admin({"import"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Перенесено: 1;")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("notes.txt"));
    // The same folder a second time must add nothing: the sitting is recognised as entered.
    run = admin({"import"});
    EXPECT_TRUE(run.out.contains("Перенесено: 0;")) << run.out.toStdString();

    auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
    const auto rows = reg->sittings();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    const SittingRow& row = rows->first();
    EXPECT_EQ(row.examinee.surname, "НҰРЛАНОВ");
    EXPECT_EQ(row.examinee.patronymic, "ҚАЙРАТҰЛЫ");
    EXPECT_EQ(row.start, QDateTime(QDate(2026, 3, 11), QTime(9, 5)));
    // 10:01:30 is the third line of the protocol's head, joined with the date from the fourth.
    EXPECT_EQ(row.end, QDateTime(QDate(2026, 3, 11), QTime(10, 1, 30)));
    EXPECT_EQ(row.correct, sat.correct);
    EXPECT_EQ(row.questions, (std::array<int, 6>{10, 20, 10, 10, 10, 10}));
    EXPECT_DOUBLE_EQ(row.percent[1], sat.correct[1] * 100.0 / 20);
    // This protocol states scores but no verdict, so the row must leave passed empty rather than
    // hold a guess.
    EXPECT_FALSE(row.passed.has_value());
    EXPECT_TRUE(row.imported);
    // The history now holds the name, and verify accepts both files.
    SittingRow repeat;
    // Written in mixed case while the protocol has capitals: the name must be found all the same,
    // Kazakh letters included.
    repeat.examinee.surname = "Нұрланов";
    repeat.examinee.name = "Дәурен";
    repeat.examinee.patronymic = "Қайратұлы";
    EXPECT_EQ(reg->beginSitting(repeat).result, SittingRegister::BeginResult::AlreadyThere);
    // Removed first, because verify reports files in the folders that have no row.
    QFile::remove(outputDir + "appel/notes.txt");
    EXPECT_EQ(admin({"verify"}).code, 0);
}

// A protocol's closing line naming the signed bank set, in either language and either encoding
// the program writes, gives the imported row its version.
TEST_F(KevoAdmin, ImportTakesTheBankSetAProtocolNames)
{
    // The third case has no closing line and expects an empty version, so a row without a set is
    // told from one with a set.
    const struct
    {
        const char* surname;
        const char* line;
        const char* version;
    } cases[] = {
        {"АЛИЕВ", "Набор банков вопросов: версия 7", "7"},
        {"БЕКОВ", "Сұрақтар банктерінің жинағы: 12 нұсқасы", "12"},
        {"ВАЛИЕВ", "", ""},
    };
    SyntheticOffice office(3, 20);
    int n = 0;
    for (const auto& c : cases) {
        SittingRow sat = office.sitting(n++, QDateTime(QDate(2026, 3, 11), QTime(9, 5)));
        sat.examinee.surname = QString::fromUtf8(c.surname);
        sat.examinee.name = "АСАН";
        sat.examinee.patronymic = "БЕКҰЛЫ";
        QStringList lines = protocolOf(sat, office);
        // Added after the end marker, so it is the last line of the file; the empty case adds no
        // line at all.
        if (*c.line)
            lines << QString::fromUtf8(c.line);
        write(outputDir + "appel/" + sat.examinee.surname + "_АСАН_БЕКҰЛЫ.TXT", crlf(lines));
    }
    const AdminRun run = admin({"import"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
    for (const auto& c : cases) {
        // Looked up by the key, surname, name and patronymic joined with underscores, since the
        // three rows share their start time.
        const auto row = reg->sittingOfKey(QString::fromUtf8(c.surname) + "_АСАН_БЕКҰЛЫ");
        ASSERT_TRUE(row) << c.surname;
        EXPECT_EQ(row->bankSet, QString::fromLatin1(c.version)) << c.surname;
    }
}

TEST_F(KevoAdmin, ExportWritesOneCsvRowPerSittingReadableBySpreadsheets)
{
    // Days 10, 11 and 12, with a period from the 10th to the 11th: both bounds are included, so
    // two sittings are exported.
    sit("Әлі", true, 2, 10);
    sit("=HYPERLINK(\"x\")", false, 2, 11);
    sit("Серікбаев", true, 6, 12);
    const QString csv = dir.filePath("all.csv");
    AdminRun run = admin({"export", "--csv", csv, "--from", "2026-03-10", "--to", "2026-03-11"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QByteArray bytes = read(csv);
    // The UTF-8 byte-order mark tells spreadsheets the encoding; mid(3) takes its three bytes off
    // before the text is split.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3); // header and the two sittings of the period
    // Counting by plain commas works here because neither the header nor the first sitting has a
    // comma inside a field.
    const int fields = int(lines[0].split(',').size());
    EXPECT_EQ(lines[1].split(',').size(), fields);
    EXPECT_TRUE(lines[1].contains(",ӘЛІ,") || lines[1].contains(",Әлі,")) << lines[1].toStdString();
    // The leading apostrophe makes a spreadsheet take the value as text and not as a formula. The
    // field is quoted and its own quotes are doubled, so ("x") is written as (""x"").
    EXPECT_TRUE(lines[2].contains(",\"'=HYPERLINK(\"\"x\"\")\",")) << lines[2].toStdString();

    // Part of a surname in small letters must find Серікбаев. No period is given, so the result is
    // the header and that one line.
    run = admin({"export", "--csv", csv, "--name", "серік"});
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(QString::fromUtf8(read(csv)).split("\r\n", Qt::SkipEmptyParts).size(), 2);
}

// Page 1 as poppler renders it in grey at 150 dpi; dark: below half grey at a point (or within
// nearPx pixels beside it), in millimetres from the printable area's top left (10 mm margins).
struct RenderedPage
{
    int width = 0, height = 0;
    // One byte a pixel, row after row from the top: 0 is black and 255 white.
    QByteArray pixels;
    // False when the tool is missing or fails, when its picture cannot be read, or when header and
    // size do not fit together. The tool adds .pgm to the scratch name itself.
    bool load(const QString& pdf, const QString& scratch)
    {
        QProcess p;
        p.start("pdftoppm", {"-gray", "-r", "150", "-f", "1", "-l", "1", "-singlefile", pdf, scratch});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return false;
        QFile f(scratch + ".pgm");
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.readAll();
        // Exactly one whitespace byte may follow 255, because the pixels start right after it and
        // one of them can have the value of a space. Latin-1 keeps one character a byte, so the
        // length of the match is also the offset of the pixels.
        static const QRegularExpression header(R"(^P5\s+(\d+)\s+(\d+)\s+255\s)");
        const auto m = header.match(QString::fromLatin1(bytes.left(40)));
        if (!m.hasMatch())
            return false;
        width = m.captured(1).toInt();
        height = m.captured(2).toInt();
        pixels = bytes.mid(m.capturedLength(0));
        // Ensures that the index computed in dark falls inside the array for a point on the page.
        return pixels.size() == qsizetype(width) * height;
    }
    bool dark(double xMm, double yMm, int nearPx = 0) const
    {
        // Adds the 10 mm margin and converts at 150 dots an inch: x = 114 mm gives 124 * 150 /
        // 25.4 = 732.
        const int x = int((xMm + 10) * 150 / 25.4), y = int((yMm + 10) * 150 / 25.4);
        // Looks sideways along the row but not up or down, which allows for rounding in the place
        // of a vertical line.
        for (int dx = -nearPx; dx <= nearPx; ++dx) {
            // The cast is needed where char is signed: a white pixel, 255, would otherwise be -1
            // and count as dark.
            if (uchar(pixels[qsizetype(y) * width + x + dx]) < 128)
                return true;
        }
        return false;
    }
};

// pdftotext -bbox: the vertical middle (mm, printable area) of the first word that is text.
double middleOfWord(const QString& pdf, const QString& text)
{
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // The text must be the whole word, as the closing tag follows it at once. It is escaped so
    // that its characters are not read as a pattern.
    const QRegularExpression word(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">)re" +
        QRegularExpression::escape(text) + "</word>");
    const auto m = word.match(html);
    // The tool gives points, 72 to the inch, from the page's top. With yMin 280 and yMax 290 the
    // middle is 285 * 25.4 / 72 = 100.5 mm, and less the margin 90.5 mm. A word that is not found
    // gives -1.
    return m.hasMatch() ? (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2 * 25.4 / 72 - 10 : -1;
}

TEST_F(KevoAdmin, ReportIsOnePageWithCountsPassRatesLogicRunningUnitAndSignature)
{
    // Written anew with the unit's name, which must appear on the report; the folder section is
    // repeated because the file is replaced.
    write(langPath, ("[dir]\ndir=" + outputDir + "\n[office]\nunit=ДП Нелдор облысы\n").toUtf8());
    sit("Алиев", true, 2);
    sit("Бекова", false, 2);
    sit("Сейтов", true, 7);
    sit("Тоқтаров", true, 7, 20); // outside the period
    {
        // Begun but not finished inside the period: it must be counted as not finished and stay
        // out of the three sittings and the rates.
        SittingRow running;
        running.examinee.surname = "Жүріп";
        running.start = QDateTime(QDate(2026, 3, 12), QTime(9, 0));
        auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
        ASSERT_EQ(reg->beginSitting(running).result, SittingRegister::BeginResult::Started);
    }
    // Setting the variable to a path writes the report there, where it outlives the temporary
    // folder and can be looked at.
    const QString pdf = qEnvironmentVariableIsSet("KEVO_KEEP_REPORT")
                            ? qEnvironmentVariable("KEVO_KEEP_REPORT")
                            : dir.filePath("summary.pdf");
    AdminRun run = admin({"report", "--from", "2026-03-01", "--to", "2026-03-15", pdf});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished());
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).simplified().contains("Pages: 1"));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished());
    // simplified turns each run of spaces and line breaks into one space, so the padding of the
    // layout mode does not matter to the search.
    const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    // Three finished sittings in the period, two passed, give 66.7 %. The sergeants are one of two
    // and the major one of one. The logic test averages (100 + 10 + 100) / 3 = 70 %, with 10 as
    // the lowest and 100 as the highest.
    for (const char* expected :
         {"ДП Нелдор облысы", "Сдач тестирования: 3", "Прошли: 2", "Не прошли: 1",
          "Не завершены (идут или прерваны): 1", "Конституция Республики Казахстан", "66,7 % (2 из 3)",
          "сержант", "50,0 % (1 из 2)", "майор", "100,0 % (1 из 1)",
          "Тест на логическое мышление (без итога): сдач 3, средний результат 70,0 %, от 10,0 % до 100,0 %",
          "Руководитель:", "(подпись)", "Дата:"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n" << page.toStdString();

    // The 50 % line shows through a bar that passes it; the bar itself is an outline.
    RenderedPage rendered;
    ASSERT_TRUE(rendered.load(pdf, dir.filePath("summary")));
    const double bar = middleOfWord(pdf, "66,7");
    // The height of the bar is found from its label; -1 would mean that the label is not on the
    // page and the points below would be meaningless.
    ASSERT_GT(bar, 0);
    // In millimetres from the printable area, with 80 mm standing for 100 %: the half line lies at
    // 114, the quarter at 94 and the end of a bar of two thirds at about 127.3.
    constexpr double barX = 74, barLength = 80;
    EXPECT_TRUE(rendered.dark(barX + barLength * 0.5, bar, 2));
    // A quarter of the way along, inside the bar and away from its lines, the page must be light;
    // a filled bar would be dark here.
    EXPECT_FALSE(rendered.dark(barX + barLength * 0.25, bar, 2));
    EXPECT_TRUE(rendered.dark(barX + barLength * 2 / 3.0, bar, 2)); // the bar's end
}

// A protocol's questions and answers come into the register with its row: the same questions, the
// same choices as the sitting's own answers would have given.
TEST_F(KevoAdmin, ImportTakesTheProtocolsAnswersForTheItemStatistics)
{
    SyntheticOffice office(5, 20);
    const SittingRow sat = office.sitting(1, QDateTime(QDate(2026, 3, 11), QTime(9, 5)));
    const QStringList lines = protocolOf(sat, office);
    // No line break after the last line, unlike the files made by crlf.
    write(outputDir + "appel/" + sittingKey(sat.examinee) + ".TXT", lines.join("\r\n").toUtf8());
    ASSERT_EQ(admin({"import"}).code, 0);

    // A second register, separate from the fixture's, takes the sitting's own answers without a
    // protocol in between; its sums are the ones that the import has to match.
    QTemporaryDir direct;
    RegisterSettings settings;
    settings.sqliteFile = direct.filePath("register.sqlite");
    SittingRegister expected(settings, direct.filePath("queue"));
    ASSERT_EQ(expected.insertRows({sat}), 1);
    const auto want = expected.itemSums();
    const auto got = SittingRegister::open(LanguageFile(langPath), outputDir)->itemSums();
    ASSERT_TRUE(want && got);
    ASSERT_EQ(got->size(), want->size());
    // Compared by position, so the two registers must list the questions in the same order as well
    // as with the same sums.
    for (qsizetype i = 0; i < got->size(); ++i)
        EXPECT_TRUE((*got)[i].sameSums((*want)[i])) << (*want)[i].questionStart.toStdString();
}

// A damaged protocol is refused whole, at its file and line, and the import fails; the sound one
// beside it is entered.
TEST_F(KevoAdmin, ImportRefusesADamagedProtocolWholeAtItsLine)
{
    SyntheticOffice office(7, 20);
    const SittingRow good = office.sitting(1, QDateTime(QDate(2026, 3, 11), QTime(9, 5)));
    SittingRow bad = office.sitting(2, QDateTime(QDate(2026, 3, 11), QTime(9, 5)));
    // Told apart from the good sitting by its surname, which must not turn up among the entered
    // rows.
    bad.examinee.surname = "ПОВРЕЖДЁН";
    const QStringList sound = protocolOf(bad, office);
    // Indices count from 0 while the program names lines from 1, so a case at index separator
    // expects line separator + 1.
    const qsizetype separator = sound.indexOf(QString(55, '-'));
    const qsizetype score = separator - 1;
    // QStringList::indexOf with an expression needs it to match the whole line, hence the trailing
    // .* in it.
    const qsizetype summary = sound.indexOf(QRegularExpression("По предмету .*"));
    // Guards the fixed indices in the cases: 5 and 7 must lie in the first question's group,
    // before its separator, and the summaries after it.
    ASSERT_GT(separator, 8);
    ASSERT_GT(summary, separator);

    struct Case
    {
        // Shown by SCOPED_TRACE when a check in the loop fails, so that the damage concerned is
        // known.
        const char* name;
        // Changes a copy of the sound lines, so the cases do not add up.
        std::function<void(QStringList&)> damage;
        qsizetype line; // the line refused, from 1
        QString says;
    };
    // Each case spoils one thing. The last keeps separator + 3 lines, so the refusal names the
    // line after them, separator + 4, as the place where the file breaks off.
    const QList<Case> cases = {
        {"separator one dash short", [&](QStringList& l) { l[separator].chop(1); }, separator + 1, "55"},
        {"answer without its marker", [](QStringList& l) { l[7].remove(0, 1); }, 8, "«+»"},
        {"unknown subject heading", [](QStringList& l) { l[5] = "История"; }, 6, "«История»"},
        {"score that is no score", [&](QStringList& l) { l[score] = "Балл за ответ: да"; }, score + 1,
         "Балл за ответ"},
        {"summary that the questions do not add up to",
         [&](QStringList& l) { l[summary].replace(QRegularExpression("ответил на \\d+"), "ответил на 11"); },
         summary + 1, "не сходится"},
        {"start time lost", [](QStringList& l) { l[1] = "начало"; }, 2, "9:05:00"},
        {"cut short", [&](QStringList& l) { l = l.mid(0, separator + 3); }, separator + 4, "обрывается"},
    };
    const QString goodPath = dir.filePath("good.txt");
    write(goodPath, crlf(protocolOf(good, office)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = sound;
        c.damage(lines);
        const QString path = dir.filePath("damaged.txt");
        write(path, crlf(lines));
        const AdminRun run = admin({"import", goodPath, path});
        EXPECT_EQ(run.code, 1) << run.out.toStdString();
        const QString refusal = QStringLiteral("%1:%2: протокол повреждён и не перенесён: ").arg(path).arg(c.line);
        EXPECT_TRUE(run.err.contains(refusal)) << run.err.toStdString();
        // Takes the rest of that one message, from the place named to the end of its line, so the
        // reason must belong to this refusal and not to another message.
        EXPECT_TRUE(run.err.section(refusal, 1).section('\n', 0, 0).contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("повреждены и не перенесены: 1")) << run.out.toStdString();
        // The register is kept across the cases: the good file is entered in the first and already
        // there in the later ones, so one row remains throughout.
        const QList<SittingRow> entered = rows();
        EXPECT_EQ(entered.size(), 1);
        for (const SittingRow& row : entered)
            EXPECT_EQ(row.examinee.surname, good.examinee.surname);
    }
}

// A protocol saved with another byte-order mark, line ending or encoding is the same sitting: read
// by its bytes under the C locale, entered once.
TEST_F(KevoAdmin, ImportTakesARecodedProtocolAsTheSameSitting)
{
    SyntheticOffice office(9, 20);
    SittingRow sat = office.sitting(1, QDateTime(QDate(2026, 3, 11), QTime(9, 5)));
    // Names in plain Russian letters, because windows-1251 has no place for Kazakh ones such as Ұ
    // and Қ.
    sat.examinee.surname = "ПЕТРОВ";
    sat.examinee.name = "ИВАН";
    sat.examinee.patronymic = "СЕРГЕЕВИЧ";
    const QStringList lines = protocolOf(sat, office);
    const QString text = lines.join("\r\n") + "\r\n";
    // Encodes the same text in the given byte order, with or without the mark; without it the
    // reader has to tell the order from the bytes.
    const auto utf16 = [&](QStringConverter::Encoding e, bool bom) {
        QStringEncoder encoder(e, bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        return QByteArray(encoder(text));
    };
    // The override applies to this whole process, so it is taken back right after the conversion
    // and does not reach other tests.
    setAnsiCodePageOverride("windows-1251");
    const QByteArray cp1251 = toAnsi(text);
    setAnsiCodePageOverride({});
    // The encoding has one byte a character, so equal sizes confirm that the text was converted by
    // it and not as UTF-8.
    ASSERT_EQ(cp1251.size(), text.size());
    const QString copies = dir.filePath("copies/");
    QDir().mkpath(copies);
    // Nine forms of one protocol, differing in encoding, mark and line ending; one of them also
    // lacks the last line break.
    const QList<std::pair<const char*, QByteArray>> files = {
        {"utf8.txt", text.toUtf8()},
        {"utf8-bom.txt", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf8-lf.txt", (lines.join("\n") + "\n").toUtf8()},
        {"utf8-cr-no-end.txt", lines.join("\r").toUtf8()},
        {"cp1251.txt", cp1251},
        {"utf16le-bom.txt", utf16(QStringConverter::Utf16LE, true)},
        {"utf16le.txt", utf16(QStringConverter::Utf16LE, false)},
        {"utf16be-bom.txt", utf16(QStringConverter::Utf16BE, true)},
        {"utf16be.txt", utf16(QStringConverter::Utf16BE, false)},
    };
    for (const auto& [name, bytes] : files)
        write(copies + name, bytes);

    // Under the C locale the program can neither take the files' encoding from its surroundings
    // nor fall back on them for its own output, which is still read as UTF-8.
    environment.insert("LC_ALL", "C");
    environment.insert("LANG", "C");
    AdminRun run = admin({"import", copies});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // One of the nine files is entered and the other eight are known as the same sitting; in the
    // second run below all nine are.
    EXPECT_TRUE(run.out.contains("Перенесено: 1; уже в реестре: 8; не протоколы: 0")) << run.out.toStdString();
    QList<SittingRow> entered = rows();
    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered[0].examinee.surname, "ПЕТРОВ");
    EXPECT_EQ(entered[0].examinee.patronymic, "СЕРГЕЕВИЧ");
    EXPECT_EQ(entered[0].language, "ru");
    EXPECT_EQ(entered[0].correct, sat.correct);

    run = admin({"import", copies});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Перенесено: 0; уже в реестре: 9")) << run.out.toStdString();
    EXPECT_EQ(rows().size(), 1);
}

// A row imported when sittings were known by their file's bytes, or the workstation's own row of
// its protocol, knows its sitting: a copy of that protocol with a byte-order mark adds nothing.
TEST_F(KevoAdmin, ImportKnowsTheSittingOfARowEnteredByItsProtocolsBytes)
{
    SyntheticOffice office(11, 20);
    const SittingRow sat = office.sitting(1, QDateTime(QDate(2026, 3, 11), QTime(9, 5)));
    const QByteArray bytes = crlf(protocolOf(sat, office));
    const QString name = sittingKey(sat.examinee) + ".TXT";
    write(outputDir + "appel/" + name, bytes);
    SittingRow earlier;
    earlier.protocolSha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    // An identifier made from the file's bytes: a prefix and the first 40 of the hash's 64 hex
    // digits. The same protocol in other bytes would give another one.
    earlier.sittingId = "import-" + earlier.protocolSha256.left(40);
    earlier.protocolFile = name;
    earlier.examinee = sat.examinee;
    // Start and end as protocolOf writes them; the last step below can recognise the sitting by
    // nothing but the name and these times.
    earlier.start = QDateTime(QDate(2026, 3, 11), QTime(9, 5));
    earlier.end = QDateTime(QDate(2026, 3, 11), QTime(10, 1, 30));
    earlier.state = SittingRow::State::Finished;
    earlier.imported = true;
    ASSERT_EQ(SittingRegister::open(LanguageFile(langPath), outputDir)->insertRows({earlier}), 1);

    const QString copy = dir.filePath("copy.txt");
    // The mark changes the file's hash, so the copy cannot be recognised by comparing its bytes
    // with the row's.
    write(copy, "\xEF\xBB\xBF" + bytes);
    AdminRun run = admin({"import", copy});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Перенесено: 0; уже в реестре: 1")) << run.out.toStdString();
    // Without arguments the import reads the output folder's own protocols, here the unchanged
    // file of the row.
    run = admin({"import"});
    EXPECT_TRUE(run.out.contains("Перенесено: 0; уже в реестре: 1")) << run.out.toStdString();
    // Its protocol gone, the row is still the sitting of that examinee at those times.
    QFile::remove(outputDir + "appel/" + name);
    // Other line endings give another hash again, and with the row's own protocol removed there is
    // no file left to read for comparison.
    write(copy, QString::fromUtf8(bytes).replace("\r\n", "\n").toUtf8());
    run = admin({"import", copy});
    EXPECT_TRUE(run.out.contains("Перенесено: 0; уже в реестре: 1")) << run.out.toStdString();
    EXPECT_EQ(rows().size(), 1);
}

// A folder of many protocols shows how far the import has come, every tenth of it.
TEST_F(KevoAdmin, ImportOfManyProtocolsShowsItsProgress)
{
    SyntheticOffice office(13, 20);
    // The same bytes in all 250 files, so one is entered and 249 are known; what is tested is the
    // progress and not the entries.
    const QByteArray bytes = crlf(protocolOf(office.sitting(1, QDateTime(QDate(2026, 3, 11), QTime(9, 5))), office));
    const QString folder = dir.filePath("many/");
    QDir().mkpath(folder);
    for (int i = 0; i < 250; ++i)
        write(folder + QStringLiteral("copy%1.txt").arg(i, 3, 10, QChar('0')), bytes);
    const AdminRun run = admin({"import", folder});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Перенесено: 1; уже в реестре: 249")) << run.out.toStdString();
    // A tenth of 250 is 25 files, so ten lines are expected, from 25 (10 %) to 250 (100 %).
    EXPECT_EQ(run.err.count("прочитано протоколов: "), 10) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("прочитано протоколов: 25 из 250 (10 %)")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("прочитано протоколов: 250 из 250 (100 %)")) << run.err.toStdString();
    // A few files: no progress.
    EXPECT_FALSE(admin({"import"}).err.contains("прочитано протоколов"));
}

// With the office's language named in the site file, a wrong argument, the register's trouble and
// the import's lines are in it, from the language file; the workstation's words about its queue
// are not kevo-admin's.
TEST_F(KevoAdmin, MessagesSpeakTheOfficesLanguage)
{
    // What each language must show: the texts are pieces searched for in the output, and language
    // is the code written to the site file.
    struct Case
    {
        const char* language;
        const char* wrongSubject;
        const char* damagedRegister;
        const char* imported;
        const char* csvHeader;
        const char* importHelp;
    };
    // The language file of the built program, with its texts in both languages, in place of the
    // fixture's bare one.
    const QString lang = QStringLiteral(KEVO_BIN_DIR "/lang/lang.ini");
    for (const Case& c : {Case{"kz", "--subject: konstitutsiya пәні жоқ; пәндер: ", "тізілімінің файлы бүлінген",
                               "Көшірілді: 0;", "тапсыру,күйі,тегі,аты,әкесінің аты,",
                               "әр хаттама файлы үшін"},
                          Case{"ru", "--subject: нет предмета konstitutsiya; предметы: ", "повреждён",
                               "Перенесено: 0;", "сдача,состояние,фамилия,имя,отчество,",
                               "Вносит запись для каждого файла протокола"}}) {
        SCOPED_TRACE(c.language);
        // A folder for each language: the first round ends with a damaged register that the second
        // must not meet.
        const QString out = dir.filePath(QStringLiteral("office-%1/").arg(c.language));
        QDir().mkpath(out + "appel");
        const QString site = dir.filePath(QStringLiteral("kevo-%1.ini").arg(c.language));
        // Folder and language come from the site file, since the language file used here is the
        // shared one and is left unchanged.
        write(site, QStringLiteral("[dir]\ndir=%1\n[office]\nlanguage=%2\n").arg(out, c.language).toUtf8());
        const auto run = [&](QStringList args) { return adminAt(args << "--site" << site, lang); };

        // The help: the command line's grammar as it is, what it means in the office's language.
        AdminRun r = run({"import", "--help"});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out.startsWith("kevo-admin import [FOLDER | FILE.txt...] [--workstation NAME]")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.importHelp))) << r.out.toStdString();

        // Wrong argument, so code 2. The explanation is translated, but the subject keys after it
        // are the same in both languages, as they are what has to be typed.
        r = run({"items", "--subject", "konstitutsiya"});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.wrongSubject) + "konst, pravoohr, ovd, korrup, kodeks, logic"))
            << r.err.toStdString();

        r = run({"import"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.imported))) << r.out.toStdString();
        const QString csv = dir.filePath(QStringLiteral("sittings-%1.csv").arg(c.language));
        r = run({"export", "--csv", csv});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(read(csv).startsWith("\xEF\xBB\xBF" + QByteArray(c.csvHeader))) << read(csv).toStdString();

        // Emptied last: the import and the export above need a register that works.
        write(out + "register.sqlite", {});
        for (const char* command : {"list", "room"}) {
            r = run({command});
            EXPECT_EQ(r.code, 1) << command;
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.damagedRegister))) << command << r.err.toStdString();
            // These are the workstation's words about a repeated sitting, checked in both
            // languages so that neither slips into the office's messages.
            EXPECT_FALSE(r.err.contains("Повторная сдача") || r.err.contains("Қайта тапсыру")) << r.err.toStdString();
        }
    }
}

// The office's item report over the synthetic office: the planted questions flagged for their
// faults in the CSV, first in their subject's section of the text and of the PDF; a period is
// recomputed from the answers; a rebuild changes no figure.
TEST_F(KevoAdmin, ItemsNameThePlantedQuestionsInTextCsvAndPdf)
{
    SyntheticOffice office(2026, 20);
    {
        QList<SittingRow> rows;
        // One sitting a minute from 8:00: the last, number 499, starts at 16:19 the same day, so a
        // period from 11 March is empty.
        for (int n = 0; n < 500; ++n)
            rows << office.sitting(n, QDateTime(QDate(2026, 3, 10), QTime(8, 0)).addSecs(n * 60));
        auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
        ASSERT_EQ(reg->insertRows(rows), rows.size());
    }
    QHash<QString, QString> expected; // planted question id -> the words of its reason
    for (const SyntheticOffice::Question& q : office.questions()) {
        if (q.fault == SyntheticOffice::Fault::WrongKey)
            expected.insert(q.id,
                            QStringLiteral("ответ %1 выбирают более сильные, чем ключ").arg(q.trueSlot));
        else if (q.fault == SyntheticOffice::Fault::EveryonePasses)
            expected.insert(q.id, "слишком лёгкий");
        else if (q.fault == SyntheticOffice::Fault::NoDiscrimination)
            expected.insert(q.id, "не различает сильных и слабых");
    }

    const QString csv = dir.filePath("items.csv");
    AdminRun run = admin({"items", "--csv", csv});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QByteArray csvBytes = read(csv);
    ASSERT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csvBytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    // The header and one line for each question, whether flagged or not.
    EXPECT_EQ(lines.size(), 1 + office.questions().size());
    const QStringList header = lines[0].split(',');
    // Columns are found by their names in the header, so the test does not depend on their order.
    // The plain split holds as long as no field before them contains a comma.
    const int idColumn = int(header.indexOf("код вопроса")), flaggedColumn = int(header.indexOf("отмечен"));
    int found = 0;
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(',');
        if (!expected.contains(f[idColumn]))
            continue;
        ++found;
        EXPECT_EQ(f[flaggedColumn], "1") << line.toStdString();
        EXPECT_TRUE(line.contains(expected.value(f[idColumn]))) << line.toStdString();
    }
    // Fewer would mean a planted question missing from the file, which the loop alone would pass
    // over in silence.
    EXPECT_EQ(found, 3);

    // The text: konst's section starts with its flagged questions.
    run = admin({"items", "--subject", "konst", "--language", "ru"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList text = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(text.size(), 8);
    EXPECT_TRUE(text[0].startsWith("== Конституция Республики Казахстан")) << text[0].toStdString();
    // A question takes two lines of the text after the section's title, so indices 1, 3 and 5 are
    // the first three questions; the mark ! shows them flagged.
    EXPECT_TRUE(text[1].startsWith("!") && text[3].startsWith("!") && text[5].startsWith("!"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Вопросов: 20, отмечено: ")) << run.out.toStdString();

    // The PDF: a section per subject, konst's flagged questions first with their charts.
    const QString pdf = qEnvironmentVariableIsSet("KEVO_KEEP_ITEMS") ? qEnvironmentVariable("KEVO_KEEP_ITEMS")
                                                                     : dir.filePath("items.pdf");
    run = admin({"items", "--pdf", pdf});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished());
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpression pages(R"(Pages:\s+(\d+))");
    // Six subjects, each with a section, so at least six pages.
    EXPECT_GE(pages.match(infoText).captured(1).toInt(), 6) << infoText.toStdString();
    QProcess toText;
    toText.start("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
    ASSERT_TRUE(toText.waitForFinished());
    const QString first = QString::fromUtf8(toText.readAllStandardOutput());
    // The heading of the unflagged questions may fall on a later page; indexOf then gives -1 and
    // the planted ones need only be on the first page.
    const qsizetype others = first.indexOf("Остальные вопросы");
    for (const SyntheticOffice::Question& q : office.questions()) {
        if (q.fault != SyntheticOffice::Fault::None) {
            const qsizetype at = first.indexOf(q.block.question());
            EXPECT_TRUE(at >= 0 && (others < 0 || at < others)) << q.block.question().toStdString();
        }
    }

    // A period without sittings; then a rebuild that gives the same figures.
    run = admin({"items", "--from", "2026-03-11"});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains("Вопросов: 0, отмечено: 0")) << run.out.toStdString();
    run = admin({"rebuild-items"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // Six subjects of 20 questions make 120.
    EXPECT_TRUE(run.out.contains("вопросов 120")) << run.out.toStdString();
    ASSERT_EQ(admin({"items", "--csv", csv}).code, 0);
    // Compared byte for byte with the export made before the rebuild: figures, flags and order
    // must all be the same.
    EXPECT_EQ(read(csv), csvBytes);
}

// After the office's decision on the planted wrong key, kevo-admin items judges the question by
// the decided key, as the office's page does: the key column is the decided answer, the reason
// says so, and the key is no longer suspected.
TEST_F(KevoAdmin, ItemsJudgeADecidedQuestionByTheDecidedKey)
{
    SyntheticOffice office(2026, 20);
    // A copy of the question, taken without checking that the search found one; the office must
    // have planted a wrong key.
    const SyntheticOffice::Question wrongKey = *std::find_if(
        office.questions().begin(), office.questions().end(),
        [](const SyntheticOffice::Question& q) { return q.fault == SyntheticOffice::Fault::WrongKey; });
    {
        QList<SittingRow> rows;
        for (int n = 0; n < 500; ++n)
            rows << office.sitting(n, QDateTime(QDate(2026, 3, 10), QTime(8, 0)).addSecs(n * 60));
        auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
        ASSERT_EQ(reg->insertRows(rows), rows.size());
        // Recorded straight into the register, which is closed at the end of this block before
        // kevo-admin opens it.
        QuestionDecision d;
        d.kind = QuestionDecision::Kind::RightAnswer;
        d.questions = {{wrongKey.id, wrongKey.trueSlot}};
        d.date = QDate(2026, 4, 1);
        d.documentNumber = QStringLiteral("5");
        d.reason = QStringLiteral("апелляция");
        d.decidedBy = QStringLiteral("confirmed-no-password");
        ASSERT_TRUE(reg->recordDecision(d));
    }
    const QString csv = dir.filePath("items.csv");
    const AdminRun run = admin({"items", "--csv", csv});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(read(csv).mid(3)).split("\r\n", Qt::SkipEmptyParts);
    const QStringList header = lines[0].split(',');
    const int idColumn = int(header.indexOf("код вопроса")), keyColumn = int(header.indexOf("ключ"));
    // Starts after the header, which has no question id to compare.
    const auto row = std::find_if(lines.begin() + 1, lines.end(),
                                  [&](const QString& l) { return l.split(',')[idColumn] == wrongKey.id; });
    ASSERT_NE(row, lines.end());
    EXPECT_EQ(row->split(',')[keyColumn], QString::number(wrongKey.trueSlot));
    EXPECT_TRUE(row->contains(QStringLiteral("ключ исправлен решением: верный ответ %1").arg(wrongKey.trueSlot)))
        << row->toStdString();
    // The suspicion's wording must be gone from the line, not merely joined by the correction's.
    EXPECT_FALSE(row->contains("выбирают более сильные")) << row->toStdString();
}

// One row of the usage table: the arguments, the exit code and a text the program must say.
struct UsageCase
{
    const char* name;
    QStringList args;
    int code;
    const char* says; // in stdout (code 0) or stderr
};

// gtest finds this by its name and uses it to print the parameter; without it a failure would show
// the structure's raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

// KevoAdmin derives from plain Test, so the parameter is added through the separate interface
// class.
class KevoAdminUsage : public KevoAdmin, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P(KevoAdminUsage, ExitCodeAndMessage)
{
    const AdminRun run = admin(GetParam().args);
    EXPECT_EQ(run.code, GetParam().code) << run.err.toStdString();
    // Help goes to standard output and complaints to the error stream, so the exit code decides
    // where the text is looked for.
    EXPECT_TRUE((run.code == 0 ? run.out : run.err).contains(QString::fromUtf8(GetParam().says)))
        << run.out.toStdString() << run.err.toStdString();
}

// The names become part of the test names, so they must be distinct and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, KevoAdminUsage,
    ::testing::Values(
        UsageCase{"Help", {"--help"}, 0, "kevo-admin list"},
        UsageCase{"ListHelp", {"list", "--help"}, 0, "--name TEXT"},
        UsageCase{"ExportHelp", {"export", "--help"}, 0, "byte-order mark"},
        UsageCase{"VerifyHelp", {"verify", "--help"}, 0, "SHA-256"},
        UsageCase{"ImportHelp", {"import", "--help"}, 0, "protocol"},
        UsageCase{"ReportHelp", {"report", "--help"}, 0, "one-page"},
        UsageCase{"UnknownCommand", {"drop"}, 2, "нет команды drop; команды: list, export, verify, import"},
        UsageCase{"UnknownOption",
                  {"list", "--since", "x"},
                  2,
                  "--since — не параметр команды list; её параметры: --lang, --site, --output, --from, --to, --name"},
        UsageCase{"BadDate", {"list", "--from", "2026-13-01"}, 2, "2026-13-01 — не дата; дата пишется ГГГГ-ММ-ДД"},
        UsageCase{"ExportWithoutFile", {"export"}, 2, "--csv ФАЙЛ"},
        UsageCase{"ReportWithoutPeriod", {"report", "x.pdf"}, 2, "--from ДАТА --to ДАТА"},
        UsageCase{"ReportBackwards",
                  {"report", "--from", "2026-03-02", "--to", "2026-03-01", "x.pdf"},
                  2,
                  "период задан наоборот: --to 2026-03-01 раньше --from 2026-03-02"},
        UsageCase{"ListBackwards", {"list", "--from", "2026-03-02", "--to", "2026-03-01"}, 2, "период задан наоборот"},
        UsageCase{"ExportBackwards",
                  {"export", "--csv", "x.csv", "--from", "2026-03-02", "--to", "2026-03-01"},
                  2,
                  "период задан наоборот"},
        UsageCase{"ItemsBackwards", {"items", "--from", "2026-03-02", "--to", "2026-03-01"}, 2, "период задан наоборот"},
        UsageCase{"StrayArgument", {"verify", "extra"}, 2, "лишний аргумент extra: команда verify его не принимает"},
        UsageCase{"RoomBadLanguage", {"room", "--language", "en"}, 2, "--language: en — не язык теста; языки: kz, ru"},
        UsageCase{"ReleaseWithoutName", {"release", "ONE"}, 2, "release требует ФАМИЛИЯ ИМЯ ОТЧЕСТВО"},
        UsageCase{"SetPasswordStray", {"set-password", "now"}, 2, "лишний аргумент now: команда set-password"},
        UsageCase{"ItemsHelp", {"items", "--help"}, 0, "point-biserial"},
        UsageCase{"ItemsBadLanguage", {"items", "--language", "en"}, 2, "en — не язык теста; языки: kz, ru"},
        UsageCase{"ItemsBadSubject",
                  {"items", "--subject", "history"},
                  2,
                  "нет предмета history; предметы: konst, pravoohr, ovd, korrup, kodeks, logic"},
        UsageCase{"ItemsCsvAndPdf", {"items", "--csv", "a.csv", "--pdf", "a.pdf"}, 2, "не оба сразу"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three workstations in the room (one answering, one paused for minutes, one killed hours ago)
// and one finished sitting, as the supervisor's terminal shows them; then the killed ones' names
// released, the paused one's refused.
TEST_F(KevoAdmin, RoomShowsTheWorkstationsAndReleaseFreesOnlyTheNamesOfTheGone)
{
    // The installation's texts, so that the table speaks Kazakh.
    write(langPath,
          read(KEVO_SOURCE_DIR "/data/lang/lang.ini") + "\n[dir]\ndir=" + outputDir.toUtf8() + "\n");
    // Taken once, so that all ages in the test are counted from one moment.
    const QDateTime now = QDateTime::currentDateTime();
    // One workstation of the room: how long it has been silent, how many questions it has answered
    // and the state the table must show for it.
    struct Desk
    {
        const char* workstation;
        const char* surname;
        int heardSecondsAgo; // -1: finished
        int answered;
        const char* state;
    };
    const Desk desks[] = {
        {"WS-A", "Алиев", 5, 35, "тест жүріп жатыр"}, {"WS-B", "Бекова", 180, 10, "бір минуттан астам үнсіз"},
        {"WS-C", "Сейтов", 2 * 3600, 3, "үзілген"},   {"WS-D", "Дәулетов", -1, 70, "аяқталды: өтті"},
        {"WS-E", "Ержанов", 3 * 3600, 7, "үзілген"},
    };
    QHash<QString, SittingRow> rows;
    {
        auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
        RoomRegister room(*reg);
        for (const Desk& d : desks) {
            SittingRow row;
            row.examinee = {d.surname, "Асан", "Ерланұлы", "инспектор", "майор", 11};
            row.language = "kz";
            row.workstation = d.workstation;
            // Kept from falling before midnight, so that a sitting finished just now counts as
            // today's even when the test runs in the first minute of the day.
            row.start = std::max(now.addSecs(-60), now.date().startOfDay());
            // An unfinished sitting starts ten minutes before it was last heard, in step with the
            // 600 seconds reported as its progress.
            if (d.heardSecondsAgo > 0)
                row.start = now.addSecs(-d.heardSecondsAgo - 600);
            ASSERT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Started);
            if (d.heardSecondsAgo < 0) {
                for (int i = 0; i < 6; ++i)
                    row.questions[i] = row.correct[i] = i == 1 ? 20 : 10;
                row.passed = true;
                ASSERT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Written);
            } else {
                ASSERT_TRUE(
                    room.recordProgress({row.sittingId, d.answered, 70, 600, now.addSecs(-d.heardSecondsAgo),
                                         d.answered + 1, QString(64, QLatin1Char('a'))}));
                // recordProgress is called now, whatever time its argument names, so this helper
                // is given the same age; the silent desks must look silent by the register's own
                // record too.
                ASSERT_NO_FATAL_FAILURE(kevo::test::heardByRegisterAgo(
                    RegisterSettings::fromLanguageFile(LanguageFile(langPath), outputDir), row.sittingId,
                    d.heardSecondsAgo));
            }
            rows.insert(d.workstation, row);
        }
    }

    AdminRun run = admin({"room", "--language", "kz"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + 5) << run.out.toStdString(); // the title, the headers
    EXPECT_TRUE(lines[0].startsWith("Сынып: жұмыс орындары"));
    EXPECT_TRUE(lines[1].startsWith("Жұмыс орны")) << lines[1].toStdString();
    // Not the order in which the desks were entered, so the sorting itself is tested: the running
    // WS-A follows the silent ones and the finished WS-D comes last.
    const char* order[] = {"WS-B", "WS-E", "WS-C", "WS-A", "WS-D"}; // the silent first
    for (int i = 0; i < 5; ++i) {
        const QString& line = lines[2 + i];
        // qstrcmp compares the characters; == would compare two pointers.
        const Desk& d = *std::find_if(std::begin(desks), std::end(desks), [&](const Desk& desk) {
            return qstrcmp(desk.workstation, order[i]) == 0;
        });
        EXPECT_TRUE(line.startsWith(d.workstation)) << line.toStdString();
        EXPECT_TRUE(line.endsWith(d.state)) << line.toStdString();
        EXPECT_TRUE(line.contains(QString::fromUtf8(d.surname))) << line.toStdString();
    }
    // Index 5 is the title, the headers and three silent desks further on: WS-A. 35 of 70 is half,
    // so five of the bar's ten places are filled, and 600 seconds show as 0:10:00.
    EXPECT_TRUE(lines[5].contains("35 / 70 [#####.....]")) << lines[5].toStdString();
    EXPECT_TRUE(lines[5].contains("0:10:00")) << lines[5].toStdString();

    const auto keyOf = [&](const char* workstation) { return rows[workstation].sittingKey; };
    // Tells whether a sitting still holds the name. The register is opened anew, because another
    // process may just have released it.
    const auto held = [&](const char* workstation) {
        return SittingRegister::open(LanguageFile(langPath), outputDir)
            ->sittingOfKey(keyOf(workstation))
            .has_value();
    };
    // Still able to come back, or over: refused before anyone is asked.
    run = admin({"release", keyOf("WS-B")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("не освобождено") && run.err.contains("WS-B")) << run.err.toStdString();
    EXPECT_TRUE(held("WS-B"));
    // A finished sitting has nothing to release, which is a refusal of its own and here, by
    // --language, in Kazakh.
    run = admin({"release", "Дәулетов", "Асан", "Ерланұлы", "--language", "kz"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("босататын ештеңе жоқ")) << run.err.toStdString();

    // No password set: a confirmation, in the supervisor's language.
    run = admin({"release", keyOf("WS-C")}, "нет\n");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("Не подтверждено")) << run.err.toStdString();
    EXPECT_TRUE(held("WS-C"));
    // The name may be given as three arguments instead of the key. The reason is repeated in the
    // answer and kept with the release.
    run = admin({"release", "Сейтов", "Асан", "Ерланұлы", "--reason", "диск вышел из строя"}, "да\n");
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("освобождено") && run.out.contains("диск вышел из строя"))
        << run.out.toStdString();
    EXPECT_FALSE(held("WS-C"));

    // With the supervisor's password: a wrong one frees nothing.
    ASSERT_EQ(admin({"set-password"}, "тайна-7\n").code, 0);
    run = admin({"release", keyOf("WS-E"), "--language", "kz"}, "тайна-8\n");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("құпия сөзі қате")) << run.err.toStdString();
    EXPECT_TRUE(held("WS-E"));
    run = admin({"release", keyOf("WS-E")}, "тайна-7\n");
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_FALSE(held("WS-E"));

    // The list shows them released, not running.
    run = admin({"list"});
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        // Compared for equality on each line, so a released sitting without the words fails, and
        // so does another sitting that has them.
        const bool freed = line.contains("Сейтов") || line.contains("Ержанов");
        EXPECT_EQ(line.contains("прервана, имя освобождено"), freed) << line.toStdString();
        EXPECT_EQ(line.contains("  идёт  "), line.contains("Алиев") || line.contains("Бекова"))
            << line.toStdString();
    }

    // The room shows them released, with the time and reason on record.
    run = admin({"room"});
    if (rows["WS-C"].start.date() == now.date()) { // an earlier day's sitting leaves the room once freed
        EXPECT_EQ(run.out.count("прервана, имя освобождено"), 2) << run.out.toStdString();
    }
    auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
    // A day back, so that the sittings begun before midnight are found as well.
    const std::optional<QList<RoomLine>> room = RoomRegister(*reg).room(now.addDays(-1), now);
    ASSERT_TRUE(room);
    int released = 0;
    for (const RoomLine& line : *room) {
        if (!line.release)
            continue;
        ++released;
        // WS-C was released by confirmation before a password was set, WS-E with the password; the
        // record has to tell the two apart.
        EXPECT_EQ(line.release->consent,
                  line.row.workstation == "WS-C" ? "confirmed-no-password" : "password");
        // now dates from the start of the test, and several processes have run since, so two
        // minutes are allowed.
        EXPECT_LE(qAbs(line.release->releasedAt.secsTo(now)), 120);
    }
    EXPECT_EQ(released, 2);
}

} // namespace

// Names, rank and workstation are values: holding "%1 %2" they show as they are in the list, the
// export and the report.
// A sitting begun while another held its name (its workstation went on with its own check
// alone, its finished row sent later): list and room mark it, in the office's language, with the
// workstation of the name's first sitting; the other lines carry no mark. The export names that
// sitting in its last column.
TEST_F(KevoAdmin, ListAndRoomMarkASittingBegunOnAHeldName)
{
    // The installation's texts with the folder and the office's language added, so that list
    // speaks Kazakh without an argument.
    write(langPath, read(KEVO_SOURCE_DIR "/data/lang/lang.ini") + "\n[dir]\ndir=" + outputDir.toUtf8() +
                        "\n[office]\nlanguage=kz\n");
    const QDateTime now = QDateTime::currentDateTime();
    {
        auto reg = SittingRegister::open(LanguageFile(langPath), outputDir);
        SittingRow first;
        first.examinee = {"Алиев", "Асан", "Ерланұлы", "инспектор", "майор", 11};
        first.language = "kz";
        first.workstation = "WS-A";
        first.start = std::max(now.addSecs(-120), now.date().startOfDay());
        // Begun and left unfinished, so it holds the name while the second one arrives.
        ASSERT_EQ(reg->beginSitting(first).result, SittingRegister::BeginResult::Started);
        SittingRow second = first;
        // Without the first sitting's identifier the copy is a sitting of its own rather than the
        // end of the first.
        second.sittingId.clear();
        second.workstation = "WS-B";
        second.start = std::max(now.addSecs(-60), now.date().startOfDay());
        for (int i = 0; i < 6; ++i)
            second.questions[i] = second.correct[i] = i == 1 ? 20 : 10;
        second.passed = true;
        // Finished without a beginSitting of its own: this is how the row of a workstation that
        // went on alone reaches the register.
        ASSERT_EQ(reg->finishSitting(second).result, SittingRegister::FinishResult::Written);
    }
    const QString mark = "қос бастау: бұл ат WS-A жұмыс орнындағы тапсырумен бос емес еді";
    for (const QStringList& args : {QStringList{"list"}, QStringList{"room", "--language", "kz"}}) {
        const AdminRun run = admin(args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        QStringList marked, unmarked;
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
            // WS-B is tested first because its line also contains WS-A, which the mark names.
            if (line.contains("WS-B"))
                marked << line;
            else if (line.contains("WS-A"))
                unmarked << line;
        }
        ASSERT_EQ(marked.size(), 1) << run.out.toStdString();
        ASSERT_EQ(unmarked.size(), 1) << run.out.toStdString();
        EXPECT_TRUE(marked[0].contains(mark)) << marked[0].toStdString();
        EXPECT_FALSE(unmarked[0].contains("қос бастау")) << unmarked[0].toStdString();
    }

    const QString csv = dir.filePath("all.csv");
    const AdminRun run = admin({"export", "--csv", csv});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(read(csv).mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(",қос бастау: атты ұстаған тапсыру")) << lines[0].toStdString();
    QString heldBy, doubled;
    for (const QString& line : lines.mid(1)) {
        const QStringList fields = line.split(',');
        ASSERT_EQ(fields.size(), lines[0].split(',').size()) << line.toStdString();
        // The commas around it match the workstation's own column. That line's first field is the
        // identifier of the sitting that held the name, and its last column must be empty.
        if (line.contains(",WS-A,")) {
            heldBy = fields.front();
            EXPECT_EQ(fields.back(), QString()) << line.toStdString();
        } else {
            doubled = fields.back();
        }
    }
    // Two empty texts would be equal too, so the comparison below means something only with this
    // check.
    EXPECT_FALSE(heldBy.isEmpty());
    EXPECT_EQ(doubled, heldBy);
}

TEST_F(KevoAdmin, ValuesHoldingPlaceholdersShowAsTheyAre)
{
    // A value put in with QString::arg is itself searched by the next arg: "%1 %2" filled with
    // "%2" and then "x" becomes "x x". These names, rank, position and workstation would show such
    // a step at once.
    sit("%2%1", true, 2, 10, [](SittingRow& row) {
        row.examinee.name = "%1 %3";
        row.examinee.patronymic = "%3";
        row.examinee.position = "%1%2";
        row.examinee.rankText = "%2 %1";
        row.workstation = "WS %1";
    });
    AdminRun run = admin({"list"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("  %2%1 %1 %3 %3  %2 %1  kz  прошёл  WS %1\n")) << run.out.toStdString();

    const QString csv = dir.filePath("all.csv");
    run = admin({"export", "--csv", csv});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The columns in order: surname, name, patronymic, position, rank, rank index, language and
    // workstation, each exactly as given.
    EXPECT_TRUE(QString::fromUtf8(read(csv)).contains(",%2%1,%1 %3,%3,%1%2,%2 %1,2,kz,WS %1,"))
        << read(csv).toStdString();

    const QString pdf = dir.filePath("summary.pdf");
    run = admin({"report", "--from", "2026-03-01", "--to", "2026-03-31", pdf});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    // The list and the export have been checked by now; without the tool it is the report's text
    // alone that goes unread.
    if (!text.waitForFinished(60000) || text.exitCode() != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the report";
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    // The rank's line in the report, with its marks unchanged; the space after it separates the
    // label from the figures.
    EXPECT_TRUE(page.contains("%2 %1 ")) << page.toStdString();
    EXPECT_TRUE(page.contains("100,0 % (1 из 1)")) << page.toStdString();
}

// What keeps a file from being written is said in the language file's words, then the system's.
TEST_F(KevoAdmin, AFileThatCannotBeWrittenIsExplainedInTheLanguageFilesWords)
{
    // Appends a Russian wording for one system error, so the message can be recognised as coming
    // from the file and not from a built-in text.
    write(langPath, read(langPath) + "[ru]\nsysErrorNotFound=нет такой папки\n");
    sit("Алиев", true);
    // The folder does not exist and must not be created, so opening the file fails with the not
    // found error.
    const QString csv = dir.filePath("no-such-folder/all.csv");
    const AdminRun run = admin({"export", "--csv", csv});
    EXPECT_EQ(run.code, 1);
    // The bracket after the file's wording begins the system's own words, which differ between
    // systems and are not compared.
    EXPECT_TRUE(run.err.startsWith("kevo-admin: не удалось записать " + csv + ": нет такой папки ("))
        << run.err.toStdString();
}
