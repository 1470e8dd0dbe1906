#pragma once

#include <QStringList>

namespace kevo {

// Every key the screens, the result sheet, the protocol and the workstation check read from a
// language section (kz, ru) of lang/lang.ini. A missing one shows the built-in text.
const QStringList& languageKeys();

} // namespace kevo
