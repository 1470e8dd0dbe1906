/*
 * Turns an HTML fragment into plain text in one pass over its tags, copying the text between them
 * and raising a flag for each kind of content that cannot come along. Entities are read only after
 * the tags are gone, so an escaped "&lt;b&gt;" ends up as the visible text "<b>" and is not taken
 * for mark-up. The formula check is shared: it runs here on the finished text, and importers call
 * it directly for text that is not HTML.
 */
#include "exchange/htmltext.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace kevo {

bool holdsFormula(const QString& text)
{
    // The dot does not match a line break, so both delimiters must stand on one line with at least
    // one character between them: "$$x$$" matches, "$$$$" does not.
    static const QRegularExpression formula(QStringLiteral("\\$\\$.+\\$\\$|\\\\\\(.+\\\\\\)|\\\\\\[.+\\\\\\]"));
    return formula.match(text).hasMatch();
}

namespace {

// Replaces entities in a single pass, so a result is not read again: "&amp;lt;" becomes "&lt;" and
// stays so.
QString readEntities(const QString& text)
{
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|[A-Za-z]+);"));
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        // The entity as written is the default, so an unknown name, a zero code or one above
        // 0x10FFFF stays visible in the text.
        QString replacement = m.captured(0);
        if (name.startsWith(QLatin1String("#x"))) {
            bool ok = false;
            // For "&#x41;" the name is "#x41"; the digits "41" in base 16 give 65, the letter A. A
            // number too large for uint clears ok.
            const uint code = name.mid(2).toUInt(&ok, 16);
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.mid(1).toUInt(&ok);
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            static const QHash<QString, QString> named{
                {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QStringLiteral(" ")},
                {QStringLiteral("laquo"), QStringLiteral("«")}, {QStringLiteral("raquo"), QStringLiteral("»")},
                {QStringLiteral("ndash"), QStringLiteral("–")}, {QStringLiteral("mdash"), QStringLiteral("—")},
            };
            replacement = named.value(name.toLower(), replacement);
        }
        out += replacement;
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

} // namespace

PlainText plainTextOfHtml(const QString& html)
{
    // A letter must follow "<" or "</", so the sign in "a < b" stays text.
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9:]*)[^>]*>"));
    static const QRegularExpression blocks(QStringLiteral("^(p|div|br|li|tr|h[1-6])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    PlainText plain;
    QString out;
    qsizetype last = 0;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        const QString name = m.captured(2).toLower();
        // Paragraphs and spans only wrap the text; any other mark-up (emphasis, tables, links,
        // sub- and superscripts) carried meaning that a bank line cannot.
        static const QStringList wrappers{QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("br"),
                                          QStringLiteral("span"), QStringLiteral("html"), QStringLiteral("body")};
        // A picture raises its own flag and is not also reported as removed mark-up.
        const bool picture = name == QLatin1String("img") || name == QLatin1String("svg") ||
                             name == QLatin1String("object");
        if (!wrappers.contains(name) && !picture)
            plain.markupRemoved = true;
        if (name == QLatin1String("img") || name == QLatin1String("svg") || name == QLatin1String("object"))
            plain.pictureLeftOut = true;
        if (name == QLatin1String("math") || name.startsWith(QLatin1String("m:")))
            plain.formulaLeftOut = true;
        // Opening and closing tags both break the line, but not before the first text:
        // "<p>a</p><p>b</p>" gives "a", an empty line, then "b" once trimmed.
        if (blocks.match(name).hasMatch() && !out.isEmpty())
            out += QLatin1Char('\n');
        last = m.capturedEnd();
    }
    out += html.mid(last);
    plain.text = readEntities(out).trimmed();
    // Checked after the entities are read, since a delimiter may itself have been written as one.
    plain.formulaLeftOut = plain.formulaLeftOut || holdsFormula(plain.text);
    return plain;
}

} // namespace kevo
