#pragma once

#include "core/examrecord.h"

#include <QString>

namespace kevo {

// What an exam session tells as it happens, for the sitting that keeps its journal, its register
// row and its results. Each call is made before the session goes on (before the next question is
// shown, before the test screen is hidden), so what the listener stores is stored before the
// screen takes the next input. Questions are indices from 0 in test order; slots are the answer's
// number in its block (1 to 5).
class ExamEvents
{
public:
    virtual ~ExamEvents() = default;

    // An answer was given to the question and counted.
    virtual void onAnswered(int question, const GivenAnswer& answer, int secondsLeft) = 0;
    // The question was postponed.
    virtual void onPostponed(int question, int secondsLeft) = 0;
    // The clock's count, every ten seconds.
    virtual void onTimeLeft(int secondsLeft) = 0;
    // The test ended; endTime as the record keeps it.
    virtual void onEnded(EndReason reason, int secondsLeft, const QString& endTime) = 0;
    // The ended test's record is graded: its results are made now (the session's record()).
    virtual void onGraded() = 0;
};

} // namespace kevo
