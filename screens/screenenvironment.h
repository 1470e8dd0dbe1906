#pragma once

#include "core/messageboxes.h"
#include "core/randomsource.h"
#include "platform/printer.h"

#include <QString>
#include <functional>
#include <memory>

namespace kevo {

struct JournalContents;

// The supervisor's choice for an interrupted sitting.
struct SupervisorDecision
{
    enum Choice { Later, Resume, FinishAsItStood } choice = Later; // Later: the screen was closed
    bool withPassword = true; // false: no password was set and the choice was confirmed
};

// Everything outside the program that the screens reach: the program folder (language file,
// banks, pictures, templates; the output folder follows from its language file), the message
// boxes, the printer and the random source of composition. The program passes the real ones;
// tests pass a scratch folder, boxes that answer themselves and a printer that records.
struct ScreenEnvironment
{
    QString programFolder;         // ends in a separator
    MessageBoxes* boxes = nullptr; // never null once the screens are made; outlives them
    std::function<std::unique_ptr<Printer>()> makePrinter;
    std::function<std::unique_ptr<RandomSource>()> makeRandom;
    // Decides for the supervisor in place of the supervisor's screen; unset, the screen is shown.
    std::function<SupervisorDecision(const JournalContents&)> superviseSitting;

    // The program's own: kevo::programFolder(), the given boxes, the system's default printer,
    // the clock-seeded generator.
    static ScreenEnvironment system(MessageBoxes& boxes);
};

} // namespace kevo
