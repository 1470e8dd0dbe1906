#pragma once

#include "register/sittingregister.h"

#include <QString>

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

struct Installation
{
    QString programFolder;    // ends in a separator
    QString languageFilePath; // programFolder + lang/lang.ini
    QString siteFilePath;     // siteFilePath(programFolder); need not exist
    QString outputDir;        // ends in a separator
    RegisterSettings registerSettings;
    BankSetSettings bankSet;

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
