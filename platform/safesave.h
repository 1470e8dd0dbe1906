#pragma once

#include <QByteArray>
#include <QString>

namespace kevo {

// Replaces the file at path whole with bytes. The new content is written beside it and takes the
// name only once it is complete and on disk, so a failed or interrupted write leaves the earlier
// file as it was. A link found under the name is replaced by the new file, never written through.
// Returns an empty text when the file is written, else the reason.
QString saveFileWhole(const QString& path, const QByteArray& bytes);

} // namespace kevo
