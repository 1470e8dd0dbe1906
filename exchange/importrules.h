#pragma once

#include "core/category.h"
#include "exchange/exchangequestion.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kevo {

// What the questions are judged against: the language of the bank they go to (kz or ru; empty:
// not judged) and the question lines that bank already holds.
struct ImportTarget
{
    QString language;
    QStringList bankQuestions;
};

// Makes each question what a bank can hold and records why where it cannot: a line break in a
// text becomes a space (told), two to five answers, one right answer, no subject's tag in a text,
// the bank's language; then marks every question already in the bank or earlier in the file.
void judgeQuestions(QList<ExchangeQuestion>& questions, const ImportTarget& target);

// The bank source (docs/banks.md) of the questions taken, one block each, for a subject.
QStringList bankSourceLines(const QList<ExchangeQuestion>& questions, const Category& subject);

// The question lines of a bank source's or a decoded bank's lines.
QStringList questionLinesOf(const QStringList& bankLines);

// A text as one line: line breaks and tabs become spaces, runs of spaces one, ends trimmed.
QString oneLine(const QString& text, bool* joined = nullptr);

} // namespace kevo
