#pragma once

#include "output/reportlayout.h"
#include "register/sittingrow.h"
#include "officework/admintexts.h"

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
    int running = 0;        // begun and not finished (running now, or stopped and not taken up)
    struct Bar
    {
        QString key; // the subject's key; empty for a rank
        QString label;
        int passed = 0;
        int total = 0;
    };
    QList<Bar> subjects;   // the five graded subjects, in test order
    QList<Bar> rankGroups; // one per rank, in rank order
    // The logic test, which has no verdict: its results over the finished sittings that had it.
    struct Ungraded
    {
        int sittings = 0;
        double meanPercent = 0;
        double lowestPercent = 0;
        double highestPercent = 0;
    } logic;

    static SummaryFigures of(const QList<SittingRow>& rows);
};

// The summary's chart geometry in millimetres from the printable area's top left: where a bar
// starts and how long a bar of 100 % is.
inline constexpr double summaryBarX = 74;
inline constexpr double summaryBarLength = 80;

// One A4 page in the office's language: the unit, title, period, the counts (running sittings
// too), the logic test's figures (without a verdict), two bar charts of pass rates (per subject,
// per rank) drawn as outlines so that the 50 % line shows through every bar, and a line for the
// head's signature; laid out for the same renderer as the result sheet.
ReportLayout summaryLayout(const SummaryFigures& figures, const QDate& from, const QDate& to,
                           const AdminTexts& texts);

// The summary's title in the office's language.
QString summaryTitle(const AdminTexts& texts);

} // namespace kevo
