#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kevo {

// The byte encoding of a text file that comes from another workstation or program (a protocol, a
// file of questions), told by its bytes whatever the machine's locale: a byte-order mark; else
// UTF-16 without one, by its high bytes (see detectEncoding); else UTF-8 when the bytes are valid
// UTF-8; else the Windows Cyrillic code page, which a Russian Windows workstation writes.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1251 };

struct DecodedText
{
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// UTF-16 without a byte-order mark is told by its first 64 KiB: the bytes of one parity hold NULs
// and two values make nine tenths of them (text in one script has few high bytes: 0x00 for Latin,
// digits, spaces and line breaks, 0x04 for Cyrillic), and hardly any NUL is in the other parity.
// A file cut short by a byte is still UTF-16. UTF-8 and 8-bit text hold no NUL at all.
TextEncoding detectEncoding(QByteArrayView bytes);
// The text without its byte-order mark. Bytes that do not fit the encoding (a UTF-16 file cut
// short, a code page's unassigned byte) become U+FFFD, so a damaged text shows where it is.
DecodedText decodeText(QByteArrayView bytes);
QString encodingName(TextEncoding encoding);

// The text's lines, split at CR LF, CR or LF; a final line break adds no empty line.
QStringList splitLines(const QString& text);

} // namespace kevo
