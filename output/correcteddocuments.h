#pragma once

#include "core/category.h"
#include "core/examinee.h"
#include "core/textsource.h"
#include "output/resultsheet.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace kevo {

// A sitting's figures on one side of a correction: per subject the questions, right answers,
// percentage and verdict text, and the overall verdict text.
struct CorrectionSide
{
    std::array<int, subjectCount> questions{};
    std::array<int, subjectCount> correct{};
    std::array<double, subjectCount> percent{};
    std::array<QString, subjectCount> verdict; // empty for logic
    QString overall;                           // empty for a row without a verdict
};

// What a corrected sheet and protocol say of their correction.
struct CorrectionFacts
{
    QString language;       // the test's: the texts' section of the language file
    QString decisionText;   // what was decided, in that language ("the right answer is 3")
    int decisionNumber = 0; // the register's number of the decision
    QString documentNumber; // the office's document
    QDate decisionDate;
    QString reason;
    QDate correctedOn;
    QString originalSheet; // file names of the originals, which stay as they are
    QString originalProtocol;
    QStringList questions; // the decided questions the sitting had: "№ 3: <start of its text>"
    CorrectionSide before;
    CorrectionSide after;
};

// The note of a correction, in the test's language: the heading, the decision (number, document,
// date, what it decided, its reason), the questions, the figures before and after of each
// subject that changed and the overall verdict, the date of the correction, and that the
// originals stay as they are.
QStringList correctionNote(const CorrectionFacts& facts, const TextSource& texts);

// Where the corrected files go: beside the originals, the original's name with
// "_CORRECTED_<decision number>" before the extension.
QString correctedFilePath(const QString& originalPath, int decisionNumber);

// The corrected sheet: the office's sheet (lang/<code>_report.kvr beside the program, else the
// built-in layout) with the figures after the correction and the note below the signatures.
// Throws Failure when it cannot be painted.
QByteArray correctedSheetPdf(const ResultSheetData& after, const QStringList& note,
                             const QString& programFolder, QStringList& messages);

// The corrected protocol: the original protocol's lines with the scores of the decided questions
// and the subjects' summaries set to the figures after, then the note; a question left out of
// the count says so on its score line. Without the original (an empty list), the examinee's line
// and the note. rescored: the test position (from 1) of each decided question and its score after
// (-1: left out).
QStringList correctedProtocolLines(const QStringList& original, const Examinee& examinee,
                                   const QList<std::pair<int, int>>& rescored, const CorrectionSide& after,
                                   const QStringList& note, const TextSource& texts, const QString& language);

// Writes lines as the protocol is written (8-bit code page, CR LF); an empty text when done, else
// why not.
QString saveProtocolLines(const QString& path, const QStringList& lines);

// Reads a protocol's lines back (8-bit code page); empty when it cannot be read.
QStringList readProtocolLines(const QString& path);

} // namespace kevo
