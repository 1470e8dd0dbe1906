#pragma once

#include "core/textsource.h"
#include "platform/printer.h"

#include <QString>

namespace kevo {

// What the person at the workstation is told when the sheet was not printed, in the test's
// language: the language file's text for the kind of problem (keys "printNoDefault",
// "printStopped", ...), else the built-in Russian one, filled in with the printer's name and the
// detail. pdfPath is the file that was handed to the printer.
QString printProblemText(const PrintOutcome& printed, const QString& pdfPath, const TextSource& texts,
                         const QString& language);

} // namespace kevo
