#include "platform/safesave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
        if (!file.open(QIODevice::WriteOnly))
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
        return {};
    }
    return QStringLiteral("a link keeps appearing under the file's name");
}

} // namespace kevo
