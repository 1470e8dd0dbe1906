// Where the site file lies, and which of the two files each section is read from.

#include "localisation/sitefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

TEST(SiteFile, ThePackagesProgramFolderUsesTheSystemFileEveryOtherItsOwn)
{
    struct Case
    {
        const char* programFolder;
        const char* siteFile;
    };
    const Case cases[] = {
        {"/opt/kevo/", "/etc/kevo/kevo.ini"},
        {"/opt/kevo", "/etc/kevo/kevo.ini"},
        {"/opt/kevo/../kevo/", "/etc/kevo/kevo.ini"},
        {"/opt/kevo2/", "/opt/kevo2/kevo.ini"},
        {"/opt/kevo/bin/", "/opt/kevo/bin/kevo.ini"},
        {"/home/examiner/kevo/build/bin/", "/home/examiner/kevo/build/bin/kevo.ini"},
        {"/srv/copy of kevo", "/srv/copy of kevo/kevo.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programFolder);
        EXPECT_EQ(siteFilePath(QString::fromUtf8(c.programFolder)), QString::fromUtf8(c.siteFile));
    }
}

TEST(SiteFile, ALanguageFileBelongsToTheInstallationAboveItsLangFolder)
{
    struct Case
    {
        const char* languageFile;
        const char* siteFile; // empty: none
    };
    const Case cases[] = {
        {"/opt/kevo/lang/lang.ini", "/etc/kevo/kevo.ini"},
        {"/home/examiner/kevo/build/bin/lang/lang.ini", "/home/examiner/kevo/build/bin/kevo.ini"},
        {"/srv/kevo/LANG/lang.ini", "/srv/kevo/kevo.ini"},
        {"/tmp/scratch/lang.ini", ""},
        {"/srv/kevo/language/lang.ini", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageFile);
        EXPECT_EQ(siteFileOfLanguageFile(QString::fromUtf8(c.languageFile)), QString::fromUtf8(c.siteFile));
    }
}

TEST(SiteFile, ASectionTheSiteFileHoldsIsReadFromItAloneTheRestFromTheLanguageFile)
{
    QTemporaryDir dir;
    const QString language = dir.filePath(QStringLiteral("lang.ini"));
    const QString site = dir.filePath(QStringLiteral("kevo.ini"));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(language, "[ru]\r\nbtnStart=Начать\r\n[dir]\r\ndir=/lang-out\r\n[register]\r\nhost=lang.example\r\n"
                    "port=6000\r\n[supervisor]\r\nhash=aa\r\n");
    // The site file in UTF-16, as a text editor on Windows may save it; a section named in
    // another letter case; a register section that names only the database.
    const QString siteText = QStringLiteral("[Register]\r\ndatabase=office\r\n[ru]\r\nbtnStart=Другое\r\n");
    QByteArray utf16("\xFF\xFE");
    for (QChar ch : siteText)
        utf16.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    write(site, utf16);

    const SiteSettings settings(language, site);
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected; // nullptr: no such key where the section is read
    };
    const Case cases[] = {
        {"ru", "btnStart", "Начать"},       // texts: the language file, always
        {"dir", "dir", "/lang-out"},        // not in the site file
        {"register", "database", "office"}, // the site file's section...
        {"register", "host", nullptr},      // ...alone: nothing of the language file's
        {"REGISTER", "port", nullptr},      {"supervisor", "hash", "aa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const QString section = QString::fromUtf8(c.section), key = QString::fromUtf8(c.key);
        EXPECT_EQ(settings.ValueExists(section, key), c.expected != nullptr);
        EXPECT_EQ(settings.ReadString(section, key, QStringLiteral("(none)")),
                  c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("(none)"));
    }
    EXPECT_EQ(settings.fileOf(QStringLiteral("register")).path(), site);
    EXPECT_EQ(settings.fileOf(QStringLiteral("dir")).path(), language);

    // No site file, or none named: the language file alone.
    QFile::remove(site);
    for (const SiteSettings& alone : {SiteSettings(language, site), SiteSettings(language, {})})
        EXPECT_EQ(alone.ReadString(QStringLiteral("register"), QStringLiteral("host"), {}), "lang.example");
}

} // namespace
