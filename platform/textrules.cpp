#include "platform/textrules.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace kevo {

namespace {

// Longest name part in UTF-8 bytes: leaves room for three parts, separators and an extension
// within the 255 bytes that common file systems allow.
constexpr qsizetype maxPartBytes = 80;

// Characters that no name part keeps: those Windows or Linux refuse in a file name, control
// characters, and the direction marks and embeddings that could disguise a name.
bool refused(char32_t c)
{
    switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*':
    case 0x061C: // Arabic letter mark
    case 0x200E: // left-to-right mark
    case 0x200F: // right-to-left mark
        return true;
    default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    if (c >= 0x202A && c <= 0x202E) // embeddings and overrides
        return true;
    if (c >= 0x2066 && c <= 0x2069) // isolates
        return true;
    return false;
}

bool trimmedAtEnds(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

QString trimDotsAndBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmedAtEnds(text[begin]))
        ++begin;
    while (end > begin && trimmedAtEnds(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Length in UTF-16 units of the longest prefix of whole characters within maxBytes of UTF-8.
qsizetype prefixWithinBytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        qsizetype units = 1;
        qsizetype width;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            units = 2;
            width = 4;
        } else if (c.unicode() < 0x80) {
            width = 1;
        } else if (c.unicode() < 0x800) {
            width = 2;
        } else {
            width = 3;
        }
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += units;
    }
    return i;
}

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any letter case.
bool isReservedDeviceName(QStringView stem)
{
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL")};
    for (const QString& name : plain) {
        if (stem.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (stem.size() == 4 && stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9')) {
        const QStringView prefix = stem.left(3);
        return prefix.compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0 ||
               prefix.compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

// The format without its time-zone tokens ("t" to "tttt") and the blanks before them; quoted
// text is kept as it stands.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString localeUpper(const QString& text)
{
    return QLocale::system().toUpper(text);
}

QLocale timeAndDateLocale(const QString& language, const QLocale& system)
{
    if (system.territory() != QLocale::AnyTerritory)
        return system;
    if (language == QLatin1String("kz"))
        return QLocale(QLocale::Kazakh, QLocale::Kazakhstan);
    if (language == QLatin1String("ru"))
        return QLocale(QLocale::Russian, QLocale::Russia);
    return system;
}

QString longTimeText(const QTime& time, const QString& language)
{
    const QLocale locale = timeAndDateLocale(language);
    return locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat))).trimmed();
}

QString shortDateText(const QDate& date, const QString& language)
{
    // A result sheet is a legal document: the year in four digits, whatever the locale's short
    // form has ("dd.MM.yy" in Kazakh).
    const QLocale locale = timeAndDateLocale(language);
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return locale.toString(date, format);
}

namespace {

QString safePartWithin(const QString& part, qsizetype maxBytes)
{
    QString kept;
    kept.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c.isHighSurrogate() && i + 1 < part.size() && part[i + 1].isLowSurrogate()) {
            kept += c;
            kept += part[++i];
        } else if (c.isSurrogate()) {
            continue; // half a character cannot be written in a name
        } else if (!refused(c.unicode())) {
            kept += c;
        }
    }
    kept = trimDotsAndBlanks(kept);
    kept = trimDotsAndBlanks(kept.left(prefixWithinBytes(kept, maxBytes)));

    // A reserved device name stays one with an extension or blanks after it ("con .txt").
    qsizetype stemEnd = kept.indexOf(QLatin1Char('.'));
    if (stemEnd < 0)
        stemEnd = kept.size();
    qsizetype stemTrimmed = stemEnd;
    while (stemTrimmed > 0 && kept[stemTrimmed - 1].isSpace())
        --stemTrimmed;
    if (isReservedDeviceName(QStringView(kept).left(stemTrimmed))) {
        kept.insert(stemTrimmed, QLatin1Char('_'));
        kept = trimDotsAndBlanks(kept.left(prefixWithinBytes(kept, maxBytes)));
    }
    return kept;
}

} // namespace

QString safeNamePart(const QString& part)
{
    const QString whole = safePartWithin(part, std::numeric_limits<qsizetype>::max());
    if (whole.toUtf8().size() <= maxPartBytes)
        return whole;
    // Cut, the part ends in a tag of the whole part (in capitals, as the file name is written), so
    // two long names that agree as far as the cut still give two files.
    const QByteArray digest =
        QCryptographicHash::hash(localeUpper(whole).toUtf8(), QCryptographicHash::Sha256).toHex().toUpper();
    const QString tag = QLatin1Char('~') + QString::fromLatin1(digest.left(8));
    return safePartWithin(whole, maxPartBytes - tag.size()) + tag;
}

QString examineeFileName(const QString& serName, const QString& name, const QString& lastName,
                         const QString& extension)
{
    return localeUpper(safeNamePart(serName) + QLatin1Char('_') + safeNamePart(name) + QLatin1Char('_') +
                       safeNamePart(lastName) + extension);
}

QString examineeFullName(const QString& serName, const QString& name, const QString& lastName)
{
    const qsizetype whole = std::numeric_limits<qsizetype>::max();
    return localeUpper(safePartWithin(serName, whole) + QLatin1Char('_') + safePartWithin(name, whole) +
                       QLatin1Char('_') + safePartWithin(lastName, whole));
}

} // namespace kevo
