/*
 * Turns bytes of unknown encoding into text and text into lines. decodeText asks detectEncoding
 * first, then removes a byte-order mark and decodes. Detection goes from the surest sign to the
 * weakest, and its last step accepts whatever is left, so there is no failure result.
 */
#include "platform/textbytes.h"

#include "platform/codepage.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

namespace kevo {

namespace {

bool validUtf8(QByteArrayView bytes)
{
    // hasError tells only what decode has met, so the decoding must run although its text is not
    // used.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

std::optional<TextEncoding> utf16WithoutMark(QByteArrayView bytes)
{
    // Clearing the lowest bit keeps whole pairs: 7 bytes give a sample of 6.
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 64 * 1024) & ~qsizetype(1);
    if (sample < 4 || !bytes.first(sample).contains('\0'))
        return std::nullopt;
    // Indexed by the parity of the byte's offset, then by its value.
    std::array<std::array<qsizetype, 256>, 2> counts{};
    for (qsizetype i = 0; i < sample; ++i)
        ++counts[i % 2][uchar(bytes[i])];
    const qsizetype pairs = sample / 2;
    // "Да 1" in little-endian order is 14 04 30 04 20 00 31 00. At odd offsets 04 and 00 stand
    // twice each, so (2 + 2) * 10 = 40 reaches 4 * 9 = 36, and the even offsets hold no NUL:
    // parity 1 has the high bytes. The sort works on a copy because the counts are read again.
    const auto highBytesAt = [&](int parity) {
        std::array<qsizetype, 256> c = counts[parity];
        std::sort(c.begin(), c.end(), std::greater<>());
        return counts[parity][0] > 0 && (c[0] + c[1]) * 10 >= pairs * 9 && counts[1 - parity][0] * 20 < pairs;
    };
    if (highBytesAt(1))
        return TextEncoding::Utf16LE;
    if (highBytesAt(0))
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

QString decoded(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

TextEncoding detectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    // Must come before the UTF-8 test: NUL is valid UTF-8, so Latin text in UTF-16 would pass as
    // UTF-8.
    if (const auto utf16 = utf16WithoutMark(bytes))
        return *utf16;
    // Empty input and plain ASCII come out as UTF-8.
    return validUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1251;
}

DecodedText decodeText(QByteArrayView bytes)
{
    DecodedText text;
    text.encoding = detectEncoding(bytes);
    switch (text.encoding) {
    case TextEncoding::Utf8:
        text.text = decoded(QStringConverter::Utf8, bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        // Looked for again because detectEncoding does not tell whether a mark or the byte counts
        // decided.
        const bool marked = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
        text.text = decoded(text.encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                   : QStringConverter::Utf16BE,
                            marked ? bytes.sliced(2) : bytes);
        break;
    }
    case TextEncoding::Windows1251:
        text.text = fromCodePage("windows-1251", bytes);
        break;
    }
    return text;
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
        // CR LF is one break: "a\r\n\nb\r" gives "a", "" and "b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Nothing is left after a final break, and an empty text gives an empty list.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace kevo
