#include "sitting/installation.h"

#include "journal/journalrecords.h"
#include "localisation/sitefile.h"
#include "output/outputdir.h"
#include "platform/installlayout.h"
#include "platform/paths.h"

namespace kevo {

Installation Installation::read(const QString& programFolder)
{
    Installation installation;
    installation.programFolder = programFolder;
    installation.languageFilePath = kevo::languageFilePath(programFolder);
    installation.siteFilePath = kevo::siteFilePath(programFolder);
    const SiteSettings settings(installation.languageFilePath, installation.siteFilePath);
    installation.outputDir = OutputDir(settings);
    installation.registerSettings = RegisterSettings::fromLanguageFile(settings, installation.outputDir);
    return installation;
}

QString Installation::journalFolder() const
{
    return kevo::journalFolder(outputDir);
}

QString Installation::registerQueueFolder() const
{
    return joinPath(outputDir, layout::registerQueue());
}

} // namespace kevo
