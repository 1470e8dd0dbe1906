// The workstation check over a scratch copy of the sample installation: the sample passes every
// item, and each broken installation of the table fails (or warns about) exactly its own item.
#include "banks/banktext.h"
#include "check/checkcommand.h"
#include "check/languagekeys.h"
#include "check/workstationcheck.h"
#include "core/questionbank.h"
#include "localisation/languagefile.h"
#include "privatecupsd.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kevo;

namespace {

// Recurses into each subfolder, and makes the target folder before copying into it, because
// QFile::copy creates no folders. Hidden entries are not listed, and QFile::copy refuses to
// overwrite, so the target is expected to be new.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

// A file that cannot be opened reads as empty, the same as an empty file. The helpers that edit a
// file by reading, changing and writing it back rely on the file being there.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. It returns void because ASSERT_TRUE needs that; a failed open marks
// the test as failed but leaves this function alone, and the caller goes on. The file is closed on
// return, so a check run afterwards sees all the bytes.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Answers in place of the print service, so the printer item does not depend on the printers of
// the machine that runs the tests.
PrintOutcome readyPrinter()
{
    PrintOutcome out;
    out.accepted = true;
    out.printer = QStringLiteral("office");
    return out;
}

// The sample installation (lang/, subdivision/ of the build) in a scratch folder, its output
// folder inside it and a supervisor password set; the printer answers ready.
struct Install
{
    // Removes the folder with everything in it when the Install is destroyed, so each test and
    // each table row starts from a fresh copy and may damage it freely.
    QTemporaryDir dir;
    // Tests adjust this between building the Install and calling checkWorkstation; a change takes
    // effect at the next call.
    CheckSetup setup;

    // The pattern can be given because one test needs "%1 %2" in the folder's name; QTemporaryDir
    // turns the final XXXXXX into a unique part.
    explicit Install(const QString& folderPattern = QDir::tempPath() + QStringLiteral("/kevo-check-XXXXXX"))
        : dir(folderPattern)
    {
        copyTree(QStringLiteral(KEVO_BIN_DIR "/lang"), path("lang"));
        copyTree(QStringLiteral(KEVO_BIN_DIR "/subdivision"), path("subdivision"));
        QByteArray ini = readAll(path("lang/lang.ini"));
        // Appended as new sections at the end of the sample file; the leading newline keeps the
        // [dir] header on its own line even if the sample does not end with one. The folder "out"
        // is named here but not created: making it is left to the check. Rows that move the output
        // folder search for exactly this "dir=" text.
        ini += "\n[dir]\ndir=" + path("out").toUtf8() +
               "\n[supervisor]\nhash=pbkdf2-sha256$100000$c2FsdA$aGFzaA\n";
        writeAll(path("lang/lang.ini"), ini);
        setup.programFolder = dir.path() + QLatin1Char('/');
        // Russian is the default wording, which is why the table's titles and reasons are Russian
        // unless a row changes the section.
        setup.section = QStringLiteral("ru");
        setup.printerReadiness = readyPrinter;
        setup.asRoot = false; // the tests run as root in CI; one row and one test check it
    }

    // Joins names without looking at the disk, so it also serves for files that do not exist yet.
    // The relative part is read as Latin-1, so keep it to ASCII.
    QString path(const char* relative) const { return dir.filePath(QLatin1String(relative)); }
};

QString describe(const CheckReport& report)
{
    return report.text();
}

} // namespace

// The baseline for the table below: because the untouched copy passes everything, an item that
// does not pass in a broken row can be put down to that row's change.
TEST(WorkstationCheck, SampleInstallationPassesEveryItem)
{
    Install install;
    ASSERT_TRUE(install.dir.isValid());
    const CheckReport report = checkWorkstation(install.setup);
    EXPECT_TRUE(report.clean()) << describe(report).toStdString();
    // This alone would not be enough, as ready() stays true when there are warnings.
    EXPECT_TRUE(report.ready());
    // banks kz, ru; bank set; texts; templates kz, ru; folders; space; printer; fonts; register;
    // password
    EXPECT_EQ(report.items.size(), 12) << describe(report).toStdString();
    // Nothing in Install creates these folders, so finding them shows that the check made them
    // itself.
    EXPECT_TRUE(QFileInfo(install.path("out/result")).isDir());
    EXPECT_TRUE(QFileInfo(install.path("out/appel")).isDir());
    EXPECT_TRUE(QFileInfo(install.path("out/journal")).isDir());
    EXPECT_TRUE(QFileInfo(install.path("out/register-queue")).isDir());
    // Hidden entries are asked for too; otherwise a leftover file whose name starts with a dot
    // would go unnoticed.
    EXPECT_TRUE(
        QDir(install.path("out/result")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "the probe file was left behind";
}

struct BrokenInstall
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    // Runs on a fresh Install before the check and may change its files, its setup or both.
    std::function<void(Install&)> breakIt;
    const char* item;                 // the title of the item that must not pass (Russian unless the row asks for kz)
    bool warning;                     // a warning (the workstation stays ready), not a failure
    const char* foundText;            // a piece of the reason
    const char* alsoWarned = nullptr; // a warning that follows from the same fault
};

class BrokenInstallation : public ::testing::TestWithParam<BrokenInstall>
{
};

// Walks over the whole report rather than looking up one item, so a fault that spreads to an
// unexpected item is caught as well as one that is missed.
TEST_P(BrokenInstallation, FindsTheFaultAndOnlyIt)
{
    const BrokenInstall& c = GetParam();
    Install install;
    ASSERT_TRUE(install.dir.isValid());
    c.breakIt(install);
    const CheckReport report = checkWorkstation(install.setup);
    const QString text = describe(report);
    int notPassed = 0;
    for (const CheckItem& item : report.items) {
        if (item.status == CheckItem::Passed)
            continue;
        // A consequence of the same fault is allowed as a warning and left out of the count. With
        // "blocker" the output folder cannot be made, so the register inside it cannot be opened
        // either: one failure is counted and the register's warning is skipped.
        if (c.alsoWarned && item.title == QString::fromUtf8(c.alsoWarned)) {
            EXPECT_EQ(item.status, CheckItem::Warning) << text.toStdString();
            continue;
        }
        ++notPassed;
        EXPECT_EQ(item.title, QString::fromUtf8(c.item)) << text.toStdString();
        EXPECT_EQ(item.status, c.warning ? CheckItem::Warning : CheckItem::Failed) << text.toStdString();
        EXPECT_TRUE(item.reason.contains(QString::fromUtf8(c.foundText))) << text.toStdString();
        // Whatever does not pass must also tell the user what to do about it.
        EXPECT_FALSE(item.remedy.isEmpty());
    }
    // Zero would mean the fault was not found, two or more that it was blamed on other items too.
    EXPECT_EQ(notPassed, 1) << text.toStdString();
    // A row marked as a warning must leave the workstation ready, and a failure must not, so the
    // flag is also the expected answer.
    EXPECT_EQ(report.ready(), c.warning) << text.toStdString();
}

// A question whose second and third answers read the same on the screen, put before the bank's
// own questions: lines 1 to 6.
void prependSameAnswers(const QString& bank)
{
    const QStringList block = {QStringLiteral("[konst]"), QStringLiteral("Which?"), QStringLiteral("+Иә"),
                               QStringLiteral("-Иә"),     QStringLiteral("-Жоқ"),   QStringLiteral("\\/")};
    // The old lines are read before writeAll truncates the file. They stay behind the new block,
    // so the bank can still supply a test and the result is a warning, not a failure.
    writeAll(bank, encodeLines(block + readBankFile(bank, bank)));
}

// Unlike the text lines added by the rows below, this one has no "|" followed by the text to
// print. It replaces the whole template, and the row expects a failure where the added lines bring
// warnings.
const QByteArray kBrokenTemplate = "text 10 10 50 10 \"Arial\" 12 bold left nowrap\n";

// The installed Kazakh template with a line added, or with the lines holding a text removed.
std::function<void(Install&)> templateWith(const QByteArray& line, const QByteArray& without = {})
{
    // Captures copies, because the function runs when the row's test starts, long after the
    // arguments of the table are gone.
    return [line, without](Install& i) {
        QByteArray kept;
        for (const QByteArray& l : readAll(i.path("lang/kz_report.kvr")).split('\n')) {
            // An empty array is contained in every line, so without the isEmpty() test a call that
            // just adds a line would drop the whole template. Each kept piece gets its newline
            // back, so the added line always starts on a line of its own.
            if (without.isEmpty() || !l.contains(without))
                kept += l + '\n';
        }
        writeAll(i.path("lang/kz_report.kvr"), kept + line);
    };
}

// A file where the program makes one of its output folders.
std::function<void(Install&)> fileInPlaceOf(const char* folder)
{
    // The parent must be made first, since writeAll creates files but no folders. The output
    // folder itself stays usable, and just the one subfolder is blocked by the file of its name.
    return [folder](Install& i) {
        QDir().mkpath(i.path("out"));
        writeAll(i.path("out/") + QLatin1String(folder), "a file where a folder should be");
    };
}

std::function<void(Install&)> bankOfTheOtherLanguage(const char* from, const char* to)
{
    // The removal comes first because QFile::copy does not replace an existing file; without it
    // the installed bank would stay and the row would test nothing.
    return [from, to](Install& i) {
        QFile::remove(i.path(to));
        QFile::copy(i.path(from), i.path(to));
    };
}

// A site file (kevo.ini beside the program) with the given text; the list in the given language.
std::function<void(Install&)> siteFileWith(const char* text, const char* section = "ru")
{
    // Two rows show the two ways a value is refused: 600 is a number above the range 2 to 120, and
    // the program waits the nearest limit, 120 s; "ten" is no number, and it waits 10 s.
    return [text, section](Install& i) {
        writeAll(i.path("kevo.ini"), text);
        i.setup.section = QLatin1String(section);
    };
}

// Each row becomes its own test, named after the row. The item title must match in full, while the
// reason has to contain the given piece, so wording around that piece may change without touching
// the table.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenInstallation,
    ::testing::Values(
        BrokenInstall{"MissingBank", [](Install& i) { QFile::remove(i.path("subdivision/kz/konst.tst")); },
                      "Банки вопросов kz", false,
                      "konst.tst: нет банка: тест на этом языке без него не составить; не могут составить "
                      "тест банков: 1 из 6"},
        BrokenInstall{"UnreadableBank",
                      [](Install& i) { writeAll(i.path("subdivision/ru/ovd.tst"), "not a bank\r\n"); },
                      "Банки вопросов ru", false, "ovd.tst: файл банка не читается"},
        BrokenInstall{"ShortBank",
                      [](Install& i) {
                          // the Constitution bank in place of the logic bank: its questions are
                          // already drawn for the first subject and none are of the logic subject
                          QFile::remove(i.path("subdivision/kz/logic.tst"));
                          QFile::copy(i.path("subdivision/kz/konst.tst"), i.path("subdivision/kz/logic.tst"));
                      },
                      "Банки вопросов kz", false, "logic.tst: разных вопросов только 0, а тест берёт 10"},
        BrokenInstall{"SameAnswersInOneQuestion",
                      [](Install& i) { prependSameAnswers(i.path("subdivision/kz/konst.tst")); },
                      "Банки вопросов kz", true, "konst.tst: ответы в строках 3 и 4 читаются одинаково"},
        BrokenInstall{"KazakhBankInTheRussianFolder",
                      bankOfTheOtherLanguage("subdivision/kz/konst.tst", "subdivision/ru/konst.tst"),
                      "Банки вопросов ru", true,
                      "konst.tst: текст на казахском языке (казахских букв 263 из"},
        BrokenInstall{"RussianBankInTheKazakhFolder",
                      bankOfTheOtherLanguage("subdivision/ru/ovd.tst", "subdivision/kz/ovd.tst"),
                      "Банки вопросов kz", true, "ovd.tst: текст на русском языке (казахских букв 0 из"},
        BrokenInstall{"MissingLanguageKey",
                      [](Install& i) {
                          QByteArray ini = readAll(i.path("lang/lang.ini"));
                          // The same key also stands in the [kz] section, so the search for it
                          // starts at the [ru] header to hit the right one.
                          const qsizetype ru = ini.indexOf("[ru]");
                          const qsizetype key = ini.indexOf("frmTestgrpTime=", ru);
                          // The length includes the newline, so no blank line is left. With the
                          // key at 100 and the newline at 120, 120 + 1 - 100 = 21 bytes go,
                          // positions 100 to 120.
                          ini.remove(key, ini.indexOf('\n', key) + 1 - key);
                          writeAll(i.path("lang/lang.ini"), ini);
                      },
                      "Тексты языкового файла", true, "[ru] frmTestgrpTime"},
        BrokenInstall{"BrokenTemplate",
                      [](Install& i) { writeAll(i.path("lang/kz_report.kvr"), kBrokenTemplate); },
                      "Шаблон листа результата kz", false, "kz_report.kvr"},
        BrokenInstall{"TemplateElementOffThePage",
                      templateWith("text 500 500 10 10 \"Arial\" 12 bold left wrap | x\n"),
                      "Шаблон листа результата kz", true, "элемент за пределами листа пропущен"},
        BrokenInstall{"TemplateUnknownField",
                      templateWith("text 10 250 90 6 \"Arial\" 12 bold left wrap | [Familiya] [FIO]\n"),
                      "Шаблон листа результата kz", true, "поле [Familiya] программе неизвестно"},
        BrokenInstall{"TemplatePictureMissing", templateWith("picture 10 250 20 20 img/stamp.png\n"),
                      "Шаблон листа результата kz", true, "stamp.png не загружается"},
        BrokenInstall{"TemplateFontNotInstalled",
                      templateWith("text 10 250 90 6 \"Kevo No Such Face\" 12 bold left wrap | [DATE]\n"),
                      "Шаблон листа результата kz", true, "шрифт «Kevo No Such Face» не установлен"},
        BrokenInstall{"TemplateWithoutInterruptions", templateWith({}, "[interruptions]"),
                      "Шаблон листа результата kz", true, "нет поля [interruptions]"},
        BrokenInstall{"OutputFolderCannotBeMade",
                      [](Install& i) {
                          // A plain file as the parent of the output folder stops its creation
                          // even for root, whom folder permissions would not stop; the tests may
                          // run as root.
                          writeAll(i.path("blocker"), "a file where a folder should be");
                          QByteArray ini = readAll(i.path("lang/lang.ini"));
                          // Matches the line that Install wrote, so the text searched for must be
                          // built in the same way as there.
                          ini.replace("dir=" + i.path("out").toUtf8(),
                                      "dir=" + i.path("blocker/out").toUtf8());
                          writeAll(i.path("lang/lang.ini"), ini);
                      },
                      "Папки листов, протоколов и журнала", false, "blocker", "Реестр сдач"},
        BrokenInstall{"JournalFolderCannotBeMade", fileInPlaceOf("journal"),
                      "Папки листов, протоколов и журнала", false, "journal"},
        BrokenInstall{"RegisterQueueFolderCannotBeMade", fileInPlaceOf("register-queue"),
                      "Папки листов, протоколов и журнала", false, "register-queue", "Реестр сдач"},
        BrokenInstall{"LittleFreeSpace", [](Install& i) { i.setup.minimumFreeBytes = 1LL << 60; },
                      "Свободное место", false, "нужно не меньше"},
        BrokenInstall{"NoDefaultPrinter",
                      [](Install& i) {
                          // Replaces the ready answer of Install. No printer name is set, as there
                          // is no queue to name.
                          i.setup.printerReadiness = [] {
                              PrintOutcome out;
                              out.problem = PrintProblem::NoDefaultPrinter;
                              return out;
                          };
                      },
                      "Принтер", true,
                      "нет принтера по умолчанию: листы результатов сохраняются в PDF в папке"},
        BrokenInstall{"PrintServiceNotRunning",
                      [](Install& i) {
                          i.setup.printerReadiness = [] {
                              PrintOutcome out;
                              out.problem = PrintProblem::ServiceUnavailable;
                              out.printer = QStringLiteral("CUPS");
                              // Holds a line break on purpose, as a system's text may; the list
                              // still has to keep to one line per item.
                              out.detail = QStringLiteral("No such file\nor directory");
                              return out;
                          };
                      },
                      "Принтер", true, "копии не печатаются"},
        BrokenInstall{"NoFontForKazakhLetters",
                      [](Install& i) { i.setup.sheetFamilies = {QStringLiteral("Kevo No Such Face")}; },
                      "Шрифты", false, "Kevo No Such Face"},
        BrokenInstall{"CheckedAsRoot", [](Install& i) { i.setup.asRoot = true; }, "Учётная запись", true,
                      "проверено от имени root"},
        BrokenInstall{"RegisterDamaged",
                      [](Install& i) {
                          // The check has not run yet, so the output folder must be made here
                          // before a file can be put in it.
                          QDir().mkpath(i.path("out"));
                          // These bytes do not begin with the header of an SQLite database, so the
                          // file cannot be opened as one. A damaged register is a warning and
                          // leaves the workstation ready.
                          writeAll(i.path("out/register.sqlite"), QByteArray(4096, 'x'));
                      },
                      "Реестр сдач", true, "register.sqlite"},
        BrokenInstall{"NoSupervisorPassword",
                      [](Install& i) {
                          QByteArray ini = readAll(i.path("lang/lang.ini"));
                          // The hash line stays in the file but now stands under another section,
                          // so no supervisor password is found.
                          ini.replace("[supervisor]", "[nosupervisor]");
                          writeAll(i.path("lang/lang.ini"), ini);
                      },
                      "Пароль руководителя", true, "не задан"},
        BrokenInstall{"ClaimPatienceOutOfRange", siteFileWith("[register]\nclaim_patience=600\n"),
                      "Ожидание ответа реестра перед тестом", true,
                      "[register] claim_patience=600 — не число секунд от 2 до 120; программа ждёт 120 с"},
        BrokenInstall{"ClaimPatienceNotANumber", siteFileWith("[register]\nclaim_patience=ten\n", "kz"),
                      "Тест алдында тізілімнің жауабын күту", true,
                      "[register] claim_patience=ten — 2 мен 120 аралығындағы секунд саны емес; бағдарлама 10 с "
                      "күтеді"}),
    [](const ::testing::TestParamInfo<BrokenInstall>& info) { return std::string(info.param.name); });

TEST(WorkstationCheck, WordedInTheLanguageFilesSectionWithBuiltInTextsWhenTheFileIsMissing)
{
    Install install;
    install.setup.section = QStringLiteral("kz");
    const CheckReport kz = checkWorkstation(install.setup);
    // The Kazakh banks come first in the report as long as the check is not run as root, when the
    // account item takes that place.
    EXPECT_EQ(kz.items.first().title, QStringLiteral("kz сұрақтар банктері"));
    EXPECT_EQ(kz.items.first().reason, QStringLiteral("барлық банктер тест құра алады"));

    // The same Install is checked again, so this must come after the first report. The section
    // stays "kz", yet the wording turns Russian, as the built-in texts are Russian; the "kz" left
    // in the title names the banks and not the list's language.
    QFile::remove(install.path("lang/lang.ini"));
    const CheckReport builtIn = checkWorkstation(install.setup);
    EXPECT_EQ(builtIn.items.first().title, QStringLiteral("Банки вопросов kz"));
    EXPECT_TRUE(builtIn.ready()) << "a missing language file is a warning: the built-in texts serve";
    EXPECT_TRUE(
        builtIn.text().contains(QStringLiteral("⚠ (предупреждение) Тексты языкового файла: нет файла")))
        << builtIn.text().toStdString();
}

// The bank rules' errors reach the list in its own language, each at its file and line; none of
// kevo-bank's English words do.
TEST(WorkstationCheck, BankErrorsAreWordedInTheListsLanguage)
{
    Install install;
    const QString konst = install.path("subdivision/kz/konst.tst");
    const QStringList sixAnswers = {
        QStringLiteral("[konst]"), QStringLiteral("Қайсысы?"), QStringLiteral("+а"),
        QStringLiteral("-ә"),      QStringLiteral("-б"),       QStringLiteral("-в"),
        QStringLiteral("-г"),      QStringLiteral("-ғ"),       QStringLiteral("\\/")};
    writeAll(konst, encodeLines(sixAnswers + readBankFile(konst, konst)));
    // A second fault in another bank of the same language: together with the first it makes the "2
    // из 6" of the verdict and shows that one error does not hide the next.
    QFile::remove(install.path("subdivision/kz/ovd.tst"));

    struct Row
    {
        const char* section;
        const char* tooManyAnswers;
        const char* missing;
        const char* verdict;
    };
    // The damaged files stay the same for both rows; the section alone changes, so differences
    // between the two reports come from the wording.
    for (const Row& row : {Row{"kz", "konst.tst, 1-жол: жауап саны 6, ал сұрақта бестен артық болмайды",
                               "ovd.tst: банк жоқ: бұл тілдегі тест онсыз құрылмайды",
                               "тест құра алмайтын банктер: 6 ішінен 2"},
                           Row{"ru", "konst.tst, строка 1: ответов 6, а в вопросе их не больше пяти",
                               "ovd.tst: нет банка: тест на этом языке без него не составить",
                               "не могут составить тест банков: 2 из 6"}}) {
        install.setup.section = QLatin1String(row.section);
        const CheckReport report = checkWorkstation(install.setup);
        // The first item is about the Kazakh banks in both rows: the section picks the language of
        // the list, not the order of the banks.
        const CheckItem& banks = report.items.first();
        EXPECT_EQ(banks.status, CheckItem::Failed);
        for (const char* piece : {row.tooManyAnswers, row.missing, row.verdict})
            EXPECT_TRUE(banks.reason.contains(QString::fromUtf8(piece))) << banks.reason.toStdString();
        for (const char* english : {"error", "answers", "missing bank", "cannot make"})
            EXPECT_FALSE(banks.reason.contains(QLatin1String(english))) << banks.reason.toStdString();
    }
}

// The check's list and the sample language file name the same keys, so a key added to the
// program and the sample is also checked on every workstation.
TEST(WorkstationCheck, AsksForExactlyTheKeysOfTheSampleLanguageFile)
{
    // Read from the source tree, not from the scratch copy, so the lines that Install appends play
    // no part.
    const QString sample = QString::fromUtf8(readAll(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")));
    for (const char* section : {"kz", "ru"}) {
        QStringList keys;
        // Tells whether the current line lies in the wanted section; each header line sets it
        // anew, so the section may stand anywhere in the file and ends at the next header.
        bool inside = false;
        for (const QString& raw : sample.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inside = line == QStringLiteral("[%1]").arg(QLatin1String(section));
            else if (inside && !line.startsWith(QLatin1Char(';')) && line.contains(QLatin1Char('=')))
                keys << line.section(QLatin1Char('='), 0, 0);
        }
        // The comparison runs both ways: this loop finds keys the sample has and the check
        // forgets, the next one keys the check wants and the sample lacks. One list of keys serves
        // both sections.
        for (const QString& key : keys)
            EXPECT_TRUE(languageKeys().contains(key))
                << "the check does not ask for " << section << " " << key.toStdString();
        for (const QString& key : languageKeys())
            EXPECT_TRUE(keys.contains(key)) << "the sample lacks " << section << " " << key.toStdString();
    }
}

// The default printer as the real print service reports it: a private cupsd (root only).
class CheckPrinter : public ::testing::Test
{
protected:
    // One server is started for all tests of the fixture. If it cannot start, the pointer goes
    // back to null and the reason is kept, which SetUp uses to skip the tests instead of failing
    // them.
    static void SetUpTestSuite()
    {
        server = new PrivateCupsd;
        if (!server->start(&skipReason)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // Removes and adds the queue before each test, so no default, refusing or stopped state is
    // carried over from a test before it on the shared server.
    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << skipReason.toStdString();
        server->removeQueue(kQueue);
        QString error;
        ASSERT_TRUE(server->addPdfQueue(kQueue, &error)) << error.toStdString();
        install.setup.printerReadiness = nullptr; // the system's print service
    }

    // Runs the whole check anew at each call, so the item shows the state of the queue at that
    // moment. ADD_FAILURE is used because the ASSERT macros cannot leave a function that returns a
    // value.
    CheckItem printerItem()
    {
        const CheckReport report = checkWorkstation(install.setup);
        for (const CheckItem& item : report.items) {
            if (item.title == QStringLiteral("Принтер"))
                return item;
        }
        ADD_FAILURE() << "no printer item";
        return {};
    }

    static inline PrivateCupsd* server = nullptr;
    static inline QString skipReason;
    static inline const QString kQueue = QStringLiteral("kevo-check");
    Install install;
};

// The steps build on each other: no default printer, a ready default, one that refuses jobs, and
// one that is stopped. Each change to the server comes before the check that must notice it.
TEST_F(CheckPrinter, ReadyDefaultQueuePassesAndEachRefusalIsNamed)
{
    QString error;
    EXPECT_EQ(printerItem().status, CheckItem::Warning) << "no default printer yet";
    EXPECT_TRUE(
        printerItem().reason.startsWith(QStringLiteral("нет принтера по умолчанию: листы результатов")));

    ASSERT_TRUE(server->makeDefault(kQueue, &error)) << error.toStdString();
    CheckItem ready = printerItem();
    EXPECT_EQ(ready.status, CheckItem::Passed) << ready.reason.toStdString();
    EXPECT_EQ(ready.reason, QStringLiteral("kevo-check принимает задания"));
    // Asked after several checks have run, the last of them against a ready queue, where a test
    // page could have been printed.
    EXPECT_TRUE(server->jobs().empty()) << "the check sends no job";

    ASSERT_TRUE(server->rejectJobs(kQueue, &error)) << error.toStdString();
    EXPECT_EQ(printerItem().status, CheckItem::Warning);
    EXPECT_TRUE(printerItem().reason.startsWith(QStringLiteral("принтер kevo-check не принимает задания")));

    // A new queue drops the refusal of the step before, so the stopped state is seen on its own.
    // The new queue has to be made the default again.
    server->removeQueue(kQueue);
    ASSERT_TRUE(server->addPdfQueue(kQueue, &error)) << error.toStdString();
    ASSERT_TRUE(server->makeDefault(kQueue, &error)) << error.toStdString();
    ASSERT_TRUE(server->stopQueue(kQueue, &error)) << error.toStdString();
    EXPECT_EQ(printerItem().status, CheckItem::Warning);
    EXPECT_TRUE(printerItem().reason.startsWith(QStringLiteral("принтер kevo-check остановлен")));
}

// The list as both the start screen and kevo --check show it: one line per item, each marked by its
// status, and the exit status follows the same readiness as "Continue anyway".
TEST(CheckCommand, OneMarkedLinePerItemAndTheExitStatusOfTheStartList)
{
    const struct
    {
        CheckItem::Status status;
        const char* line;
        int exitStatus;
    } cases[] = {
        {CheckItem::Passed, "✔ Принтер: office принимает задания\n", 0},
        {CheckItem::Warning,
         "⚠ (предупреждение) Принтер: служба печати CUPS не отвечает (No such file or directory). Включите "
         "принтер\n",
         0},
        {CheckItem::Failed,
         "✗ Принтер: служба печати CUPS не отвечает (No such file or directory). Включите принтер\n", 1},
    };
    for (const auto& c : cases) {
        CheckReport report;
        report.warningWord = QStringLiteral("предупреждение");
        // The reason holds a line break that must come out as a space, and a full stop joins
        // reason and remedy. A passed item has no remedy, so its line ends right after the reason.
        report.items << CheckItem{
            c.status, QStringLiteral("Принтер"),
            c.status == CheckItem::Passed
                ? QStringLiteral("office принимает задания")
                : QStringLiteral("служба печати CUPS не отвечает (No such file\nor directory)"),
            c.status == CheckItem::Passed ? QString() : QStringLiteral("Включите принтер")};
        EXPECT_EQ(report.text(), QString::fromUtf8(c.line));
        // Of the three statuses just Failed gives 1; a warning ends with 0, like a pass.
        EXPECT_EQ(checkExitStatus(report), c.exitStatus) << c.line;
    }
}

// A face that is installed but lacks the Kazakh letters is taken before any Liberation font: the
// remedy is to replace or remove it, not to install fonts-liberation2.
TEST(WorkstationCheck, FontRemedyFollowsHowTheSheetPicksItsFace)
{
    Install install;
    install.setup.sheetFamilies = {QStringLiteral("Kevo No Such Face")};
    // Holds the Install by reference and checks again at each call, so it follows a change of
    // sheetFamilies. If no font item is found, the empty item it returns fails the expectations on
    // the remedy.
    const auto fontItem = [&] {
        for (const CheckItem& item : checkWorkstation(install.setup).items) {
            if (item.title == QStringLiteral("Шрифты"))
                return item;
        }
        return CheckItem{};
    };
    EXPECT_TRUE(fontItem().remedy.startsWith(QStringLiteral("Установите пакет fonts-liberation2")))
        << fontItem().remedy.toStdString();

    // A Type 1 face of ghostscript's fonts without Cyrillic, when this machine has it.
    QString lacking;
    // The loop does not stop at the first hit, so the last installed family of the list is used;
    // one is enough.
    for (const char* family : {"D050000L", "Standard Symbols PS", "DejaVu Math TeX Gyre"}) {
        if (QFontDatabase::hasFamily(QLatin1String(family)))
            lacking = QLatin1String(family);
    }
    // The first half, on a face that is not installed, has run by now and its result still counts;
    // just the rest is skipped.
    if (lacking.isEmpty())
        GTEST_SKIP() << "no installed face without the Kazakh letters";
    install.setup.sheetFamilies = {lacking};
    const CheckItem item = fontItem();
    EXPECT_EQ(item.status, CheckItem::Failed);
    EXPECT_TRUE(item.remedy.contains(QStringLiteral("установленный шрифт %1, а не Liberation").arg(lacking)))
        << item.remedy.toStdString();
    EXPECT_FALSE(item.remedy.contains(QStringLiteral("Установите пакет"))) << item.remedy.toStdString();
}

// Run by root for an output folder of another account, the check leaves nothing of root's there:
// what it made (the output folder itself, or the folders and the register's file in it) belongs to
// the folder's owner, and the list names that account for checking as it.
TEST(WorkstationCheck, AsRootHandsWhatItMadeToTheFoldersOwner)
{
    // Giving files to another account needs real root rights, so the flag in the setup is not
    // enough here.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const uint nobody = 65534;
    // In the first pass there is no output folder, so the owner can be taken just from the folder
    // above it; in the second it exists with an earlier sheet in it.
    for (const bool outputFolderExists : {false, true}) {
        Install install;
        install.setup.asRoot = true;
        const QByteArray home = QFile::encodeName(install.path("home"));
        QDir().mkpath(install.path("home"));
        if (outputFolderExists) {
            QDir().mkpath(install.path("home/out/result"));
            writeAll(install.path("home/out/result/EARLIER.PDF"), "%PDF");
        }
        QDirIterator existing(install.path("home"), QDir::AllEntries | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
        ASSERT_EQ(::chown(home.constData(), nobody, nobody), 0);
        // Everything already under "home" changes owner before the check runs, so an entry of
        // root's found afterwards can come from the check alone.
        while (existing.hasNext())
            ASSERT_EQ(::chown(QFile::encodeName(existing.next()).constData(), nobody, nobody), 0);
        QByteArray ini = readAll(install.path("lang/lang.ini"));
        ini.replace("dir=" + install.path("out").toUtf8(), "dir=" + install.path("home/out").toUtf8());
        writeAll(install.path("lang/lang.ini"), ini);

        const CheckReport report = checkWorkstation(install.setup);
        EXPECT_TRUE(report.ready()) << report.text().toStdString();
        EXPECT_TRUE(QFileInfo::exists(install.path("home/out/register.sqlite")));
        EXPECT_TRUE(QFileInfo(install.path("home/out/journal")).isDir());
        QStringList rootOwned;
        // Lists hidden entries as well, so a probe file left behind under root's name would show
        // up too.
        QDirIterator made(install.path("home"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (made.hasNext()) {
            const QFileInfo entry(made.next());
            if (entry.ownerId() != nobody || entry.groupId() != nobody)
                rootOwned << entry.filePath();
        }
        EXPECT_TRUE(rootOwned.isEmpty())
            << outputFolderExists << ": " << rootOwned.join(QLatin1Char(' ')).toStdString();
        // Under root the account item leads the list. value(0) gives an empty item for an empty
        // report instead of reading past its end, and the expectations below then fail.
        const CheckItem account = report.items.value(0);
        EXPECT_EQ(account.title, QStringLiteral("Учётная запись"));
        EXPECT_EQ(account.status, CheckItem::Warning);
        EXPECT_TRUE(account.remedy.endsWith(
            QStringLiteral("runuser -u %1 -- kevo --check").arg(QFileInfo(install.path("home")).owner())))
            << account.remedy.toStdString();
    }
}

// Folder, file and printer names are values, never placeholders: a name holding "%1 %2" shows as
// it is in every item that names it, in both languages of the list.
TEST(WorkstationCheck, NamesHoldingPlaceholdersShowAsTheyAre)
{
    struct Row
    {
        const char* section;
        const char* space;   // the free-space item's reason, with the folder and the figures
        const char* printer; // the printer item's reason
        const char* templateNote;
    };
    for (const Row& row : {Row{"ru", "свободно в {out}, нужно не меньше {min} МБ", "принтер %2 %1 остановлен",
                               "Шаблон отчёта {kvr}, строка {line}: элемент за пределами листа пропущен"},
                           Row{"kz", "{out} ішінде тек ", "%2 %1 принтері тоқтатылған",
                               "Есеп үлгісі {kvr}, {line}-жол: парақтан тыс элемент алынып тасталды"}}) {
        SCOPED_TRACE(row.section);
        // If texts were filled by one arg() call after another, the "%2" in this folder's name
        // would itself be replaced by the next value, such as the number of megabytes. The names
        // here bring that mix-up to light.
        Install install(QDir::tempPath() + QStringLiteral("/kevo %1 %2-XXXXXX"));
        ASSERT_TRUE(install.dir.isValid());
        install.setup.section = QString::fromLatin1(row.section);
        // An amount no disk has makes the free-space item fail, so its reason with folder and
        // figures appears in the list.
        install.setup.minimumFreeBytes = 1LL << 60;
        install.setup.printerReadiness = [] {
            PrintOutcome out;
            out.problem = PrintProblem::PrinterStopped;
            out.printer = QStringLiteral("%2 %1");
            return out;
        };
        // templateWith returns a function, which is called at once on this Install. The element
        // outside the page makes the check name the template file and the line.
        templateWith("text 500 500 10 10 \"Arial\" 12 bold left wrap | x\n")(install);
        const int lines = int(readAll(install.path("lang/kz_report.kvr"))
                                  .split('\n')
                                  .indexOf("text 500 500 10 10 \"Arial\" 12 bold left wrap | x")) +
                          1;

        const QString out = QDir::toNativeSeparators(QDir::cleanPath(install.path("out")));
        const QString kvr = QDir::toNativeSeparators(install.path("lang/kz_report.kvr"));
        // The marks are words in braces because the names contain "%1" and "%2"; filling the
        // expected text with arg() could fall into the very mix-up under test. For {min}, 2^60 /
        // 2^20 gives 1099511627776 MB.
        const auto expected = [&](const char* text) {
            return QString::fromUtf8(text)
                .replace("{out}", out)
                .replace("{kvr}", kvr)
                .replace("{min}", QString::number((1LL << 60) / (1024 * 1024)))
                .replace("{line}", QString::number(lines));
        };
        const QString text = checkWorkstation(install.setup).text();
        // The folder item passes and must name the folder unchanged too, so the rule holds for
        // passed items as well as for the others.
        EXPECT_TRUE(text.contains(
            out + (install.setup.section == "ru" ? " принимает файлы" : " файлдарды қабылдайды")))
            << text.toStdString();
        for (const char* shown : {row.space, row.printer, row.templateNote})
            EXPECT_TRUE(text.contains(expected(shown))) << expected(shown).toStdString() << "\n"
                                                        << text.toStdString();
    }
}

// A folder probe that fails says why in the list's language, then the system's own text.
TEST(WorkstationCheck, AFolderThatCannotBeMadeIsExplainedInTheListsLanguage)
{
    for (const char* section : {"ru", "kz"}) {
        SCOPED_TRACE(section);
        Install install;
        ASSERT_TRUE(install.dir.isValid());
        install.setup.section = QLatin1String(section);
        // A file where the output folder should be makes each path below it fail with ENOTDIR.
        writeAll(install.path("out"), "a file where the output folder should be");
        const QString text = checkWorkstation(install.setup).text();
        const QString words = QLatin1String(section) == "ru"
                                  ? "нельзя создать: папка или файл не найдены — проверьте путь ("
                                  : "құру мүмкін емес: қалта немесе файл табылмады — жолды тексеріңіз (";
        // The system's text is asked for at run time, so the test holds whatever language or
        // wording the system uses for this error.
        EXPECT_TRUE(text.contains(words + qt_error_string(ENOTDIR) + ")")) << text.toStdString();
    }
}
