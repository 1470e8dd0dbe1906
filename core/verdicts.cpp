/*
 * Turns question and right-answer counts into percentages, verdict texts and one overall result.
 * gradeRecord sends the graded subjects through a single Grader, whose passed flag starts true and
 * is cleared by a failed subject. The overall text and flag are therefore read after the loop.
 */
#include "core/verdicts.h"

namespace kevo {

double percentage(int count, int right)
{
    return static_cast<double>(right * 100) / count;
}

int passMark(int rankIndex)
{
    return rankIndex <= 4 ? 50 : 70;
}

Grader::Grader(const TextSource& texts, QString language, int rankIndex)
    : m_texts(texts), m_language(std::move(language)), m_rankIndex(rankIndex)
{
}

QString Grader::verdict(int count, int right)
{
    // Returns before percentage() would divide by zero, leaving passed as it was.
    if (count == 0)
        return QStringLiteral(" ");
    // Reaching the mark exactly passes: at rank index 5, 7 right of 10 gives 70 against 70.
    if (percentage(count, right) >= passMark(m_rankIndex))
        return m_texts.ReadString(m_language, QStringLiteral("yes"), QStringLiteral("пройден"));
    passed = false;
    return m_texts.ReadString(m_language, QStringLiteral("no"), QStringLiteral("не пройден"));
}

QString Grader::overallText() const
{
    return passed ? m_texts.ReadString(m_language, QStringLiteral("yes"), QStringLiteral("пройден"))
                  : m_texts.ReadString(m_language, QStringLiteral("no"), QStringLiteral("не пройден"));
}

void gradeRecord(ExamRecord& record, const TextSource& texts)
{
    Grader grader(texts, record.language, record.examinee.rankIndex);
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        const int count = record.questionCounts[i];
        record.percentages[i] = count == 0 ? 0.0 : percentage(count, record.rightCounts[i]);
        record.verdicts[i] = c.graded ? grader.verdict(count, record.rightCounts[i]) : QString();
    }
    record.overallVerdict = grader.overallText();
    record.passed = grader.passed;
}

} // namespace kevo
