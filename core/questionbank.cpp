#include "core/questionbank.h"

#include "core/failure.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>

namespace kevo {

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

QString outOfBounds(qsizetype index)
{
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

// Value of an ASCII hexadecimal digit, or -1.
struct HexTable
{
    int8_t value[128];
    constexpr HexTable() : value()
    {
        for (int c = 0; c < 128; ++c)
            value[c] = -1;
        for (int c = '0'; c <= '9'; ++c)
            value[c] = static_cast<int8_t>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c)
            value[c] = static_cast<int8_t>(c - 'A' + 10);
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = static_cast<int8_t>(c - 'a' + 10);
    }
};
constexpr HexTable hexTable;

inline int hexDigit(char16_t c)
{
    return c < 128 ? hexTable.value[c] : -1;
}

// Turns the encoded stream into code units. The stream is fed one character at a time or, where
// a whole group lies in the file text without a line break, one group at a time.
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
    void group(const char16_t* g)
    {
        const int d1 = hexDigit(g[1]);
        const int d2 = hexDigit(g[2]);
        const int d3 = hexDigit(g[3]);
        const int d4 = hexDigit(g[4]);
        if ((d1 | d2 | d3 | d4) < 0)
            throw Failure(QStringLiteral("'$") + QString::fromUtf16(g + 1, 4) +
                          QStringLiteral("' is not a valid integer value"));
        if (m_ended)
            return;
        const char16_t unit = static_cast<char16_t>((d1 << 12) | (d2 << 8) | (d3 << 4) | d4);
        if (unit == 0) {
            m_ended = true;
            return;
        }
        if (m_size == m_capacity) {
            m_capacity *= 2;
            m_out.resize(m_capacity);
            m_data = reinterpret_cast<char16_t*>(m_out.data());
        }
        m_data[m_size++] = unit;
    }

    // The decoded text, up to its first code unit 0.
    QStringView text() const { return QStringView(m_data, m_size); }

private:
    QString m_out;
    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    char16_t m_group[6] = {};
    int m_filled = 0;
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
        const char16_t c = p[i];
        if (c != CR && c != LF) {
            ++i;
            continue;
        }
        lines.append(QString::fromUtf16(p + start, i - start));
        ++i;
        if (c == CR && i < n && p[i] == LF)
            ++i;
        start = i;
    }
    if (start < n)
        lines.append(QString::fromUtf16(p + start, n - start));
    return lines;
}

// First index from `from` on whose line is a terminator, or lines.size().
qsizetype nextTerminator(const QStringList& lines, qsizetype from)
{
    const qsizetype n = lines.size();
    while (from < n && !isTerminator(lines[from]))
        ++from;
    return from;
}

QString blockMessage(const QString& relativePath, qsizetype tagLine, const char* problem)
{
    return QStringLiteral("Question bank %1, line %2: %3")
        .arg(relativePath)
        .arg(tagLine + 1)
        .arg(QString::fromLatin1(problem));
}

const char* const tooManyAnswers = "the question has more than five answers";
const char* const tagLineIsTerminator = "the tag line begins with the terminator \\/";
const char* const noQuestionLine = "the question has no question line (the terminator follows the tag line)";

} // namespace

QString bankFileText(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();

    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        const char* start = bytes.constData() + 3;
        const void* nul = std::memchr(start, 0, static_cast<size_t>(n - 3));
        const qsizetype len = nul ? static_cast<const char*>(nul) - start : n - 3;
        return QString::fromUtf8(start, len);
    }

    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool little = b[0] == 0xFF;
        const qsizetype units = (n - 2) / 2; // an odd trailing byte is no character
        QString text(units, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        if (little)
            qFromLittleEndian<char16_t>(b + 2, units, out);
        else
            qFromBigEndian<char16_t>(b + 2, units, out);
        const qsizetype nul = QStringView(out, units).indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        return text;
    }

    const void* nul = std::memchr(bytes.constData(), 0, static_cast<size_t>(n));
    const qsizetype len = nul ? static_cast<const char*>(nul) - bytes.constData() : n;
    return fromAnsi(QByteArrayView(bytes.constData(), len));
}

QStringList decodeBank(QStringView fileText)
{
    // The text ends at its first NUL.
    qsizetype n = fileText.indexOf(QChar(0));
    if (n < 0)
        n = fileText.size();
    const char16_t* p = fileText.utf16();

    // The stream is the text with every line break written as CR LF, and a CR LF after the last
    // line; it is fed to the decoder as it is produced, never held whole.
    GroupDecoder decoder(n / 6);
    qsizetype i = 0;
    while (i < n) {
        if (decoder.atGroupStart()) {
            // Whole groups that hold no line break come straight from the text.
            while (i + 6 <= n) {
                const char16_t* g = p + i;
                if (g[0] == CR || g[0] == LF || g[1] == CR || g[1] == LF || g[2] == CR || g[2] == LF ||
                    g[3] == CR || g[3] == LF || g[4] == CR || g[4] == LF || g[5] == CR || g[5] == LF)
                    break;
                decoder.group(g);
                i += 6;
            }
            if (i >= n)
                break;
        }
        const char16_t c = p[i++];
        if (c == CR || c == LF) {
            decoder.put(CR);
            decoder.put(LF);
            if (c == CR && i < n && p[i] == LF)
                ++i;
        } else {
            decoder.put(c);
        }
    }
    if (n > 0 && p[n - 1] != CR && p[n - 1] != LF) {
        decoder.put(CR);
        decoder.put(LF);
    }
    // Whatever is left in an unfinished group is not examined.
    return splitLines(decoder.text());
}

QString bankRelativePath(const QString& lang, const Category& category)
{
    return QDir::toNativeSeparators(QStringLiteral("subdivision/") + lang + QLatin1Char('/') +
                                    category.bankFile);
}

QStringList loadBank(const QString& programFolder, const QString& lang, const Category& category)
{
    const QString relative = bankRelativePath(lang, category);
    const QString path = joinPath(programFolder, relative);
    const auto cannotOpen = [&](const QString& reason) {
        return Failure(QStringLiteral("Cannot open file \"") + relative + QStringLiteral("\". ") + reason);
    };

    QFile file(path);
    if (QFileInfo(path).isDir())
        throw cannotOpen(QString::fromLocal8Bit(std::strerror(EISDIR)));
    if (!file.open(QIODevice::ReadOnly))
        throw cannotOpen(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen(file.errorString());
    file.close();

    QString text = bankFileText(bytes);
    bytes = QByteArray();
    QStringList lines = decodeBank(text);
    text = QString();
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
        if (!lines[g].contains(category.tag))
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
        if (terminator - g > 7)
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
    if (terminator - g > 7)
        throw Failure(
            QStringLiteral("Question at line %1: %2").arg(g + 1).arg(QString::fromLatin1(tooManyAnswers)));
    QuestionBlock block;
    int slot = 0;
    for (qsizetype i = g; i < terminator; ++i)
        block[slot++] = lines[i];
    block[slot] = QStringLiteral("\\/");
    return block;
}

} // namespace kevo
