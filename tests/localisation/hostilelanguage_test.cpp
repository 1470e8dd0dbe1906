// Language files as anybody with access to the workstation may leave them: every read ends with
// the value or the default, the screens go on, and memory stays within a few copies of the file.

#include "localisation/languagefile.h"
#include "support/peakmemory.h"
#include "support/utf16bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace kevo;
using namespace kevo::testing;

namespace {

constexpr qint64 MB = 1000 * 1000;

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Bytes that are no text: every byte value, scrambled.
QByteArray garbage(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    // A xorshift generator with a fixed seed, so the same bytes come on each run. The seed must
    // not be zero: shifts and exclusive-ors of zero give zero again, and the output would be null
    // bytes throughout.
    quint32 x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

// A read of a sound file after a bad one shows that nothing stayed broken.
void expectSoundFileReads()
{
    // A folder of its own keeps this check apart from whatever the caller's row left on the disk.
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    ASSERT_TRUE(writeBytes(path, "[kz]\nyes=иә\n"));
    EXPECT_EQ(LanguageFile(path).ReadString("kz", "yes", "пройден"), "иә");
}

// Each row puts something at the path, a file or not, and asks for one key there. The reads also
// have to return: one that waited for a writer on the pipe, or followed the endless device to its
// end, would hang here instead of failing an expectation.
TEST(HostileLanguageFile, EveryReadEndsWithTheValueOrTheDefault)
{
    const QString emoji = QStringLiteral("\U0001F600");
    // The emoji takes two UTF-16 units, at positions 2046 and 2047, so a plain cut to 2047 units
    // would keep its first half alone; the expected value is therefore the 2046 letters before it.
    // The length is 2046 + 2 + 97,952 = 100,000 units.
    const QString longValue = QString(2046, QChar(u'Ә')) + emoji + QString(100000 - 2048, QChar(u'x'));
    struct Row
    {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* section;
        const char* key;
        QString expected; // the default is "пройден"
    };
    const Row rows[] = {
        {"binary garbage", [](const QString& p) { writeBytes(p, garbage(64 * 1024)); }, "kz", "yes",
         "пройден"},
        {"binary garbage around a sound section",
         [](const QString& p) { writeBytes(p, garbage(4096) + "\n[kz]\nyes=иә\n" + garbage(4096)); }, "kz",
         "yes", "иә"},
        {"UTF-16 little-endian with an odd number of bytes",
         [](const QString& p) { writeBytes(p, utf16("[kz]\r\nyes=иә\r\n", true) + 'A'); }, "kz", "yes", "иә"},
        {"UTF-16 big-endian with an odd number of bytes, the odd byte ending the value",
         [](const QString& p) { writeBytes(p, utf16("[kz]\r\nyes=иә", false) + 'A'); }, "kz", "yes", "иә"},
        {"no line breaks: the whole file is one section line",
         [](const QString& p) { writeBytes(p, "[kz] yes=иә [ru] yes=да"); }, "kz", "yes", "пройден"},
        {"a section opened twice: both parts are read, the first of equal keys wins",
         [](const QString& p) { writeBytes(p, "[kz]\nyes=иә\n[ru]\nno=нет\n[KZ]\nyes=second\nno=жоқ\n"); },
         "kz", "no", "жоқ"},
        {"a section opened twice, a key given in both parts",
         [](const QString& p) { writeBytes(p, "[kz]\nyes=иә\n[ru]\nno=нет\n[KZ]\nyes=second\nno=жоқ\n"); },
         "kz", "yes", "иә"},
        {"keys before any section belong to none",
         [](const QString& p) { writeBytes(p, "yes=иә\n[kz]\nno=жоқ\n"); }, "kz", "yes", "пройден"},
        {"a value of 100,000 characters is cut to 2047, not inside a surrogate pair",
         [&](const QString& p) { writeBytes(p, "[kz]\nyes=" + longValue.toUtf8() + "\n"); }, "kz", "yes",
         longValue.left(2046)},
        {"an empty file", [](const QString& p) { writeBytes(p, {}); }, "kz", "yes", "пройден"},
        {"a folder where the file should be", [](const QString& p) { QDir().mkpath(p); }, "kz", "yes",
         "пройден"},
        {"a path through a file",
         [](const QString& p) {
             // The parent folder that the loop made gives way to a regular file of the same name,
             // so the path asks for lang.ini inside a file and cannot be opened.
             QDir(QFileInfo(p).path()).removeRecursively();
             writeBytes(QFileInfo(p).path(), "[kz]\nyes=иә\n");
         },
         "kz", "yes", "пройден"},
        {"a named pipe that nobody writes to", [](const QString& p) { ::mkfifo(QFile::encodeName(p), 0600); },
         "kz", "yes", "пройден"},
        {"a link to an endless device", [](const QString& p) { QFile::link("/dev/zero", p); }, "kz", "yes",
         "пройден"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("lang/lang.ini");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("lang")));
        row.make(path);
        const LanguageFile file(path);
        EXPECT_EQ(file.ReadString(row.section, row.key, "пройден"), row.expected);
        // Presence is derived from the value: a row that expects the default also expects the key
        // to be absent. This holds as long as no row stores the default's own text under the key
        // it asks for.
        EXPECT_EQ(file.ValueExists(row.section, row.key), row.expected != "пройден");
        expectSoundFileReads();
    }
}

TEST(HostileLanguageFile, A100MegabyteFileIsReadWithinAFewCopiesOfItsSize)
{
    // A section of some seven million different keys, too many to index; the key asked for comes last.
    const qint64 size = (underAddressSanitizer ? 20 : 100) * MB;
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(file.write("[kz]\n"), 0);
        QByteArray chunk;
        // The numbers run on across the chunks, so no key repeats. Only flushed bytes count in
        // written, and the loop can end only just after a flush, so no lines are left behind in
        // chunk.
        for (qint64 k = 0, written = 0; written < size; ++k) {
            chunk += "key" + QByteArray::number(k) + "=мән\n";
            if (chunk.size() >= MB) {
                ASSERT_EQ(file.write(chunk), chunk.size());
                written += chunk.size();
                chunk.clear();
            }
        }
        // As the last key of [kz] it lies behind all the numbered ones; the same key in [ru], with
        // another value, shows that a search keeps to its own section.
        ASSERT_GT(file.write("yes=иә\n[ru]\nyes=да\n"), 0);
    }
    const qint64 fileSize = QFileInfo(path).size();

    // The peak is reset and noted before the LanguageFile exists, so the difference taken later
    // covers its construction and the four reads together. If the reset fails, the limit is not
    // checked.
    const bool measured = PeakMemory::reset();
    const qint64 before = PeakMemory::peakBytes();
    const LanguageFile file(path);
    EXPECT_EQ(file.ReadString("kz", "yes", "пройден"), "иә");
    EXPECT_EQ(file.ReadString("KZ", "key7", "пройден"), "мән");
    EXPECT_EQ(file.ReadString("ru", "yes", "пройден"), "да");
    EXPECT_EQ(file.ReadString("kz", "missing", "пройден"), "пройден");
    const qint64 peak = PeakMemory::peakBytes() - before;
    // AddressSanitizer adds memory of its own to the allocations, so the limit would say little
    // there; the values read are still checked, on the smaller file.
    if (measured && !underAddressSanitizer) {
        EXPECT_LE(peak, 4 * fileSize)
            << "peak " << peak / MB << " MB for a file of " << fileSize / MB << " MB";
    }
    expectSoundFileReads();
}

} // namespace
