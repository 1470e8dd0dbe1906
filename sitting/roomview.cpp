/*
 * Turns the register's lines on a room's sittings into text: table cells, a progress bar, a plain
 * table, and the decision whether a name may be released. RoomTexts::read fetches the wording
 * first, and the functions that need words take it as an argument. roomTable builds each row from
 * roomCells and roomBar, while roomReleasable judges a single line at a given moment. The
 * functions keep no state between calls, and moments are shown in local time.
 */
#include "sitting/roomview.h"

#include "core/examrecord.h"

namespace kevo {

namespace {

QString read(const TextSource& file, const QString& section, const char* key, const char* fallback)
{
    return file.ReadString(section, QLatin1String(key), QString::fromUtf8(fallback));
}

} // namespace

RoomTexts RoomTexts::read(const TextSource& file, const QString& section)
{
    RoomTexts t;
    const auto r = [&](const char* key, const char* fallback) {
        // Inside RoomTexts::read the plain name read would mean the member itself, so the helper
        // above is named with kevo::.
        return kevo::read(file, section, key, fallback);
    };
    t.title = r("roomTitle", "Класс: рабочие места");
    // This order is the order of the columns: roomTable appends its cells in the same sequence, so
    // the two must change together.
    t.headers = {r("roomWorkstation", "Рабочее место"),
                 r("roomExaminee", "Экзаменуемый"),
                 r("roomLanguage", "Язык"),
                 r("roomStarted", "Начало"),
                 r("roomAnswered", "Отвечено"),
                 r("roomTimeLeft", "Осталось"),
                 r("roomState", "Состояние")};
    t.testing = r("roomTesting", "идёт тестирование");
    t.silent = r("roomSilent", "молчит больше минуты");
    t.interrupted = r("roomInterrupted", "прервана");
    t.released = r("roomReleased", "прервана, имя освобождено");
    // Placeholders such as %1 stay in the texts here and are filled in where a text is used.
    t.finished = r("roomFinished", "завершена: %1");
    t.passed = r("roomPassed", "прошёл");
    t.failed = r("roomFailed", "не прошёл");
    t.noVerdict = r("roomNoVerdict", "без итога");
    t.doubleStart = r("roomDoubleStart", "двойной старт: имя уже было занято сдачей на %1");
    t.empty = r("roomEmpty", "Сегодня сдач нет.");
    t.unavailable = r("roomUnavailable", "Реестр не отвечает: %1. Таблица показывает состояние на %2.");
    t.release = r("roomRelease", "Освободить имя");
    t.releaseChoose =
        r("roomReleaseChoose", "Выберите в таблице прерванную сдачу, чтобы освободить занятое ею имя.");
    t.releaseTitle = r("roomReleaseTitle", "Освобождение имени");
    t.releaseAsk = r("roomReleaseAsk", "Освободить имя %1, занятое рабочим местом %2? Оно молчит с %3.");
    t.releaseReasonLabel = r("roomReleaseReasonLabel", "Причина:");
    t.releaseNoReason = r("roomReleaseNoReason", "Укажите причину освобождения.");
    t.releaseCancel = r("roomReleaseCancel", "Отмена");
    t.releaseNoAnswer =
        r("roomReleaseNoAnswer", "Реестр не отвечает (%1): освобождение имени не подтверждено. "
                                 "Посмотрите строку после обновления таблицы и при "
                                 "необходимости повторите.");
    t.releaseNotHeld = r("releaseNotHeld", "Имя %1 не занято ни одной идущей сдачей; освобождать нечего.");
    t.releaseStillThere = r("releaseStillThere",
                            "Имя %1 не освобождено: рабочее место %2 выходило на связь %3, сдачу ещё можно "
                            "продолжить или завершить по журналу. Освободить имя можно после %4.");
    t.releaseDone = r("releaseDone", "Имя %1 освобождено: рабочее место %2 молчит с %3. Причина: %4.");
    t.releaseReason = r("releaseReason", "рабочее место молчит дольше, чем может длиться тест");
    return t;
}

RoomCells roomCells(const RoomLine& line, const RoomTexts& texts)
{
    const SittingRow& row = line.row;
    RoomCells c;
    c.workstation = row.workstation;
    c.examinee =
        QStringList{row.examinee.surname, row.examinee.name, row.examinee.patronymic}.join(QLatin1Char(' '));
    c.language = row.language;
    c.started = row.start.isValid() ? row.start.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
    // These values stand for a sitting that is not finished and has sent no heartbeat: "0 / 70", 0
    // percent and, as left is below zero, an empty time cell.
    int answered = 0;
    int questions = 70;
    int left = -1;
    if (row.state == SittingRow::State::Finished) {
        questions = 0;
        // The total comes from the row's own counts: 20, 30 and 20 make 70.
        for (int n : row.questions)
            questions += n;
        // With no answers held, -1 is carried on: the cell shows "-" for the count, and the
        // percentage is raised to 0 by qBound.
        answered = line.answeredHeld.value_or(-1);
    } else if (line.progress) {
        answered = line.progress->answered;
        // A heartbeat that gives no number of questions keeps the default total.
        questions = line.progress->questions > 0 ? line.progress->questions : questions;
        left = line.progress->secondsLeft;
    }
    // A finished sitting of which the register holds no answers: how many were given is unknown.
    c.answered = QStringLiteral("%1 / %2").arg(
        answered >= 0 ? QString::number(answered) : QStringLiteral("-"), QString::number(questions));
    // Rounded down, so 69 of 70 gives 98 and 100 means every question. The test avoids a division
    // by zero for a finished row without questions.
    c.percent = questions > 0 ? qBound(0, answered * 100 / questions, 100) : 0;
    c.timeLeft = left >= 0 ? clockText(left, ClockDigits::Padded) : QString();
    switch (line.state) {
    case RoomLine::State::Testing:
        c.state = texts.testing;
        break;
    case RoomLine::State::Silent:
        c.state = texts.silent;
        break;
    case RoomLine::State::Interrupted:
        c.state = line.release ? texts.released : texts.interrupted;
        break;
    case RoomLine::State::Finished: {
        // An unset passed is a third case beside true and false: finished, but with no verdict.
        const QString verdict = !row.passed ? texts.noVerdict : (*row.passed ? texts.passed : texts.failed);
        // replace() leaves a text without %1 as it is, so a translation may drop the verdict.
        c.state = QString(texts.finished).replace(QLatin1String("%1"), verdict);
        break;
    }
    }
    // Added to whichever state was chosen above. A double start whose other workstation is an
    // empty name shows "?" in its place.
    if (line.doubleStartWith)
        c.state += QStringLiteral("; ") + QString(texts.doubleStart)
                                              .replace(QLatin1String("%1"), line.doubleStartWith->isEmpty()
                                                                                ? QStringLiteral("?")
                                                                                : *line.doubleStartWith);
    return c;
}

QString roomBar(int percent, int width)
{
    // Adding 50 rounds to the nearest mark: at width 10, 44 percent gives 4 and 46 gives 5. The
    // bounds keep the number of dots below from going negative; width itself must not be negative.
    const int filled = qBound(0, (percent * width + 50) / 100, width);
    return QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
}

QString roomTable(const QList<RoomLine>& lines, const RoomTexts& texts)
{
    if (lines.isEmpty())
        return texts.empty + QLatin1Char('\n');
    // The headers go in as the first row, so they are measured and padded like the others.
    QList<QStringList> table{texts.headers};
    for (const RoomLine& line : lines) {
        const RoomCells c = roomCells(line, texts);
        table.append({c.workstation, c.examinee, c.language, c.started,
                      c.answered + QStringLiteral(" [") + roomBar(c.percent) + QLatin1Char(']'), c.timeLeft,
                      c.state});
    }
    // One width for each header. The padding below indexes this list by cell, so there must be no
    // fewer headers than cells in a row.
    QList<int> widths(texts.headers.size(), 0);
    for (const QStringList& cells : table) {
        for (int i = 0; i < cells.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], int(cells[i].size()));
    }
    QString text;
    for (const QStringList& cells : table) {
        QString line;
        // Cells but the last are padded to their column's widest text plus two spaces; with a
        // widest text of 5 characters the next column starts at the eighth.
        for (int i = 0; i < cells.size(); ++i)
            line += i + 1 < cells.size() ? cells[i].leftJustified(widths[i] + 2) : cells[i];
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text;
}

QString roomMoment(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("-");
}

bool roomReleasable(const RoomLine& line, const QDateTime& now, const RoomTexts& texts, QString* whyNot)
{
    QString why;
    // A name is held by a running row without a release; a finished or already released one has
    // nothing to free.
    if (line.row.state != SittingRow::State::Running || line.release) {
        why = QString(texts.releaseNotHeld).replace(QLatin1String("%1"), line.row.sittingKey);
    } else if (roomStateOf(line, now) != RoomLine::State::Interrupted) {
        // The last sign of life, from the best source there is: lastHeard, else the heartbeat's
        // own time, else the start of the sitting.
        const QDateTime heard = line.lastHeard.isValid()                            ? line.lastHeard
                                : line.progress && line.progress->heardAt.isValid() ? line.progress->heardAt
                                                                                    : line.row.start;
        // The call with several arguments fills the places in one pass, so a %1 inside a name is
        // not replaced in turn. The last moment is when the silence reaches roomGoneSeconds().
        why = texts.releaseStillThere.arg(line.row.sittingKey, line.row.workstation, roomMoment(heard),
                                          roomMoment(heard.addSecs(roomGoneSeconds())));
    }
    // Written on success too, as an empty text, so a reason from an earlier call does not remain.
    // The pointer may be null.
    if (whyNot)
        *whyNot = why;
    return why.isEmpty();
}

QDateTime roomDayStart(const QDateTime& now)
{
    // The day is the local one, whatever time zone now carries. startOfDay gives the first moment
    // that exists, even where a clock change skips midnight.
    return now.toLocalTime().date().startOfDay();
}

} // namespace kevo
