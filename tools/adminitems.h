#pragma once

#include "register/itemanalysis.h"
#include "tools/admintexts.h"
#include "tools/itemreasons.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kevo {

// The questions of the office's item report, analysed: by subject in test order, within a subject
// the flagged ones first, then by their text.
QList<ItemAnalysis> analyseItems(const QList<ItemSums>& sums, const ItemThresholds& limits);

// The report as plain lines for the terminal: per subject its heading and counts, then one line
// per question.
QString itemsText(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits);

// The report as CSV (UTF-8 with a byte-order mark, a header row, one row per question).
QByteArray itemsCsv(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits);

// The report as a PDF: A4, one section per subject starting on a page of its own, its flagged
// questions first with the start of their text, the reasons, their figures and a small chart of
// how often each answer was chosen and how its choosers scored, then the others in a table.
// heading says which sittings (period, language). Empty when it cannot be painted.
QByteArray itemsPdf(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits,
                    const QString& heading);

} // namespace kevo
