#pragma once

#include <functional>

namespace kevo {

// The program: sets the locale (code page and upper-casing follow it), makes the registration
// screen once as the main window, and runs the event loop until that screen is closed, whatever
// other screens still exist. whenShown, if given, runs once the registration screen's window is
// first exposed on the display (start-up measurements use it to quit).
int runProgram(int argc, char** argv, const std::function<void()>& whenShown = {});

} // namespace kevo
