/*
 * Checks which directory the settings yield for output and that the folders inside it get made.
 * One test writes a small language file per case and compares the resulting path with an expected
 * one. The other calls ensureOutputFolders on real temporary directories, first on a path that
 * does not exist yet and then on one where a file is in the way.
 */
#include "output/outputdir.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kevo;

TEST(OutputDir, DirKeyDecidesEvenWhenEmptyAndGetsATrailingSeparator)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("lang.ini");
    struct Case
    {
        const char* name;
        QByteArray content; // empty: no file at all
        QString expected;
    };
    const Case cases[] = {
        {"no language file", {}, defaultOutputDir()},
        {"no section dir", "[kz]\r\nyes=иә\r\n", defaultOutputDir()},
        {"section without the key", "[dir]\r\nother=/x\r\n", defaultOutputDir()},
        {"key present and empty: the root", "[dir]\r\ndir=\r\n", QStringLiteral("/")},
        {"no trailing separator", "[DIR]\r\nDir=/srv/exam\r\n", QStringLiteral("/srv/exam/")},
        {"trailing separator kept", "[dir]\r\ndir=/srv/exam/\r\n", QStringLiteral("/srv/exam/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the previous file has to go: a case with empty content
        // writes nothing and would otherwise read the leftover.
        QFile::remove(ini);
        if (!c.content.isEmpty()) {
            // f closes at the end of this block, which puts its buffered bytes on disk before the
            // path is handed to SiteSettings.
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        EXPECT_EQ(OutputDir(SiteSettings(ini, {})), QDir::toNativeSeparators(c.expected));
    }
}

TEST(OutputDir, FoldersAreMadeWhereverTheOutputDirPoints)
{
    QTemporaryDir dir;
    // The trailing separator matters, because folder names are appended to base directly.
    const QString base = dir.filePath("deep/er/exam") + QDir::separator();
    ASSERT_TRUE(ensureOutputFolders(base));
    EXPECT_TRUE(QFileInfo(base + "result").isDir());
    EXPECT_TRUE(QFileInfo(base + "appel").isDir());
    // An existing folder stays as it is.
    QFile keep(base + "appel/old.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    EXPECT_TRUE(ensureOutputFolders(base));
    EXPECT_TRUE(QFile::exists(base + "appel/old.txt"));

    // A file where a folder should be: false, and the other folder is still made.
    const QString blocked = dir.filePath("blocked") + QDir::separator();
    QDir().mkpath(blocked);
    QFile file(blocked + "result");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(ensureOutputFolders(blocked));
    EXPECT_TRUE(QFileInfo(blocked + "appel").isDir());
}
