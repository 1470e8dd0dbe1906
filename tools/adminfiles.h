#pragma once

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
std::optional<SittingRow> rowFromProtocol(const QString& protocolPath, const QString& outputDir);

} // namespace kevo
