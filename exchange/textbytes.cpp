#include "exchange/textbytes.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

#include <unicode/ucnv.h>

namespace kevo {

namespace {

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// UTF-16 without a byte-order mark. Text in one script has few different high bytes: 0x00 for
// Latin letters, digits, spaces, tabs and line breaks, 0x04 for Cyrillic, 0x20 for dashes and
// quotes. So when the bytes of one parity hold NULs and two values make nine tenths of them, and
// the other parity holds hardly any NUL, the text is UTF-16 with its high bytes there. Text in
// UTF-8 or an 8-bit code page holds no NUL at all.
std::optional<TextEncoding> utf16WithoutMark(const QByteArray& bytes)
{
    if (bytes.size() < 4 || bytes.size() % 2 != 0 || !bytes.contains('\0'))
        return std::nullopt;
    std::array<std::array<qsizetype, 256>, 2> counts{};
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 64 * 1024) & ~qsizetype(1);
    for (qsizetype i = 0; i < sample; ++i)
        ++counts[i % 2][uchar(bytes[i])];
    const qsizetype pairs = sample / 2;
    auto highBytesAt = [&](int parity) {
        std::array<qsizetype, 256> c = counts[parity];
        std::sort(c.begin(), c.end(), std::greater<>());
        return counts[parity][0] > 0 && (c[0] + c[1]) * 10 >= pairs * 9 &&
               counts[1 - parity][0] * 20 < pairs;
    };
    if (highBytesAt(1))
        return TextEncoding::Utf16LE;
    if (highBytesAt(0))
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

QString fromWindows1251(const QByteArray& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1251", &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    UChar* target = reinterpret_cast<UChar*>(text.data());
    const char* source = bytes.constData();
    ucnv_toUnicode(conv, &target, target + text.size(), &source, source + bytes.size(), nullptr, true,
                   &status);
    ucnv_close(conv);
    text.truncate(target - reinterpret_cast<UChar*>(text.data()));
    return text;
}

} // namespace

TextEncoding detectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    if (const auto utf16 = utf16WithoutMark(bytes))
        return *utf16;
    return validUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1251;
}

DecodedText decodeText(const QByteArray& bytes)
{
    DecodedText decoded;
    decoded.encoding = detectEncoding(bytes);
    switch (decoded.encoding) {
    case TextEncoding::Utf8:
        decoded.text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QStringDecoder decoder(decoded.encoding == TextEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                         : QStringDecoder::Utf16BE);
        const bool marked = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        decoded.text = decoder.decode(marked ? bytes.mid(2) : bytes);
        break;
    }
    case TextEncoding::Windows1251:
        decoded.text = fromWindows1251(bytes);
        break;
    }
    return decoded;
}

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LE: return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16BE: return QStringLiteral("UTF-16BE");
    case TextEncoding::Windows1251: return QStringLiteral("Windows-1251");
    }
    return {};
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace kevo
