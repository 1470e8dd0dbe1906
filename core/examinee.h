#pragma once

#include <QString>
#include <QStringView>

namespace kevo {

// Removes every character of code 32 or below from both ends.
QString trimControl(QStringView text);

// The person tested, as registered. Typed texts are in capitals and trimmed.
struct Examinee
{
    QString surname;
    QString name;
    QString patronymic;
    QString position;   // position held
    QString rankText;   // as the rank list shows it (not trimmed)
    int rankIndex = -1; // position in the rank list, -1 when none is chosen

    // Builds the examinee from the raw registration entries, trimming the four typed fields.
    static Examinee fromEntries(QStringView surname, QStringView name, QStringView patronymic,
                                QStringView position, const QString& rankText, int rankIndex);

    bool operator==(const Examinee&) const = default;
};

} // namespace kevo
