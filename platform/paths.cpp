#include "platform/paths.h"

#include "platform/durablefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
    // The levels that are missing, the deepest first.
    QStringList missing;
    for (QString level = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(level);) {
        missing << level;
        const QString parent = QFileInfo(level).path();
        if (parent == level)
            break;
        level = parent;
    }
    if (!QDir().mkpath(path))
        return false;
    // A new folder's name is on the disk only once the folder holding it is synced; until then a
    // power cut takes it away with every file made in it, however well each file was synced.
    bool synced = true;
    for (const QString& level : missing)
        synced = syncFolder(QFileInfo(level).path()) && synced;
    return synced;
}

} // namespace kevo
