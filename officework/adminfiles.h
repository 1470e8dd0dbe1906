#pragma once

#include "core/textsource.h"
#include "register/sittingrow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kevo {

// What verify finds in the output folder against the register's rows.
struct VerifyFindings
{
    QStringList missing;    // a row names a file that is not there
    QStringList changed;    // the file's SHA-256 differs from the row's
    QStringList withoutRow; // a sheet or protocol that no row names
    int checked = 0;        // files compared with their row
    int otherWorkstations = 0; // finished rows of other workstations, not looked for here
    bool clean() const { return missing.isEmpty() && changed.isEmpty() && withoutRow.isEmpty(); }
};

// Compares every sheet (OutputDir/result/*.pdf) and protocol (OutputDir/appel/*.txt) with the
// rows of one workstation (rows without a workstation count as its own); an empty workstation
// takes every row, for an output folder the workstations share. A file that a row of any
// workstation names is never "without a row". Where several rows name one file, the latest
// sitting's hash counts.
VerifyFindings verifyOutputFolder(const QList<SittingRow>& rows, const QString& outputDir,
                                  const QString& workstation = QString());

// One protocol file as import reads it.
struct ProtocolReading
{
    enum class Outcome {
        Read,         // a whole protocol: row holds its sitting
        NotAProtocol, // its first line is not a protocol's name line
        Damaged,      // begins as a protocol, but a line does not fit: refused whole
        Unreadable    // the file cannot be read (detail: the system's words)
    };
    Outcome outcome = Outcome::NotAProtocol;
    std::optional<SittingRow> row;
    QString contentId; // Read: the sitting's identity, the same for any copy of the protocol
    // Damaged: the first line that does not fit (from 1) and why, as a language-file key, its
    // built-in Russian wording and the values for its %1, %2 ...
    int line = 0;
    const char* reasonKey = nullptr;
    QString reasonWording;
    QStringList reasonValues;
    QString detail; // Unreadable
};

// Reads a protocol file (see the protocol's layout: the name line, the start and end times, the
// date, a blank line, one group per question -- the subject's name, the question, its answers with
// their markers "+" and "-", a blank line, the answer given, its score, a line of 55 "-" -- then
// the per-subject summaries, a line of 71 "=", a blank line and the end line "\/"). The file is
// taken by its bytes: UTF-8, UTF-16 (either byte order, with or without a byte-order mark) or the
// Windows Cyrillic code page, whatever the locale, with any line ending. Every line must fit the
// layout, the subjects' names must be those of one language of the language file, and the
// summaries must add up to the question groups; else the file is Damaged at its first line that
// does not. The row: names, times, counts and percentages, the answers (see answersFromProtocol),
// the protocol's and, when present beside it, the sheet's file name and SHA-256. The rank is not
// in the protocol, so the row has no verdicts. The sitting id comes from the protocol's content
// (contentId): the same sitting saved with another byte-order mark, code page or line ending is
// the same sitting.
ProtocolReading readProtocol(const QString& protocolPath, const QString& outputDir,
                             const TextSource& languageFile);

// The identity an imported row's id was made from before sittings were known by their content:
// the id of a row imported from a file of these bytes.
QString importedIdOfBytes(const QString& protocolSha256);

// The answers written in a protocol's question groups (the subject's name, the question, its
// answers with their markers, the answer given and its score), for the item statistics: the
// question's identity is made from the same lines as at the test. The test's language is the one
// whose subject names (str[...] of sections kz and ru) the groups carry; the row's language is set
// to it. The chosen slot is the key's for a score of 1, else the first other answer whose whole
// line (the language file's appelanswer prefix and the answer's text) is the given answer's line
// (0 for none). Empty when the groups do not add up to the row's question counts.
QList<SittingAnswer> answersFromProtocol(const QStringList& lines, SittingRow& row,
                                         const TextSource& languageFile);

} // namespace kevo
