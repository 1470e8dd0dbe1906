#include "output/outputdir.h"

#include "platform/paths.h"
#include "platform/textrules.h"

#include <QDir>

namespace kevo {

QString OutputDir(const SiteSettings& settings)
{
    const QString section = QStringLiteral("dir");
    const LanguageFile& file = settings.fileOf(section);
    if (!file.ValueExists(section, section))
        return defaultOutputDir();
    QString dir = file.ReadString(section, section, QString());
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
    const bool result = forceDirectories(joinPath(outputDir, QStringLiteral("result")));
    const bool appel = forceDirectories(joinPath(outputDir, QStringLiteral("appel")));
    return result && appel;
}

} // namespace kevo
