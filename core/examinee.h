#pragma once

#include <QString>
#include <QStringView>

namespace kevo {

// Removes every character of code 32 or below from both ends.
QString trimControl(QStringView text);

// The person tested, as the registration screen holds it. Texts are in capitals.
struct Examinee
{
    QString SerName;    // surname, trimmed
    QString Name;       // given name, trimmed
    QString LastName;   // patronymic, trimmed
    QString Zvanie;     // rank text, as the list shows it (not trimmed)
    int ZvanieIndex = -1; // position in the rank list, -1 when none is chosen
    QString Dolzhnost;  // position held, trimmed

    // Builds the record from the raw registration entries, trimming the four typed fields.
    static Examinee fromEntries(QStringView serName, QStringView name, QStringView lastName,
                                const QString& zvanie, int zvanieIndex, QStringView dolzhnost);
};

} // namespace kevo
