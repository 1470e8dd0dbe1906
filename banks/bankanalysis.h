#pragma once

#include "core/category.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kevo {

// One finding about a bank. line is 1-based; 0 when it concerns the whole bank.
struct BankProblem
{
    // The findings another report words in its own language (the workstation check, the office's
    // program: banks/bankwording.h), from the kind and the values in args, which fill its text's
    // %1, %2 ... in order. Every finding of analyseBank has a kind of its own.
    enum class Kind {
        Other,
        SameAnswer,          // firstLine
        NoLines,             //
        TagInOtherQuestion,  // the other subject, the tag, this subject
        TagLineIsTerminator, //
        TagLineOtherSubject, // the other tag, its subject
        TagLineIsLast,       //
        NoQuestionLine,      //
        NoTerminator,        //
        TooManyAnswers,      // the count
        TagInQuestionLine,   // the tag
        TagInAnswerLine,     // the tag
        RefusedByReader,     // the reader's message
        Unreadable,          // the reader's message
        QuotaShort,          // different questions, the quota
        QuotaShortShared,    // left, the quota, earlier subjects, taken, shared
        NoFolder,            // the bank names
        MissingBank,         //
        NotABankName,        // the bank names
        // warnings of a question
        NoAnswers,              //
        NoRightAnswer,          //
        EmptyQuestionLine,      //
        EmptyAnswerLine,        //
        SameQuestion,           // the line of the first one
        OtherTagInQuestionLine, // the tag
        OtherTagInAnswerLine,   // the tag
        OtherSubjectQuestion,   // the tag, this subject, the other subject's bank file
        TextOutside,            // this subject's tag
        StrayFile,              // a file in a language folder that is no bank
    };

    int line = 0;
    bool error = false; // false: a warning, which does not keep the bank from making a test
    QString text;       // in English, as kevo-bank reports it
    Kind kind = Kind::Other;
    int firstLine = 0; // SameAnswer: the line of the earlier answer that reads the same
    QStringList args;

    // A finding whose text is `english` with `args` filled in.
    static BankProblem make(int line, bool error, Kind kind, const QString& english,
                            const QStringList& args = {});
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
// or answer line, a tag line that a test would file under another subject, an empty bank.
// Warnings: a question with no answers or none marked "+", two answers of one question that read
// the same once their markers are stripped, an empty question or answer line, a question line
// given twice, another subject's tag inside a question or answer line, a question
// of another subject (never drawn from this bank), text outside any question. The quota is not
// judged here.
BankAnalysis analyseBank(const QStringList& lines, const Category& category);

// The quota finding of a bank of `different` different questions, of which the draws of the
// earlier subjects (their keys in `earlier`) can take `taken` at most, out of the `shared` ones
// that stand in their banks too (an error of the whole bank): nothing when the category's count is
// left in every test.
std::optional<BankProblem> quotaShortfall(const Category& category, qsizetype different, qsizetype taken = 0,
                                          qsizetype shared = 0, const QStringList& earlier = {});

// A subject drawn before a bank's own: its quota (the category's count) comes from its bank's
// different questions.
struct EarlierDraw
{
    const Category* category = nullptr;
    QSet<QString> questions;
};

// The most of `questions` that the earlier subjects' draws can take in one test: each draws its
// quota from its own bank, and a question is placed once. This is the worst case a later bank
// meets; the largest assignment of shared questions to earlier subjects, each taking at most its
// quota, reaches it.
qsizetype mostTakenByEarlier(const QStringList& questions, const QList<EarlierDraw>& earlier);

} // namespace kevo
