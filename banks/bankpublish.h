#pragma once

#include "core/textsource.h"

#include <QByteArray>
#include <QString>

namespace kevo {

// What publishing the office's bank set came to.
struct PublishedSet
{
    bool signedSet = false;
    qint64 version = 0;
    QString manifestPath;
    QString message; // in the office's language: the version signed, or why nothing was
};

// Signs the twelve banks of subdivisionFolder (the folder holding kz/ and ru/) as they lie on
// disk, with the office's sealed secret key (the file kevo-admin keygen made) opened by passphrase:
// the version given (0: one above the set already there; one not above it is refused), today's
// date, the unit; writes the folder's manifest whole. A missing bank, another bank beside them, a
// key file that is no key or a wrong passphrase signs and writes nothing. The passphrase is wiped.
// kevo-admin sign-banks and the office's window both publish through it; the messages are the
// language file's (section `language`; texts may be null: the built-in Russian).
PublishedSet publishBankSet(const QString& subdivisionFolder, const QString& keyPath, QByteArray& passphrase,
                            const QString& unit, const TextSource* texts, const QString& language,
                            qint64 version = 0);

} // namespace kevo
