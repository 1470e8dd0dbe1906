#pragma once

#include "journal/journalreader.h"
#include "journal/journalrecords.h"
#include "screens/screenenvironment.h"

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
SupervisorDecision askSupervisor(const ScreenEnvironment& environment, const JournalContents& journal);

} // namespace kevo
