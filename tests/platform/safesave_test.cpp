// Replacing a file whole: what stands under the name before, and what is left after.

#include "platform/safesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kevo;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. The checks below
// therefore compare with non-empty bytes, so a missing file fails them.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT here returns from this helper only: the test is marked failed, but the caller
// runs on. Opening with WriteOnly cuts an existing file to nothing first, and the destructor
// closes it, so the bytes are in place on return.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(SaveFileWhole, WritesTheFileInPlaceOfWhatStoodUnderItsName)
{
    struct Case
    {
        const char* name;
        // Runs before the save and sets up what stands under path; dir is there for link targets
        // beside it.
        std::function<void(const QString& dir, const QString& path)> before;
    };
    const Case cases[] = {
        {"nothing", [](const QString&, const QString&) {}},
        {"an earlier file", [](const QString&, const QString& path) { put(path, "earlier, and longer"); }},
        {"a link to another file",
         [](const QString& dir, const QString& path) {
             put(dir + "/other", "other");
             ASSERT_TRUE(QFile::link(dir + "/other", path));
         }},
        {"a link to a file that does not exist",
         [](const QString& dir, const QString& path) { ASSERT_TRUE(QFile::link(dir + "/absent", path)); }},
        {"a link to a link to another file",
         [](const QString& dir, const QString& path) {
             put(dir + "/other", "other");
             // Builds the chain file.txt -> middle -> other, so following just one link would end
             // at middle, not at a plain file.
             ASSERT_TRUE(QFile::link(dir + "/other", dir + "/middle"));
             ASSERT_TRUE(QFile::link(dir + "/middle", path));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the listing below sees nothing from the case before.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("file.txt");
        c.before(dir.path(), path);

        // An empty string means success; otherwise the result is the reason for the failure.
        EXPECT_EQ(saveFileWhole(path, "new"), QString());
        // Needed beside the byte check, because bytesOf reads through a link and would find "new"
        // in its target too.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(bytesOf(path), "new");
        // Nothing was written through a link, and nothing was left beside the file.
        if (QFileInfo::exists(dir.filePath("other"))) {
            EXPECT_EQ(bytesOf(dir.filePath("other")), "other");
        }
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent")));
        // Hidden entries are listed too, so a leftover whose name starts with a dot also counts.
        QStringList names =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll("other");
        names.removeAll("middle");
        EXPECT_EQ(names, QStringList{"file.txt"});
    }
}

TEST(SaveFileWhole, GivesTheReasonAndLeavesThingsAsTheyWere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No folder to write into.
    EXPECT_FALSE(saveFileWhole(dir.filePath("no/such/folder/file.txt"), "new").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
    // A folder under the name.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder/inside"));
    // The folder is not empty, so its loss or replacement would show in the missing "inside".
    EXPECT_FALSE(saveFileWhole(dir.filePath("folder"), "new").isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath("folder/inside")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"folder"});
}

// A full disk: the write is refused, and the earlier file keeps its name and its bytes.
TEST(SaveFileWhole, AFullDiskLeavesTheEarlierFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a scratch file system needs root";
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.filePath("small"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("small")));
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mount -t tmpfs refused";
    const QString path = dir.filePath("small/file.txt");
    put(path, "earlier");
    {
        QFile filler(dir.filePath("small/filler"));
        // Unbuffered, so each write reaches the file system at once and its return value shows
        // when space runs out.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        while (filler.write(QByteArray(512, 'x')) == 512) {
        }
        // Single bytes take up any remainder too small for a block of 512.
        while (filler.write("x", 1) == 1) {
        }
    }
    EXPECT_FALSE(saveFileWhole(path, QByteArray(4000, 'n')).isEmpty());
    EXPECT_EQ(bytesOf(path), "earlier");
    // Must come before dir is destroyed, since a folder with a file system mounted on it cannot be
    // removed.
    umount2(mountPoint.constData(), MNT_DETACH);
}
