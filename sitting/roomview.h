#pragma once

#include "core/textsource.h"
#include "register/roomregister.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kevo {

// The room's table as the supervisor reads it, in the language of a section (kz, ru) of the
// language file: the same cells in the room window (kevo --room) and in kevo-admin room.
struct RoomTexts
{
    QString title;
    QStringList headers; // workstation, examinee, language, started, answered, time left, state
    QString testing, silent, interrupted, released, finished, passed, failed, noVerdict;
    QString empty;       // no sitting today
    QString unavailable; // %1 why, %2 the time of the table shown

    static RoomTexts read(const TextSource& languageFile, const QString& section);
};

// One line's cells. answered is "n / 70"; percent is what the bar shows.
struct RoomCells
{
    QString workstation, examinee, language, started, answered, timeLeft, state;
    int percent = 0;
};

RoomCells roomCells(const RoomLine& line, const RoomTexts& texts);
// The bar of a terminal: width characters, "#" for the part answered, "." for the rest.
QString roomBar(int percent, int width = 10);
// The whole table for a terminal, one line per sitting, columns aligned; the empty text when
// there is none.
QString roomTable(const QList<RoomLine>& lines, const RoomTexts& texts);

// Where the room's day begins: today's midnight, local time.
QDateTime roomDayStart(const QDateTime& now);

} // namespace kevo
