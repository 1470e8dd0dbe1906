#pragma once

#include "platform/printer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kevo {

// One item of the workstation check, worded in the check's language.
struct CheckItem
{
    enum Status { Passed, Warning, Failed };
    Status status = Passed;
    QString title;  // what was checked ("Принтер")
    QString reason; // what was found
    QString remedy; // what to do; empty when passed
};

struct CheckReport
{
    QList<CheckItem> items;
    QString section;     // the language the items are worded in: "kz" or "ru"
    QString titleText;   // the check's heading in that language
    QString warningWord; // the mark of a warning in that language
    QStringList buttonTexts; // "Continue anyway", "Check again", "Exit" in that language

    // No item failed (warnings allowed): the workstation can take examinees.
    bool ready() const;
    // Every item passed.
    bool clean() const;
    // One line per item, marked by checkMark: "✔ title: reason", "✗ title: reason. remedy",
    // "⚠ (warning word) title: reason. remedy". Both the start list and kevo --check show it.
    QString text() const;
};

// The mark of an item's status: ✔ passed, ⚠ warning, ✗ failed.
QString checkMark(CheckItem::Status status);

// The check runs under the root account (never on Windows).
bool runningAsRoot();

// What the check looks at, and the parts a test replaces.
struct CheckSetup
{
    QString programFolder; // ends in a separator
    QString section;       // language of the texts: "kz" or "ru"
    // The default printer's state; the system's print service unless replaced.
    std::function<PrintOutcome()> printerReadiness;
    // Less than this in the output folder's file system fails the check.
    qint64 minimumFreeBytes = 200LL * 1024 * 1024;
    // The font families the result sheet asks for; each must have an installed face (itself or
    // its metric twin) that holds every Kazakh letter.
    QStringList sheetFamilies = {QStringLiteral("Times New Roman"), QStringLiteral("Arial")};
    // Run as root: the list says that what it saw is root's (a warning), and what the check made in
    // another account's output folder is handed to that folder's owner.
    bool asRoot = runningAsRoot();
};

// The language of the check when none is asked for: Kazakh under a Kazakh system locale, else
// Russian.
QString defaultCheckSection();

// Checks the installation in setup.programFolder: the banks of both languages can make a test
// (the rules of kevo-bank check) and are written in their folder's language (warning), they are
// the office's signed bank set when the site file names its key (failed when the site file
// requires it, else a warning; the newest version seen is kept in the output folder), every text
// key is present in both language sections (warning), the result sheet templates parse (what the
// program would use with changes or flaws: warning), the output folders (sheets, protocols,
// journals, the register's queue) exist or can be made and take a file, there is free space for
// them, the default printer accepts jobs (warning: the sheets are still kept as PDF), an installed
// font covers the Kazakh letters, the register of sittings answers (warning), a supervisor
// password is set (warning); run as root, that it was (warning). Needs a QGuiApplication (fonts).
// Never throws. Makes only what the program makes itself (the output folders, the register
// file); the probe file is removed.
CheckReport checkWorkstation(const CheckSetup& setup);

} // namespace kevo
