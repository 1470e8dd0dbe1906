#pragma once

#include "register/itemanalysis.h"
#include "officework/admintexts.h"
#include "officework/itemreasons.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace kevo {

// The questions of the office's item report, analysed: by subject in test order, within a subject
// the flagged ones first, then by their text.
QList<ItemAnalysis> analyseItems(const QList<ItemSums>& sums, const ItemThresholds& limits);


// The report as CSV (UTF-8 with a byte-order mark, a header row, one row per question).
QByteArray itemsCsv(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits);

// The texts of a question as its bank holds them: the question line and its answers' texts.
struct QuestionTexts
{
    QString question;
    QStringList answers; // answer 1 first, without markers
    // Where it lies: by the bank's path as the register names it ("subdivision/kz/konst.tst"), its
    // number among that bank's blocks, from 1, as kevo-bank check counts them.
    QHash<QString, int> blocks;
};

// The texts of the items' questions found in the banks of an installation (the banks the
// register names, "subdivision/<language>/<file>", under installationFolder), by the question's
// identity. A bank that cannot be read, or a question edited since, is left out.
QHash<QString, QuestionTexts> questionTextsFromBanks(const QString& installationFolder,
                                                     const QList<ItemAnalysis>& items);

// The report as plain lines for the terminal: per subject its heading and counts, then one line
// per question: its test language, the first 12 digits of its identity (what kevo-admin decide and
// link-questions take), its number among its own bank's blocks where that bank on this computer
// holds it (banks: questionTextsFromBanks), its figures and the start of its text.
QString itemsText(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits,
                  const QHash<QString, QuestionTexts>& banks = {});

// The sittings the figures rest on: per test language, a subject's answers divided by the
// subject's number of questions in a test (the largest over the subjects).
qint64 sittingsOf(const QList<ItemAnalysis>& items);

// What the PDF says of itself: which sittings (period, language), how many, when the first and
// the last of them started, and when the report was made; the texts of the questions.
struct ItemsReportFacts
{
    QString heading;
    qint64 sittings = 0;
    QDate first, last;
    QDateTime made;
    QHash<QString, QuestionTexts> questionTexts;
};

// A text cut to at most limit characters at a blank, with "…" when anything was cut. A question's
// start as the register stores it (storedStart), of the stored length, is taken to have been cut.
QString startOfText(const QString& text, int limit, bool storedStart);

// The report as a PDF: A4, a legend of the figures on its first page, one section per subject
// starting on a page of its own, its flagged questions first with their whole text, the reasons,
// their figures and each answer's text beside a small chart of how often it was chosen and how
// its choosers scored, then the others in a table (their first 200 characters or so). Texts wrap at words; no
// row is drawn over another. Empty when it cannot be painted.
QByteArray itemsPdf(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits,
                    const ItemsReportFacts& facts);

} // namespace kevo
