#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kevo {

// What kevo-bank writes: its standard output, and the encoded bank files.

// The standard output of kevo-bank. Every write is checked: the first failure is kept, and the
// writes after it are dropped. finish() flushes and closes the output; a report that did not
// reach its reader (a full disk, a closed output) is a failure of the command.
class StandardOutput
{
public:
    void write(QByteArrayView bytes);
    void writeText(const QString& text);

    // Flushes and closes the standard output. Returns an empty text when everything written
    // reached it, else the system's reason. Called once, at the end.
    QString finish();

private:
    int m_error = 0;
};

// Replaces a file whole with the given bytes; a failure leaves the old file as it was, and a link
// under the name is replaced, not written through. A name that leads to anything but a regular
// file (a device, a pipe, a folder) is refused. Returns an empty text when the file was written,
// else the system's reason ("Not a regular file" for such a name).
QString replaceFileWhole(const QString& path, const QByteArray& bytes);
// The same; throws kevo::Failure("Cannot write file "<path>". <reason>").
void writeFileWhole(const QString& path, const QByteArray& bytes);

} // namespace kevo
