#pragma once

namespace kevo {

// `kevo --check [--lang kz|ru]`: checks the installation beside the program, prints one line per
// item to standard output (UTF-8) and returns 0 when the workstation is ready (warnings allowed),
// 1 when not, 2 for wrong arguments. Runs on the offscreen platform unless QT_QPA_PLATFORM names
// another, so it needs no display.
int runCheckCommand(int argc, char** argv);

} // namespace kevo
