/*
 * Writes records so that they survive a power cut. Small wrappers hide the differences between
 * Windows and POSIX file calls, and AppendOnlyFile builds on them: create or openAt comes first,
 * then any number of appends. m_size is the length up to which the file is known to be good, and a
 * failed write is cut back to it.
 */
#include "platform/durablefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kevo {

namespace {

#ifdef Q_OS_WIN
// Binary mode stops the runtime from turning "\n" into "\r\n", which would make the file longer
// than m_size counts.
int openFile(const QString& path, int flags)
{
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), flags | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
constexpr int createFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND;
constexpr int reopenFlags = _O_WRONLY | _O_APPEND;
long long writeSome(int fd, const char* data, size_t size)
{
    // _write returns an int, so one call is held to 1 GiB; the loop in append() writes the rest.
    return _write(fd, data, static_cast<unsigned>(qMin<size_t>(size, 1u << 30)));
}
bool cutTo(int fd, qint64 size)
{
    return _chsize_s(fd, size) == 0;
}
qint64 fileSize(int fd)
{
    return _lseeki64(fd, 0, SEEK_END);
}
int closeFile(int fd)
{
    return _close(fd);
}
#else
int openFile(const QString& path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
}
// O_APPEND puts each write at the current end, also after the file has been cut. O_EXCL makes
// creation fail when the name exists.
constexpr int createFlags = O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW;
// O_NOFOLLOW refuses a symbolic link as the last part of the path.
constexpr int reopenFlags = O_WRONLY | O_APPEND | O_NOFOLLOW;
long long writeSome(int fd, const char* data, size_t size)
{
    return ::write(fd, data, size);
}
bool cutTo(int fd, qint64 size)
{
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
qint64 fileSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return static_cast<qint64>(st.st_size);
}
int closeFile(int fd)
{
    return ::close(fd);
}
#endif

} // namespace

bool syncToDisk(int fd)
{
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
#elif defined(Q_OS_MACOS)
    return ::fsync(fd) == 0;
#else
    int rc;
    // A signal can interrupt the call before it is done; that is no disk failure, so it is tried
    // again.
    do {
        rc = ::fdatasync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
#endif
}

bool syncFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true;
#else
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

AppendOnlyFile::~AppendOnlyFile()
{
    close();
}

// Takes the text from errno, so callers must keep the failed call's value until here. The constant
// false lets them write "return fail(...)".
bool AppendOnlyFile::fail(const char* step)
{
    m_step = QString::fromLatin1(step);
    m_error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool AppendOnlyFile::create(const QString& path)
{
    close();
    m_fd = openFile(path, createFlags);
    if (m_fd < 0)
        return fail("create");
    m_size = 0;
    // The new name must survive a power cut as well as the records written under it.
    if (!syncFolder(QFileInfo(path).absolutePath()))
        return fail("sync folder");
    return true;
}

bool AppendOnlyFile::openAt(const QString& path, qint64 size)
{
    close();
    m_fd = openFile(path, reopenFlags);
    if (m_fd < 0)
        return fail("open");
    const qint64 now = fileSize(m_fd);
    if (now < 0)
        return fail("size");
    // With size 300, a file of 340 bytes is cut to 300, while one of 280 is not extended: m_size
    // becomes 280, and the caller can see the difference through size().
    if (now > size) {
        if (!cutTo(m_fd, size))
            return fail("truncate");
        if (!syncToDisk(m_fd))
            return fail("sync");
        m_size = size;
    } else {
        m_size = now;
    }
    return true;
}

bool AppendOnlyFile::append(QByteArrayView bytes)
{
    if (m_fd < 0) {
        m_step = QStringLiteral("write");
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    const char* p = bytes.data();
    size_t left = static_cast<size_t>(bytes.size());
    // A write may take only part of the bytes, so it goes on from where the last one stopped.
    // Empty input skips the loop but still syncs.
    while (left > 0) {
        const long long n = writeSome(m_fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so a full disk is reported in its place.
            if (n == 0)
                errno = ENOSPC;
            // Cutting and syncing may overwrite errno, and the report must name the write's own
            // error. If 20 of 50 bytes went in after a size of 300, the file returns to 300.
            const int writeErrno = errno;
            // No part of a record may stay: a later record would be glued to it.
            if (cutTo(m_fd, m_size))
                syncToDisk(m_fd);
            errno = writeErrno;
            return fail("write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (!syncToDisk(m_fd))
        return fail("sync");
    // Moves on only after the sync, so m_size never counts bytes that may not be on the disk.
    m_size += bytes.size();
    return true;
}

// May be called repeatedly, since -1 marks the file as closed; create and openAt rely on this to
// reuse the object.
void AppendOnlyFile::close()
{
    if (m_fd >= 0)
        closeFile(m_fd);
    m_fd = -1;
}

} // namespace kevo
