/*
 * Writes INI files into temporary folders and compares what LanguageFile gives back through
 * ReadString and ValueExists with literal values. One sample text with a table of keys covers the
 * parsing rules, and a short text in several encodings covers the decoding. A single object kept
 * over a changing path shows that nothing stale is returned, and a section of 120,000 keys shows
 * that size does not alter the rules. The tests share no changing state: each has its own folder
 * and writes its file before the reads that depend on it.
 */
#include "localisation/languagefile.h"
#include "support/utf16bytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

// A failed ASSERT ends this function alone: the failure is recorded and the calling test goes on.
// QFile makes no folders, so the parent has to exist first.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

const QString smile = QString::fromUtf16(u"\U0001F600");

QString sampleText()
{
    // Line ends are mixed: mostly CR LF, but a lone LF after FRMSECONDLBLNAME and a lone CR after
    // Кілт. The value of pair is 2046 letters and a two-unit emoji, 2048 units in all, so a cut at
    // 2047 falls between the emoji's halves and only the letters are expected back. [ kz ] opens
    // the first section again in spite of its blanks and small letters.
    return QStringLiteral("stray=before any section\r\n"
                          "; a comment\r\n"
                          "[KZ]\r\n"
                          "frmSecondbtnStart = Бастау\r\n"
                          "   FRMSECONDLBLNAME=Аты\n"
                          "Кілт=кириллица\r"
                          "straße=folded in full\r\n"
                          "str[konst]=Конституция\r\n"
                          "empty=\r\n"
                          "blank =   \t\r\n"
                          "quoted=\"  kept blanks  \"\r\n"
                          "single='x'\r\n"
                          "mismatched=\"x'\r\n"
                          "lonequote=\"\r\n"
                          "inner=a \"b\" = c\r\n"
                          "dup=first\r\n"
                          "dup=second\r\n"
                          "a line without an equals sign\r\n"
                          ";commented=yes\r\n"
                          "  ; indented=comment\r\n"
                          "long=") +
           QString(3000, 'L') + QStringLiteral("\r\n") + QStringLiteral("pair=") + QString(2046, 'p') +
           smile +
           QStringLiteral("\r\n"
                          "[ru]\r\n"
                          "onlyru=ru value\r\n"
                          "[ kz ]\r\n"
                          "later=from the second kz section\r\n"
                          "dup=from the second kz section\r\n"
                          "[Раздел]\r\n"
                          "ключ=значение\r\n"
                          "[dir]\r\n"
                          "dir=/tmp/out/\r\n");
}

} // namespace

TEST(LanguageFile, ReadsTheWayThePrivateProfileFunctionsDo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lang.ini");
    writeFile(path, sampleText().toUtf8());
    const LanguageFile ini(path);

    struct Case
    {
        const char* name;
        const char* section;
        const char* key;
        QString value;
    };
    // Marks a missing key in the table, and the expected ValueExists is worked out by comparing
    // with it. No value in the sample may equal it. An empty value differs from it, so a key that
    // is present but empty has to count as existing.
    const QString d = QStringLiteral("<default>");
    const Case cases[] = {
        {"section and key in another case", "kz", "FRMSECONDBTNSTART", "Бастау"},
        {"blanks at the line start", "kz", "frmSecondlblName", "Аты"},
        {"Cyrillic key in another case, lone CR ends the line", "KZ", "кІЛТ", "кириллица"},
        {"Cyrillic section and key", "РАЗДЕЛ", "КЛЮЧ", "значение"},
        {"full case folding", "kz", "STRASSE", "folded in full"},
        {"brackets in a key", "kz", "str[konst]", "Конституция"},
        {"present and empty", "kz", "empty", ""},
        {"blanks only", "kz", "blank", ""},
        {"double quotes removed, blanks inside kept", "kz", "quoted", "  kept blanks  "},
        {"single quotes removed", "kz", "single", "x"},
        {"quotes that do not match stay", "kz", "mismatched", "\"x'"},
        {"a lone quote stays", "kz", "lonequote", "\""},
        {"only the first equals sign splits", "kz", "inner", "a \"b\" = c"},
        {"the first of two equal keys", "kz", "dup", "first"},
        {"a section opened again is searched after the first", "kz", "later", "from the second kz section"},
        {"a line without equals sign is no key", "kz", "a line without an equals sign", d},
        {"comment", "kz", "commented", d},
        {"indented comment", "kz", "; indented", d},
        {"keys before any section", "kz", "stray", d},
        {"a key of another section", "kz", "onlyru", d},
        {"missing key", "kz", "nosuchkey", d},
        {"missing section", "en", "frmSecondbtnStart", d},
        {"3000 characters cut to 2047", "kz", "long", QString(2047, 'L')},
        {"a cut never splits a surrogate pair", "kz", "pair", QString(2046, 'p')},
        {"output directory", "dir", "dir", "/tmp/out/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), d), c.value);
        EXPECT_EQ(ini.ValueExists(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.value != d);
    }
}

TEST(LanguageFile, ReadsUtf16AndUtf8WithByteOrderMark)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("[kz]\r\nfrmSecondbtnStart=Тестті бастау\r\nҚазақ=Әә\r\n");
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // The odd byte at the end is half a UTF-16 unit and must not cost the text before it.
    const Case cases[] = {
        {"UTF-16 LE", utf16(text, true)},
        {"UTF-16 BE", utf16(text, false)},
        {"UTF-16 LE with an odd trailing byte", utf16(text, true) + "x"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + text.toUtf8()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::number(n++) + ".ini");
        writeFile(path, c.bytes);
        const LanguageFile ini(path);
        EXPECT_EQ(ini.ReadString("KZ", "frmsecondbtnstart", "-"), "Тестті бастау");
        EXPECT_EQ(ini.ReadString("kz", "қАЗАҚ", "-"), "Әә");
    }
}

// One object serves the whole test while the path goes through its states: no folder, a file
// rewritten, an old file, no file, and a folder.
TEST(LanguageFile, MissingFileGivesDefaultsAndEveryReadSeesTheFileAsItIsNow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang/lang.ini");
    const LanguageFile ini(path); // opening touches nothing
    EXPECT_EQ(ini.ReadString("kz", "yes", "пройден"), "пройден");
    EXPECT_FALSE(ini.ValueExists("dir", "dir"));

    ASSERT_TRUE(QDir(dir.path()).mkpath("lang"));
    writeFile(path, "[kz]\nyes=aaa\n");
    EXPECT_EQ(ini.ReadString("kz", "yes", "-"), "aaa");
    // The two contents have the same length and may fall within one tick of the file system's
    // clock, so size and modification time alone need not show the change.
    writeFile(path, "[kz]\nyes=bbb\n"); // same size, at once
    EXPECT_EQ(ini.ReadString("kz", "yes", "-"), "bbb");
    writeFile(path, "[kz]\nyes=longer value\n");
    EXPECT_EQ(ini.ReadString("kz", "yes", "-"), "longer value");

    // An old file, read and then edited in place with the same size an hour later.
    writeFile(path, "[kz]\nyes=old\n");
    QFile file(path);
    // setFileTime needs an open file, and ReadWrite opens it without cutting its content.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(ini.ReadString("kz", "yes", "-"), "old");
    writeFile(path, "[kz]\nyes=new\n");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Writing set the time to now; this puts it one hour after the old one. Both versions are 13
    // bytes long, so in size and modification time the hour is the one difference.
    ASSERT_TRUE(file.setFileTime(old.addSecs(3600), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(ini.ReadString("kz", "yes", "-"), "new");

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(ini.ReadString("kz", "yes", "-"), "-");
    // A folder of this name can be made only because the file was just removed.
    ASSERT_TRUE(QDir(dir.path()).mkpath("lang/lang.ini")); // a folder where the file should be
    EXPECT_EQ(ini.ReadString("kz", "yes", "-"), "-");
}

TEST(LanguageFile, SectionTooLargeToIndexIsSearchedTheSameWay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    QByteArray bytes = "[kz]\r\n";
    // The keys run from key0 to key119999, so key120000 below is the first one that is not there.
    for (int i = 0; i < 120000; ++i)
        bytes += "key" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
    // Opening [KZ] again lets key7 show that the first of two equal keys wins, and Кілт that the
    // second part is searched too. The key last sits in [other], between the two parts, and must
    // not be found under kz.
    bytes += "[other]\r\nlast=other section\r\n[KZ]\r\nКілт = 'кириллица'\r\nkey7=later duplicate\r\n";
    writeFile(path, bytes);
    const LanguageFile ini(path);
    EXPECT_EQ(ini.ReadString("kz", "KEY119999", "-"), "v119999");
    EXPECT_EQ(ini.ReadString("kz", "key7", "-"), "v7");
    EXPECT_EQ(ini.ReadString("Kz", "кІЛТ", "-"), "кириллица");
    EXPECT_EQ(ini.ReadString("kz", "last", "-"), "-");
    EXPECT_FALSE(ini.ValueExists("kz", "key120000"));
}
