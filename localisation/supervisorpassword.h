#pragma once

#include <QString>

namespace kevo {

// The supervisor's password, kept as a salted PBKDF2-SHA256 hash, never in the clear, in the
// section "supervisor" of the site file (localisation/sitefile.h) or, when the site file holds no
// such section, of the language file:
//
//   [supervisor]
//   algorithm=pbkdf2-sha256
//   iterations=310000
//   salt=<16 random bytes, hex>
//   hash=<32 bytes derived from the password's UTF-8, hex>
//
// There is no built-in password: until one is set, there is none.

enum class SupervisorPasswordState {
    NotSet,     // no "hash" in the section
    Set,
    Unreadable, // a hash is there, but the entries around it are damaged: no password matches
};

inline constexpr int defaultPasswordIterations = 310000;

// PBKDF2 with HMAC-SHA256 (RFC 8018): `length` bytes derived from the password's bytes and the
// salt over `iterations` rounds; empty for a count or length below 1. Built on Qt Core alone.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

// The password of an installation: read from the site file when it holds [supervisor], else from
// the language file (an empty site file path: the language file alone).
SupervisorPasswordState supervisorPasswordState(const QString& languageFilePath, const QString& siteFilePath);

// True unless NotSet: a damaged entry still counts as a password, so damage does not turn the
// supervisor's check into a mere confirmation.
bool supervisorPasswordIsSet(const QString& languageFilePath, const QString& siteFilePath);

// True when the password matches the one set; false when none is set or the entry is damaged.
bool checkSupervisorPassword(const QString& languageFilePath, const QString& siteFilePath,
                             const QString& password);

// The same, given the language file only: the site file is the one of the installation the
// language file belongs to (siteFileOfLanguageFile), none for a language file outside a lang/
// folder.
SupervisorPasswordState supervisorPasswordState(const QString& languageFilePath);
bool supervisorPasswordIsSet(const QString& languageFilePath);
bool checkSupervisorPassword(const QString& languageFilePath, const QString& password);

// Sets the password: writes the section "supervisor" into an existing file, replacing
// the section's first occurrence (or adding it at the end) and leaving every other byte of the
// file as it was, in the file's own encoding (UTF-8 with or without its byte-order mark, any
// 8-bit text, UTF-16 LE or BE with its mark) and line ends. The file is replaced whole.
// Returns an empty text when done, else why not (in English). An empty password is refused.
QString setSupervisorPassword(const QString& iniFilePath, const QString& password,
                              int iterations = defaultPasswordIterations);

// Sets the password in a site file: as setSupervisorPassword, but the file (and its folder) is
// made when missing, and the file is left readable by all (the program reads it as the
// workstation's user) and writable by its owner alone.
QString setSiteSupervisorPassword(const QString& siteFilePath, const QString& password,
                                  int iterations = defaultPasswordIterations);

} // namespace kevo
