// The supervisor's password in the language file: set, checked, and the rest of the file left
// byte for byte in its own encoding.

#include "localisation/languagefile.h"
#include "localisation/sitefile.h"
#include "localisation/supervisorpassword.h"
#include "support/utf16bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// Few iterations keep the tests quick; the count is stored beside the hash.
constexpr int testIterations = 1000;

// The byte forms in which the tests write a language file. Utf8 and Cp1251 start without a byte
// order mark, the other three with one, and body() relies on that split when it strips the mark.
enum class Encoding { Utf8, Utf8Mark, Utf16Le, Utf16Be, Cp1251 };

QByteArray encoded(const QString& text, Encoding e)
{
    // The mark stands at the front of the result, so a file has to be encoded in one call from its
    // joined text. Encoding the pieces one by one would put a second mark in the middle.
    switch (e) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8Mark:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16Le:
        return kevo::testing::utf16(text, true);
    case Encoding::Utf16Be:
        return kevo::testing::utf16(text, false);
    case Encoding::Cp1251: {
        // Cyrillic letters of code page 1251, as an 8-bit file holds them.
        QByteArray out;
        for (QChar c : text) {
            const ushort u = c.unicode();
            // The letters U+0410 to U+044F lie in the same order at 0xC0 to 0xFF, so a shift is
            // enough: U+041D less 0x410 is 0x0D, plus 0xC0 gives 0xCD. Any other character is cut
            // to its low byte, which is right for ASCII, so text for this encoding has to keep to
            // ASCII and these letters.
            out.append(u >= 0x410 && u <= 0x44F ? char(u - 0x410 + 0xC0) : char(u));
        }
        return out;
    }
    }
    // Each enumerator has returned by now; this gives the function a result for a value outside
    // the enumeration.
    return {};
}

// Without the mark that encoded() puts first.
QByteArray body(const QString& text, Encoding e)
{
    const QByteArray all = encoded(text, e);
    // The mark is three bytes in UTF-8 and two in UTF-16. Text that is empty encodes to the mark
    // alone, so its body is empty.
    const int mark = e == Encoding::Utf8Mark ? 3 : (e == Encoding::Utf16Le || e == Encoding::Utf16Be) ? 2 : 0;
    return all.mid(mark);
}

// The bytes of a piece of the file, decoded by its encoding (an ASCII piece for the 8-bit ones).
QString decoded(const QByteArray& bytes, Encoding e)
{
    // Latin-1 turns each byte into one character and cannot fail, which is enough to search the
    // section for ASCII keys.
    if (e != Encoding::Utf16Le && e != Encoding::Utf16Be)
        return QString::fromLatin1(bytes);
    QString out;
    // Two bytes make one unit. Testing i + 1 keeps the loop inside the array and drops an odd last
    // byte.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        // Without the cast to unsigned char, a byte from 0x80 up could be negative and its sign
        // bits would spoil the joined unit. The bytes 5B 00 give U+005B in little endian, as 00 5B
        // do in big endian.
        const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        out.append(QChar(e == Encoding::Utf16Le ? char16_t(second << 8 | first) : char16_t(first << 8 | second)));
    }
    return out;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves this helper alone, not the test that called it. The file is closed when
// the function returns, so the bytes can be read through another handle straight away.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One language file in three pieces. The test joins them to make the file, then expects before and
// after to come back unchanged around whatever replaces the section.
struct FileCase
{
    const char* what;
    Encoding encoding;
    QString before;  // the file up to the section
    QString section; // the old section as it stands (empty: none)
    QString after;   // the rest of the file
};

// The two texts differ on purpose: CRLF against LF line ends, a comment line, a key that itself
// holds square brackets, and in the second one letters that the Cp1251 branch of encoded() cannot
// carry.
const QString ru = QStringLiteral("[ru]\r\nbtnStart=Начать тест\r\n; комментарий\r\nstr[konst]=Конституция\r\n");
const QString kz = QStringLiteral("[kz]\nbtnStart=Тестті бастау\nlblName=Аты\n");

TEST(SupervisorPassword, SetThenCheckedAndTheRestOfTheFileLeftByteForByte)
{
    // The section is tried absent, first, in the middle and last, with and without a closing line
    // end, and with its header in other letter cases and with spaces inside the brackets.
    const FileCase cases[] = {
        {"UTF-8 with mark, no section yet", Encoding::Utf8Mark, ru + QStringLiteral("[dir]\r\ndir=/srv/kevo/\r\n"), {}, {}},
        {"UTF-8 without mark, no line end at the end", Encoding::Utf8, kz + QStringLiteral("lblEnd=Соңы"), {}, {}},
        {"UTF-8, section in the middle with other keys", Encoding::Utf8, ru,
         QStringLiteral("[Supervisor]\r\nhash=00\r\nold=1\r\n"), QStringLiteral("\r\n; after\r\n") + kz},
        {"UTF-16 LE, section at the end without line end", Encoding::Utf16Le, ru,
         QStringLiteral("[supervisor]\r\nhash=abc"), {}},
        {"UTF-16 BE, no section", Encoding::Utf16Be, kz, {}, {}},
        {"UTF-16 LE, section first, LF line ends", Encoding::Utf16Le, {},
         QStringLiteral(" [ SUPERVISOR ] \nsalt=1\n"), kz},
        {"8-bit Cyrillic, section between two others", Encoding::Cp1251, ru,
         QStringLiteral("[supervisor]\r\niterations=5\r\n"), ru},
        {"empty file", Encoding::Utf8, {}, {}, {}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang.ini"));
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray original = encoded(c.before + c.section + c.after, c.encoding);
        writeAll(path, original);
        // Read before the password is set and compared afterwards. Where the file has no [ru]
        // section both readings give the default.
        const QString ruBefore = LanguageFile(path).ReadString(QStringLiteral("ru"), QStringLiteral("btnStart"), {});
        // It is the hash entry that makes a section count as a password. With hash=abc and nothing
        // else the state is Unreadable, while a section holding just salt=1 or iterations=5 is
        // NotSet, the same as no section.
        EXPECT_EQ(supervisorPasswordState(path),
                  c.section.contains(QStringLiteral("hash")) ? SupervisorPasswordState::Unreadable
                                                               : SupervisorPasswordState::NotSet);

        // The function returns an error text, so an empty string means success.
        ASSERT_EQ(setSupervisorPassword(path, QStringLiteral("Пароль 1"), testIterations), QString());
        EXPECT_EQ(supervisorPasswordState(path), SupervisorPasswordState::Set);
        EXPECT_TRUE(checkSupervisorPassword(path, QStringLiteral("Пароль 1")));
        // Differs from the stored password in the case of its first letter alone.
        EXPECT_FALSE(checkSupervisorPassword(path, QStringLiteral("пароль 1")));
        EXPECT_FALSE(checkSupervisorPassword(path, QString()));

        const QByteArray written = readAll(path);
        EXPECT_FALSE(written.contains("Пароль")) << "no password in the clear";
        // The head keeps the mark because it opens the file; the tail comes from body() because no
        // mark belongs in the middle.
        const QByteArray head = encoded(c.before, c.encoding);
        const QByteArray tail = body(c.after, c.encoding);
        ASSERT_TRUE(written.startsWith(head));
        ASSERT_TRUE(written.endsWith(tail));
        // What lies between head and tail is the new section. Where after is empty, it runs to the
        // end of the file.
        const QString section =
            decoded(written.mid(head.size(), written.size() - head.size() - tail.size()), c.encoding);
        // The header is found in this exact spelling even where the old one was written as
        // [Supervisor] or with spaces.
        EXPECT_TRUE(section.contains(QStringLiteral("[supervisor]"))) << section.toStdString();
        EXPECT_TRUE(section.contains(QStringLiteral("iterations=1000"))) << section.toStdString();
        // The old section is replaced as a whole, so keys that have nothing to do with the
        // password go with it.
        EXPECT_FALSE(section.contains(QStringLiteral("old=1")));
        EXPECT_EQ(LanguageFile(path).ReadString(QStringLiteral("ru"), QStringLiteral("btnStart"), {}), ruBefore);

        // A second password replaces the first.
        ASSERT_EQ(setSupervisorPassword(path, QStringLiteral("second"), testIterations), QString());
        EXPECT_TRUE(checkSupervisorPassword(path, QStringLiteral("second")));
        EXPECT_FALSE(checkSupervisorPassword(path, QStringLiteral("Пароль 1")));
        const QByteArray again = readAll(path);
        EXPECT_TRUE(again.startsWith(head));
        EXPECT_TRUE(again.endsWith(tail));
        // The passwords have eight and six characters, yet the file keeps its size: the stored
        // values do not grow with the password, and the second section takes the place of the
        // first instead of being appended.
        EXPECT_EQ(again.size(), written.size());
    }
}

// The published PBKDF2-HMAC-SHA256 vectors, one and several blocks, and a section written by an
// earlier version of the program: a workstation's stored password keeps matching.
TEST(SupervisorPassword, HashMatchesPublishedVectorsAndPasswordsStoredBefore)
{
    // The length is in bytes, so hex holds twice as many digits.
    struct Vector
    {
        const char* password;
        const char* salt;
        int iterations;
        int length;
        const char* hex;
    };
    // SHA-256 yields 32 bytes a block. A length of 32 needs one block, 40 needs a second one cut
    // to 8 bytes, and 64 needs two full ones.
    const Vector vectors[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.password);
        EXPECT_EQ(pbkdf2Sha256(v.password, v.salt, v.iterations, v.length).toHex(), QByteArray(v.hex));
    }
    // A count of zero iterations gives an empty result, not a hash.
    EXPECT_TRUE(pbkdf2Sha256("password", "salt", 0, 32).isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang.ini"));
    // The entry is spelled out here instead of being made by setSupervisorPassword(), so a change
    // in the key names, the hex form or the way a non-ASCII password becomes bytes shows up as a
    // mismatch.
    writeAll(path, (ru + QStringLiteral("[supervisor]\r\nalgorithm=pbkdf2-sha256\r\niterations=1000\r\n"
                                        "salt=00112233445566778899aabbccddeeff\r\n"
                                        "hash=4395bd7539c5ca4a7c864bb5908e0653d9cb2b1e46ba6df3b49cf90a767328c2\r\n"))
                       .toUtf8());
    EXPECT_TRUE(checkSupervisorPassword(path, QStringLiteral("Пароль руководителя")));
    EXPECT_FALSE(checkSupervisorPassword(path, QStringLiteral("пароль руководителя")));
}

TEST(SupervisorPassword, NoneIsBuiltInAndDamagedEntriesMatchNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang.ini"));
    writeAll(path, ru.toUtf8());
    EXPECT_FALSE(supervisorPasswordIsSet(path));
    for (const char* guess : {"", "admin", "password", "supervisor", "1234"})
        EXPECT_FALSE(checkSupervisorPassword(path, QString::fromLatin1(guess)));
    // A missing file counts as one without a password.
    EXPECT_FALSE(supervisorPasswordIsSet(dir.filePath(QStringLiteral("missing.ini"))));
    // Setting a password in a language file needs the file to exist. The site file, by contrast,
    // is created by setSiteSupervisorPassword().
    EXPECT_NE(setSupervisorPassword(dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("x")), QString());
    EXPECT_NE(setSupervisorPassword(path, QString()), QString());
    // Neither refusal has touched the file.
    EXPECT_EQ(readAll(path), ru.toUtf8());

    ASSERT_EQ(setSupervisorPassword(path, QStringLiteral("right"), testIterations), QString());
    const QByteArray good = readAll(path);
    struct Damage
    {
        const char* what;
        const char* find;
        const char* replace;
    };
    // Each replacement spoils one entry. The count 2000000000 still fits a 32-bit int, so it has
    // to be refused by a limit and not by a failed conversion; the salt and hash entries get
    // characters put in front of their digits.
    const Damage damages[] = {
        {"iterations not a number", "iterations=1000", "iterations=many"},
        {"iterations beyond any sane count", "iterations=1000", "iterations=2000000000"},
        {"salt not hex", "salt=", "salt=zz"},
        {"hash cut short", "hash=", "hash=0"},
        {"another algorithm", "pbkdf2-sha256", "md5"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Each damage starts again from the good bytes, so that they do not add up.
        QByteArray damaged = good;
        damaged.replace(d.find, d.replace);
        writeAll(path, damaged);
        EXPECT_EQ(supervisorPasswordState(path), SupervisorPasswordState::Unreadable);
        // An unreadable entry still counts as set. Otherwise a damaged file would look like one in
        // which no password was ever chosen.
        EXPECT_TRUE(supervisorPasswordIsSet(path));
        EXPECT_FALSE(checkSupervisorPassword(path, QStringLiteral("right")));
    }
}

TEST(SupervisorPassword, TheSiteFileIsMadeWhenMissingKeepsItsOtherSectionsAndWinsOverTheLanguageFile)
{
    QTemporaryDir dir;
    const QString language = dir.filePath(QStringLiteral("lang.ini"));
    writeAll(language, ru.toUtf8());
    ASSERT_EQ(setSupervisorPassword(language, QStringLiteral("old"), testIterations), QString());
    // Kept to show that setting the site password writes to the site file alone.
    const QByteArray languageBytes = readAll(language);

    // Neither the folder nor the file is there yet (/etc/kevo/ before the first set-password).
    const QString site = dir.filePath(QStringLiteral("etc/kevo/kevo.ini"));
    EXPECT_NE(setSiteSupervisorPassword(site, QString()), QString());
    EXPECT_FALSE(QFileInfo::exists(site)) << "an empty password makes no file";
    // As long as the site file is missing, the language file's password is the one that counts.
    EXPECT_TRUE(checkSupervisorPassword(language, site, QStringLiteral("old")));

    // This one call has to make the folders etc/kevo as well as the file.
    ASSERT_EQ(setSiteSupervisorPassword(site, QStringLiteral("new"), testIterations), QString());
    EXPECT_EQ(readAll(language), languageBytes) << "the language file is not touched";
    EXPECT_EQ(supervisorPasswordState(language, site), SupervisorPasswordState::Set);
    EXPECT_TRUE(checkSupervisorPassword(language, site, QStringLiteral("new")));
    EXPECT_FALSE(checkSupervisorPassword(language, site, QStringLiteral("old")));
    // Without the site file, the language file's password as before.
    EXPECT_TRUE(checkSupervisorPassword(language, QString(), QStringLiteral("old")));
    EXPECT_TRUE(checkSupervisorPassword(language, QStringLiteral("old")));

    // Readable by the workstation's user, writable by the owner alone, even where it was not.
    const QFile::Permissions expected =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // The nine owner, group and other bits. QFile::permissions() may also report what the current
    // user can do, and the mask keeps those flags out of the comparison.
    const QFile::Permissions mask = expected | QFile::WriteGroup | QFile::WriteOther | QFile::ExeOwner |
                                    QFile::ExeGroup | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(site) & mask, expected);

    // An office's site file with its folder and register: a new password leaves them byte for byte.
    const QByteArray office = "; the office's settings\n[dir]\ndir=/srv/kevo/\n\n[register]\nhost=db.office\n"
                              "database=kevo\n";
    // Truncating drops the section written above, so the next call meets a site file that has
    // other sections but no password.
    writeAll(site, office);
    // Opened to group and others first, so that the check below shows the call narrowing the
    // rights of an existing file.
    QFile::setPermissions(site, QFile::permissions(site) | QFile::WriteGroup | QFile::WriteOther);
    ASSERT_EQ(setSiteSupervisorPassword(site, QStringLiteral("third"), testIterations), QString());
    const QByteArray written = readAll(site);
    EXPECT_TRUE(written.startsWith(office)) << written.constData();
    // The new section takes the LF line ends that the file already uses.
    EXPECT_TRUE(written.contains("\n[supervisor]\nalgorithm=pbkdf2-sha256\n")) << written.constData();
    EXPECT_TRUE(checkSupervisorPassword(language, site, QStringLiteral("third")));
    EXPECT_EQ(QFile::permissions(site) & mask, expected);
    EXPECT_EQ(SiteSettings(language, site).ReadString(QStringLiteral("register"), QStringLiteral("host"), {}),
              QStringLiteral("db.office"));

    // A damaged entry in the site file is a password that matches nothing: the language file's
    // does not stand in for it.
    QByteArray damaged = written;
    damaged.replace("algorithm=pbkdf2-sha256", "algorithm=md5");
    writeAll(site, damaged);
    EXPECT_EQ(supervisorPasswordState(language, site), SupervisorPasswordState::Unreadable);
    EXPECT_FALSE(checkSupervisorPassword(language, site, QStringLiteral("old")));
    EXPECT_FALSE(checkSupervisorPassword(language, site, QStringLiteral("third")));
}

} // namespace
