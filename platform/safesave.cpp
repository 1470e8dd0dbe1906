#include "platform/safesave.h"

#include "platform/durablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace kevo {

QString saveFileWhole(const QString& path, const QByteArray& bytes)
{
    // The replacement follows a link standing under the name when it opens, and writes to the
    // link's target. A link is therefore removed first; should one be put back before the open,
    // the write is abandoned and begun again.
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (QFileInfo(path).isSymLink()) {
            QFile link(path);
            if (!link.remove())
                return link.errorString();
        }
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        // Unbuffered: every write reaches the system at once and its failure is seen. A buffered
        // write's data goes out only when the file is committed, and a full disk's refusal then
        // is lost: the empty file would take the name.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return file.errorString();
        if (QFileInfo(path).isSymLink()) {
            file.cancelWriting();
            continue;
        }
        if (file.write(bytes) != bytes.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        if (!file.commit())
            return file.errorString();
        // The new content took the name, and its data is on the disk; the name itself is only
        // once its folder is synced. Without it a power cut can leave the earlier file, or none.
        if (!syncFolder(QFileInfo(path).absolutePath()))
            return QStringLiteral("sync folder: ") + QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    return QStringLiteral("a link keeps appearing under the file's name");
}

} // namespace kevo
