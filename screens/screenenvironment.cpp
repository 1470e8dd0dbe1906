/*
 * Gives the screens the installation beside the program and the system's printer, with
 * claimPatience taken from the installation; unset supervisor hooks keep the supervisor's screens.
 */
#include "screens/screenenvironment.h"

#include "platform/paths.h"

namespace kevo {

ScreenEnvironment ScreenEnvironment::system(MessageBoxes& boxes)
{
    ScreenEnvironment env;
    env.installation = Installation::read(kevo::programFolder());
    env.claimPatience = env.installation.claimPatience.taken;
    env.boxes = &boxes;
    env.makePrinter = [] { return makeSystemPrinter(); };
    env.makeRandom = [] { return makeClockRandomSource(); };
    return env;
}

} // namespace kevo
