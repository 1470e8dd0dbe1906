#pragma once

#include "core/category.h"
#include "core/examinee.h"
#include "core/questionblock.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace kevo {

// The answer given to one question.
struct GivenAnswer
{
    bool answered = false; // the question was answered (and will not come back)
    int slot = 0;          // the chosen answer line, 1 to 5; 0 when none was chosen
    QString text;          // the chosen answer's text, empty when none
    QChar marker;          // its marker: '+' for the right answer; null when none

    bool right() const { return marker == QLatin1Char('+'); }
    bool operator==(const GivenAnswer&) const = default;
};

// The exam clock's count, from 1:10:00 down.
struct ExamClock
{
    qint32 hours = 0;
    qint32 minutes = 0;
    qint32 seconds = 0;

    qint32 secondsLeft() const { return hours * 3600 + minutes * 60 + seconds; }
    bool operator==(const ExamClock&) const = default;
};

// A time the examination stood still (the program was killed or the power failed): from its last
// record before the stop to the supervisor's choice, and what the supervisor chose.
struct Interruption
{
    QDateTime from;
    QDateTime to;
    bool resumed = true;                   // false: finished as it stood
    bool confirmedWithoutPassword = false; // no supervisor's password was set; the choice was confirmed

    bool operator==(const Interruption&) const = default;
};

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

    std::array<qint32, 6> questionCounts{};
    std::array<qint32, 6> rightCounts{};
    // Filled in by grading once the test has ended.
    std::array<double, 6> percentages{};
    std::array<QString, 6> verdicts; // " " for a subject without questions; empty for logic
    QString overallVerdict;
    bool passed = true;

    QString startTime; // time of composition, long time form of the test language
    QString endTime;   // time the test ended (last answer, time up or exit button)
    QDate date;        // the examination's date, taken once when it ends
    ExamClock clock;

    // An examination taken up again after interruptions lists them; an uninterrupted one has none.
    QVector<Interruption> interruptions;
    // The line (from 1) where its journal was found altered, so that the answers after it were not
    // taken; 0 when the journal was whole.
    qint32 journalBreakLine = 0;

    // The sum of the six question counts.
    int questionTotal() const;
    qint32& questionCount(CategoryId id) { return questionCounts[size_t(id)]; }
    qint32 questionCount(CategoryId id) const { return questionCounts[size_t(id)]; }
    qint32& rightCount(CategoryId id) { return rightCounts[size_t(id)]; }
    qint32 rightCount(CategoryId id) const { return rightCounts[size_t(id)]; }

    // Sizes questions and answers from the counts and clears them.
    void allocate();

    // The record whole, as JSON, and back; nullopt when the object is not a record.
    QJsonObject toJson() const;
    static std::optional<ExamRecord> fromJson(const QJsonObject& object);

    bool operator==(const ExamRecord&) const = default;
};

} // namespace kevo
