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

// A row built from an existing protocol file (see the protocol's layout: the name line, the start
// and end times, the date, the per-subject summaries): names, times, counts and percentages, the
// protocol's and, when present beside it, the sheet's file name and SHA-256. The rank is not in
// the protocol, so the row has no verdicts. The sitting id is taken from the protocol's hash, so
// importing a file again adds nothing. Nothing when the file is not a protocol.
// With the language file, the row also gets the protocol's answers (see answersFromProtocol).
std::optional<SittingRow> rowFromProtocol(const QString& protocolPath, const QString& outputDir,
                                          const TextSource* languageFile = nullptr);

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
