#pragma once

#include "exchange/exchangequestion.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kevo {

// A table of questions, one row each, as a spreadsheet or a CSV file holds them: the question,
// its answers, which one is right (its number, its letter, or its text), optionally the subject.
// A header row, in Kazakh, Russian or English, names the columns; without one the first column
// is the question, the last filled one the right answer's number or letter, the others the
// answers. Without a column for the right answer, an answer marked with a leading "+" or "*" is
// the right one.
QList<ExchangeQuestion> questionsOfTable(const QList<QStringList>& rows,
                                         const std::function<SourcePlace(int row)>& placeOfRow);

// The rows a table of questions is written as, header first, in the language's words (kz or ru).
QList<QStringList> tableOfQuestions(const QList<ExchangeQuestion>& questions, const QString& language,
                                    const QString& category);

// The answer an entry of the right-answer column names: a number from 1, a Latin or Cyrillic
// letter, or an answer's own text; -1 when it names none.
int answerNamed(const QString& entry, const QStringList& answers);

} // namespace kevo
