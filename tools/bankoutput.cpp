#include "tools/bankoutput.h"

#include <QByteArray>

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

} // namespace kevo
