#pragma once

#include "core/category.h"
#include "core/examinee.h"
#include "core/questionblock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>

namespace kevo {

// The answer given to one question.
struct GivenAnswer
{
    bool answered = false; // the question was answered (and will not come back)
    int slot = 0;          // the chosen answer, 1 to 5 in the block's order; 0 when none was chosen
    QString text;          // the chosen answer's text, empty when none
    QChar marker;          // its marker: '+' for the right answer; null when none

    bool right() const { return marker == QLatin1Char('+'); }
    bool operator==(const GivenAnswer&) const = default;
};

// The length of a test: 1:10:00, in seconds.
inline constexpr qint32 testLengthSeconds = 70 * 60;

// The exam clock's text "H:M:S" for a number of seconds left: without leading zeros as the test
// screen shows it ("1:9:58"), or with minutes and seconds of two digits ("1:09:58") where a
// person reads it off a list.
enum class ClockDigits { AsCounted, Padded };
QString clockText(qint32 secondsLeft, ClockDigits digits = ClockDigits::AsCounted);

// How a test ended.
enum class EndReason {
    LastAnswer,        // the last open question was answered
    TimeUp,            // the clock reached 0:00:00
    ExitButton,        // the hidden exit button
    FinishedAsItStood, // after an interruption, the supervisor had it finished as it stood
};

// How the supervisor allowed a resume or a finish after an interruption.
enum class SupervisorConsent {
    Password,           // with the supervisor's password
    ConfirmedNoPassword // no password was set; the choice was confirmed
};

// A time the examination stood still (the program was killed or the power failed): from its last
// record before the stop to the supervisor's choice, and what the supervisor chose.
struct Interruption
{
    QDateTime from;
    QDateTime to;
    bool resumed = true; // false: finished as it stood
    SupervisorConsent consent = SupervisorConsent::Password;

    bool operator==(const Interruption&) const = default;
};

// The next unanswered question in cyclic order after `current` (the current one last); `current`
// itself when none is open. The one navigation rule of the test screen and of a journal's replay.
int nextOpenQuestion(const QVector<bool>& answered, int current);

// Everything of one examination, from registration to the verdicts. The exam session owns it and
// alone changes it; the screens and the outputs read it. Subject arrays are indexed by subject in
// test order (int(CategoryId)).
struct ExamRecord
{
    Examinee examinee;
    QString language; // "kz" or "ru"

    QVector<QuestionBlock> questions; // the drawn blocks, in test order
    QVector<GivenAnswer> answers;     // one per question
    qint32 currentQuestion = 0;       // the question on screen
    qint32 answeredCount = 0;

    std::array<qint32, subjectCount> questionCounts{};
    std::array<qint32, subjectCount> rightCounts{};
    // Filled in by grading once the test has ended.
    std::array<double, subjectCount> percentages{};
    std::array<QString, subjectCount> verdicts; // " " for a subject without questions; empty for logic
    QString overallVerdict;
    bool passed = true;

    QString startTime;      // time of composition, long time form of the test language
    QString endTime;        // time the test ended (last answer, time up or exit button)
    QDate date;             // the examination's date, taken once when it ends
    qint32 secondsLeft = 0; // the exam clock's count, from testLengthSeconds down

    // An examination taken up again after interruptions lists them; an uninterrupted one has none.
    QVector<Interruption> interruptions;
    // The line (from 1) where its journal was found altered, so that the answers after it were not
    // taken; 0 when the journal was whole.
    qint32 journalBreakLine = 0;
    // The version of the office's signed bank set the test was drawn from; empty when its banks
    // were not a set signed by the key the site file names.
    QString bankSet;

    // The sum of the six question counts.
    int questionTotal() const;
    qint32& questionCount(CategoryId id) { return questionCounts[size_t(id)]; }
    qint32 questionCount(CategoryId id) const { return questionCounts[size_t(id)]; }
    qint32& rightCount(CategoryId id) { return rightCounts[size_t(id)]; }
    qint32 rightCount(CategoryId id) const { return rightCounts[size_t(id)]; }

    // Sizes questions and answers from the counts and clears them.
    void allocate();

    // Whether each question has been answered, in test order.
    QVector<bool> answeredFlags() const;

    bool operator==(const ExamRecord&) const = default;
};

} // namespace kevo
