#pragma once

#include <QList>
#include <QString>

namespace kevo {

struct ExamRecord;
struct QuestionBlock;

// One answer of a finished sitting as the register keeps it, with what the item statistics need
// to know of its question.
struct SittingAnswer
{
    int position = 0;   // in the test, from 1
    QString subject;    // the subject's key ("konst")
    QString questionId; // questionIdentity() of its block
    QString bank;       // the bank it came from: "subdivision/<language>/<file>"
    int slot = 0;       // the answer chosen, 1 to 5 in the block's order; 0 when none
    bool right = false;
    // Of the question: its right answer's slot (0 when the block marks none), its number of
    // answers, and the start of its text (for the office's report).
    int keySlot = 0;
    int choiceCount = 0;
    QString questionStart;

    bool operator==(const SittingAnswer&) const = default;
};

// The identity of a question: a hash of its question line and its answer lines (each with its
// marker), so that an edited question, or one whose key was moved, is a new question. 32
// lower-case hexadecimal digits (the first 128 bits of SHA-256).
QString questionIdentity(const QuestionBlock& block);

// The answers of a finished examination, in test order.
QList<SittingAnswer> answersOf(const ExamRecord& record);

// The length of questionStart.
inline constexpr int questionStartLength = 160;

} // namespace kevo
