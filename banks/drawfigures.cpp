/*
 * Compares a bank's questions with those of earlier subjects' draws, giving the figures that
 * shortfall() passes to the quota check.
 */
#include "banks/drawfigures.h"

namespace kevo {

std::optional<BankProblem> DrawFigures::shortfall(const Category& category) const
{
    return quotaShortfall(category, different, taken, shared, sharing);
}

DrawFigures drawFigures(const Category& category, const QStringList& questions,
                        const QList<EarlierDraw>& earlier)
{
    DrawFigures figures;
    figures.different = questions.size();
    figures.quota = category.count;
    for (const QString& question : questions) {
        for (const EarlierDraw& e : earlier) {
            if (e.questions.contains(question)) {
                ++figures.shared;
                // A question found in two earlier banks still counts once.
                break;
            }
        }
    }
    // With nothing shared, taken stays 0 and left() equals different.
    if (figures.shared == 0)
        return figures;
    for (const EarlierDraw& e : earlier) {
        for (const QString& question : questions) {
            if (e.questions.contains(question)) {
                figures.sharing.append(e.category->key);
                // One match is enough, so an earlier draw adds its key once.
                break;
            }
        }
    }
    figures.taken = mostTakenByEarlier(questions, earlier);
    return figures;
}

} // namespace kevo
