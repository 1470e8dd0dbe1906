#pragma once

#include <QString>

namespace kevo {

// How a test ended.
enum class ExamEnd {
    LastAnswer, // the last open question was answered
    TimeUp,     // the clock reached 0:00:00
    ExitButton, // the hidden exit button
    AsItStood,  // an interrupted sitting finished as it stood, by the supervisor
};

// What an exam session tells as it happens, for a listener that keeps the sitting's journal.
// Each call is made before the session goes on (before the next question is shown, before the
// results are made), so what the listener stores is stored before the screen takes the next input.
// Questions are indices from 0 in test order; slots are the answer's number in its block (1 to 5).
class ExamEvents
{
public:
    virtual ~ExamEvents() = default;

    // An answer was given to the question and counted.
    virtual void onAnswered(int question, int slot, const QString& text, QChar marker, int secondsLeft) = 0;
    // The question was postponed.
    virtual void onPostponed(int question, int secondsLeft) = 0;
    // The clock's count, every ten seconds.
    virtual void onTimeLeft(int secondsLeft) = 0;
    // The test ended; endTime as the record keeps it.
    virtual void onEnded(ExamEnd reason, int secondsLeft, const QString& endTime) = 0;
};

} // namespace kevo
