#include "platform/paths.h"

#include "platform/durablefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

bool forceDirectories(const QString& path, QString& reason)
{
    errno = 0;
    if (forceDirectories(path))
        return true;
    // The failed mkdir of the deepest level it reached left its cause in errno; "exists" there
    // means a file stands where a folder should be.
    const int cause = errno == EEXIST ? ENOTDIR : errno;
    reason = path.isEmpty() ? QStringLiteral("no folder named")
             : cause != 0   ? qt_error_string(cause)
                            : QStringLiteral("cannot be made");
    return false;
}

QString writeAccessProblem(const QString& path)
{
#ifdef Q_OS_UNIX
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return qt_error_string(errno);
#else
    Q_UNUSED(path);
#endif
    return {};
}

} // namespace kevo
