/*
 * Works out where the site file lies, from the program folder or from the language file's path,
 * and reads each section from one of two files. The path functions look at the text of the path
 * and not at the disk; SiteSettings opens both files, and fileOf picks one for ReadString and
 * ValueExists, so both answer from the same place.
 */
#include "localisation/sitefile.h"

#include <QDir>
#include <QFileInfo>

namespace kevo {

namespace {

// Where the package puts the program (packaging/package.cmake) and where its site file lies.
const QString packageFolder = QStringLiteral("/opt/kevo");
const QString systemSiteFile = QStringLiteral("/etc/kevo/kevo.ini");

} // namespace

QString siteFilePath(const QString& programFolder)
{
#ifndef Q_OS_WIN
    // Cleaned before comparing, so "/opt/kevo/" and "/opt/kevo" both lead to the system file.
    if (QDir::cleanPath(QDir::fromNativeSeparators(programFolder)) == packageFolder)
        return systemSiteFile;
#endif
    QString folder = QDir::toNativeSeparators(programFolder);
    // An empty folder gets no separator: the result is then the relative "kevo.ini", not a path at
    // the root.
    if (!folder.isEmpty() && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + QStringLiteral("kevo.ini");
}

QString siteFileOfLanguageFile(const QString& languageFilePath)
{
    // Taken from the path alone: the folders need not exist.
    const QFileInfo folder(QFileInfo(QDir::fromNativeSeparators(languageFilePath)).absolutePath());
    // "/opt/kevo/lang/lang.ini" gives the folder "/opt/kevo/lang", whose parent "/opt/kevo" goes
    // to siteFilePath.
    if (folder.fileName().compare(QLatin1String("lang"), Qt::CaseInsensitive) != 0 || folder.isRoot())
        return {};
    return siteFilePath(folder.absolutePath());
}

bool isSiteSection(const QString& section)
{
    const QString name = section.trimmed();
    for (const char* site : {"dir", "register", "supervisor", "office", "import", "banks"}) {
        if (name.compare(QLatin1String(site), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

SiteSettings::SiteSettings(QString languageFilePath, QString siteFilePath)
    : m_language(std::move(languageFilePath)), m_site(std::move(siteFilePath))
{
}

const LanguageFile& SiteSettings::fileOf(const QString& section) const
{
    // A section outside isSiteSection stays with the language file even when the site file has
    // keys under that name.
    if (!m_site.path().isEmpty() && isSiteSection(section) && m_site.SectionHasKeys(section))
        return m_site;
    return m_language;
}

QString SiteSettings::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const
{
    return fileOf(section).ReadString(section, key, defaultValue);
}

bool SiteSettings::ValueExists(const QString& section, const QString& key) const
{
    return fileOf(section).ValueExists(section, key);
}

} // namespace kevo
