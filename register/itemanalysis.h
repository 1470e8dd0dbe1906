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
                         // (each beyond chance, see ItemThresholds::margin)
    DoesNotDiscriminate, // discrimination below the threshold
    TooHard,             // facility below the threshold
    TooEasy,             // facility above the threshold
};

// The limits a question is judged by.
struct ItemThresholds
{
    int minimumAnswers = 30;       // below it: too few answers to judge
    double tooHard = 0.20;         // facility below it
    double tooEasy = 0.95;         // facility above it
    double discriminating = 0.15;  // discrimination below it (and not negative): does not discriminate
    double distractorShare = 0.05; // a distractor is compared with the key when at least this share
    int distractorMinimum = 10;    // ... and at least this many answers chose it
    // "Key may be wrong" needs more than chance: a negative discrimination or a distractor's lead
    // over the key of more than this many standard errors.
    double margin = 2.0;
};

// The figures of one question from its sums.
struct ItemAnalysis
{
    ItemSums sums;
    double facility = 0; // share of right answers
    // The corrected point-biserial correlation of the answer's score with the rest of its
    // subject's score; none when either does not vary.
    std::optional<double> discrimination;
    // By slot (0 no answer, 1 to 5): the share of answers and the mean subject score (right
    // answers in the subject, this question included) of those who chose it; none when nobody did.
    std::array<double, 6> choiceShare{};
    std::array<std::optional<double>, 6> choiceMeanScore{};
    QList<ItemFlag> flags;
    int suspectSlot = 0; // KeyMayBeWrong by a distractor: the one whose choosers scored highest

    bool flagged() const { return !flags.isEmpty(); }
};

ItemAnalysis analyseItem(const ItemSums& sums, const ItemThresholds& limits = {});

} // namespace kevo
