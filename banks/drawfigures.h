#pragma once

#include "banks/bankanalysis.h"
#include "core/category.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace kevo {

// What a subject's draw can count on: the different questions of its bank, those of them that
// stand in the banks of earlier subjects too, the most of them the earlier subjects' draws can take
// in one test, and so the questions left in the worst case, against the subject's quota.
struct DrawFigures
{
    qsizetype different = 0;
    qsizetype shared = 0;
    QStringList sharing; // the earlier subjects whose banks hold some of them
    qsizetype taken = 0;
    int quota = 0;

    qsizetype left() const { return std::max<qsizetype>(different - taken, 0); }
    // The quota finding: an error of the whole bank when the quota is not left in every test.
    std::optional<BankProblem> shortfall(const Category& category) const;
};

// The figures of a bank of `questions` (its different question lines) drawn after `earlier`.
DrawFigures drawFigures(const Category& category, const QStringList& questions,
                        const QList<EarlierDraw>& earlier);

} // namespace kevo
