#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace kevo {

// The parts of a zip package (a Word document, a workbook, a content package) read into memory
// within bounds, so that a hostile archive is refused, not unpacked: at most `maxEntries` parts,
// each at most `maxEntryBytes` and all together `maxTotalBytes` when unpacked (counted as they
// are unpacked, whatever the archive claims), and no part whose name leads out of the package
// (an absolute name or one with ".."). Nothing is ever written to disk.
struct ZipBounds
{
    int maxEntries = 10000;
    qint64 maxEntryBytes = 32ll << 20;
    qint64 maxTotalBytes = 128ll << 20;
};

class ZipPackage
{
public:
    // True when the bytes begin as a zip archive does.
    static bool looksLikeZip(const QByteArray& bytes);

    // Reads the named parts (every part when `wanted` is empty); false with the language key of
    // the reason in `failure` (importNotZip, importZipTooLarge, importZipUnsafeName).
    bool open(const QByteArray& bytes, const QStringList& wanted, const ZipBounds& bounds = {});

    QString failure() const { return m_failure; }
    QString failureValue() const { return m_failureValue; }
    QStringList names() const { return m_names; }
    bool has(const QString& name) const { return m_parts.contains(name); }
    QByteArray part(const QString& name) const { return m_parts.value(name); }

    // Reads one more part after open(); empty when it is not there or is out of bounds.
    QByteArray read(const QString& name);

private:
    QByteArray m_bytes;
    ZipBounds m_bounds;
    QStringList m_names;
    QMap<QString, QByteArray> m_parts;
    qint64 m_total = 0;
    QString m_failure, m_failureValue;
};

// "dir/../a.xml" resolved against a base part's folder; empty when it would leave the package.
QString resolvePartName(const QString& basePart, const QString& target);

// A zip archive of the given parts, in the given order, with one fixed time stamp, so that the
// same parts always give the same bytes.
QByteArray writeZip(const QList<QPair<QString, QByteArray>>& parts);

} // namespace kevo
