#pragma once

#include "core/textsource.h"
#include "localisation/languagefile.h"

#include <QString>

namespace kevo {

// The office's own settings live in a file of their own, the site file, which no package owns: an
// upgrade never asks about it and never replaces it. It holds the sections [dir] (the output
// folder), [register] (the register of sittings), [supervisor] (the supervisor's password),
// [office] (unit: the unit's name on the office's reports; language: kz or ru, the language of
// kevo-admin's reports and messages and of kevo-office's window, ru by default; screen: the
// workstations' screen size kevo-office previews a question at, "1366x768"), [import] (the
// subject of each category name that files of questions bring, e.g. Конституция=konst) and
// [banks] (publickey: the office's key that signs the bank set; required: yes when only that
// signed set may be used), in the same keys as the language file's sections of those names, read
// by the same rules.
//
// Where it lies (siteFilePath):
//   - the program installed by the package (program folder /opt/kevo/): /etc/kevo/kevo.ini;
//   - any other program folder (a source build, a copied folder): kevo.ini in the program folder.
// The place does not depend on which files exist, so the program, kevo --check and kevo-admin
// always read and write the same file.
//
// Section by section, the site file wins: a section the site file holds (at least one key in it)
// is read from the site file alone; any other section comes from the language file, so an
// installation whose language file holds [dir], [register] or [supervisor] keeps working.
QString siteFilePath(const QString& programFolder);

// The site file of the installation a language file belongs to (programFolder + lang/lang.ini):
// siteFilePath of the folder above the language file's folder. Empty for a language file that
// lies in no folder named lang: such a file belongs to no installation and has no site file.
QString siteFileOfLanguageFile(const QString& languageFilePath);

// The sections the site file may hold.
bool isSiteSection(const QString& section);

// The language file with the site file over it: the texts always from the language file; the
// sections [dir], [register] and [supervisor] from the site file when it holds them. An empty
// site file path: the language file alone.
class SiteSettings : public TextSource
{
public:
    SiteSettings(QString languageFilePath, QString siteFilePath);

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const override;
    bool ValueExists(const QString& section, const QString& key) const;

    // The file a section is read from.
    const LanguageFile& fileOf(const QString& section) const;

    const QString& languageFilePath() const { return m_language.path(); }
    const QString& siteFilePath() const { return m_site.path(); }

private:
    LanguageFile m_language;
    LanguageFile m_site;
};

} // namespace kevo
