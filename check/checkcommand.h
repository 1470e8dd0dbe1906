#pragma once

namespace kevo {

struct CheckReport;

// `kevo --check [--lang kz|ru]`: checks the installation beside the program, prints one line per
// item to standard output (UTF-8) and returns 0 when the workstation is ready (warnings allowed),
// 1 when not, 2 for wrong arguments. Runs on the offscreen platform unless QT_QPA_PLATFORM names
// another, so it needs no display.
int runCheckCommand(int argc, char** argv);

// kevo --check's exit status for a report: 0 when the start list would let the supervisor go on
// (only warnings left, a printer that does not take jobs among them), 1 when an item failed. The
// same CheckReport::ready() enables "Continue anyway" at start.
int checkExitStatus(const CheckReport& report);

} // namespace kevo
