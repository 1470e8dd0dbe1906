#pragma once

#include "core/textsource.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kevo {

// The bytes of a language file, read by the rules of LanguageFile below; every read of a file
// goes through one of these. A section's keys are indexed at its first read, so one object must
// not be read from two threads at once.
class LanguageText
{
public:
    explicit LanguageText(const QByteArray& bytes);
    ~LanguageText();
    LanguageText(LanguageText&&) noexcept;
    LanguageText& operator=(LanguageText&&) noexcept;

    // The value of key in section, or nothing when the text has no such key.
    std::optional<QString> value(const QString& section, const QString& key);
    // True when a section of that name holds at least one key.
    bool hasKeys(const QString& section);

private:
    struct Sections;
    QString m_text;
    std::unique_ptr<Sections> m_sections;
};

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
    // True when a section of that name holds at least one key (a line with "=").
    bool SectionHasKeys(const QString& section) const;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace kevo
