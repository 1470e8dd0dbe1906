/*
 * Reads zip archives held in memory and builds new ones. Opening checks signature, entry count and
 * names before anything is unpacked, then hands each wanted entry to the reading method, which
 * stores it in the part map. Both share the archive bytes, the running unpacked total and the
 * failure key. That key also blocks further unpacking until the next open.
 */
#include "exchange/zippackage.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace kevo {

bool ZipPackage::looksLikeZip(const QByteArray& bytes)
{
    // The second signature is the end record, with which an archive without entries begins.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

namespace {

bool unsafeName(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return true;
    // Backslashes count as separators, and only a whole ".." component is refused: "a\..\b" is
    // unsafe, "a..b/c" is not.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

} // namespace

// With base "word/document.xml", target "../media/a.png" starts from [word], drops it at ".." and
// gives "media/a.png"; "/media/a.png" ignores the base. One more ".." would find the list empty
// and give an empty string.
QString resolvePartName(const QString& basePart, const QString& target)
{
    QString t = target;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    if (!t.startsWith(QLatin1Char('/'))) {
        parts = basePart.split(QLatin1Char('/'));
        parts.removeLast();
    }
    for (const QString& p : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

bool ZipPackage::open(const QByteArray& bytes, const QStringList& wanted, const ZipBounds& bounds)
{
    m_bytes = bytes;
    m_bounds = bounds;
    m_parts.clear();
    m_names.clear();
    m_total = 0;
    m_failure.clear();
    QBuffer buffer(&m_bytes);
    QuaZip zip(&buffer);
    if (!looksLikeZip(bytes) || !zip.open(QuaZip::mdUnzip)) {
        m_failure = QStringLiteral("importNotZip");
        return false;
    }
    if (zip.getEntriesCount() > m_bounds.maxEntries) {
        m_failure = QStringLiteral("importZipTooLarge");
        return false;
    }
    m_names = zip.getFileNameList();
    // Every name is checked, wanted or not, so one bad name refuses the archive before any part is
    // unpacked.
    for (const QString& name : m_names)
        if (unsafeName(name)) {
            m_failure = QStringLiteral("importZipUnsafeName");
            m_failureValue = name.left(200);
            return false;
        }
    zip.close();
    // The loop walks the archive's names, so a wanted part that is absent is no failure; has()
    // tells the caller.
    for (const QString& name : m_names) {
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        read(name);
        // The failure key is tested, not the returned bytes, because an empty part is valid.
        if (!m_failure.isEmpty())
            return false;
    }
    return true;
}

QByteArray ZipPackage::read(const QString& name)
{
    if (m_parts.contains(name))
        return m_parts.value(name);
    if (!m_names.contains(name) || !m_failure.isEmpty())
        return {};
    QBuffer buffer(&m_bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name)) {
        m_failure = QStringLiteral("importNotZip");
        return {};
    }
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        m_failure = QStringLiteral("importNotZip");
        return {};
    }
    // Unpacked piece by piece and counted, so that a part that claims one size and unpacks to
    // another (a zip bomb) is stopped at the bound, not after it.
    QByteArray data;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            m_failure = QStringLiteral("importNotZip");
            return {};
        }
        if (n == 0)
            break;
        // Tested before appending: a part of exactly maxEntryBytes passes, one byte more fails.
        // m_total runs across all parts since open(), later reads included.
        if (data.size() + n > m_bounds.maxEntryBytes || m_total + n > m_bounds.maxTotalBytes) {
            m_failure = QStringLiteral("importZipTooLarge");
            m_failureValue = name;
            return {};
        }
        data.append(chunk, n);
        m_total += n;
    }
    file.close();
    // The checksum is verified on closing, so the error is asked for only afterwards and a damaged
    // part is never stored.
    if (file.getZipError() != UNZ_OK) {
        m_failure = QStringLiteral("importNotZip");
        return {};
    }
    m_parts.insert(name, data);
    return data;
}

QByteArray writeZip(const QList<QPair<QString, QByteArray>>& parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    const QDateTime stamp(QDate(2000, 1, 1), QTime(0, 0));
    for (const auto& [name, data] : parts) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(name);
        info.dateTime = stamp;
        if (!file.open(QIODevice::WriteOnly, info))
            return {};
        file.write(data);
        file.close();
    }
    // Closing writes the central directory, without which the bytes are no readable archive.
    zip.close();
    return bytes;
}

} // namespace kevo
