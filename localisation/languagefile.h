#pragma once

#include "core/textsource.h"

#include <QString>

namespace kevo {

// The read-only INI file of texts (lang/lang.ini), read the way the Windows private-profile
// functions read it: section and key names without regard to case; the default for a missing
// file, section or key; an empty value as empty; values cut to 2047 characters. Opening only
// records the path; every read sees the file as it is at that moment.
class LanguageFile : public TextSource
{
public:
    explicit LanguageFile(QString path);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override;
    bool ValueExists(const QString& section, const QString& key) const;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace kevo
