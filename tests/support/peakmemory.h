#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kevo::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif
#else
inline constexpr bool underAddressSanitizer = false;
#endif

// The highest resident memory of this process since the last reset, in bytes; -1 when the
// system does not tell. The sanitizers' own bookkeeping makes the figure meaningless under them.
class PeakMemory
{
public:
    // Starts a new measurement from the memory in use now; false when the peak cannot be reset.
    static bool reset()
    {
#ifdef __GLIBC__
        ::malloc_trim(0); // memory freed earlier would otherwise hide a new peak
#endif
        const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, "5", 1) == 1;
        ::close(fd);
        return ok;
    }

    static qint64 peakBytes()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return -1;
    }
};

} // namespace kevo::testing
