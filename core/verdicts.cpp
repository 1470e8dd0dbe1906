#include "core/verdicts.h"

namespace kevo {

double percentage(int count, int correct)
{
    return static_cast<double>(correct * 100) / count;
}

int passMark(int rankIndex)
{
    return rankIndex <= 4 ? 50 : 70;
}

Grader::Grader(const TextSource& texts, QString lang, int rankIndex)
    : m_texts(texts), m_lang(std::move(lang)), m_rankIndex(rankIndex)
{
}

QString Grader::SchetResult(int a, int b)
{
    if (a == 0)
        return QStringLiteral(" ");
    if (percentage(a, b) >= passMark(m_rankIndex))
        return m_texts.ReadString(m_lang, QStringLiteral("yes"), QStringLiteral("пройден"));
    yesno = false;
    return m_texts.ReadString(m_lang, QStringLiteral("no"), QStringLiteral("не пройден"));
}

QString Grader::overallText() const
{
    return yesno ? m_texts.ReadString(m_lang, QStringLiteral("yes"), QStringLiteral("пройден"))
                 : m_texts.ReadString(m_lang, QStringLiteral("no"), QStringLiteral("не пройден"));
}

} // namespace kevo
