#include "core/questionbank.h"

#include "core/failure.h"
#include "platform/codepage.h"
#include "platform/installlayout.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kevo {

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

// Bank files are read in pieces of this size.
constexpr qsizetype readPieceBytes = qsizetype(1) << 20;

QString outOfBounds(qsizetype index)
{
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

// For each byte value: the value of a hexadecimal digit, or notHexBit for any other character.
constexpr unsigned notHexBit = 0x10;
struct HexTable
{
    uint8_t value[256];
    constexpr HexTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = notHexBit;
        for (int c = '0'; c <= '9'; ++c)
            value[c] = static_cast<uint8_t>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c)
            value[c] = static_cast<uint8_t>(c - 'A' + 10);
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = static_cast<uint8_t>(c - 'a' + 10);
    }
};
constexpr HexTable hexTable;

// The digit's value, or notHexBit.
template <typename Char> inline unsigned hexBits(Char c)
{
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    return u < 256 ? hexTable.value[u] : notHexBit;
}

template <typename Char> inline bool isBreak(Char c)
{
    return c == Char('\r') || c == Char('\n');
}

// Turns the encoded stream into code units. The stream is fed one character at a time or, where
// a whole group lies in the file text without a line break, one group at a time, as UTF-16 text
// or as ASCII bytes.
class GroupDecoder
{
public:
    explicit GroupDecoder(qsizetype expectedUnits)
    {
        m_capacity = expectedUnits + 16;
        m_out.resize(m_capacity);
        m_data = reinterpret_cast<char16_t*>(m_out.data());
    }

    void put(char16_t c)
    {
        m_group[m_filled++] = c;
        if (m_filled == 6) {
            m_filled = 0;
            group(m_group);
        }
    }

    bool atGroupStart() const { return m_filled == 0; }

    // Decodes one group of six stream characters; positions 2 to 5 hold the hex digits.
    template <typename Char> void group(const Char* g)
    {
        const unsigned d1 = hexBits(g[1]);
        const unsigned d2 = hexBits(g[2]);
        const unsigned d3 = hexBits(g[3]);
        const unsigned d4 = hexBits(g[4]);
        if ((d1 | d2 | d3 | d4) & notHexBit)
            notHex(g);
        unit(static_cast<char16_t>((d1 << 12) | (d2 << 8) | (d3 << 4) | d4));
    }

    // Decodes whole groups from p on, as long as each holds four hex digits and no line break;
    // returns the number of characters used. The caller is at a group start.
    template <typename Char> qsizetype groups(const Char* p, qsizetype n)
    {
        const qsizetype count = n / 6;
        if (m_size + count > m_capacity) {
            m_capacity = std::max(m_capacity * 2, m_size + count);
            m_out.resize(m_capacity);
            m_data = reinterpret_cast<char16_t*>(m_out.data());
        }
        char16_t* out = m_data + m_size;
        qsizetype done = 0;
        for (; done < count; ++done) {
            const Char* g = p + 6 * done;
            const unsigned d1 = hexBits(g[1]);
            const unsigned d2 = hexBits(g[2]);
            const unsigned d3 = hexBits(g[3]);
            const unsigned d4 = hexBits(g[4]);
            if (((d1 | d2 | d3 | d4) & notHexBit) | isBreak(g[0]) | isBreak(g[5]))
                break;
            const char16_t u = static_cast<char16_t>((d1 << 12) | (d2 << 8) | (d3 << 4) | d4);
            if (u == 0)
                m_ended = true;
            *out = u;
            out += m_ended ? 0 : 1;
        }
        m_size = out - m_data;
        return 6 * done;
    }

    // Appends one decoded code unit; a code unit 0 ends the text.
    void unit(char16_t u)
    {
        if (m_ended)
            return;
        if (u == 0) {
            m_ended = true;
            return;
        }
        if (m_size == m_capacity) {
            m_capacity *= 2;
            m_out.resize(m_capacity);
            m_data = reinterpret_cast<char16_t*>(m_out.data());
        }
        m_data[m_size++] = u;
    }

    // The decoded text, up to its first code unit 0.
    QStringView text() const { return QStringView(m_data, m_size); }

private:
    [[noreturn]] static void notHex(const char16_t* g)
    {
        throw notHexFailure(QStringView(g + 1, 4).toString());
    }
    [[noreturn]] static void notHex(const char* g) { throw notHexFailure(QString::fromLatin1(g + 1, 4)); }
    static Failure notHexFailure(const QString& digits)
    {
        return Failure(QStringLiteral("'$") + digits + QStringLiteral("' is not a valid integer value"));
    }

    QString m_out;
    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    char16_t m_group[6] = {};
    int m_filled = 0;
    bool m_ended = false;
};

// Where the file's text goes, piece by piece: as UTF-16 text, or as bytes known to be ASCII.
class TextSink
{
public:
    virtual ~TextSink() = default;
    virtual void text(QStringView piece) = 0;
    virtual void ascii(QByteArrayView piece) = 0;
};

bool allAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    quint64 any = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        any |= word;
    }
    for (; i < n; ++i)
        any |= static_cast<uchar>(p[i]);
    return (any & 0x8080808080808080ULL) == 0;
}

// Layer 1 in pieces: the file's bytes, given in any number of pieces, become the same text as
// the whole file read at once. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE; without
// one the bytes are in the 8-bit code page. A NUL ends the text; an odd byte at the end of a
// UTF-16 file is no character.
class FileTextDecoder
{
public:
    explicit FileTextDecoder(TextSink& sink) : m_sink(sink) {}

    // False once the text has ended: later bytes are not needed.
    bool feed(QByteArrayView bytes)
    {
        if (m_ended || bytes.isEmpty())
            return !m_ended;
        QByteArrayView data = bytes;
        if (!m_held.isEmpty()) {
            m_held.append(bytes.data(), bytes.size());
            data = m_held;
        }
        if (m_kind == Kind::Unknown) {
            if (data.size() < 3) {
                if (m_held.isEmpty())
                    m_held = data.toByteArray();
                return true;
            }
            data = data.sliced(detect(data));
        }
        const qsizetype used = convert(data, false);
        QByteArray rest = data.sliced(used).toByteArray();
        m_held = std::move(rest);
        return !m_ended;
    }

    void finish()
    {
        QByteArrayView data = m_held;
        if (m_kind == Kind::Unknown)
            data = data.sliced(detect(data));
        if (!m_ended)
            convert(data, true);
        m_held.clear();
    }

private:
    enum class Kind { Unknown, Utf8, Utf16LE, Utf16BE, EightBit };

    // Chooses the encoding from the first bytes; returns the length of the byte-order mark.
    qsizetype detect(QByteArrayView first)
    {
        const auto byte = [&](qsizetype i) {
            return i < first.size() ? static_cast<uchar>(first[i]) : 0x100;
        };
        if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
            m_kind = Kind::Utf8;
            return 3;
        }
        if (byte(0) == 0xFF && byte(1) == 0xFE) {
            m_kind = Kind::Utf16LE;
            return 2;
        }
        if (byte(0) == 0xFE && byte(1) == 0xFF) {
            m_kind = Kind::Utf16BE;
            return 2;
        }
        if (ansiCodePageName() == QLatin1String("UTF-8")) {
            m_kind = Kind::Utf8;
        } else {
            m_kind = Kind::EightBit;
            char ascii[128];
            for (int c = 0; c < 128; ++c)
                ascii[c] = static_cast<char>(c);
            m_eightBitKeepsAscii = fromAnsi(QByteArrayView(ascii, 128)) == QLatin1String(ascii, 128);
        }
        return 0;
    }

    // Converts what can be converted now and returns the number of bytes used; the rest (half a
    // UTF-8 sequence or half a UTF-16 unit) waits for the next piece unless this is the last.
    qsizetype convert(QByteArrayView data, bool last)
    {
        if (m_kind == Kind::Utf16LE || m_kind == Kind::Utf16BE) {
            const qsizetype units = data.size() / 2;
            m_buffer.resize(units);
            char16_t* out = reinterpret_cast<char16_t*>(m_buffer.data());
            if (m_kind == Kind::Utf16LE)
                qFromLittleEndian<char16_t>(data.data(), units, out);
            else
                qFromBigEndian<char16_t>(data.data(), units, out);
            QStringView text(out, units);
            const qsizetype nul = text.indexOf(QChar(0));
            if (nul >= 0) {
                text = text.left(nul);
                m_ended = true;
            }
            m_sink.text(text);
            return last ? data.size() : units * 2;
        }

        qsizetype size = data.size();
        const void* nul = size > 0 ? std::memchr(data.data(), 0, static_cast<size_t>(size)) : nullptr;
        if (nul) {
            size = static_cast<const char*>(nul) - data.data();
            m_ended = true;
            last = true;
        }
        const QByteArrayView bytes = data.first(size);
        if ((m_kind == Kind::Utf8 || m_eightBitKeepsAscii) && allAscii(bytes)) {
            m_sink.ascii(bytes);
            return size;
        }
        if (m_kind == Kind::EightBit) {
            m_sink.text(fromAnsi(bytes));
            return size;
        }
        if (!last)
            size -= incompleteUtf8Tail(bytes);
        m_buffer.resize(m_utf8.requiredSpace(size));
        const QChar* end = m_utf8.appendToBuffer(m_buffer.data(), data.first(size));
        m_sink.text(QStringView(m_buffer.constData(), end - m_buffer.constData()));
        return size;
    }

    // The number of bytes at the end that begin a UTF-8 sequence the data does not complete.
    static qsizetype incompleteUtf8Tail(QByteArrayView data)
    {
        const qsizetype n = data.size();
        for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
            const uchar c = static_cast<uchar>(data[n - back]);
            if ((c & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for the lead
            const qsizetype needed = (c & 0xE0) == 0xC0   ? 2
                                     : (c & 0xF0) == 0xE0 ? 3
                                     : (c & 0xF8) == 0xF0 ? 4
                                                          : 1;
            return needed > back ? back : 0;
        }
        return 0;
    }

    TextSink& m_sink;
    Kind m_kind = Kind::Unknown;
    bool m_eightBitKeepsAscii = false;
    QByteArray m_held;
    QString m_buffer;
    QStringDecoder m_utf8{QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    bool m_ended = false;
};

// Lines of a text split at CR LF, a lone CR or a lone LF; a break at the very end adds no line.
QStringList splitLines(QStringView text)
{
    QStringList lines;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        // Four units at a time while none of them is below 14 (CR and LF are 13 and 10).
        while (i + 4 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (((word - 0x000E000E000E000EULL) & ~word & 0x8000800080008000ULL) != 0)
                break;
            i += 4;
        }
        if (i >= n)
            break;
        const char16_t c = p[i];
        if (!isBreak(c)) {
            ++i;
            continue;
        }
        lines.append(QStringView(p + start, i - start).toString());
        ++i;
        if (c == CR && i < n && p[i] == LF)
            ++i;
        start = i;
    }
    if (start < n)
        lines.append(QStringView(p + start, n - start).toString());
    return lines;
}

// The encoded stream made from file text fed in pieces: every line break (CR LF, a lone CR or a
// lone LF, also when a CR ends one piece and its LF begins the next) becomes CR LF, and a CR LF
// follows the last line. The stream goes straight into the decoder and is never held whole.
class BankStream : public TextSink
{
public:
    explicit BankStream(qsizetype expectedTextSize) : m_decoder(expectedTextSize / 6) {}

    void text(QStringView piece) override { feed(piece.utf16(), piece.size()); }
    void ascii(QByteArrayView piece) override { feed(piece.data(), piece.size()); }

    // The decoded lines; whatever is left in an unfinished group is not examined.
    QStringList finish()
    {
        if (m_any && !m_lastWasBreak) {
            m_decoder.put(CR);
            m_decoder.put(LF);
        }
        return splitLines(m_decoder.text());
    }

private:
    template <typename Char> void feed(const Char* p, qsizetype n)
    {
        if (n == 0)
            return;
        qsizetype i = 0;
        if (m_pendingCr && p[0] == Char('\n'))
            ++i; // the LF of a CR LF split between two pieces
        m_pendingCr = false;
        while (i < n) {
            if (m_decoder.atGroupStart()) {
                // Whole groups of four hex digits and no line break come straight from the text;
                // anything else goes character by character.
                i += m_decoder.groups(p + i, n - i);
                if (i >= n)
                    break;
            }
            const Char c = p[i++];
            if (isBreak(c)) {
                m_decoder.put(CR);
                m_decoder.put(LF);
                if (c == Char('\r')) {
                    if (i == n)
                        m_pendingCr = true;
                    else if (p[i] == Char('\n'))
                        ++i;
                }
            } else {
                m_decoder.put(static_cast<std::make_unsigned_t<Char>>(c));
            }
        }
        m_lastWasBreak = isBreak(p[n - 1]);
        m_any = true;
    }

    GroupDecoder m_decoder;
    bool m_pendingCr = false;
    bool m_any = false;
    bool m_lastWasBreak = false;
};

QString blockMessage(const QString& relativePath, qsizetype tagLine, const char* problem)
{
    return QStringLiteral("Question bank %1, line %2: %3")
        .arg(relativePath, QString::number(tagLine + 1), QString::fromLatin1(problem));
}

const char* const tooManyAnswers = "the question has more than five answers";
const char* const tagLineIsTerminator = "the tag line begins with the terminator \\/";
const char* const noQuestionLine = "the question has no question line (the terminator follows the tag line)";

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool holdsTag(QStringView line, const Category& category)
{
    // Every tag begins with "[": the search starts at the first one.
    const qsizetype bracket = line.indexOf(QLatin1Char('['));
    return bracket >= 0 && line.sliced(bracket).contains(category.tag);
}

qsizetype nextTerminator(const QStringList& lines, qsizetype from)
{
    const qsizetype n = lines.size();
    while (from < n && !isTerminator(lines[from]))
        ++from;
    return from;
}

QString bankFileText(const QByteArray& bytes)
{
    struct Collect : TextSink
    {
        QString all;
        void text(QStringView piece) override { all.append(piece); }
        void ascii(QByteArrayView piece) override { all.append(QLatin1String(piece.data(), piece.size())); }
    } collect;
    collect.all.reserve(bytes.size());
    FileTextDecoder decoder(collect);
    decoder.feed(bytes);
    decoder.finish();
    return collect.all;
}

QStringList decodeBank(QStringView fileText)
{
    // The text ends at its first NUL.
    const qsizetype nul = fileText.indexOf(QChar(0));
    if (nul >= 0)
        fileText = fileText.left(nul);
    BankStream stream(fileText.size());
    stream.text(fileText);
    return stream.finish();
}

QString bankRelativePath(const QString& lang, const Category& category)
{
    return QDir::toNativeSeparators(layout::bankFile(lang, category.bankFile));
}

QString openRegularFile(QFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    struct stat st;
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = systemReason(errno);
    else if (S_ISDIR(st.st_mode))
        refusal = systemReason(EISDIR);
    else if (!S_ISREG(st.st_mode))
        refusal = QStringLiteral("Not a regular file");
    else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        refusal = file.errorString();
    if (!refusal.isEmpty() && !file.isOpen())
        ::close(fd);
    return refusal;
#else
    const QFileInfo info(path);
    if (info.isDir())
        return systemReason(EISDIR);
    if (info.exists() && !info.isFile())
        return QStringLiteral("Not a regular file");
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return {};
#endif
}

QStringList readBankFile(const QString& path, const QString& shownPath)
{
    const auto cannotOpen = [&](const QString& reason) {
        return Failure(QStringLiteral("Cannot open file \"") + shownPath + QStringLiteral("\". ") + reason);
    };
    QFile file;
    if (const QString refusal = openRegularFile(file, path); !refusal.isEmpty())
        throw cannotOpen(refusal);

    // The file is read and decoded piece by piece: neither its bytes nor its text are held whole.
    const qint64 fileSize = file.size();
    BankStream stream(fileSize);
    FileTextDecoder decoder(stream);
    QByteArray piece(readPieceBytes, Qt::Uninitialized);
    while (true) {
        const qint64 got = file.read(piece.data(), piece.size());
        if (got < 0)
            throw cannotOpen(file.errorString());
        if (got == 0 || !decoder.feed(QByteArrayView(piece.constData(), got)))
            break;
    }
    decoder.finish();
    file.close();
    piece = QByteArray();
    return stream.finish();
}

QStringList loadBank(const QString& programFolder, const QString& lang, const Category& category)
{
    const QString relative = bankRelativePath(lang, category);
    QStringList lines = readBankFile(joinPath(programFolder, relative), relative);
    checkBlocks(lines, category, relative);
    return lines;
}

void checkBlocks(const QStringList& lines, const Category& category, const QString& relativePath)
{
    const qsizetype n = lines.size();
    if (n == 0)
        throw Failure(outOfBounds(0));
    qsizetype terminator = -1; // the first terminator after the current tag line, once found
    for (qsizetype g = 0; g < n; ++g) {
        if (!holdsTag(lines[g], category))
            continue;
        if (isTerminator(lines[g]))
            throw Failure(blockMessage(relativePath, g, tagLineIsTerminator));
        if (g + 1 >= n)
            throw Failure(outOfBounds(n));
        if (isTerminator(lines[g + 1]))
            throw Failure(blockMessage(relativePath, g, noQuestionLine));
        if (terminator <= g)
            terminator = nextTerminator(lines, g + 1);
        if (terminator >= n)
            throw Failure(outOfBounds(n));
        if (terminator - g - 2 > maxAnswers)
            throw Failure(blockMessage(relativePath, g, tooManyAnswers));
    }
}

QuestionBlock cutBlock(const QStringList& lines, int g)
{
    const qsizetype n = lines.size();
    if (g < 0 || g >= n)
        throw Failure(outOfBounds(g));
    const qsizetype terminator = nextTerminator(lines, g);
    if (terminator >= n)
        throw Failure(outOfBounds(n));
    if (terminator - g - 2 > maxAnswers)
        throw Failure(QStringLiteral("Question at line %1: %2")
                          .arg(QString::number(g + 1), QString::fromLatin1(tooManyAnswers)));
    QuestionBlock block;
    int slot = 0;
    for (qsizetype i = g; i < terminator; ++i)
        block[slot++] = lines[i];
    block[slot] = QStringLiteral("\\/");
    return block;
}

} // namespace kevo
