#pragma once

#include <QString>

namespace kevo {

// Where texts come from: the language file, or a fake in tests. Every read names a default,
// returned when the file, the section or the key is missing.
class TextSource
{
public:
    virtual ~TextSource() = default;
    virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const = 0;
};

} // namespace kevo
