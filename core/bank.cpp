/*
 * Splits a bank's decoded lines into questions and joins them again unchanged, and hands out such
 * lines by language and subject. Parsing puts each line in exactly one place, and writing walks
 * those places in the same order, so no line is lost or moved. A new place must be added to the
 * writing and to the line count together, because the tag line numbers are summed from the counts.
 */
#include "core/bank.h"

#include "core/questionbank.h"
#include "core/questionblock.h"

#include <algorithm>

namespace kevo {

int Bank::Question::rightCount() const
{
    return int(std::count_if(answers.begin(), answers.end(),
                             [](const QString& a) { return a.startsWith(QLatin1Char('+')); }));
}

QString Bank::Question::answerLine(const QString& text, bool right)
{
    return (right ? QLatin1Char('+') : QLatin1Char('-')) + text;
}

// `right` is 0-based: right = 1 with the texts A and B gives "-A" and "+B". An index outside the
// list leaves every answer marked "-".
Bank::Question Bank::Question::make(const Category& subject, const QString& question,
                                    const QStringList& answerTexts, int right)
{
    Question q;
    q.tagLine = subject.tag;
    q.question = question;
    for (int k = 0; k < answerTexts.size(); ++k)
        q.answers << answerLine(answerTexts[k], k == right);
    q.terminator = QStringLiteral("\\/");
    return q;
}

void Bank::Question::appendLines(QStringList& out) const
{
    out << tagLine;
    if (hasQuestionLine)
        out << question;
    out << answers;
    if (terminated())
        out << terminator;
    out << after;
}

int Bank::Question::lineCount() const
{
    return 1 + (hasQuestionLine ? 1 : 0) + int(answers.size()) + (terminated() ? 1 : 0) + int(after.size());
}

Bank Bank::parse(const QStringList& lines)
{
    Bank bank;
    const qsizetype n = lines.size();
    qsizetype i = 0;
    while (i < n) {
        const QString& line = lines[i];
        if (isTerminator(line) || !categoryOfLine(line)) {
            (bank.questions.isEmpty() ? bank.header : bank.questions.last().after) << line;
            ++i;
            continue;
        }
        Question q;
        q.tagLine = line;
        const qsizetype end = nextTerminator(lines, i + 1);
        if (i + 1 < end) {
            q.question = lines[i + 1];
            for (qsizetype j = i + 2; j < end; ++j)
                q.answers << lines[j];
        } else {
            q.hasQuestionLine = false;
        }
        if (end < n)
            q.terminator = lines[end];
        bank.questions << std::move(q);
        i = end + 1;
    }
    return bank;
}

QStringList Bank::lines() const
{
    QStringList out;
    qsizetype total = header.size();
    for (const Question& q : questions)
        total += q.lineCount();
    out.reserve(total);
    out << header;
    for (const Question& q : questions)
        q.appendLines(out);
    return out;
}

QList<int> Bank::tagLines() const
{
    QList<int> result;
    result.reserve(questions.size());
    int line = 1 + int(header.size());
    for (const Question& q : questions) {
        result << line;
        line += q.lineCount();
    }
    return result;
}

QStringList InstalledBanks::bankLines(const QString& language, const Category& category) const
{
    return loadBank(m_programFolder, language, category);
}

void BanksInMemory::set(const QString& language, const Category& category, Bank bank)
{
    const QString key = language + QLatin1Char('/') + category.key;
    for (auto& entry : m_banks) {
        if (entry.first == key) {
            entry.second = std::move(bank);
            return;
        }
    }
    m_banks.append({key, std::move(bank)});
}

QStringList BanksInMemory::bankLines(const QString& language, const Category& category) const
{
    const QString key = language + QLatin1Char('/') + category.key;
    QStringList lines;
    for (const auto& entry : m_banks) {
        if (entry.first == key)
            lines = entry.second.lines();
    }
    // The rules are applied at each read and not in set(), so a bank that breaks them can still be
    // stored.
    checkBlocks(lines, category, bankRelativePath(language, category));
    return lines;
}

} // namespace kevo
