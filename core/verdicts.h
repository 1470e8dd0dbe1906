#pragma once

#include "core/examrecord.h"
#include "core/textsource.h"

#include <QString>

namespace kevo {

// Percentage of a subject: right * 100 (integer product) / count in double precision, never
// rounded. count must not be 0.
double percentage(int count, int right);

// The pass mark of a rank index: 50 for -1 to 4, 70 above.
int passMark(int rankIndex);

// Grading of one finished test against the rank's pass mark.
class Grader
{
public:
    Grader(const TextSource& texts, QString language, int rankIndex);

    // Verdict of a subject with count questions and right right answers: " " when count is 0
    // (passed untouched); the "yes" text (default "пройден") when the percentage reaches the
    // mark; else the "no" text (default "не пройден") and passed becomes false.
    QString verdict(int count, int right);
    // The overall verdict text: "yes" while passed, else "no".
    QString overallText() const;

    bool passed = true;

private:
    const TextSource& m_texts;
    QString m_language;
    int m_rankIndex;
};

// Grades a finished record: the percentages, the verdicts of the five graded subjects (logic
// has none and never changes the overall verdict), the overall verdict, in the test's language.
void gradeRecord(ExamRecord& record, const TextSource& texts);

} // namespace kevo
