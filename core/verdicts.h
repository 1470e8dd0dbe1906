#pragma once

#include "core/textsource.h"

#include <QString>

namespace kevo {

// Percentage of a subject: correct * 100 (integer product) / count in double precision, never
// rounded. count must not be 0.
double percentage(int count, int correct);

// The pass mark of a rank index: 50 for -1 to 4, 70 above.
int passMark(int rankIndex);

// Grading of one finished test (the results screen's SchetResult and yesno).
class Grader
{
public:
    Grader(const TextSource& texts, QString lang, int rankIndex);

    // Verdict of a subject with a questions and b correct: " " when a = 0 (flag untouched);
    // the "yes" text (default "пройден") when the percentage reaches the mark; else the "no" text
    // (default "не пройден") and yesno becomes false.
    QString SchetResult(int a, int b);

    // The overall verdict text: "yes" when yesno is still true, else "no".
    QString overallText() const;

    bool yesno = true;

private:
    const TextSource& m_texts;
    QString m_lang;
    int m_rankIndex;
};

} // namespace kevo
