#pragma once

#include <QByteArrayView>
#include <QString>

namespace kevo {

// Puts the data written so far to a file on the disk: fdatasync, FlushFileBuffers on Windows.
// False when the system reports a failure; never throws.
bool syncToDisk(int fd);

// Puts a folder's entries (a file just made in it) on the disk. Windows keeps them without it:
// always true there.
bool syncFolder(const QString& folder);

// A file that only grows, for records that must survive a kill or a power cut: every append
// writes all its bytes at the end and puts them on the disk before it returns. Failures are
// reported by the return value and errorText(), never thrown.
class AppendOnlyFile
{
public:
    AppendOnlyFile() = default;
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Makes a new file; refuses one that exists already (also a link of that name).
    bool create(const QString& path);
    // Opens an existing file to go on appending, after cutting it to `size` bytes when it is
    // longer (a torn last record); the cut is on the disk before it returns.
    bool openAt(const QString& path, qint64 size);

    bool isOpen() const { return m_fd >= 0; }
    // Writes every byte at the end of the file, then syncToDisk. On a short or failed write
    // the file is cut back to its size before the call, so no part of the bytes is left.
    bool append(QByteArrayView bytes);
    void close();

    // The last failure: the step ("create", "open", "truncate", "write", "sync", "sync folder")
    // and the system's text for it, e.g. "No space left on device".
    const QString& errorStep() const { return m_step; }
    const QString& errorText() const { return m_error; }
    qint64 size() const { return m_size; }

private:
    bool fail(const char* step);

    int m_fd = -1;
    qint64 m_size = 0;
    QString m_step;
    QString m_error;
};

} // namespace kevo
