/*
 * Settles where the result sheets and protocols are stored and explains why one was not saved.
 * OutputDir gives the base folder, which the path functions and ensureOutputFolders take as an
 * argument, so they agree on the "result" and "appel" subfolders. outputFileProblem is for use
 * after a failed save and looks at the disk again to find the cause.
 */
#include "output/outputdir.h"

#include "localisation/systemerror.h"
#include "platform/paths.h"
#include "platform/textrules.h"

#include <QDir>
#include <QFileInfo>

namespace kevo {

QString OutputDir(const SiteSettings& settings)
{
    const QString section = QStringLiteral("dir");
    const LanguageFile& file = settings.fileOf(section);
    if (!file.ValueExists(section, section))
        return defaultOutputDir();
    QString dir = file.ReadString(section, section, QString());
    // Both separators count as an ending, so "/srv/out/" is kept and "/srv/out" gains one.
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

QString sheetPath(const QString& outputDir, const Examinee& examinee)
{
    return joinPath(
        joinPath(outputDir, QStringLiteral("result")),
        examineeFileName(examinee.surname, examinee.name, examinee.patronymic, QStringLiteral(".pdf")));
}

QString protocolPath(const QString& outputDir, const Examinee& examinee)
{
    return joinPath(
        joinPath(outputDir, QStringLiteral("appel")),
        examineeFileName(examinee.surname, examinee.name, examinee.patronymic, QStringLiteral(".txt")));
}

bool ensureOutputFolders(const QString& outputDir)
{
    // Both calls run before the results are combined; a direct && would skip the second folder
    // when the first fails.
    const bool result = forceDirectories(joinPath(outputDir, QStringLiteral("result")));
    const bool appel = forceDirectories(joinPath(outputDir, QStringLiteral("appel")));
    return result && appel;
}

QString outputFileProblem(const QString& path, const QString& saveReason, const TextSource* texts,
                          const QString& language)
{
    const QString folder = QFileInfo(path).absolutePath();
    QString folderReason;
    // Making the folder again serves to obtain the reason. If it succeeds this time, the save's
    // own reason is used below.
    if (!QFileInfo(folder).isDir() && !forceDirectories(folder, folderReason))
        return systemErrorText(texts, language,
                               QDir::toNativeSeparators(folder) + QStringLiteral(": ") + folderReason);
    // Qt's own words for a file it will not replace ("Existing file … is not writable") name no
    // cause: the system is asked for it.
    QString technical = saveReason;
    if (systemErrorKind(saveReason) == SystemErrorKind::Other) {
        // An existing file is asked about itself, a missing one about its folder, where it would
        // have to be created.
        const QString cause = writeAccessProblem(QFileInfo::exists(path) ? path : folder);
        if (!cause.isEmpty())
            technical += QStringLiteral(": ") + cause;
    }
    // The cause is looked up in the joined text, so "not writable: Permission denied" now yields
    // the words for NoPermission.
    return systemErrorText(texts, language, technical);
}

} // namespace kevo
