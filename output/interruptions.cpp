/*
 * Puts the interruptions of an examination, and a break in its journal, into words for two papers.
 * interruptionLines gives the protocol a line for each, with full dates, while
 * sheetInterruptionText folds them into one sentence for the sheet. Both take their phrases in the
 * record's language and share the same helpers for moments and for the supervisor's choice.
 */
#include "output/interruptions.h"

#include "platform/textrules.h"

namespace kevo {

namespace {

QString text(const TextSource& texts, const QString& language, const char* key, const char* fallback)
{
    return texts.ReadString(language, QLatin1String(key), QString::fromUtf8(fallback));
}

// A moment as the protocol writes its date and times, in local time.
QString momentText(const QDateTime& moment, const QString& language, bool withDate)
{
    // Converted before it is split, since the local day can differ from the stored one: 20:30 UTC
    // on the 16th is 01:30 on the 17th at UTC+5.
    const QDateTime local = moment.toLocalTime();
    const QString time = longTimeText(local.time(), language);
    return withDate ? shortDateText(local.date(), language) + QLatin1Char(' ') + time : time;
}

// What the supervisor chose: "экзамен продолжен" or "экзамен завершён как есть", with a note when
// no password was set and the choice was only confirmed.
QString choiceText(const Interruption& stop, const TextSource& texts, const QString& language)
{
    QString choice = stop.resumed
                         ? text(texts, language, "interruptionResumed", "экзамен продолжен")
                         : text(texts, language, "interruptionFinished", "экзамен завершён как есть");
    // The note follows either choice; any other consent adds nothing.
    if (stop.consent == SupervisorConsent::ConfirmedNoPassword)
        choice += QLatin1Char(' ') + text(texts, language, "interruptionConfirmed",
                                          "(пароль руководителя не задан, решение подтверждено)");
    return choice;
}

} // namespace

QStringList interruptionLines(const ExamRecord& record, const TextSource& texts)
{
    const QString& language = record.language;
    QStringList lines;
    for (const Interruption& stop : record.interruptions) {
        // One arg() call with three values fills the places in a single pass, so a "%1" inside an
        // inserted text is not taken for a place. A translated phrase needs %1, %2 and %3.
        lines << text(texts, language, "appelInterruption", "Перерыв: с %1 по %2, %3")
                     .arg(momentText(stop.from, language, true), momentText(stop.to, language, true),
                          choiceText(stop, texts, language));
    }
    // Zero or less means no break to report.
    if (record.journalBreakLine > 0) {
        lines << text(texts, language, "appelJournalBroken",
                      "Журнал экзамена изменён со строки %1: ответы после неё не учтены")
                     .arg(record.journalBreakLine);
    }
    return lines;
}

QString sheetInterruptionText(const ExamRecord& record, const TextSource& texts)
{
    const QString& language = record.language;
    QStringList stops;
    for (const Interruption& stop : record.interruptions) {
        // Days are compared in local time, as they are printed. A stop from 23:50 to 00:10 shows
        // the date at both ends; one from 10:15:20 to 10:30:00 shows times alone.
        const bool otherDay = stop.from.toLocalTime().date() != stop.to.toLocalTime().date();
        stops << momentText(stop.from, language, otherDay) + QStringLiteral(" – ") +
                     momentText(stop.to, language, otherDay) + QStringLiteral(", ") +
                     choiceText(stop, texts, language);
    }
    if (record.journalBreakLine > 0) {
        stops << text(texts, language, "sheetJournalBroken", "журнал изменён со строки %1")
                     .arg(record.journalBreakLine);
    }
    // A journal break alone is enough to produce the sentence and its place for a signature.
    if (stops.isEmpty())
        return {};
    // Two stops and a journal break fill %1 as three parts divided by "; ".
    return text(texts, language, "sheetInterruptions", "Экзамен прерывался: %1. Подпись руководителя:")
        .arg(stops.join(QStringLiteral("; ")));
}

} // namespace kevo
