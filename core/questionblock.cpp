/*
 * Reads a block's parts by slot position.
 */
#include "core/questionblock.h"

namespace kevo {

bool isTerminator(const QString& line)
{
    return line.size() >= 2 && line[0] == QLatin1Char('\\') && line[1] == QLatin1Char('/');
}

int QuestionBlock::answerCount() const
{
    // A terminator in slot 5 gives 3 answers; one in slot 0 or 1 is not looked at.
    for (int slot = 2; slot < 8; ++slot) {
        if (isTerminator(lines[static_cast<size_t>(slot)]))
            return slot - 2;
    }
    return 0;
}

QChar QuestionBlock::marker(int k) const
{
    // k above 6 would index past the eight slots.
    const QString& line = lines[static_cast<size_t>(k + 1)];
    return line.isEmpty() ? QChar() : line[0];
}

QString QuestionBlock::answerText(int k) const
{
    return lines[static_cast<size_t>(k + 1)].mid(1);
}

} // namespace kevo
