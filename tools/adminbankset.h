#pragma once

#include <QStringList>

namespace kevo {

// kevo-admin keygen and sign-banks: the office's key pair and its signed bank set. arguments are
// those after the command name; each returns the exit code.
int runKeygen(const QStringList& arguments);
int runSignBanks(const QStringList& arguments);

} // namespace kevo
