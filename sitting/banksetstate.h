#pragma once

#include "banks/bankset.h"
#include "sitting/installation.h"

#include <QString>

namespace kevo {

// The installation's banks against the office's signed set, as the site file asks for it.
//
// The highest version seen is kept per key in a small file in the output folder
// (Installation::bankSetSeenFile), written when a sound set of a higher version is first seen.
// The output folder, not the register: every installation has one, the check and the sitting
// read it without waiting for a server, and it goes on holding the version while the register is
// unreachable; a workstation whose banks are rolled back to an older signed set is caught there.
struct BankSetState
{
    BankSetCheck check;
    bool keyNamed = false;  // the site file names a public key
    bool keyValid = false;  // ... and it is one
    bool required = false;  // the site file requires the signed set
    qint64 highestSeen = 0; // the highest version seen with this key; 0: none

    // The set is sound but older than one seen before.
    bool older() const { return check.valid() && check.manifest->version < highestSeen; }
    // The banks are the office's signed set, not an older one.
    bool trusted() const { return keyValid && check.valid() && !older(); }
    // The set's version when trusted(), else empty: what the records name.
    QString version() const;
    // No test may start: the site file requires a signed set and the banks are not it.
    bool refusesTests() const { return required && !trusted(); }
    // The office has taken up signed sets: a key is named or a set is required.
    bool inUse() const { return keyNamed || required; }
};

// Reads the manifest, hashes each bank once and reads the highest version seen. Writes nothing.
BankSetState readBankSetState(const Installation& installation);

// A trusted set of a version higher than any seen: its version becomes the highest seen. Gives
// the system's text when the file could not be written, else nothing.
QString rememberBankSet(const Installation& installation, const BankSetState& state);

} // namespace kevo
