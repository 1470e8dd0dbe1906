#pragma once

#include <QStringList>

namespace kevo {

// kevo-admin room and kevo-admin release: arguments are those after the command name; returns
// the exit code.
int runRoom(const QStringList& arguments);
int runRelease(const QStringList& arguments);

} // namespace kevo
