/*
 * Turns raw registration entries into an examinee: the four typed fields lose blanks and control
 * characters at both ends but keep those inside, while the rank's text and index are taken as
 * given.
 */
#include "core/examinee.h"

namespace kevo {

QString trimControl(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The bounds test comes first, so a text of blanks alone ends with begin == end and gives an
    // empty string.
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin).toString();
}

Examinee Examinee::fromEntries(QStringView surname, QStringView name, QStringView patronymic,
                               QStringView position, const QString& rankText, int rankIndex)
{
    Examinee e;
    e.surname = trimControl(surname);
    e.name = trimControl(name);
    e.patronymic = trimControl(patronymic);
    e.position = trimControl(position);
    e.rankText = rankText;
    e.rankIndex = rankIndex;
    return e;
}

} // namespace kevo
