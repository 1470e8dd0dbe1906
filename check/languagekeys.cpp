/*
 * Gathers names of the language file's keys into one list, built on the first call and kept for
 * the rest of the run. The fixed names of the screens come first, then a key for each entry of
 * categories(), then the verdict, clock and protocol keys and the groups of messages. checkTexts
 * walks the list once for kz and once for ru, asks the language file whether each key exists, and
 * turns what is absent into a warning. The list holds names only, not the wordings that stand in
 * for an absent key.
 */
#include "check/languagekeys.h"

#include "core/category.h"

namespace kevo {

// A name added here makes checkTexts warn wherever lang.ini lacks it in either section. That
// warning makes CheckReport::clean() false but leaves ready() as it was, so kevo --check can still
// exit with 0. A name left out here, or spelled differently from the one the reading code passes,
// is not looked for: when the file lacks it, the built-in text is shown and the check says
// nothing. So a key is renamed here and at its reader together.
const QStringList& languageKeys()
{
    // The lambda runs when control first reaches this line, and C++ makes other threads that
    // arrive meanwhile wait for it. Building inside the function also puts off the call of
    // categories() until then, instead of running it among the initialisers of other files'
    // globals, whose order is not fixed. If the building throws, the list stays unmade and the
    // next call starts again. Nothing called from the lambda may call languageKeys() itself:
    // entering a static's initialisation a second time from within it is undefined behaviour.
    static const QStringList keys = [] {
        // The order here is the order in which the warning names absent keys: with frmSecond and
        // yes lacking in kz alone, checkTexts reports "[kz] frmSecond, yes". Nothing drops
        // repeats, so a name entered twice would be looked up twice and named twice. The keys of a
        // screen share a prefix that is also a key by itself, with the rest joined on without a
        // separator: frmTest, then frmTestbtnNext.
        QStringList k = {
            // registration screen
            QStringLiteral("frmSecond"),
            QStringLiteral("frmSecondlblZvanie"),
            QStringLiteral("frmSecondlblDolzhnost"),
            QStringLiteral("frmSecondlblSerName"),
            QStringLiteral("frmSecondlblName"),
            QStringLiteral("frmSecondlblLastName"),
            QStringLiteral("frmSecondbtnClose"),
            QStringLiteral("frmSecondbtnStart"),
            QStringLiteral("frmSecondlblFirst"),
            QStringLiteral("frmSecondlblStates"),
            // test screen
            QStringLiteral("frmTest"),
            QStringLiteral("frmTestgrpQuestion"),
            QStringLiteral("frmTestgrpRb"),
            QStringLiteral("frmTestgrpKolvoQuestion"),
            QStringLiteral("frmTestlblNumberQuestion"),
            QStringLiteral("frmTestgrpTime"),
            QStringLiteral("frmTestlblTime"),
            QStringLiteral("frmTestbtnPrev"),
            QStringLiteral("frmTestBitBtn1"),
            QStringLiteral("frmTestgrpInfo"),
            QStringLiteral("frmTestlblSerName"),
            QStringLiteral("frmTestlblName"),
            QStringLiteral("frmTestlblLastName"),
            QStringLiteral("frmTestlblZvanie"),
            QStringLiteral("frmTestlblDolzhnost"),
            QStringLiteral("frmTestbtnNext"),
            // results screen
            QStringLiteral("frmLast"),
            QStringLiteral("frmLastbtnClose"),
        };
        // subject names (answers caption, results screen, sheet, protocol)
        for (const Category& c : categories())
            k << c.languageKey();
        // The subject keys just above come from the category table, so a category added there is
        // checked without an edit here. The loops below take plain char literals and widen them
        // through QLatin1String, one character for each byte, so the names in them must stay
        // ASCII: a Cyrillic letter, two bytes in UTF-8, would turn into two wrong characters and
        // the name would no longer match its key in the file.
        k << QStringLiteral("yes") << QStringLiteral("no") // verdicts
          << QStringLiteral("testendtitle") << QStringLiteral("fiveminutes")
          << QStringLiteral("testend")                                    // clock
          << QStringLiteral("appelanswer") << QStringLiteral("appelbal"); // protocol
        // messages of the workstation: bank, sheet, protocol, printing, register
        for (const char* key : {"bankShort",
                                "sheetNotWritten",
                                "sheetNotMade",
                                "protocolNotWritten",
                                "printNoCopy",
                                "printFileUnreadable",
                                "printServiceUnavailable",
                                "printNoDefault",
                                "printUnavailable",
                                "printStopped",
                                "printNotAccepting",
                                "printRefused",
                                "printFailed",
                                "registerUnreachable",
                                "registerDamaged",
                                "registerLocked",
                                "registerNewer",
                                "registerFailed",
                                "registerFallback",
                                "registerQueued",
                                "registerWaiting",
                                "journalIncomplete",
                                "journalCannotStart",
                                "journalRefusedTitle",
                                "journalRefusedQuestion",
                                "journalRunWithout",
                                "journalBack",
                                "nameTakenElsewhere",
                                "supervisorTitle",
                                "supervisorInfo",
                                "supervisorPassword",
                                "supervisorConfirm",
                                "supervisorResume",
                                "supervisorFinish",
                                "supervisorWrongPassword",
                                "supervisorLater",
                                "supervisorBroken",
                                "appelInterruption",
                                "appelJournalBroken",
                                "interruptionResumed",
                                "interruptionFinished",
                                "interruptionConfirmed",
                                "sheetInterruptions",
                                "sheetJournalBroken",
                                "adminPasswordNew",
                                "adminPasswordAgain",
                                "adminPasswordMissing",
                                "adminPasswordsDiffer",
                                "adminPasswordEmpty",
                                "adminPasswordNotWritten",
                                "adminPasswordSet"})
            k << QLatin1String(key);
        // the room and kevo-admin release
        for (const char* key :
             {"roomTitle",          "roomWorkstation",      "roomExaminee",        "roomLanguage",
              "roomStarted",        "roomAnswered",         "roomTimeLeft",        "roomState",
              "roomTesting",        "roomSilent",           "roomInterrupted",     "roomReleased",
              "roomFinished",       "roomPassed",           "roomFailed",          "roomNoVerdict",
              "roomEmpty",          "roomUnavailable",      "releasePassword",     "releaseConfirm",
              "releaseConfirmWord", "releaseWrongPassword", "releaseNotConfirmed", "releaseNotHeld",
              "releaseStillThere",  "releaseDone",          "releaseReason"})
            k << QLatin1String(key);
        // the room window's release button
        for (const char* key :
             {"roomRelease", "roomReleaseChoose", "roomReleaseTitle", "roomReleaseAsk",
              "roomReleaseReasonLabel", "roomReleaseNoReason", "roomReleaseCancel", "roomReleaseNoAnswer"})
            k << QLatin1String(key);
        // the workstation check
        for (const char* key : {"checkTitle",
                                "checkWarning",
                                "checkContinue",
                                "checkAgain",
                                "checkQuit",
                                "checkBanks",
                                "checkBanksOk",
                                "checkBanksFix",
                                "checkBanksSameAnswers",
                                "checkBanksKazakhInRu",
                                "checkBanksRussianInKz",
                                "checkBanksLanguageFix",
                                "checkTexts",
                                "checkTextsOk",
                                "checkTextsMissing",
                                "checkTextsNoFile",
                                "checkTextsFix",
                                "checkTemplate",
                                "checkTemplateOk",
                                "checkTemplateBuiltIn",
                                "checkTemplateFix",
                                "checkTemplateUnknownField",
                                "checkTemplateNoPicture",
                                "checkTemplateNoFont",
                                "checkTemplateNoInterruptions",
                                "checkTemplateWarnFix",
                                "checkFolders",
                                "checkFoldersOk",
                                "checkFoldersCannotMake",
                                "checkFoldersCannotWrite",
                                "checkFoldersFix",
                                "checkSpace",
                                "checkSpaceOk",
                                "checkSpaceLow",
                                "checkSpaceUnknown",
                                "checkSpaceFix",
                                "checkPrinter",
                                "checkPrinterOk",
                                "checkPrinterNoService",
                                "checkPrinterNone",
                                "checkPrinterUnavailable",
                                "checkPrinterStopped",
                                "checkPrinterNotAccepting",
                                "checkPrinterFix",
                                "checkPrinterWithout",
                                "checkFonts",
                                "checkFontsOk",
                                "checkFontsMissing",
                                "checkFontsFix",
                                "checkFontsReplace",
                                "checkRegister",
                                "checkRegisterOk",
                                "checkRegisterFix",
                                "checkAccount",
                                "checkAccountRoot",
                                "checkAccountFix",
                                "checkAccountUser",
                                "checkPassword",
                                "checkPasswordOk",
                                "checkPasswordMissing",
                                "checkPasswordFix"})
            k << QLatin1String(key);
        // the causes of a failed file operation
        for (const char* key : {"sysErrorNoPermission", "sysErrorDiskFull", "sysErrorNotFound",
                                "sysErrorReadOnly", "sysErrorOther"})
            k << QLatin1String(key);
        // The list has to be changeable while the groups are appended. Returned by value, it is
        // moved into the static or built there directly, and from then on it is const, so a caller
        // cannot alter through the reference what a later check looks up.
        return k;
    }();
    // The reference stays valid until the program's statics are destroyed, so checkTexts can loop
    // over the list for both sections without copying it. A caller that needs a changed list can
    // take a copy: QStringList shares its data until one side is written to, and that write leaves
    // this list as it was.
    return keys;
}

} // namespace kevo
