#include "sitting/installation.h"

#include "journal/journalrecords.h"
#include "localisation/languagefile.h"
#include "output/outputdir.h"
#include "platform/paths.h"

namespace kevo {

Installation Installation::read(const QString& programFolder)
{
    Installation installation;
    installation.programFolder = programFolder;
    installation.languageFilePath = joinPath(programFolder, QStringLiteral("lang/lang.ini"));
    const LanguageFile texts(installation.languageFilePath);
    installation.outputDir = OutputDir(texts);
    installation.registerSettings = RegisterSettings::fromLanguageFile(texts, installation.outputDir);
    return installation;
}

QString Installation::journalFolder() const
{
    return kevo::journalFolder(outputDir);
}

QString Installation::registerQueueFolder() const
{
    return joinPath(outputDir, QStringLiteral("register-queue"));
}

} // namespace kevo
