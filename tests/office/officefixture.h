#pragma once

#include "banks/banktext.h"
#include "core/category.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include <sys/mount.h>
#include <unistd.h>

namespace kevo::testing {

// A subject's bank of count questions: "<key> вопрос <i>", a right answer and two wrong ones, a
// blank line between questions. Question i starts at line 7 * i (0-based).
inline QStringList fixtureBank(const Category& c, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            lines << QString();
        lines << c.tag << QStringLiteral("%1 вопрос %2").arg(c.key).arg(i)
              << QStringLiteral("+верно %1").arg(i) << QStringLiteral("-неверно %1").arg(i)
              << QStringLiteral("-иначе %1").arg(i) << QStringLiteral("\\/");
    }
    return lines;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder of twelve encoded banks (subdivision/kz, subdivision/ru), each one question above its
// quota.
inline void writeFixtureBanks(const QString& programFolder, int extra = 1)
{
    for (const char* language : {"kz", "ru"}) {
        for (const Category& c : categories())
            writeBytes(programFolder + QStringLiteral("/subdivision/%1/").arg(QLatin1String(language)) +
                           c.bankFile,
                       encodeLines(fixtureBank(c, c.count + extra)));
    }
}

// What the built kevo-bank writes for a source of these lines.
inline QByteArray encodedByTool(const QStringList& lines, const QString& scratch, const QString& key)
{
    const QString source = scratch + QLatin1Char('/') + key + QStringLiteral(".txt");
    const QString output = scratch + QLatin1Char('/') + key + QStringLiteral(".tst");
    writeBytes(source, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    QFile::remove(output);
    QProcess tool;
    tool.start(QStringLiteral(KEVO_BIN_DIR "/kevo-bank"),
               {QStringLiteral("encode"), QStringLiteral("--force"), source, output});
    tool.waitForFinished(30000);
    return readBytes(output);
}

// A tmpfs mounted by the test (root only), unmounted when it goes.
class ScratchMount
{
public:
    ScratchMount() = default;
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount()
    {
        if (!m_dir.isEmpty())
            umount2(m_dir.toLocal8Bit().constData(), MNT_DETACH);
    }
    // Mounts a tmpfs of the given size ("64k") on dir; the reason when it cannot.
    std::optional<QString> mount(const QString& dir, const QByteArray& size)
    {
        if (geteuid() != 0)
            return QStringLiteral("mounting a scratch file system needs root");
        QDir().mkpath(dir);
        m_options = "size=" + size + ",mode=0755";
        if (::mount("tmpfs", dir.toLocal8Bit().constData(), "tmpfs", 0, m_options.constData()) != 0)
            return QStringLiteral("mount -t tmpfs refused");
        m_dir = dir;
        return std::nullopt;
    }
    bool remountReadOnly()
    {
        return ::mount("tmpfs", m_dir.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       m_options.constData()) == 0;
    }

private:
    QString m_dir;
    QByteArray m_options;
};

// Fills a file system until it takes no more bytes.
inline void fillUp(const QString& path)
{
    QFile filler(path);
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
}

} // namespace kevo::testing
