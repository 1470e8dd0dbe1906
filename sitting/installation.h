#pragma once

#include "register/sittingregister.h"

#include <QString>

namespace kevo {

// The installation's settings, read once at start and handed to whatever needs them: the program
// folder (language file, banks, templates, pictures), the language file's path, the site file's
// path (the office's own settings, localisation/sitefile.h), the output folder (section "dir")
// and where the register lies (section "register"). Each section is read from the site file when
// it holds it, else from the language file.
struct Installation
{
    QString programFolder;    // ends in a separator
    QString languageFilePath; // programFolder + lang/lang.ini
    QString siteFilePath;     // siteFilePath(programFolder); need not exist
    QString outputDir;        // ends in a separator
    RegisterSettings registerSettings;

    // Reads the installation beside the program folder.
    static Installation read(const QString& programFolder);

    // OutputDir + "journal", + "register-queue".
    QString journalFolder() const;
    QString registerQueueFolder() const;
};

} // namespace kevo
