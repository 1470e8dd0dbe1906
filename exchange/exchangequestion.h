#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kevo {

// Where in an outside file a question was found, as its reader names it: a line of a text file, a
// paragraph of a Word document, a cell of a spreadsheet, an item of a content package.
struct SourcePlace
{
    enum class Unit { Line, Paragraph, Cell, Item };
    Unit unit = Unit::Line;
    QString at; // "12", "B7", "item3.xml"

    bool operator==(const SourcePlace&) const = default;
};

// What an import found about a question. The first kinds keep it out of a bank (a KEVO question
// has one line, two to five answers and one right answer); the others are told and it is taken.
enum class ImportNote {
    // refused
    TooManyAnswers,      // value: the number of answers
    TooFewAnswers,       // value: the number of answers
    NoRightAnswer,
    SeveralRightAnswers, // value: the number of right answers
    OtherType,           // value: the type the file names (true/false, matching, essay ...)
    EmptyQuestion,
    TagInText,           // value: the tag; a tag inside a question would break the bank
    Unparsed,            // value: what the reader could not make sense of
    // taken, with a word
    PictureLeftOut,
    FormulaLeftOut,
    MarkupRemoved,
    LineBreakJoined,
    OtherLanguage,       // value: the language the text is written in (kz or ru)
    // duplicates: found, not chosen unless asked for
    DuplicateInFile,     // value: the place of the first
    DuplicateInBank,
};

bool refuses(ImportNote note);
bool isDuplicate(ImportNote note);

struct ImportFinding
{
    ImportNote note;
    QString value;

    bool operator==(const ImportFinding&) const = default;
};

// One question as a file holds it, before or after it became a KEVO question. `right` lists the
// indexes of the right answers as the file marks them.
struct ExchangeQuestion
{
    QString text;
    QStringList answers;
    QList<int> right;
    QString category; // the file's category or section, as written there; empty when it names none
    QString title;    // the file's own name for the question, where it has one
    SourcePlace place;
    QList<ImportFinding> findings;

    bool hasNote(ImportNote note) const;
    bool refused() const;
    bool duplicate() const;
    // Taken into a bank: not refused and no duplicate.
    bool taken() const { return !refused() && !duplicate(); }
    int rightAnswer() const { return right.size() == 1 ? right.front() : -1; }
};

} // namespace kevo
