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
// disk, with the office's sealed secret key (the file kevo-admin keygen made) opened by passphrase, as
// kevo-admin sign-banks does: the version one above the set already there, today's date, the unit; writes the
// folder's manifest. A missing bank, another bank beside them, a key file that is no key or a wrong
// passphrase signs and writes nothing. The passphrase is wiped.
PublishedSet publishBankSet(const QString& subdivisionFolder, const QString& keyPath, QByteArray& passphrase,
                            const QString& unit, const TextSource* texts, const QString& language);

} // namespace kevo
