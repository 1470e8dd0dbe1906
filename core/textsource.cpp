/*
 * Fills numbered placeholders during one left-to-right scan, copying all other characters
 * unchanged.
 */
#include "core/textsource.h"

namespace kevo {

QString fillIn(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const char16_t digit = text.at(i + 1).unicode();
            const int n = digit >= u'1' && digit <= u'9' ? int(digit - u'0') : 0;
            // One digit is read, so "%12" with values[0] "a" gives "a2"; "%0" stays as written.
            if (n >= 1 && n <= values.size()) {
                out += values.at(n - 1);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace kevo
