#pragma once

#include <QString>
#include <array>

namespace kevo {

// The eight stored lines of one question: slot 0 the tag line, slot 1 the question, then the
// answer lines with their markers, then exactly "\/"; lines after the terminator are empty.
struct QuestionBlock
{
    std::array<QString, 8> lines; // the eight slots

    QString& operator[](int slot) { return lines[static_cast<size_t>(slot)]; }
    const QString& operator[](int slot) const { return lines[static_cast<size_t>(slot)]; }

    const QString& tagLine() const { return lines[0]; }
    const QString& question() const { return lines[1]; }

    // Slot number of the first slot from 2 on whose first two characters are "\/", minus 2;
    // 0 when lines 2 to 7 hold no terminator.
    int answerCount() const;
    // Answer k (1-based, slot k + 1): its marker (first character) and its text (the rest).
    QChar marker(int k) const;
    QString answerText(int k) const;
    bool isCorrect(int k) const { return marker(k) == QLatin1Char('+'); }

    bool operator==(const QuestionBlock&) const = default;
};

// True when the line's first two characters are "\/".
bool isTerminator(const QString& line);

} // namespace kevo
