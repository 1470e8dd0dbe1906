#pragma once

#include "register/sittingregister.h"

#include <QString>

#include <chrono>

namespace kevo {

// The installation's settings, read once at start and handed to whatever needs them: the program
// folder (language file, banks, templates, pictures), the language file's path, the site file's
// path (the office's own settings, localisation/sitefile.h), the output folder (section "dir")
// and where the register lies (section "register"). Each section is read from the site file when
// it holds it, else from the language file.
// What the site file says of the office's signed bank set (section [banks]): the office's
// public key (publickey=, hexadecimal) and whether the banks must be its signed set
// (required=yes; otherwise a set that does not match is a warning).
struct BankSetSettings
{
    QString publicKey; // as written; empty: none named
    bool required = false;
};

// How long the registration screen waits on the register's claim of a name before the supervisor
// is asked (section [register], claim_patience=, whole seconds): 10 unless set. A value outside
// the bounds is taken as the nearest bound, one that is no whole number as the default; the
// workstation check warns of either, naming what is taken.
struct ClaimPatience
{
    static constexpr std::chrono::seconds standard{10};
    static constexpr std::chrono::seconds least{2};
    static constexpr std::chrono::seconds most{120};

    std::chrono::seconds taken = standard;
    QString written; // the site file's value when it was not taken as it stands; empty otherwise

    static ClaimPatience fromText(const QString& text);
};

struct Installation
{
    QString programFolder;    // ends in a separator
    QString languageFilePath; // programFolder + lang/lang.ini
    QString siteFilePath;     // siteFilePath(programFolder); need not exist
    QString outputDir;        // ends in a separator
    RegisterSettings registerSettings;
    BankSetSettings bankSet;
    ClaimPatience claimPatience;

    // Reads the installation beside the program folder.
    static Installation read(const QString& programFolder);

    // OutputDir + "journal", + "register-queue".
    QString journalFolder() const;
    QString registerQueueFolder() const;
    // programFolder + "subdivision": the banks' folders and the bank set's manifest.
    QString subdivisionFolder() const;
    // OutputDir + "bankset-seen.txt": the highest bank set version this installation has seen.
    QString bankSetSeenFile() const;
};

} // namespace kevo
