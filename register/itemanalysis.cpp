#include "register/itemanalysis.h"

#include <cmath>

namespace kevo {

double upperNormalQuantile(double p)
{
    // P(Z > z) = erfc(z / √2) / 2 falls as z rises: halve the interval until it is exact enough.
    double low = -40, high = 40;
    for (int i = 0; i < 200 && high - low > 1e-12; ++i) {
        const double middle = (low + high) / 2;
        (std::erfc(middle / std::sqrt(2.0)) / 2 > p ? low : high) = middle;
    }
    return (low + high) / 2;
}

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
            if (chosen > 0)
                a.choiceMeanRest[slot] = double(s.chosenRest[slot]) / double(chosen);
        }
    }
    if (s.withdrawn()) {
        a.discrimination.reset(); // every answer scores alike: nothing to correlate
        return a;
    }
    if (s.answers < limits.minimumAnswers) {
        a.flags << ItemFlag::TooFewAnswers;
        return a;
    }

    // The key's tests, each one-sided. On a question that measures nothing the answer does not
    // depend on the rest of the subject: r·√n is about standard normal, and so is a distractor's
    // lead over the key in mean rest score divided by its standard error.
    const double restMean = double(s.restSum) / n;
    const double restVariance = std::max(0.0, double(s.restSquares) / n - restMean * restMean);
    const bool keyChosen =
        s.keySlot > 0 && s.keySlot < int(s.chosen.size()) && s.chosen[size_t(s.keySlot)] > 0;
    struct Lead
    {
        int slot;
        double errors;
    };
    QList<Lead> leads;
    if (keyChosen && restVariance > 0) {
        const double keyCount = double(s.chosen[size_t(s.keySlot)]);
        const double keyRest = double(s.chosenRest[size_t(s.keySlot)]) / keyCount;
        for (int slot = 1; slot < int(s.chosen.size()); ++slot) {
            const double chosen = double(s.chosen[size_t(slot)]);
            if (slot == s.keySlot || chosen < limits.distractorMinimum || chosen < limits.distractorShare * n)
                continue;
            const double above = double(s.chosenRest[size_t(slot)]) / chosen - keyRest;
            leads << Lead{slot, above / std::sqrt(restVariance / chosen + restVariance / keyCount)};
        }
    }
    const int tests = 1 + int(leads.size());
    a.keyBound = upperNormalQuantile(limits.keyFalseAlarm / tests);
    const double againstKey = a.discrimination ? -*a.discrimination * std::sqrt(n) : 0.0;
    a.keyEvidence = std::max(0.0, againstKey);
    double furthest = a.keyBound;
    for (const Lead& lead : leads) {
        a.keyEvidence = std::max(a.keyEvidence, lead.errors);
        if (lead.errors > furthest) {
            furthest = lead.errors;
            a.suspectSlot = lead.slot;
        }
    }
    if (a.suspectSlot > 0 || againstKey > a.keyBound)
        a.flags << ItemFlag::KeyMayBeWrong;
    if (a.discrimination.value_or(0) < limits.discriminating && a.facility >= limits.tooHard &&
        a.facility <= limits.tooEasy)
        a.flags << ItemFlag::DoesNotDiscriminate;
    if (a.facility < limits.tooHard)
        a.flags << ItemFlag::TooHard;
    if (a.facility > limits.tooEasy)
        a.flags << ItemFlag::TooEasy;
    return a;
}

} // namespace kevo
