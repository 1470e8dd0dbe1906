/*
 * Fills the bracketed fields of the result sheet. The constructor turns the sheet's data into a
 * table of finished texts under lower-case names; expand() finds the fields of a text in one scan
 * and looks each up there. The date is kept outside the table, so value() does not know it, and
 * expand() and isField() test for that name themselves. fieldsIn() shares the scan with expand(),
 * so both see the same fields.
 */
#include "output/reportvariables.h"

#include "core/category.h"
#include "core/clock.h"
#include "core/verdicts.h"
#include "platform/textrules.h"

namespace kevo {

namespace {

// Lower-cases ASCII letters only; a name with any other character than ASCII is kept apart from
// every variable name by returning an empty key.
QString asciiLowerKey(QStringView name)
{
    QString key;
    key.reserve(name.size());
    for (QChar ch : name) {
        const char16_t u = ch.unicode();
        if (u >= 0x80)
            return {};
        key += (u >= 'A' && u <= 'Z') ? QChar(u + ('a' - 'A')) : ch;
    }
    return key;
}

} // namespace

ReportVariables::ReportVariables(const ResultSheetData& data) : m_language(data.language)
{
    const auto put = [this](const QString& name, const QString& value) {
        // value() lower-cases the name it is asked for, so the keys must be lower-case too;
        // "[FIO]" and "[fio]" then reach one entry.
        m_values.insert(name.toLower(), value);
    };
    put(QStringLiteral("first"), data.first);
    put(QStringLiteral("states"), data.states);
    put(QStringLiteral("fio"), data.examinee.surname + QLatin1Char(' ') + data.examinee.name +
                                   QLatin1Char(' ') + data.examinee.patronymic);
    put(QStringLiteral("dolzhnost"), data.examinee.position);
    put(QStringLiteral("zvanie"), data.examinee.rankText);
    for (size_t i = 0; i < categories().size(); ++i) {
        const Category& c = categories()[i];
        put(c.key, data.captions[i]);
        put(QStringLiteral("vpr_") + c.key, QString::number(data.counts[i]));
        put(QStringLiteral("result_") + c.key, QString::number(data.correct[i]));
        put(QStringLiteral("proc_") + c.key, percentText(data.counts[i], data.correct[i]));
        // The verdicts array ends at index 4, so the ungraded subject has to stay last in
        // categories(); a graded one at position 5 would read past the end.
        if (c.graded)
            put(QStringLiteral("yesno_") + c.key, data.verdicts[i]);
    }
    put(QStringLiteral("yesno"), data.yesno);
    put(QStringLiteral("interruptions"), data.interruptions);
    put(QStringLiteral("bankset"), data.bankSet);
    put(QStringLiteral("bankset_text"), data.bankSetText);
    // A record without a valid date gets today's, so the date field is not left blank.
    m_date = shortDateText(data.date.isValid() ? data.date : Clock::system().today(), data.language);
}

std::optional<QString> ReportVariables::value(QStringView name) const
{
    const QString key = asciiLowerKey(name);
    const auto it = m_values.constFind(key);
    // An empty key means a name with non-ASCII characters or the bare "[]"; neither is a variable.
    if (key.isEmpty() || it == m_values.constEnd())
        return std::nullopt;
    // An empty text still counts as a value, so expand() removes such a field instead of leaving
    // its brackets on the sheet.
    return *it;
}

namespace {

// The fields of a text in order: the place of each "[name]" and its name. "[[name]": the first
// bracket is plain text.
struct FieldPlace
{
    qsizetype open = 0;  // the "["
    qsizetype close = 0; // the "]"
    QStringView name;
};

// The names are views into text, so text must outlive the returned list. An opening bracket that
// is never closed ends the scan, and the rest is plain text.
QList<FieldPlace> fieldPlaces(const QString& text)
{
    QList<FieldPlace> places;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        const qsizetype nextOpen = text.indexOf(QLatin1Char('['), open + 1);
        // The search starts again at the inner bracket. In "[a[yesno]" the first bracket is at 0,
        // the next at 2 and the closing one at 8, so the field runs from 2 to 8 and "[a" stays as
        // text.
        if (nextOpen >= 0 && nextOpen < close) {
            pos = nextOpen;
            continue;
        }
        places.append({open, close, QStringView(text).mid(open + 1, close - open - 1)});
        pos = close + 1;
    }
    return places;
}

} // namespace

QString ReportVariables::expand(const QString& text) const
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    // pos is the end of what has been copied. For "a[yesno]b" the loop copies "a", adds the value
    // and moves pos to 8; the "b" is added after the loop.
    for (const FieldPlace& field : fieldPlaces(text)) {
        out += QStringView(text).mid(pos, field.open - pos);
        if (const auto v = value(field.name))
            out += *v;
        else if (asciiLowerKey(field.name) == QLatin1String("date"))
            out += m_date;
        else
            out += QStringView(text).mid(field.open, field.close - field.open + 1);
        pos = field.close + 1;
    }
    out += QStringView(text).mid(pos);
    return out;
}

QStringList ReportVariables::fieldsIn(const QString& text)
{
    QStringList names;
    for (const FieldPlace& field : fieldPlaces(text))
        names << field.name.toString();
    return names;
}

bool ReportVariables::isField(QStringView name)
{
    // The names the constructor puts, and the date.
    static const ReportVariables any{ResultSheetData{}};
    // The constructor puts the same names whatever the data holds, so one object built from empty
    // data answers for every sheet.
    return any.value(name).has_value() || asciiLowerKey(name) == QLatin1String("date");
}

QString ReportVariables::percentText(int count, int correct)
{
    if (count == 0)
        return QStringLiteral(" ");
    // The 'g' format drops trailing zeros, so 7 of 10 gives "70" without a decimal part.
    return QString::number(percentage(count, correct), 'g', 15);
}

} // namespace kevo
