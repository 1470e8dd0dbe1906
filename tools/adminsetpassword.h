#pragma once

#include <QStringList>

namespace kevo {

// kevo-admin set-password: arguments are those after the command name; returns the exit code.
int runSetPassword(const QStringList& arguments);

} // namespace kevo
