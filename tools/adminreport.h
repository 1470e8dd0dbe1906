#pragma once

#include "output/reportlayout.h"
#include "register/sittingrow.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kevo {

// The figures of the office's summary over a period.
struct SummaryFigures
{
    int sittings = 0; // finished sittings
    int passed = 0;
    int failed = 0;
    int withoutVerdict = 0; // imported from protocols (no rank, so no verdict)
    struct Bar
    {
        QString label;
        int passed = 0;
        int total = 0;
    };
    QList<Bar> subjects;   // the five graded subjects, in test order
    QList<Bar> rankGroups; // one per rank, in rank order

    static SummaryFigures of(const QList<SittingRow>& rows);
};

// One A4 page: title, period, the counts, and two bar charts of pass rates (per subject, per rank),
// laid out for the same renderer as the result sheet.
ReportLayout summaryLayout(const SummaryFigures& figures, const QDate& from, const QDate& to);

} // namespace kevo
