// The workstation check over a scratch copy of the sample installation: the sample passes every
// item, and each broken installation of the table fails (or warns about) exactly its own item.
#include "banks/banktext.h"
#include "check/languagekeys.h"
#include "check/workstationcheck.h"
#include "core/questionbank.h"
#include "localisation/languagefile.h"
#include "privatecupsd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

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

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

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
    QTemporaryDir dir;
    CheckSetup setup;

    Install()
    {
        copyTree(QStringLiteral(KEVO_BIN_DIR "/lang"), path("lang"));
        copyTree(QStringLiteral(KEVO_BIN_DIR "/subdivision"), path("subdivision"));
        QByteArray ini = readAll(path("lang/lang.ini"));
        ini += "\n[dir]\ndir=" + path("out").toUtf8() + "\n[supervisor]\nhash=pbkdf2-sha256$100000$c2FsdA$aGFzaA\n";
        writeAll(path("lang/lang.ini"), ini);
        setup.programFolder = dir.path() + QLatin1Char('/');
        setup.section = QStringLiteral("ru");
        setup.printerReadiness = readyPrinter;
    }

    QString path(const char* relative) const { return dir.filePath(QLatin1String(relative)); }
};

QString describe(const CheckReport& report)
{
    return report.text();
}

} // namespace

TEST(WorkstationCheck, SampleInstallationPassesEveryItem)
{
    Install install;
    ASSERT_TRUE(install.dir.isValid());
    const CheckReport report = checkWorkstation(install.setup);
    EXPECT_TRUE(report.clean()) << describe(report).toStdString();
    EXPECT_TRUE(report.ready());
    // banks kz, ru; texts; templates kz, ru; folders; space; printer; fonts; register; password
    EXPECT_EQ(report.items.size(), 11) << describe(report).toStdString();
    EXPECT_TRUE(QFileInfo(install.path("out/result")).isDir());
    EXPECT_TRUE(QFileInfo(install.path("out/appel")).isDir());
    EXPECT_TRUE(QDir(install.path("out/result")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "the probe file was left behind";
}

struct BrokenInstall
{
    const char* name;
    std::function<void(Install&)> breakIt;
    const char* item;       // the title of the item that must not pass (Russian wording)
    bool warning;           // a warning (the workstation stays ready), not a failure
    const char* foundText;  // a piece of the reason
    const char* alsoWarned = nullptr; // a warning that follows from the same fault
};

class BrokenInstallation : public ::testing::TestWithParam<BrokenInstall>
{
};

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
        if (c.alsoWarned && item.title == QString::fromUtf8(c.alsoWarned)) {
            EXPECT_EQ(item.status, CheckItem::Warning) << text.toStdString();
            continue;
        }
        ++notPassed;
        EXPECT_EQ(item.title, QString::fromUtf8(c.item)) << text.toStdString();
        EXPECT_EQ(item.status, c.warning ? CheckItem::Warning : CheckItem::Failed) << text.toStdString();
        EXPECT_TRUE(item.reason.contains(QString::fromUtf8(c.foundText))) << text.toStdString();
        EXPECT_FALSE(item.remedy.isEmpty());
    }
    EXPECT_EQ(notPassed, 1) << text.toStdString();
    EXPECT_EQ(report.ready(), c.warning) << text.toStdString();
}

// A question whose second and third answers read the same on the screen, put before the bank's
// own questions: lines 1 to 6.
void prependSameAnswers(const QString& bank)
{
    const QStringList block = {QStringLiteral("[konst]"), QStringLiteral("Which?"), QStringLiteral("+Иә"),
                               QStringLiteral("-Иә"), QStringLiteral("-Жоқ"), QStringLiteral("\\/")};
    writeAll(bank, encodeLines(block + readBankFile(bank, bank)));
}

const QByteArray kBrokenTemplate = "text 10 10 50 10 \"Arial\" 12 bold left nowrap\n";

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenInstallation,
    ::testing::Values(
        BrokenInstall{"MissingBank", [](Install& i) { QFile::remove(i.path("subdivision/kz/konst.tst")); },
                      "Банки вопросов kz", false, "missing bank"},
        BrokenInstall{"UnreadableBank", [](Install& i) { writeAll(i.path("subdivision/ru/ovd.tst"), "not a bank\r\n"); },
                      "Банки вопросов ru", false, "ovd.tst"},
        BrokenInstall{"ShortBank",
                      [](Install& i) {
                          // the Constitution bank in place of the logic bank: its questions are
                          // already drawn for the first subject and none are of the logic subject
                          QFile::remove(i.path("subdivision/kz/logic.tst"));
                          QFile::copy(i.path("subdivision/kz/konst.tst"), i.path("subdivision/kz/logic.tst"));
                      },
                      "Банки вопросов kz", false, "logic.tst"},
        BrokenInstall{"SameAnswersInOneQuestion",
                      [](Install& i) { prependSameAnswers(i.path("subdivision/kz/konst.tst")); },
                      "Банки вопросов kz", true, "konst.tst: ответы в строках 3 и 4 читаются одинаково"},
        BrokenInstall{"MissingLanguageKey",
                      [](Install& i) {
                          QByteArray ini = readAll(i.path("lang/lang.ini"));
                          const qsizetype ru = ini.indexOf("[ru]");
                          const qsizetype key = ini.indexOf("frmTestgrpTime=", ru);
                          ini.remove(key, ini.indexOf('\n', key) + 1 - key);
                          writeAll(i.path("lang/lang.ini"), ini);
                      },
                      "Тексты языкового файла", true, "[ru] frmTestgrpTime"},
        BrokenInstall{"BrokenTemplate", [](Install& i) { writeAll(i.path("lang/kz_report.kvr"), kBrokenTemplate); },
                      "Шаблон листа результата kz", false, "kz_report.kvr"},
        BrokenInstall{"OutputFolderCannotBeMade",
                      [](Install& i) {
                          writeAll(i.path("blocker"), "a file where a folder should be");
                          QByteArray ini = readAll(i.path("lang/lang.ini"));
                          ini.replace("dir=" + i.path("out").toUtf8(), "dir=" + i.path("blocker/out").toUtf8());
                          writeAll(i.path("lang/lang.ini"), ini);
                      },
                      "Папки листов и протоколов", false, "blocker", "Реестр сдач"},
        BrokenInstall{"LittleFreeSpace", [](Install& i) { i.setup.minimumFreeBytes = 1LL << 60; },
                      "Свободное место", false, "нужно не меньше"},
        BrokenInstall{"NoDefaultPrinter",
                      [](Install& i) {
                          i.setup.printerReadiness = [] {
                              PrintOutcome out;
                              out.problem = PrintProblem::NoDefaultPrinter;
                              return out;
                          };
                      },
                      "Принтер", false, "нет принтера по умолчанию"},
        BrokenInstall{"NoFontForKazakhLetters",
                      [](Install& i) { i.setup.sheetFamilies = {QStringLiteral("Kevo No Such Face")}; },
                      "Шрифты", false, "Kevo No Such Face"},
        BrokenInstall{"RegisterDamaged",
                      [](Install& i) {
                          QDir().mkpath(i.path("out"));
                          writeAll(i.path("out/register.sqlite"), QByteArray(4096, 'x'));
                      },
                      "Реестр сдач", true, "register.sqlite"},
        BrokenInstall{"NoSupervisorPassword",
                      [](Install& i) {
                          QByteArray ini = readAll(i.path("lang/lang.ini"));
                          ini.replace("[supervisor]", "[nosupervisor]");
                          writeAll(i.path("lang/lang.ini"), ini);
                      },
                      "Пароль руководителя", true, "не задан"}),
    [](const ::testing::TestParamInfo<BrokenInstall>& info) { return std::string(info.param.name); });

TEST(WorkstationCheck, WordedInTheLanguageFilesSectionWithBuiltInTextsWhenTheFileIsMissing)
{
    Install install;
    install.setup.section = QStringLiteral("kz");
    const CheckReport kz = checkWorkstation(install.setup);
    EXPECT_EQ(kz.items.first().title, QStringLiteral("kz сұрақтар банктері"));
    EXPECT_EQ(kz.items.first().reason, QStringLiteral("барлық банктер тест құра алады"));

    QFile::remove(install.path("lang/lang.ini"));
    const CheckReport builtIn = checkWorkstation(install.setup);
    EXPECT_EQ(builtIn.items.first().title, QStringLiteral("Банки вопросов kz"));
    EXPECT_TRUE(builtIn.ready()) << "a missing language file is a warning: the built-in texts serve";
    EXPECT_TRUE(builtIn.text().contains(QStringLiteral("✗ (предупреждение) Тексты языкового файла: нет файла")))
        << builtIn.text().toStdString();
}

// The check's list and the sample language file name the same keys, so a key added to the
// program and the sample is also checked on every workstation.
TEST(WorkstationCheck, AsksForExactlyTheKeysOfTheSampleLanguageFile)
{
    const QString sample = QString::fromUtf8(readAll(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")));
    for (const char* section : {"kz", "ru"}) {
        QStringList keys;
        bool inside = false;
        for (const QString& raw : sample.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inside = line == QStringLiteral("[%1]").arg(QLatin1String(section));
            else if (inside && !line.startsWith(QLatin1Char(';')) && line.contains(QLatin1Char('=')))
                keys << line.section(QLatin1Char('='), 0, 0);
        }
        for (const QString& key : keys)
            EXPECT_TRUE(languageKeys().contains(key)) << "the check does not ask for " << section << " " << key.toStdString();
        for (const QString& key : languageKeys())
            EXPECT_TRUE(keys.contains(key)) << "the sample lacks " << section << " " << key.toStdString();
    }
}

// The default printer as the real print service reports it: a private cupsd (root only).
class CheckPrinter : public ::testing::Test
{
protected:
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
    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << skipReason.toStdString();
        server->removeQueue(kQueue);
        QString error;
        ASSERT_TRUE(server->addPdfQueue(kQueue, &error)) << error.toStdString();
        install.setup.printerReadiness = nullptr; // the system's print service
    }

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

TEST_F(CheckPrinter, ReadyDefaultQueuePassesAndEachRefusalIsNamed)
{
    QString error;
    EXPECT_EQ(printerItem().status, CheckItem::Failed) << "no default printer yet";
    EXPECT_EQ(printerItem().reason, QStringLiteral("нет принтера по умолчанию"));

    ASSERT_TRUE(server->makeDefault(kQueue, &error)) << error.toStdString();
    CheckItem ready = printerItem();
    EXPECT_EQ(ready.status, CheckItem::Passed) << ready.reason.toStdString();
    EXPECT_EQ(ready.reason, QStringLiteral("kevo-check принимает задания"));
    EXPECT_TRUE(server->jobs().empty()) << "the check sends no job";

    ASSERT_TRUE(server->rejectJobs(kQueue, &error)) << error.toStdString();
    EXPECT_EQ(printerItem().status, CheckItem::Failed);
    EXPECT_TRUE(printerItem().reason.startsWith(QStringLiteral("принтер kevo-check не принимает задания")));

    server->removeQueue(kQueue);
    ASSERT_TRUE(server->addPdfQueue(kQueue, &error)) << error.toStdString();
    ASSERT_TRUE(server->makeDefault(kQueue, &error)) << error.toStdString();
    ASSERT_TRUE(server->stopQueue(kQueue, &error)) << error.toStdString();
    EXPECT_EQ(printerItem().status, CheckItem::Failed);
    EXPECT_TRUE(printerItem().reason.startsWith(QStringLiteral("принтер kevo-check остановлен")));
}
