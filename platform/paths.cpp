#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace kevo {

namespace {

QString withSeparator(QString folder)
{
    folder = QDir::toNativeSeparators(folder);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

} // namespace

QString programFolder()
{
    return withSeparator(QCoreApplication::applicationDirPath());
}

QString defaultOutputDir()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Temp\\");
#else
    return withSeparator(QDir::homePath() + QStringLiteral("/Temp"));
#endif
}

QString joinPath(const QString& folder, const QString& relative)
{
    if (folder.isEmpty())
        return QDir::toNativeSeparators(relative);
    return withSeparator(folder) + QDir::toNativeSeparators(relative);
}

bool forceDirectories(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(path);
}

} // namespace kevo
