#pragma once

#include "core/category.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kevo {

// One finding about a bank. line is 1-based; 0 when it concerns the whole bank.
struct BankProblem
{
    int line = 0;
    bool error = false; // false: a warning, which does not keep the bank from making a test
    QString text;
};

// What a test would make of one bank's decoded lines.
struct BankAnalysis
{
    int blocks = 0;              // question blocks that fit the eight slots
    QStringList questions;       // their different question lines, in bank order
    QList<BankProblem> problems; // in line order

    bool hasErrors() const;
};

// Walks the lines as the blocks of the category's bank: every line holding the category's tag is
// cut as a test would cut it. Errors: a block that does not fit (no question line, more than five
// answers, no terminator, a tag line beginning with "\/"), the category's tag inside a question
// or answer line, a tag line that a test would file under another subject, a question of another
// subject, an empty bank. Warnings: a question with no answers or none marked "+", an empty
// question or answer line, a question line given twice, another subject's tag inside a question
// or answer line, text outside any question. The quota is not judged here.
BankAnalysis analyseBank(const QStringList& lines, const Category& category);

// The quota finding of a bank whose `drawable` different questions can be drawn (not already in
// an earlier subject's bank; `shared` more are): empty when the category's count is reached.
QString quotaShortfall(const Category& category, qsizetype drawable, qsizetype shared);

} // namespace kevo
