#pragma once

#include "core/textsource.h"

#include <QString>
#include <QStringList>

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
    // The same with its %1, %2 ... filled in by values (a value holding "%1" shows as it is).
    QString text(const char* key, const QString& russian, const QStringList& values) const;
    // True when the settings name the office's language (kz or ru), not only default to it.
    bool languageNamed() const { return m_named; }
    // A help text: in the office's language when the settings name one (its "\n" a line break),
    // else in English, as the command line's own grammar is.
    QString help(const char* key, const QString& english) const;
    // The settings the texts come from.
    const TextSource& settings() const { return m_settings; }

private:
    const TextSource& m_settings;
    QString m_language;
    QString m_unit;
    bool m_named = false;
};

} // namespace kevo
