#pragma once

#include <QByteArray>
#include <QString>

namespace kevo {

// The encodings a text file of questions arrives in, told by its bytes whatever the machine's
// locale: a byte-order mark; else UTF-16 without one (a NUL in every other byte of Latin and
// punctuation); else UTF-8 when the bytes are valid UTF-8; else the Windows Cyrillic code page.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1251 };

struct DecodedText
{
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

TextEncoding detectEncoding(const QByteArray& bytes);
DecodedText decodeText(const QByteArray& bytes);
QString encodingName(TextEncoding encoding);

// The text's lines, split at CR LF, CR or LF; a final line break adds no empty line.
QStringList splitLines(const QString& text);

} // namespace kevo
