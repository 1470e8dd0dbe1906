#pragma once

#include "core/examrecord.h"
#include "core/textsource.h"

#include <QString>
#include <QStringList>

namespace kevo {

// How an interrupted examination is put on record, in the test's language (texts from the
// language file, the Russian ones as defaults). An uninterrupted examination with a whole journal
// gives nothing at all, so its protocol and sheet stay as they always were.

// The protocol's closing lines: one per interruption ("Перерыв: с 16.12.2026 10:15:20 по
// 16.12.2026 10:30:00, экзамен продолжен"), then, when the journal was found altered, the line
// saying where and that the answers after it were not taken.
QStringList interruptionLines(const ExamRecord& record, const TextSource& texts);

// The sheet's line under the overall verdict, beside which the supervisor signs ("Экзамен
// прерывался: 10:15:20 – 10:30:00, экзамен продолжен. Подпись руководителя:"); empty when there
// is nothing to sign for.
QString sheetInterruptionText(const ExamRecord& record, const TextSource& texts);

} // namespace kevo
