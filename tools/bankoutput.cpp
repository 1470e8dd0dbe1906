#include "tools/bankoutput.h"

#include "core/failure.h"
#include "platform/safesave.h"

#include <QByteArray>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kevo {

void StandardOutput::write(QByteArrayView bytes)
{
    if (m_error != 0 || bytes.isEmpty())
        return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        m_error = errno != 0 ? errno : EIO;
}

void StandardOutput::writeText(const QString& text)
{
    write(QByteArrayView(text.toUtf8()));
}

QString StandardOutput::finish()
{
    errno = 0;
    if (m_error == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
        m_error = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(stdout) != 0 && m_error == 0)
        m_error = errno != 0 ? errno : EIO;
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

QString replaceFileWhole(const QString& path, const QByteArray& bytes)
{
    // A name that leads to a device, a pipe or a folder is no place for a bank: it is refused,
    // not replaced (a link such as /dev/stdout would otherwise give way to a file).
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return QStringLiteral("Not a regular file");
    return saveFileWhole(path, bytes);
}

void writeFileWhole(const QString& path, const QByteArray& bytes)
{
    if (const QString reason = replaceFileWhole(path, bytes); !reason.isEmpty())
        throw Failure(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
}

} // namespace kevo
