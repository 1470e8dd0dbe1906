#pragma once

#include "banks/bankanalysis.h"
#include "core/textsource.h"

#include <QString>

namespace kevo {

// A finding of the bank rules in the reader's language: the language file's text of its kind (in
// the section "kz" or "ru"; texts may be null), else the built-in Russian wording, its values
// filling %1, %2 ... A finding the language file has no words for keeps its English text. The
// workstation check, the tools and the office's program word findings through this one table.
QString bankProblemText(const BankProblem& problem, const TextSource* texts, const QString& section);

// The language file's key of a finding's kind ("checkBankNoLines" ...), empty when it has none.
QString bankProblemKey(BankProblem::Kind kind);

} // namespace kevo
