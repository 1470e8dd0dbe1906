#pragma once

#include "officework/admintexts.h"

#include <QString>
#include <QStringList>

namespace kevo {

// kevo-admin's words for a wrong argument, in the office's language, each naming what would be
// right. The option names themselves are the command line's and stay as they are.

// "%1 is not an option of %2; its options: %3".
QString unknownOptionText(const AdminTexts& t, const QString& option, const QString& command,
                          const QStringList& allowed);
// "%1 needs a value".
QString needsValueText(const AdminTexts& t, const QString& option);
// "an argument %1 that command %2 does not take".
QString unexpectedArgumentText(const AdminTexts& t, const QString& argument, const QString& command);
// "--language: %1 is not a test language; the languages: kz, ru".
QString languageArgumentText(const AdminTexts& t, const QString& value);
// The line after every wrong argument: where the usage is.
QString usageHintText(const AdminTexts& t, const QString& command);

} // namespace kevo
