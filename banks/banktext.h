#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kevo {

// The texts of a bank: its plain-text source and its encoded form. Every failure throws
// kevo::Failure with a message that names the file (and the line where there is one).

// Reads a plain-text source: UTF-8, an optional byte-order mark; only a regular file, as a bank. Refuses
// bytes that are not UTF-8 and NUL characters (a code unit 0 would end the encoded bank there), naming the
// line.
QStringList readSourceLines(const QString& path);

// The encoded form of the lines: each line followed by CR LF, every UTF-16 code unit written as
// filler, four upper-case hex digits, filler. One line of 6·n ASCII characters without a line
// break; the fillers are letters and digits, never CR, LF or NUL, and the same input always
// gives the same bytes.
QByteArray encodeLines(const QStringList& lines);

// Reads and decodes a bank file the way a test does (byte-order mark or 8-bit code page, then
// six-character groups). "Cannot open file "<path>". <reason>" when it cannot be read or is no
// regular file, and the decoding failures of the question bank reader.
QStringList readBankLines(const QString& path);

} // namespace kevo
