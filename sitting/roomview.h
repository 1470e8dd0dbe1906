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
    QString doubleStart; // added to the state of a sitting begun on a held name: %1 the other's workstation
    QString empty;       // no sitting today
    QString unavailable; // %1 why, %2 the time of the table shown
    // The release of a held name (kevo-admin release, the room window's button): its button, the
    // hint while no line is chosen, the dialog (title, question: %1 name, %2 workstation, %3 last
    // heard; reason's label, the hint for an empty reason, cancel), a register that did not answer
    // (%1 where), and kevo-admin release's own: not held (%1 name), still there (%1 name,
    // %2 workstation, %3 last heard, %4 from when), done (%1, %2, %3, %4 reason), the default reason.
    QString release, releaseChoose, releaseTitle, releaseAsk, releaseReasonLabel, releaseNoReason,
        releaseCancel;
    QString releaseNoAnswer, releaseNotHeld, releaseStillThere, releaseDone, releaseReason;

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

// A moment as the release's texts give it: local time, yyyy-MM-dd HH:mm:ss ("-" when unknown).
QString roomMoment(const QDateTime& time);
// Whether the name a line's sitting holds may be released at `now`, by the register's rule: a
// running row not yet released whose workstation has been silent longer than the test can last.
// When not, whyNot (if given) says why and, while the sitting may still come back, from when.
bool roomReleasable(const RoomLine& line, const QDateTime& now, const RoomTexts& texts,
                    QString* whyNot = nullptr);

// Where the room's day begins: today's midnight, local time.
QDateTime roomDayStart(const QDateTime& now);

} // namespace kevo
