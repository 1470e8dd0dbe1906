#pragma once

#include <QString>
#include <QStringList>

namespace kevo {

// Where texts come from: the language file, or a fake in tests. Every read names a default,
// returned when the file, the section or the key is missing.
class TextSource
{
public:
    virtual ~TextSource() = default;
    virtual QString ReadString(const QString& section, const QString& key,
                               const QString& defaultValue) const = 0;
};

// `text` with %1 ... %9 replaced by values[0] ... in one pass, so a value that holds "%2" stays as
// it is. A placeholder with no value stays as written.
QString fillIn(const QString& text, const QStringList& values);

} // namespace kevo
