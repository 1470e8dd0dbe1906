#include "core/examinee.h"

namespace kevo {

QString trimControl(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin).toString();
}

Examinee Examinee::fromEntries(QStringView serName, QStringView name, QStringView lastName, const QString& zvanie,
                               int zvanieIndex, QStringView dolzhnost)
{
    Examinee e;
    e.SerName = trimControl(serName);
    e.Name = trimControl(name);
    e.LastName = trimControl(lastName);
    e.Zvanie = zvanie;
    e.ZvanieIndex = zvanieIndex;
    e.Dolzhnost = trimControl(dolzhnost);
    return e;
}

} // namespace kevo
