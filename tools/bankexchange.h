#pragma once

#include <QStringList>

namespace kevo {

// kevo-bank import and export: questions brought in from other formats as a bank source, and a
// bank written out in them. Each returns the command's exit status (0 done, 1 failed, 2 wrong
// arguments); wrongArguments words an argument's fault and prints the usage.
int importQuestions(const QStringList& args, int (*wrongArguments)(const QString&));
int exportQuestions(const QStringList& args, int (*wrongArguments)(const QString&));

} // namespace kevo
