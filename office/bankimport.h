#pragma once

#include "exchange/importpreview.h"

#include <QList>
#include <QString>

namespace kevo {

class BankDocument;

// A file read for bringing its questions into the banks being edited: what the import found and
// the bank each question would go to.
struct BankImport
{
    QString path;
    ImportPreview preview;
    // Per question of preview: the bank of the document it goes to (its category's subject where
    // the office mapped it, else the chosen bank's), -1 when no bank of that subject is open.
    QList<int> banks;
    // Why the file gave no questions, in the office's language; empty when it was read.
    QString failure;

    bool failed() const { return !failure.isEmpty(); }
    int found() const { return preview.found(); }
    // The question can be chosen: it is not refused and has a bank to go to.
    bool choosable(int question) const;
    // Chosen unless asked otherwise: choosable and no duplicate.
    bool chosenByDefault(int question) const;
};

// Reads the file at path against the bank it is brought into (its language and its questions,
// for the duplicates), with the office's map of the file's categories to subjects (the site file's
// [import]; null: none). A question that goes to another subject's bank is judged a duplicate
// against that bank.
BankImport readImport(const BankDocument& document, const QString& path, int bank,
                      const TextSource* categoryMap);

// Adds the chosen questions (indexes into import.preview's questions), each to its bank, as one
// step of the document's undo. The questions that cannot be chosen are passed over; false when
// none is left or a bank refuses (read-only).
bool addImported(BankDocument& document, const BankImport& import, const QList<int>& chosen);

// A question's place in the file and a finding, in the office's language.
QString importPlaceText(const BankDocument& document, const SourcePlace& place);
QString importFindingText(const BankDocument& document, const ImportFinding& finding);

} // namespace kevo
