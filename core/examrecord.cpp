#include "core/examrecord.h"

#include <numeric>

namespace kevo {

int ExamRecord::questionTotal() const
{
    return std::accumulate(questionCounts.begin(), questionCounts.end(), 0);
}

void ExamRecord::allocate()
{
    const int n = questionTotal();
    questions = QVector<QuestionBlock>(n);
    answers = QVector<GivenAnswer>(n);
}

QVector<bool> ExamRecord::answeredFlags() const
{
    QVector<bool> flags(answers.size());
    for (qsizetype i = 0; i < answers.size(); ++i)
        flags[i] = answers[i].answered;
    return flags;
}

int nextOpenQuestion(const QVector<bool>& answered, int current)
{
    const int n = int(answered.size());
    if (current < 0 || current >= n)
        return current;
    int i = current;
    for (int step = 0; step < n; ++step) {
        ++i;
        if (i >= n)
            i = 0;
        if (!answered[i])
            return i;
    }
    return current;
}

QString clockText(qint32 secondsLeft, ClockDigits digits)
{
    // Formatted by hand: the label is rewritten every second, and QString::arg parses its pattern.
    // Below zero (ticks that arrive while the screen is hidden) the hours go negative and the
    // minutes and seconds stay in 0..59, as a count that borrows would show them.
    const qint64 total = secondsLeft;
    const qint64 hours = total >= 0 ? total / 3600 : -((-total + 3599) / 3600);
    const qint64 rest = total - hours * 3600;
    const qint64 minutes = rest / 60;
    const qint64 seconds = rest % 60;
    const int padded = digits == ClockDigits::Padded ? 2 : 1;
    char16_t text[3 * 22];
    qsizetype length = 0;
    const auto append = [&](qint64 value, int width) {
        quint64 magnitude = value < 0 ? 0u - static_cast<quint64>(value) : static_cast<quint64>(value);
        if (value < 0)
            text[length++] = u'-';
        char16_t reversed[20];
        int count = 0;
        do {
            reversed[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count < width)
            reversed[count++] = u'0';
        while (count > 0)
            text[length++] = reversed[--count];
    };
    append(hours, 1);
    text[length++] = u':';
    append(minutes, padded);
    text[length++] = u':';
    append(seconds, padded);
    return QString(reinterpret_cast<const QChar*>(text), length);
}

} // namespace kevo
