#pragma once

#include "core/textsource.h"

#include <QString>

namespace kevo {

// kevo-admin's texts in the office's language: the section [office] (site file, else language
// file) names it (key language, kz or ru; ru when missing or unknown) and the unit (key unit) that
// the reports name. A text missing from the language file is the built-in Russian one.
class AdminTexts
{
public:
    explicit AdminTexts(const TextSource& settings);

    const QString& language() const { return m_language; }
    const QString& unit() const { return m_unit; }
    // The text of key in the office's language section, else russian.
    QString text(const char* key, const QString& russian) const;

private:
    const TextSource& m_settings;
    QString m_language;
    QString m_unit;
};

} // namespace kevo
