#include "screens/screenenvironment.h"

#include "platform/paths.h"

namespace kevo {

ScreenEnvironment ScreenEnvironment::system(MessageBoxes& boxes)
{
    ScreenEnvironment env;
    env.programFolder = kevo::programFolder();
    env.boxes = &boxes;
    env.makePrinter = [] { return makeSystemPrinter(); };
    env.makeRandom = [] { return makeClockRandomSource(); };
    return env;
}

} // namespace kevo
