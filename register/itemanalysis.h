#pragma once

#include "register/itemstatistics.h"

#include <QList>
#include <array>
#include <optional>

namespace kevo {

// What may be wrong with a question, in the order the office's report names them.
enum class ItemFlag {
    TooFewAnswers,       // fewer answers than the minimum: nothing else is judged
    KeyMayBeWrong,       // negative discrimination, or a distractor whose choosers score higher
                         // (beyond chance, see ItemThresholds::keyFalseAlarm)
    DoesNotDiscriminate, // discrimination below the threshold (also when the key may be wrong)
    TooHard,             // facility below the threshold
    TooEasy,             // facility above the threshold
};

// The limits a question is judged by.
struct ItemThresholds
{
    int minimumAnswers = 30;       // below it: too few answers to judge
    double tooHard = 0.20;         // facility below it
    double tooEasy = 0.95;         // facility above it
    double discriminating = 0.15;  // discrimination below it: does not discriminate
    double distractorShare = 0.05; // a distractor is compared with the key when at least this share
    int distractorMinimum = 10;    // ... and at least this many answers chose it
    // "Key may be wrong" needs more than chance. Its tests are one-sided: the discrimination below
    // zero, and each distractor compared (its choosers' mean rest score above the key's). On a
    // question that measures nothing, all of them together call the key wrong at most this often:
    // each test is taken at this share divided by the number of tests (Bonferroni).
    double keyFalseAlarm = 0.01;
};

// The figures of one question from its sums.
struct ItemAnalysis
{
    ItemSums sums;
    double facility = 0; // share of right answers
    // The corrected point-biserial correlation of the answer's score with the rest of its
    // subject's score; none when either does not vary.
    std::optional<double> discrimination;
    // By slot (0 no answer, 1 to 5): the share of answers and the mean rest score (right answers
    // in the subject without this question, the same measure for the key and the distractors) of
    // those who chose it; none when nobody did.
    std::array<double, 6> choiceShare{};
    std::array<std::optional<double>, 6> choiceMeanRest{};
    QList<ItemFlag> flags;
    int suspectSlot = 0; // KeyMayBeWrong by a distractor: the one furthest ahead of the key
    // The strongest of the key's tests, in standard errors: the larger of −discrimination·√n and
    // the distractors' leads over the key; 0 when there is nothing to test.
    double keyEvidence = 0;
    // How many standard errors that evidence had to pass (the one-sided Bonferroni bound).
    double keyBound = 0;

    bool flagged() const { return !flags.isEmpty(); }
    // Withdrawn by the office's decision: its shares are shown, nothing of it is judged.
    bool withdrawn() const { return sums.withdrawn(); }
};

ItemAnalysis analyseItem(const ItemSums& sums, const ItemThresholds& limits = {});

// z with P(Z > z) = p for a standard normal Z (0 < p < 1).
double upperNormalQuantile(double p);

} // namespace kevo
