#pragma once

#include "core/examinee.h"
#include "core/textsource.h"
#include "sitting/installation.h"

#include <QString>

namespace kevo {

// "May this person sit?", as far as this workstation's files can tell; the register's claim,
// made when the sitting begins, answers for the other workstations.
enum class Admission {
    Admitted,
    EarlierSheet,      // a result sheet of the name lies in OutputDir + "result"
    UnfinishedJournal, // a sitting of the name was interrupted and waits for the supervisor
};

// The form of a name that the checks compare: the register's key (the sheet's file name without
// its extension, safe name parts), in capitals. The sheet search compares the sheet's file name.
QString admissionKey(const Examinee& examinee);

// Checks the sheets and the unfinished journals of the installation's output folder.
Admission admissionOf(const Installation& installation, const Examinee& examinee);

// The refusal for a name that has sat already (an earlier sheet, an interrupted sitting, a
// finished sitting in the register): kept in its designed words, whatever the language.
inline constexpr char16_t alreadySatCaption[] = u"Внимание";
inline constexpr char16_t alreadySatText[] = u"Вы уже сдавали экзамен!!!";

// The refusal for a name that another workstation took for a test a moment ago (its name in
// %1), in the language of section `section`: key nameTakenElsewhere.
QString nameTakenText(const TextSource& texts, const QString& section, const QString& workstation);

} // namespace kevo
