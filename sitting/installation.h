#pragma once

#include "register/sittingregister.h"

#include <QString>

namespace kevo {

// The installation's settings, read once at start and handed to whatever needs them: the program
// folder (language file, banks, templates, pictures), the language file's path, the output folder
// (its section "dir", else the default) and where the register lies.
struct Installation
{
    QString programFolder;    // ends in a separator
    QString languageFilePath; // programFolder + lang/lang.ini
    QString outputDir;        // ends in a separator
    RegisterSettings registerSettings;

    // Reads the installation beside the program folder.
    static Installation read(const QString& programFolder);

    // OutputDir + "journal", + "register-queue".
    QString journalFolder() const;
    QString registerQueueFolder() const;
};

} // namespace kevo
