#pragma once

#include "core/questionblock.h"
#include "register/sittingrow.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

namespace kevo {

struct ExamRecord;

// A testing office made up for the tests and the benchmark: banks of invented questions of known
// difficulty and discrimination, and sittings of examinees of known ability who answer them by
// the two-parameter logistic model (the chance of the right answer 1 / (1 + e^(−a(θ − b)))), a
// wrong answer falling on any distractor alike and a few questions left unanswered. A few
// questions carry planted faults. Every sitting goes through the program's own answersOf().
class SyntheticOffice
{
public:
    enum class Fault {
        None,
        WrongKey,         // the bank marks a distractor; able examinees choose the true answer
        EveryonePasses,   // far too easy
        NoDiscrimination, // the answer does not depend on ability
    };
    struct Question
    {
        QString subject;
        QuestionBlock block;
        QString id;       // questionIdentity(block)
        int trueSlot = 1; // the answer able examinees choose
        double difficulty = 0;
        double discrimination = 1;
        Fault fault = Fault::None;
    };

    // bankSize questions per subject and language ("ru", and "kz" when twoLanguages), at least a
    // subject's quota; the first
    // subject's bank of the first language holds one question of each fault.
    explicit SyntheticOffice(quint32 seed, int bankSize = 40, bool twoLanguages = false);

    const QList<Question>& questions() const { return m_questions; }
    // The identities of the planted questions.
    QStringList planted() const;

    // Sitting n (its ids and names made from n), started at start; random ability, language and
    // draw from the office's generator. record (when given) gets the examination as the
    // workstation held it, for its sheet and protocol.
    SittingRow sitting(int n, const QDateTime& start, ExamRecord* record = nullptr);

private:
    QList<Question> m_questions;
    QStringList m_languages;
    int m_bankSize;
    QRandomGenerator m_random;
};

} // namespace kevo
