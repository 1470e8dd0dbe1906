#pragma once

#include "screens/screenenvironment.h"
#include "sitting/sittingjournal.h"

#include <functional>

namespace kevo {

// The supervisor's screen for an interrupted sitting (a journal without an end), shown at start
// before the registration screen takes input: who, started when, how many answered, time left,
// the last record. Resume and Finish as it stands each need the supervisor's password or, when
// none is set, a confirmation; Later (or closing the screen) leaves the sitting for the next start.
// A journal altered in the middle offers Finish as it stands only, and says from which line.
// Texts from the language file, in the sitting's language.
//
// Runs modally and returns the choice; ScreenEnvironment::superviseSitting, when set, decides in
// its place (tests).
SupervisorDecision askSupervisor(const ScreenEnvironment& environment, const StoppedSitting& stopped);

// The supervisor's screen for a test whose journal cannot be started, shown before the first
// question: why (reason, in the test's language), and whether to run the test without a journal
// (the supervisor's password or, when none is set, a confirmation) or go back to registration.
// True: run without a journal. ScreenEnvironment::superviseWithoutJournal, when set, decides in
// its place (tests).
bool askToRunWithoutJournal(const ScreenEnvironment& environment, const QString& language,
                            const QString& reason);

// The supervisor's screen for a name the register has not vouched for, shown before the first
// question: why (what the register said, or that it has not answered, in the test's language),
// and the choice: wait on the register, start on this workstation's own check alone (the
// supervisor's password or, when none is set, a confirmation), or go back to registration.
// Closing it waits on. It closes by itself, as Wait, once `answered` is true (the register's
// answer came). ScreenEnvironment::superviseUnvouchedName, when set, decides in its place (tests).
ScreenEnvironment::UnvouchedName askAboutUnvouchedName(const ScreenEnvironment& environment,
                                                       const QString& language, const QString& why,
                                                       const std::function<bool()>& answered);

} // namespace kevo
