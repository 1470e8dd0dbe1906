/*
 * Reads, checks and writes the supervisor's password entry in an ini file. Checking goes through
 * storedPassword, which picks the file, decodes the entry and grades it; only an entry graded Set
 * is compared with a freshly derived hash. Setting derives a new salted hash, finds the old
 * section by lines and splices the new one into the file's raw bytes, so the rest of the file is
 * never decoded and written back. The overloads without a site file path work the path out from
 * the language file and call the full ones.
 */
#include "localisation/supervisorpassword.h"

#include "localisation/languagefile.h"
#include "localisation/sitefile.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QVector>

#include <optional>

namespace kevo {

namespace {

const QString section = QStringLiteral("supervisor");
const QString algorithmName = QStringLiteral("pbkdf2-sha256");
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
// More would make a damaged or hostile entry hang the check.
constexpr int maxIterations = 10000000;

// One decoded entry. The other fields may be used only when state is Set; for Unreadable they hold
// whatever could be decoded.
struct StoredPassword
{
    SupervisorPasswordState state = SupervisorPasswordState::NotSet;
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

StoredPassword storedPassword(const QString& languageFilePath, const QString& siteFilePath)
{
    const SiteSettings settings(languageFilePath, siteFilePath);
    // The file is chosen once for the whole section, so the salt of one file is never paired with
    // the hash of the other.
    const LanguageFile& file = settings.fileOf(section);
    StoredPassword stored;
    const QString hash = file.ReadString(section, QStringLiteral("hash"), QString());
    if (hash.isEmpty())
        return stored;
    // Pessimistic from here on: a hash is present, and only passing every test below raises the
    // state to Set.
    stored.state = SupervisorPasswordState::Unreadable;
    bool numeric = false;
    stored.iterations = file.ReadString(section, QStringLiteral("iterations"), QString()).toInt(&numeric);
    const QString salt = file.ReadString(section, QStringLiteral("salt"), QString());
    stored.salt = QByteArray::fromHex(salt.toLatin1());
    stored.hash = QByteArray::fromHex(hash.toLatin1());
    // fromHex skips characters that are not hex digits, so a damaged text could still decode to
    // something. Encoding the bytes again and comparing with the lower-cased text catches that:
    // "12x4" does not come back as "12x4". The iteration limit is tested here, before a check
    // spends time on the derivation.
    const bool wellFormed =
        file.ReadString(section, QStringLiteral("algorithm"), QString()).compare(algorithmName, Qt::CaseInsensitive) ==
            0 &&
        numeric && stored.iterations >= 1 && stored.iterations <= maxIterations && stored.salt.size() >= 8 &&
        stored.salt.toHex() == salt.toLatin1().toLower() && stored.hash.size() == hashBytes &&
        stored.hash.toHex() == hash.toLatin1().toLower();
    if (wellFormed)
        stored.state = SupervisorPasswordState::Set;
    return stored;
}

// Both setting and checking derive through here, so the UTF-8 encoding and the hash length cannot
// drift apart between them.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return pbkdf2Sha256(password.toUtf8(), salt, iterations, hashBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Only the length ends the comparison early. After that each byte's difference is gathered
    // into one value, so the time taken does not tell where the first mismatch is.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The language file's bytes as code units: bytes (UTF-8 or 8-bit text) or UTF-16 units after the
// byte-order mark, as the reader takes them.
class FileUnits
{
public:
    // The byte-order mark decides the width: FF FE is UTF-16 with the low byte first, FE FF with
    // the high byte first. EF BB BF is only skipped, and without a mark each byte is one unit.
    explicit FileUnits(const QByteArray& bytes) : m_bytes(bytes)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
        const qsizetype n = bytes.size();
        if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
            m_mark = 2;
            m_width = 2;
            m_bigEndian = b[0] == 0xFE;
        } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            m_mark = 3;
        }
        // Integer division leaves an odd last byte of a UTF-16 file out of the count: 9 bytes with
        // a 2-byte mark make 3 units, and the last byte belongs to none.
        m_count = (n - m_mark) / m_width;
    }

    qsizetype count() const { return m_count; }
    // Valid for count() too, where it gives the offset just after the last whole unit.
    qsizetype byteOffset(qsizetype unit) const { return m_mark + unit * m_width; }

    char16_t at(qsizetype i) const
    {
        const auto* b = reinterpret_cast<const unsigned char*>(m_bytes.constData()) + byteOffset(i);
        if (m_width == 1)
            return b[0];
        return m_bigEndian ? char16_t(b[0] << 8 | b[1]) : char16_t(b[1] << 8 | b[0]);
    }

    QString text(qsizetype from, qsizetype to) const
    {
        // Used only to recognise section and key lines. Bytes that are not valid UTF-8 are
        // replaced in this text, which does no harm because the file's own bytes are what is
        // written back.
        if (m_width == 1)
            return QString::fromUtf8(m_bytes.constData() + byteOffset(from), to - from);
        QString out;
        out.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            out.append(QChar(at(i)));
        return out;
    }

    // Text made of ASCII characters, in the file's encoding.
    QByteArray encode(const QString& ascii) const
    {
        if (m_width == 1)
            return ascii.toLatin1();
        QByteArray out;
        for (QChar c : ascii) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            out.append(m_bigEndian ? high : low);
            out.append(m_bigEndian ? low : high);
        }
        return out;
    }

private:
    // A reference, not a copy: the byte array must outlive this object and stay unchanged
    // meanwhile.
    const QByteArray& m_bytes;
    qsizetype m_mark = 0;
    int m_width = 1;
    bool m_bigEndian = false;
    qsizetype m_count = 0;
};

// Positions count units, not bytes; FileUnits::byteOffset converts them. next equals end only for
// a last line without a line end.
struct Line
{
    qsizetype start = 0; // units
    qsizetype end = 0;   // end of the text
    qsizetype next = 0;  // after the line end
};

// Lines end at LF, CR or CR LF, as the reader takes them.
QVector<Line> linesOf(const FileUnits& units, QString& lineEnd)
{
    QVector<Line> lines;
    qsizetype i = 0;
    const qsizetype n = units.count();
    while (i < n) {
        Line line;
        line.start = i;
        while (i < n && units.at(i) != u'\n' && units.at(i) != u'\r')
            ++i;
        line.end = i;
        if (i < n) {
            const bool crlf = units.at(i) == u'\r' && i + 1 < n && units.at(i + 1) == u'\n';
            // The first line end found sets the style for the lines that will be written, even in
            // a file that mixes styles.
            if (lineEnd.isEmpty())
                lineEnd = crlf ? QStringLiteral("\r\n") : QString(QChar(units.at(i)));
            i += crlf ? 2 : 1;
        }
        line.next = i;
        lines.append(line);
    }
    // A file without a line end, an empty one included, gets CR LF.
    if (lineEnd.isEmpty())
        lineEnd = QStringLiteral("\r\n");
    return lines;
}

// The section name of a section line, or nothing.
std::optional<QString> sectionName(const QString& line)
{
    const QString l = line.trimmed();
    if (!l.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // The last bracket closes the name, so "[a]b]" names the section "a]b" and text after the
    // bracket is ignored.
    const qsizetype close = l.lastIndexOf(QLatin1Char(']'));
    if (close <= 0)
        return std::nullopt;
    return l.mid(1, close - 1).trimmed();
}

bool isKeyLine(const QString& line)
{
    const QString l = line.trimmed();
    return !l.isEmpty() && !l.startsWith(QLatin1Char(';')) && l.contains(QLatin1Char('='));
}

} // namespace

// Each round of the outer loop yields one 32-byte block, and the last is cut to fit: 40 bytes take
// two blocks, of which 24 bytes are dropped. The cost grows with iterations times blocks.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    if (iterations < 1 || length < 1)
        return {};
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, password);
    QByteArray key;
    key.reserve(length);
    for (quint32 block = 1; key.size() < length; ++block) {
        // U1 = HMAC(P, S || INT(block)), Uj = HMAC(P, Uj-1); the block is U1 ^ U2 ^ ... ^ Uc.
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        // reset() clears the message but keeps the key, so the password is set up once for all
        // rounds.
        hmac.reset();
        hmac.addData(salt);
        hmac.addData(index, 4);
        QByteArray u = hmac.result();
        QByteArray t = u;
        // Starts at 1 because U1 is already in t; with one iteration the loop does not run and the
        // block is U1 itself.
        for (int i = 1; i < iterations; ++i) {
            hmac.reset();
            hmac.addData(u);
            u = hmac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        key += t;
    }
    key.truncate(length);
    return key;
}

SupervisorPasswordState supervisorPasswordState(const QString& languageFilePath, const QString& siteFilePath)
{
    return storedPassword(languageFilePath, siteFilePath).state;
}

bool supervisorPasswordIsSet(const QString& languageFilePath, const QString& siteFilePath)
{
    return supervisorPasswordState(languageFilePath, siteFilePath) != SupervisorPasswordState::NotSet;
}

bool checkSupervisorPassword(const QString& languageFilePath, const QString& siteFilePath,
                             const QString& password)
{
    const StoredPassword stored = storedPassword(languageFilePath, siteFilePath);
    // NotSet and Unreadable both stop here, before the costly derivation.
    if (stored.state != SupervisorPasswordState::Set)
        return false;
    return sameBytes(derive(password, stored.salt, stored.iterations), stored.hash);
}

SupervisorPasswordState supervisorPasswordState(const QString& languageFilePath)
{
    // The site file path may come out empty here; SiteSettings then reads the language file alone.
    return supervisorPasswordState(languageFilePath, siteFileOfLanguageFile(languageFilePath));
}

bool supervisorPasswordIsSet(const QString& languageFilePath)
{
    return supervisorPasswordIsSet(languageFilePath, siteFileOfLanguageFile(languageFilePath));
}

bool checkSupervisorPassword(const QString& languageFilePath, const QString& password)
{
    return checkSupervisorPassword(languageFilePath, siteFileOfLanguageFile(languageFilePath), password);
}

QString setSupervisorPassword(const QString& iniFilePath, const QString& password, int iterations)
{
    if (password.isEmpty())
        return QStringLiteral("the password is empty");
    // The same upper limit as in storedPassword: an entry written with more iterations would be
    // read back as Unreadable.
    if (iterations < 1 || iterations > maxIterations)
        return QStringLiteral("the iteration count is out of range");
    QFile in(iniFilePath);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    const QByteArray bytes = in.readAll();
    in.close();

    QByteArray salt(saltBytes, Qt::Uninitialized);
    // fillRange counts 32-bit values, so 16 bytes are 4 of them; saltBytes must stay a multiple of
    // 4 for the whole salt to be filled.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), saltBytes / 4);
    const QByteArray hash = derive(password, salt, iterations);

    const FileUnits units(bytes);
    QString lineEnd;
    const QVector<Line> lines = linesOf(units, lineEnd);
    const QStringList entries{
        QStringLiteral("[supervisor]"),
        QStringLiteral("algorithm=") + algorithmName,
        QStringLiteral("iterations=%1").arg(iterations),
        QStringLiteral("salt=") + QString::fromLatin1(salt.toHex()),
        QStringLiteral("hash=") + QString::fromLatin1(hash.toHex()),
    };

    // The first section of that name, from its name line to its last entry; comments and blank
    // lines after the last entry stay where they are.
    qsizetype replaceFrom = -1, replaceTo = -1;
    bool endsWithLineEnd = true;
    // With the lines "[supervisor]", "hash=1", "", "; note", the first two are replaced and the
    // other two stay. A section with no entries has only its name line replaced.
    for (qsizetype i = 0; i < lines.size() && replaceFrom < 0; ++i) {
        const std::optional<QString> name = sectionName(units.text(lines[i].start, lines[i].end));
        if (!name || name->compare(section, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype last = i;
        for (qsizetype k = i + 1; k < lines.size(); ++k) {
            const QString text = units.text(lines[k].start, lines[k].end);
            if (sectionName(text))
                break;
            if (isKeyLine(text))
                last = k;
        }
        replaceFrom = units.byteOffset(lines[i].start);
        replaceTo = units.byteOffset(lines[last].next);
        // False when the section's last entry is also the file's last line and has no line end;
        // the new text then ends without one as well.
        endsWithLineEnd = lines[last].next > lines[last].end;
    }

    QByteArray out;
    if (replaceFrom >= 0) {
        QString text = entries.join(lineEnd);
        if (endsWithLineEnd)
            text += lineEnd;
        out = bytes.left(replaceFrom) + units.encode(text) + bytes.mid(replaceTo);
    } else {
        // Added after the last whole unit (an odd last byte of a UTF-16 file stays last).
        const qsizetype end = units.byteOffset(units.count());
        QString text;
        // A blank line is to stand before the new section: one line end does it when the last line
        // is already closed, two when it is not. An empty file gets none.
        if (!lines.isEmpty())
            text = lines.back().next > lines.back().end ? lineEnd : lineEnd + lineEnd;
        text += entries.join(lineEnd) + lineEnd;
        out = bytes.left(end) + units.encode(text) + bytes.mid(end);
    }

    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure at any of
    // these steps leaves the old file whole.
    QSaveFile file(iniFilePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return file.errorString();
    return {};
}

QString setSiteSupervisorPassword(const QString& siteFilePath, const QString& password, int iterations)
{
    // Tested before the folder and the file are made, so a refused empty password leaves neither
    // behind.
    if (password.isEmpty())
        return QStringLiteral("the password is empty");
    const QFileInfo site(siteFilePath);
    if (!site.exists()) {
        QString reason;
        if (!forceDirectories(site.absolutePath(), reason))
            return QStringLiteral("cannot make the folder %1: %2")
                .arg(QDir::toNativeSeparators(site.absolutePath()), reason);
        QFile made(siteFilePath);
        // NewOnly fails if the file has appeared since the test above, so nothing another process
        // wrote is emptied. setSupervisorPassword needs an existing file to read, hence the empty
        // one.
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return made.errorString();
        made.close();
    }
    const QString problem = setSupervisorPassword(siteFilePath, password, iterations);
    if (!problem.isEmpty())
        return problem;
    constexpr QFile::Permissions readableByAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                 QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    // Set last, on the file that the replacement has put in place. On failure the password is
    // already written, though the caller gets an error text.
    if (!QFile::setPermissions(siteFilePath, readableByAll))
        return QStringLiteral("the file's permissions could not be set");
    return {};
}

} // namespace kevo
