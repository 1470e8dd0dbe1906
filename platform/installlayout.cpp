/*
 * Builds the installation's relative paths with forward slashes; the two functions taking a
 * program folder pass them through joinPath, which makes the separators native.
 */
#include "platform/installlayout.h"

#include "platform/paths.h"

namespace kevo {

namespace layout {

QString languageFile()
{
    return QStringLiteral("lang/lang.ini");
}

QString bankFolder(const QString& language)
{
    return QStringLiteral("subdivision/") + language;
}

QString bankFile(const QString& language, const QString& fileName)
{
    return bankFolder(language) + QLatin1Char('/') + fileName;
}

QString registerQueue()
{
    return QStringLiteral("register-queue");
}

} // namespace layout

QString languageFilePath(const QString& programFolder)
{
    return joinPath(programFolder, layout::languageFile());
}

QString bankFolderPath(const QString& programFolder, const QString& language)
{
    // On Linux "/opt/app" and "ru" give "/opt/app/subdivision/ru", with no separator at the end.
    return joinPath(programFolder, layout::bankFolder(language));
}

} // namespace kevo
