#pragma once

#include "core/clock.h"
#include "core/messageboxes.h"
#include "core/randomsource.h"
#include "platform/printer.h"
#include "sitting/installation.h"
#include "sitting/sittingjournal.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace kevo {

// Everything outside the program that the screens reach: the installation (program folder,
// language file, output folder, register; read once at start), the time of day, the message
// boxes, the printer and the random source of composition. The program passes the real ones;
// tests pass a scratch installation, a fixed clock, boxes that answer themselves and a printer
// that records.
struct ScreenEnvironment
{
    Installation installation;
    const Clock* clock = &Clock::system();
    MessageBoxes* boxes = nullptr; // never null once the screens are made; outlives them
    std::function<std::unique_ptr<Printer>()> makePrinter;
    std::function<std::unique_ptr<RandomSource>()> makeRandom;
    // Decides for the supervisor in place of the supervisor's screens; unset, the screens are shown.
    std::function<SupervisorDecision(const StoppedSitting&)> superviseSitting;
    std::function<bool(const QString& reason)> superviseWithoutJournal;
    // The supervisor's choice for a name the register has not vouched for (why: what the register
    // said, or that it has not answered), in place of the supervisor's screen.
    enum class UnvouchedName { Wait, GoOnAlone, Back };
    std::function<UnvouchedName(const QString& why)> superviseUnvouchedName;
    // How long the registration screen waits on the register's claim of a name before the
    // supervisor is asked.
    std::chrono::milliseconds claimPatience{10000};

    // The program's own: the installation beside kevo::programFolder(), the system's clock, the
    // given boxes, the system's default printer, the clock-seeded generator.
    static ScreenEnvironment system(MessageBoxes& boxes);
    // The same installation read again from a program folder (tests and measurements).
    void useProgramFolder(const QString& programFolder) { installation = Installation::read(programFolder); }
};

} // namespace kevo
