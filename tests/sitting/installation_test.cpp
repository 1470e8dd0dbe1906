// The installation's settings as read once at start: the output folder, the register and the
// supervisor's password, each from the site file (kevo.ini in a source build's program folder)
// when it holds the section, else from the language file, else the defaults.

#include "localisation/sitefile.h"
#include "localisation/supervisorpassword.h"
#include "platform/paths.h"
#include "sitting/installation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kevo::testing {
namespace {

constexpr int testIterations = 1000;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Where a password was set, if anywhere.
enum class Password { None, Language, Site, Both };

struct Case
{
    const char* what;
    QByteArray language; // the language file's settings, after its texts
    QByteArray site;     // the site file; empty: no site file at all
    Password password;
    QString outputDir; // relative to the scratch folder, with its separator; empty: the default folder
    QString host;      // empty: the SQLite file in the output folder
    QString database;
    const char* passwordThatMatches; // nullptr: no password
};

TEST(InstallationSettings, EachSectionComesFromTheSiteFileWhenItHoldsItElseFromTheLanguageFile)
{
    const QByteArray texts = "[ru]\r\nbtnStart=Начать\r\n[kz]\r\nbtnStart=Бастау\r\n";
    const Case cases[] = {
        {"neither file says anything: the defaults", "", "", Password::None, {}, {}, {}, nullptr},
        {"the language file alone (an installation from before the site file)",
         "[dir]\r\ndir=@/lang-out\r\n[register]\r\nhost=lang.example\r\ndatabase=langdb\r\n", "",
         Password::Language, QStringLiteral("lang-out/"), QStringLiteral("lang.example"),
         QStringLiteral("langdb"), "language secret"},
        {"the site file alone", "",
         "[dir]\ndir=@/site-out/\n[register]\nhost=site.example\nport=5433\ndatabase=sitedb\n",
         Password::Site, QStringLiteral("site-out/"), QStringLiteral("site.example"),
         QStringLiteral("sitedb"), "site secret"},
        {"both: the site file wins every section it holds",
         "[dir]\r\ndir=@/lang-out\r\n[register]\r\nhost=lang.example\r\ndatabase=langdb\r\n",
         "[dir]\ndir=@/site-out\n[register]\nhost=site.example\ndatabase=sitedb\n", Password::Both,
         QStringLiteral("site-out/"), QStringLiteral("site.example"), QStringLiteral("sitedb"),
         "site secret"},
        {"both, the site file holding only [dir]: the register and the password from the language file",
         "[dir]\r\ndir=@/lang-out\r\n[register]\r\nhost=lang.example\r\ndatabase=langdb\r\n",
         "[dir]\ndir=@/site-out\n", Password::Language, QStringLiteral("site-out/"),
         QStringLiteral("lang.example"), QStringLiteral("langdb"), "language secret"},
        {"a site [register] without a host: the SQLite file, whatever the language file names",
         "[register]\r\nhost=lang.example\r\n",
         "[register]\nhost=\n",
         Password::None,
         {},
         {},
         {},
         nullptr},
        {"a site section without keys says nothing",
         "[dir]\r\ndir=@/lang-out\r\n",
         "[dir]\n; the office's folder, some day\n[supervisor]\n",
         Password::Language,
         QStringLiteral("lang-out/"),
         {},
         {},
         "language secret"},
        {"the site file's other sections are no texts and no settings",
         "",
         "[ru]\nbtnStart=Другое\n[DIR]\nDIR=@/site-out\n",
         Password::None,
         QStringLiteral("site-out/"),
         {},
         {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir scratch;
        const QByteArray root = QDir(scratch.path()).absolutePath().toUtf8();
        const QString program = scratch.filePath(QStringLiteral("program")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("lang")));
        const QString languageFile = program + QStringLiteral("lang/lang.ini");
        const QString siteFile = program + QStringLiteral("kevo.ini");
        writeFile(languageFile, texts + QByteArray(c.language).replace('@', root));
        if (!c.site.isEmpty())
            writeFile(siteFile, QByteArray(c.site).replace('@', root));
        if (c.password == Password::Language || c.password == Password::Both) {
            ASSERT_EQ(setSupervisorPassword(languageFile, QStringLiteral("language secret"), testIterations),
                      "");
        }
        if (c.password == Password::Site || c.password == Password::Both) {
            ASSERT_EQ(setSiteSupervisorPassword(siteFile, QStringLiteral("site secret"), testIterations), "");
        }

        const Installation installation = Installation::read(program);
        EXPECT_EQ(installation.siteFilePath, QDir::toNativeSeparators(siteFile));
        const QString expectedDir = c.outputDir.isEmpty()
                                        ? defaultOutputDir()
                                        : QDir::toNativeSeparators(scratch.filePath(c.outputDir));
        EXPECT_EQ(installation.outputDir, expectedDir);
        EXPECT_EQ(installation.registerSettings.postgres, !c.host.isEmpty());
        EXPECT_EQ(installation.registerSettings.host, c.host);
        if (!c.host.isEmpty()) {
            EXPECT_EQ(installation.registerSettings.database, c.database);
        }
        EXPECT_EQ(installation.registerSettings.sqliteFile,
                  joinPath(expectedDir, QStringLiteral("register.sqlite")));
        EXPECT_TRUE(installation.journalFolder().startsWith(expectedDir));

        // The password as the check and kevo-admin read it (both paths), and as the supervisor's
        // screen reads it (the language file's path alone): all agree.
        const bool set = c.passwordThatMatches != nullptr;
        EXPECT_EQ(supervisorPasswordIsSet(installation.languageFilePath, installation.siteFilePath), set);
        EXPECT_EQ(supervisorPasswordIsSet(installation.languageFilePath), set);
        for (const char* tried : {"language secret", "site secret"}) {
            const bool matches = set && qstrcmp(tried, c.passwordThatMatches) == 0;
            EXPECT_EQ(checkSupervisorPassword(installation.languageFilePath, installation.siteFilePath,
                                              QString::fromUtf8(tried)),
                      matches)
                << tried;
            EXPECT_EQ(checkSupervisorPassword(installation.languageFilePath, QString::fromUtf8(tried)),
                      matches)
                << tried;
        }
        // The texts are the language file's, whatever the site file holds.
        EXPECT_EQ(SiteSettings(installation.languageFilePath, installation.siteFilePath)
                      .ReadString(QStringLiteral("ru"), QStringLiteral("btnStart"), {}),
                  QStringLiteral("Начать"));
    }
}

// The wait on the register's claim before a test: the site file's [register] claim_patience= in
// whole seconds (else the language file's), 10 unless set; outside 2 to 120 the nearest bound,
// no whole number the default, each noted for the workstation check.
TEST(InstallationSettings, TheClaimsPatienceIsTheSiteFilesWithinItsBounds)
{
    const struct
    {
        const char* language; // the language file's [register] section's keys
        const char* site;     // the site file's; null: no [register] section there
        int seconds;
        bool noted;
    } cases[] = {
        {"", nullptr, 10, false},          {"", "claim_patience=30", 30, false},
        {"", "claim_patience= 45 ", 45, false}, {"", "claim_patience=", 10, false},
        {"", "claim_patience=2", 2, false},  {"", "claim_patience=120", 120, false},
        {"", "claim_patience=1", 2, true},   {"", "claim_patience=-5", 2, true},
        {"", "claim_patience=600", 120, true}, {"", "claim_patience=ten", 10, true},
        {"", "claim_patience=1.5", 10, true}, {"claim_patience=20", nullptr, 20, false},
        {"claim_patience=20", "host=", 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " | " + (c.site ? c.site : "no [register] in the site file"));
        QTemporaryDir scratch;
        const QString program = scratch.filePath(QStringLiteral("program")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("lang")));
        writeFile(program + QStringLiteral("lang/lang.ini"), QByteArray("[register]\n") + c.language + '\n');
        writeFile(program + QStringLiteral("kevo.ini"),
                  c.site ? QByteArray("[register]\n") + c.site + '\n' : QByteArray("[office]\n"));
        const ClaimPatience patience = Installation::read(program).claimPatience;
        EXPECT_EQ(patience.taken.count(), c.seconds);
        EXPECT_EQ(!patience.written.isEmpty(), c.noted) << patience.written.toStdString();
    }
}

} // namespace
} // namespace kevo::testing
