#pragma once

#include "core/examrecord.h"
#include "journal/journalreader.h"
#include "journal/journalrecords.h"

#include <QDateTime>

namespace kevo {

// The journal's first record for a composed test that starts at startTime.
JournalHeader journalHeaderOf(const ExamRecord& record, const QDateTime& startTime);

// Whether the sitting of an unfinished journal has stopped and may be taken up here. This
// workstation's own sittings stopped with it; another workstation's (an output folder shared by
// several) only once its journal has been silent longer than a running test ever is: a running
// test records the time left at least every ten seconds.
bool sittingHasStopped(const JournalContents& journal, const QDateTime& now);

// The examination as its journal left it: the examinee, the drawn questions, the answers given
// (counted per subject), the question on screen, the time that was left, the interruptions it
// went through before and where its chain broke. Not graded.
ExamRecord recordFromJournal(const JournalContents& journal);

} // namespace kevo
