#pragma once

#include <QByteArray>
#include <QString>

namespace kevo::testing {

// The text as a UTF-16 file's bytes, little- or big-endian, with its byte-order mark.
inline QByteArray utf16(const QString& text, bool little)
{
    QByteArray out = little ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char hi = static_cast<char>(c.unicode() >> 8);
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        out += little ? lo : hi;
        out += little ? hi : lo;
    }
    return out;
}

} // namespace kevo::testing
