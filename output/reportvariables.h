#pragma once

#include "output/resultsheet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace kevo {

// The values the sheet's fields ask for: first, states, FIO, dolzhnost, zvanie, the six subject
// captions (konst ... logic), vpr_*, result_*, yesno_* (the five graded subjects), yesno,
// proc_*, interruptions, bankset (the signed bank set's version) and bankset_text (the same as a
// line of the test's language). Names are matched without regard to the case of ASCII letters.
class ReportVariables
{
public:
    explicit ReportVariables(const ResultSheetData& data);

    // The value of a variable, or nothing for a name that is none of the above.
    std::optional<QString> value(QStringView name) const;

    // text with every "[name]" of a known variable replaced by its value and "[DATE]" by the
    // sheet's date in the system's short date format; an unknown field stays as written.
    // Values are put in as they are: a field inside a value is not replaced again.
    QString expand(const QString& text) const;

    // A subject's percentage as the sheet shows it: " " when it had no questions, else the exact
    // quotient with up to 15 significant digits ("70", "66.6666666666667").
    static QString percentText(int count, int correct);

    // The names in brackets that expand() looks up in text, in order, known or not.
    static QStringList fieldsIn(const QString& text);
    // Whether expand() fills the field of this name (DATE included); any other stays as written.
    static bool isField(QStringView name);

    // The test's language code: the sheet's messages are worded in it.
    const QString& language() const { return m_language; }

private:
    QHash<QString, QString> m_values; // by lower-case name
    QString m_date;
    QString m_language;
};

} // namespace kevo
