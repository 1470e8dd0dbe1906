#include "register/itemanalysis.h"

#include <cmath>

namespace kevo {

ItemAnalysis analyseItem(const ItemSums& s, const ItemThresholds& limits)
{
    ItemAnalysis a;
    a.sums = s;
    const double n = double(s.answers);
    if (s.answers > 0) {
        a.facility = double(s.rights) / n;
        // r = (nΣxy − ΣxΣy) / √((nΣx² − (Σx)²)(nΣy² − (Σy)²)), with x² = x for a score of 0 or 1.
        const double x = double(s.rights), y = double(s.restSum);
        const double covariance = n * double(s.rightRestSum) - x * y;
        const double varianceX = n * x - x * x;
        const double varianceY = n * double(s.restSquares) - y * y;
        if (varianceX > 0 && varianceY > 0)
            a.discrimination = covariance / std::sqrt(varianceX * varianceY);
        for (size_t slot = 0; slot < a.choiceShare.size(); ++slot) {
            const qint64 chosen = s.chosen[slot];
            a.choiceShare[slot] = double(chosen) / n;
            if (chosen > 0) {
                // Those who chose the key have this question right on top of the rest.
                const double own = int(slot) == s.keySlot && slot > 0 ? 1.0 : 0.0;
                a.choiceMeanScore[slot] = double(s.chosenRest[slot]) / double(chosen) + own;
            }
        }
    }
    if (s.answers < limits.minimumAnswers) {
        a.flags << ItemFlag::TooFewAnswers;
        return a;
    }
    // Chance alone moves a figure by about two standard errors; less is not taken for a fault.
    // The discrimination of a question that measures nothing has a standard error of 1/√n.
    bool keyDoubtful = a.discrimination && *a.discrimination < -limits.margin / std::sqrt(n);
    // A distractor against the key, by the rest of the subject's score, so that the key's
    // choosers do not gain by this question itself.
    const double restMean = double(s.restSum) / n;
    const double restVariance = std::max(0.0, double(s.restSquares) / n - restMean * restMean);
    if (s.keySlot > 0 && s.keySlot < int(s.chosen.size()) && s.chosen[size_t(s.keySlot)] > 0) {
        const double keyChosen = double(s.chosen[size_t(s.keySlot)]);
        const double keyRest = double(s.chosenRest[size_t(s.keySlot)]) / keyChosen;
        double highest = 0;
        for (int slot = 1; slot < int(s.chosen.size()); ++slot) {
            const double chosen = double(s.chosen[size_t(slot)]);
            if (slot == s.keySlot || chosen < limits.distractorMinimum || chosen < limits.distractorShare * n)
                continue;
            const double above = double(s.chosenRest[size_t(slot)]) / chosen - keyRest;
            const double error = std::sqrt(restVariance / chosen + restVariance / keyChosen);
            if (above > limits.margin * error && above > highest) {
                highest = above;
                a.suspectSlot = slot;
            }
        }
        keyDoubtful = keyDoubtful || a.suspectSlot > 0;
    }
    if (keyDoubtful)
        a.flags << ItemFlag::KeyMayBeWrong;
    else if (a.discrimination.value_or(0) < limits.discriminating && a.facility >= limits.tooHard &&
             a.facility <= limits.tooEasy)
        a.flags << ItemFlag::DoesNotDiscriminate;
    if (a.facility < limits.tooHard)
        a.flags << ItemFlag::TooHard;
    if (a.facility > limits.tooEasy)
        a.flags << ItemFlag::TooEasy;
    return a;
}

} // namespace kevo
