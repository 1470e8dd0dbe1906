#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kevo {

// The office's signed bank set: the twelve banks of subdivision/kz and subdivision/ru with a
// manifest, subdivision/bankset.txt, that names a version (it only grows), the date, the unit and
// each bank's SHA-256, signed with the office's Ed25519 key. docs/bankset.md is the format.

// The manifest's file name in the subdivision folder.
inline constexpr char bankSetFileName[] = "bankset.txt";
// A manifest larger than this is no manifest (twelve lines of banks and a few others).
inline constexpr qsizetype bankSetMaximumSize = 64 * 1024;

struct BankSetEntry
{
    QString path;      // "kz/konst.tst": the language folder, a slash, the bank's file name
    QByteArray sha256; // 32 bytes
};

struct BankSetManifest
{
    qint64 version = 0;
    QDate date;
    QString unit;
    QByteArray publicKey;      // 32 bytes: the key the set says it is signed with
    QList<BankSetEntry> banks; // in the manifest's order
    QByteArray signature;      // 64 bytes
    QByteArray signedBytes;    // the manifest's bytes the signature covers
};

// Reads a manifest's bytes. Nothing (and the 1-based line of the first fault in *faultLine, 0 for
// the file as a whole) when they are no manifest of this format. Does not check the signature.
std::optional<BankSetManifest> readBankSetManifest(const QByteArray& bytes, int* faultLine = nullptr);

// The manifest's text up to its signature line: what is signed.
QByteArray bankSetSignedText(const BankSetManifest& manifest);

// The signature is the one of manifest.publicKey over manifest.signedBytes.
bool bankSetSignatureValid(const BankSetManifest& manifest);

// Keys in the site file and in messages: lowercase hexadecimal. Nothing for a text that is no
// 32-byte key.
std::optional<QByteArray> publicKeyFromText(const QString& text);
QString publicKeyText(const QByteArray& key);

// The bank file names a set holds: every "<language>/<subject key>.tst" of both languages.
QStringList bankSetPaths();

// What a workstation's banks are against the set signed by the key it trusts.
struct BankSetCheck
{
    enum class Outcome {
        Valid,        // every bank is the signed set's, and nothing else lies beside them
        NoSet,        // no manifest
        Unreadable,   // the manifest cannot be read (detail: the system's text)
        Malformed,    // not a manifest of this format (line: where)
        OtherKey,     // signed with another key than the trusted one
        BadSignature, // the trusted key's, but the signature does not match: the manifest was edited
        BanksDiffer,  // the manifest is sound; banks are changed, missing or extra
    };
    Outcome outcome = Outcome::NoSet;
    std::optional<BankSetManifest> manifest; // read (from Malformed on: nothing)
    int line = 0;
    QString detail;
    QStringList changed; // banks of the set whose bytes differ
    QStringList missing; // banks of the set that are not there
    QStringList extra;   // banks (*.tst in kz/, ru/) the set does not name

    bool valid() const { return outcome == Outcome::Valid; }
};

// Checks the banks of subdivisionFolder (the folder holding kz/, ru/ and the manifest) against
// the set signed by trustedKey (32 bytes). Reads the manifest and hashes each bank once.
BankSetCheck checkBankSet(const QString& subdivisionFolder, const QByteArray& trustedKey);

// ---- the office's side: the key pair and the signing

// The office's key pair. The secret key file holds the secret key encrypted with a key derived
// from the passphrase (Argon2id), never in the clear.
struct KeyPair
{
    QByteArray publicKey; // 32 bytes
    QByteArray secretKey; // 64 bytes (libsodium's form: seed and public key)
};

// A new key pair.
KeyPair makeKeyPair();

// The secret key file's bytes: the secret key sealed with the passphrase.
QByteArray sealSecretKey(const KeyPair& pair, const QByteArray& passphrase);

// What opening a secret key file gave.
struct OpenedKey
{
    enum class Outcome { Opened, NotAKeyFile, WrongPassphrase, OutOfMemory };
    Outcome outcome = Outcome::NotAKeyFile;
    KeyPair pair;
};
OpenedKey openSecretKey(const QByteArray& fileBytes, const QByteArray& passphrase);

// A manifest's text, signed: manifest's version, date, unit and banks, its publicKey and
// signature set from pair.
QByteArray signBankSet(BankSetManifest& manifest, const KeyPair& pair);

// Overwrites the bytes of a secret (a key, a passphrase) before they are let go.
void wipe(QByteArray& secret);

} // namespace kevo
