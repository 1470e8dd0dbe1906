/*
 * Reads, writes and checks a signed manifest of bank files, and keeps the signing key in a text
 * file sealed with a passphrase. On the checking side the bytes are parsed, the key is compared,
 * the signature is verified over the bytes as read, and only then are the banks hashed. On the
 * signing side a key pair goes into the manifest, the text is built from its fields and the
 * signature is appended. Writer and reader must agree on headings, field names and line order, so
 * a change to one needs the same change in the other.
 */
#include "banks/bankset.h"

#include "core/category.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sodium.h>

namespace kevo {

namespace {

// Both headings are compared whole, so changing either makes the files already written unreadable
// here.
const QByteArray manifestHeading = QByteArrayLiteral("KEVO bank set 1");
const QByteArray keyFileHeading = QByteArrayLiteral("KEVO secret key 1");
const QString languageFolders[] = {QStringLiteral("kz"), QStringLiteral("ru")};

// passphraseKey and randomBytes do not call this themselves: sealSecretKey and openSecretKey do so
// before using them.
void ensureSodium()
{
    // Safe to call again and from several threads; fails only without a source of randomness.
    if (sodium_init() < 0)
        qFatal("libsodium cannot start: no source of random numbers");
}

// The length must be exact: 32 bytes are 64 digits. Capitals are refused, so a value has one
// spelling only, the one toHex() writes.
bool isLowerHex(const QByteArray& text, qsizetype bytes)
{
    if (text.size() != 2 * bytes)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The lines of a text file with their line ends (LF; a CR before it is the line's own).
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    // Keeping the line ends makes the sizes of the lines add up to the size of the input, which
    // readBankSetManifest needs to find where the signed part stops. "a\nb" gives "a\n" and "b"; a
    // final LF adds no empty line.
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(from, next - from);
        from = next;
    }
    return lines;
}

// Takes off one LF and then one CR, so lines ending in CR LF parse too. The signed bytes keep
// their CRs, however, so converting the line ends of a signed manifest still spoils its signature.
QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// "name: value" with the expected name; the value after the one space.
bool field(const QByteArray& line, const char* name, QByteArray& value)
{
    // The colon and exactly one space belong to the prefix; any further space becomes part of the
    // value. An empty value is accepted here and left to the caller, and value is untouched when
    // the name does not match.
    const QByteArray prefix = QByteArray(name) + ": ";
    if (!line.startsWith(prefix))
        return false;
    value = line.mid(prefix.size());
    return true;
}

// A whole number of 1 to 18 digits without a sign or a leading zero.
std::optional<qint64> positiveNumber(const QByteArray& text)
{
    // Eighteen digits stay below the qint64 limit of about 9.22e18, so the loop cannot overflow.
    // Refusing a leading zero also refuses "0" itself.
    if (text.isEmpty() || text.size() > 18 || text[0] == '0')
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // For "407" the value goes 4, 40, 407.
        value = value * 10 + (c - '0');
    }
    return value;
}

// Exact, case-sensitive match. checkBankSet joins the manifest's paths to the folder, so a path
// must be one of the known names before it is accepted.
bool isBankPath(const QString& path)
{
    return bankSetPaths().contains(path);
}

// The result means something only when readable comes back true: a file that does not open gives
// an empty array, and a read that breaks off clears the flag too.
QByteArray sha256Of(const QString& path, bool& readable)
{
    QFile file(path);
    readable = file.open(QIODevice::ReadOnly);
    if (!readable)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    readable = hash.addData(&file);
    return hash.result();
}

} // namespace

// The order is all of kz, then all of ru, each in the order of categories(). A new category
// therefore widens the set of accepted paths by two.
QStringList bankSetPaths()
{
    QStringList paths;
    for (const QString& language : languageFolders) {
        for (const Category& c : categories())
            paths << language + QLatin1Char('/') + c.key + QStringLiteral(".tst");
    }
    return paths;
}

// Lines are taken in fixed order and the first fault ends the reading. List index n is reported as
// line n + 1, so a bad version in lines[1] gives 2. On success *faultLine is not written.
std::optional<BankSetManifest> readBankSetManifest(const QByteArray& bytes, int* faultLine)
{
    int fault = 0;
    const auto refuse = [&](int line) -> std::optional<BankSetManifest> {
        fault = line;
        if (faultLine)
            *faultLine = fault;
        return std::nullopt;
    };
    if (bytes.isEmpty() || bytes.size() > bankSetMaximumSize)
        return refuse(0);
    const QList<QByteArray> lines = linesOf(bytes);
    // heading, version, date, unit, key, at least one bank, signature
    if (lines.size() < 7)
        return refuse(0);
    BankSetManifest m;
    QByteArray value;
    if (withoutLineEnd(lines[0]) != manifestHeading)
        return refuse(1);
    if (!field(withoutLineEnd(lines[1]), "version", value))
        return refuse(2);
    const std::optional<qint64> version = positiveNumber(value);
    if (!version)
        return refuse(2);
    m.version = *version;
    if (!field(withoutLineEnd(lines[2]), "date", value))
        return refuse(3);
    m.date = QDate::fromString(QString::fromLatin1(value), QStringLiteral("yyyy-MM-dd"));
    // The length test holds the date to the full ten characters, as in 2025-03-09.
    if (!m.date.isValid() || value.size() != 10)
        return refuse(3);
    if (!field(withoutLineEnd(lines[3]), "unit", value))
        return refuse(4);
    const QString unit = QString::fromUtf8(value);
    // Bytes that are not UTF-8 decode to replacement characters, which encode to different bytes,
    // so the round trip exposes them. A CR can still be here when the line ended in more than one.
    if (unit.toUtf8() != value || unit.contains(QLatin1Char('\r')))
        return refuse(4); // not UTF-8
    m.unit = unit;
    if (!field(withoutLineEnd(lines[4]), "key", value) || !isLowerHex(value, crypto_sign_PUBLICKEYBYTES))
        return refuse(5);
    m.publicKey = QByteArray::fromHex(value);

    QSet<QString> seen;
    qsizetype i = 5;
    // Everything between the key line and the last line must be a bank. With twelve banks there
    // are 18 lines: indexes 5 to 16 are banks, and i stops at 17, the signature. An empty line
    // after the signature would make the signature be read as a bank and refused.
    for (; i < lines.size() - 1; ++i) {
        const QByteArray line = withoutLineEnd(lines[i]);
        if (!field(line, "bank", value))
            return refuse(int(i + 1));
        // The hash has no spaces, so the last space is the one that separates it from the path.
        const qsizetype space = value.lastIndexOf(' ');
        if (space < 0)
            return refuse(int(i + 1));
        const QString path = QString::fromLatin1(value.left(space));
        const QByteArray hash = value.mid(space + 1);
        // A path named twice is refused, so no bank can have two hashes.
        if (!isBankPath(path) || seen.contains(path) || !isLowerHex(hash, 32))
            return refuse(int(i + 1));
        seen.insert(path);
        m.banks << BankSetEntry{path, QByteArray::fromHex(hash)};
    }
    if (m.banks.isEmpty())
        return refuse(int(i + 1));
    // The last line is the signature, over every byte before it.
    if (!field(withoutLineEnd(lines[i]), "signature", value) || !isLowerHex(value, crypto_sign_BYTES))
        return refuse(int(i + 1));
    m.signature = QByteArray::fromHex(value);
    // Cut from the original bytes, not rebuilt from the fields, so the signature is checked
    // against exactly what stood in the file.
    m.signedBytes = bytes.left(bytes.size() - lines[i].size());
    if (!m.signedBytes.endsWith('\n'))
        return refuse(int(i));
    return m;
}

// The field order is the one readBankSetManifest expects, and each line ends in a bare LF. Banks
// keep the order of the list, so the same fields give the same text.
QByteArray bankSetSignedText(const BankSetManifest& manifest)
{
    QByteArray text = manifestHeading + '\n';
    text += "version: " + QByteArray::number(manifest.version) + '\n';
    text += "date: " + manifest.date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '\n';
    // One line: the unit's line breaks would end the field.
    text += "unit: " + manifest.unit.simplified().toUtf8() + '\n';
    text += "key: " + manifest.publicKey.toHex() + '\n';
    for (const BankSetEntry& bank : manifest.banks)
        text += "bank: " + bank.path.toLatin1() + ' ' + bank.sha256.toHex() + '\n';
    return text;
}

// Proves only that the manifest matches the key it names itself. Whether that key is the expected
// one must be settled by the caller, as checkBankSet does beforehand.
bool bankSetSignatureValid(const BankSetManifest& manifest)
{
    ensureSodium();
    // libsodium reads fixed lengths from these pointers, so a shorter array must be turned away
    // first.
    if (manifest.publicKey.size() != crypto_sign_PUBLICKEYBYTES ||
        manifest.signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(manifest.signature.constData()),
               reinterpret_cast<const unsigned char*>(manifest.signedBytes.constData()),
               static_cast<unsigned long long>(manifest.signedBytes.size()),
               reinterpret_cast<const unsigned char*>(manifest.publicKey.constData())) == 0;
}

// More lenient than the manifest: surrounding spaces and capitals are accepted, as the text may be
// typed or pasted. A character outside Latin-1 becomes a question mark and fails the hexadecimal
// test.
std::optional<QByteArray> publicKeyFromText(const QString& text)
{
    const QByteArray hex = text.trimmed().toLower().toLatin1();
    if (!isLowerHex(hex, crypto_sign_PUBLICKEYBYTES))
        return std::nullopt;
    return QByteArray::fromHex(hex);
}

// toHex() writes lowercase, so publicKeyFromText reads the result back to the same key.
QString publicKeyText(const QByteArray& key)
{
    return QString::fromLatin1(key.toHex());
}

// Each stage returns at its first failure, so the lists of changed, missing and extra banks are
// filled only once the signature has matched.
BankSetCheck checkBankSet(const QString& subdivisionFolder, const QByteArray& trustedKey)
{
    BankSetCheck check;
    const QDir folder(subdivisionFolder);
    QFile file(folder.filePath(QString::fromLatin1(bankSetFileName)));
    // Asked before opening, so that an absent manifest is told apart from one that is there but
    // does not open.
    if (!file.exists()) {
        check.outcome = BankSetCheck::Outcome::NoSet;
        return check;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        check.outcome = BankSetCheck::Outcome::Unreadable;
        check.detail = file.errorString();
        return check;
    }
    // One byte over the limit is enough for readBankSetManifest to refuse an oversized file,
    // without loading the rest of it.
    const QByteArray bytes = file.read(bankSetMaximumSize + 1);
    check.manifest = readBankSetManifest(bytes, &check.line);
    if (!check.manifest) {
        check.outcome = BankSetCheck::Outcome::Malformed;
        return check;
    }
    // Must come before the signature check, which uses the key in the manifest: a set correctly
    // signed with some other key would pass that check.
    if (check.manifest->publicKey != trustedKey) {
        check.outcome = BankSetCheck::Outcome::OtherKey;
        return check;
    }
    if (!bankSetSignatureValid(*check.manifest)) {
        check.outcome = BankSetCheck::Outcome::BadSignature;
        return check;
    }
    QSet<QString> named;
    for (const BankSetEntry& bank : check.manifest->banks) {
        named.insert(bank.path);
        const QString path = folder.filePath(bank.path);
        if (!QFileInfo(path).isFile()) {
            check.missing << bank.path;
            // Skips the hashing, so a missing bank is not listed as changed as well.
            continue;
        }
        bool readable = false;
        // sha256Of runs first and sets readable, which is tested after it. A bank that is there
        // but cannot be read counts as changed.
        if (sha256Of(path, readable) != bank.sha256 || !readable)
            check.changed << bank.path;
    }
    // Whatever the program could take for a bank: any .tst in a language folder, in any case.
    for (const QString& language : languageFolders) {
        // Name filters ignore case unless told otherwise, and hidden and system files are asked
        // for explicitly. A language folder that does not exist gives an empty list.
        const QStringList files =
            QDir(folder.filePath(language))
                .entryList({QStringLiteral("*.tst")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : files) {
            const QString path = language + QLatin1Char('/') + name;
            // This comparison does respect case: with "kz/konst.tst" in the manifest, a file
            // listed as "KONST.TST" is extra.
            if (!named.contains(path))
                check.extra << path;
        }
    }
    check.outcome = check.changed.isEmpty() && check.missing.isEmpty() && check.extra.isEmpty()
                        ? BankSetCheck::Outcome::Valid
                        : BankSetCheck::Outcome::BanksDiffer;
    return check;
}

// ---- the office's side

void wipe(QByteArray& secret)
{
    if (!secret.isEmpty()) {
        // Gives this array bytes of its own before they are overwritten, so an array that shared
        // them keeps its value and needs its own wipe.
        secret.detach();
        // Unlike a plain memset, this is not dropped by the optimizer when the bytes are never
        // read again.
        sodium_memzero(secret.data(), size_t(secret.size()));
    }
    secret.clear();
}

KeyPair makeKeyPair()
{
    ensureSodium();
    KeyPair pair;
    // libsodium writes a fixed number of bytes through both pointers, so the arrays need their
    // full size beforehand.
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

namespace {

// The key that seals the secret key: Argon2id of the passphrase. False when the memory for it
// cannot be had.
bool passphraseKey(const QByteArray& passphrase, const QByteArray& salt, quint64 opsLimit, quint64 memLimit,
                   QByteArray& key)
{
    // Sized before the derivation, because libsodium fills the buffer in place. Callers wipe it on
    // failure as well as after use.
    key = QByteArray(crypto_secretbox_KEYBYTES, '\0');
    // The same passphrase gives the same key only with the same salt and both limits, which is why
    // the key file records all three.
    return crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), crypto_secretbox_KEYBYTES,
                         passphrase.constData(), static_cast<unsigned long long>(passphrase.size()),
                         reinterpret_cast<const unsigned char*>(salt.constData()), opsLimit, size_t(memLimit),
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    randombytes_buf(bytes.data(), size_t(size));
    return bytes;
}

} // namespace

// Gives an empty array when the memory for the passphrase key cannot be had, so a caller must test
// for that before writing the file.
QByteArray sealSecretKey(const KeyPair& pair, const QByteArray& passphrase)
{
    ensureSodium();
    const quint64 opsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
    const quint64 memLimit = crypto_pwhash_MEMLIMIT_MODERATE;
    // Fresh salt and nonce for each sealing: the same key and passphrase give a different file
    // every time. Neither is secret, and both are written in the clear.
    const QByteArray salt = randomBytes(crypto_pwhash_SALTBYTES);
    const QByteArray nonce = randomBytes(crypto_secretbox_NONCEBYTES);
    QByteArray key;
    if (!passphraseKey(passphrase, salt, opsLimit, memLimit, key)) {
        wipe(key);
        return {};
    }
    // The seal adds a 16-byte authentication tag to the 64-byte key: 80 bytes, or 160 hexadecimal
    // digits in the file.
    QByteArray sealed(crypto_secretbox_MACBYTES + pair.secretKey.size(), '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                          reinterpret_cast<const unsigned char*>(pair.secretKey.constData()),
                          static_cast<unsigned long long>(pair.secretKey.size()),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(key.constData()));
    wipe(key);
    QByteArray text = keyFileHeading + '\n';
    text += "public: " + pair.publicKey.toHex() + '\n';
    // The limits are stored so that a file still opens if the constants used for new files change.
    text += "opslimit: " + QByteArray::number(opsLimit) + '\n';
    text += "memlimit: " + QByteArray::number(memLimit) + '\n';
    text += "salt: " + salt.toHex() + '\n';
    text += "nonce: " + nonce.toHex() + '\n';
    text += "sealed: " + sealed.toHex() + '\n';
    return text;
}

// The outcome starts as NotAKeyFile, so every early return before the key derivation reports that.
OpenedKey openSecretKey(const QByteArray& fileBytes, const QByteArray& passphrase)
{
    ensureSodium();
    OpenedKey opened;
    const QList<QByteArray> lines = linesOf(fileBytes.left(4096));
    if (lines.size() != 7 || withoutLineEnd(lines[0]) != keyFileHeading)
        return opened;
    QByteArray values[6];
    // The order in which sealSecretKey writes the lines; values[] is indexed by it below, and
    // lines[0] is the heading, hence i + 1.
    const char* names[] = {"public", "opslimit", "memlimit", "salt", "nonce", "sealed"};
    for (int i = 0; i < 6; ++i) {
        if (!field(withoutLineEnd(lines[i + 1]), names[i], values[i]))
            return opened;
    }
    // An unparsable number leaves these empty, and the condition below tests that before it
    // dereferences them. Its ceilings are 64 for opslimit and 4294967296 bytes (4 GiB) for
    // memlimit.
    const std::optional<qint64> opsLimit = positiveNumber(values[1]);
    const std::optional<qint64> memLimit = positiveNumber(values[2]);
    // Limits a file could ask for that no passphrase check needs: refused rather than spent.
    if (!isLowerHex(values[0], crypto_sign_PUBLICKEYBYTES) || !opsLimit || !memLimit ||
        quint64(*opsLimit) < crypto_pwhash_OPSLIMIT_MIN || *opsLimit > 64 ||
        quint64(*memLimit) < crypto_pwhash_MEMLIMIT_MIN || *memLimit > (qint64(4) << 30) ||
        !isLowerHex(values[3], crypto_pwhash_SALTBYTES) ||
        !isLowerHex(values[4], crypto_secretbox_NONCEBYTES) ||
        !isLowerHex(values[5], crypto_secretbox_MACBYTES + crypto_sign_SECRETKEYBYTES))
        return opened;
    const QByteArray publicKey = QByteArray::fromHex(values[0]);
    const QByteArray salt = QByteArray::fromHex(values[3]);
    const QByteArray nonce = QByteArray::fromHex(values[4]);
    const QByteArray sealed = QByteArray::fromHex(values[5]);
    QByteArray key;
    if (!passphraseKey(passphrase, salt, quint64(*opsLimit), quint64(*memLimit), key)) {
        wipe(key);
        opened.outcome = OpenedKey::Outcome::OutOfMemory;
        return opened;
    }
    QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
    // The tag must match before anything is decrypted. A wrong passphrase and altered sealed bytes
    // fail alike, so both are reported as WrongPassphrase.
    const bool open =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                   reinterpret_cast<const unsigned char*>(sealed.constData()),
                                   static_cast<unsigned long long>(sealed.size()),
                                   reinterpret_cast<const unsigned char*>(nonce.constData()),
                                   reinterpret_cast<const unsigned char*>(key.constData())) == 0;
    wipe(key);
    // The "public" line lies outside the seal, so it is compared with the public key taken from
    // the opened secret key; a mismatch is refused too.
    QByteArray derived(crypto_sign_PUBLICKEYBYTES, '\0');
    if (open)
        crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(derived.data()),
                                     reinterpret_cast<const unsigned char*>(secret.constData()));
    if (!open || derived != publicKey) {
        wipe(secret);
        opened.outcome = OpenedKey::Outcome::WrongPassphrase;
        return opened;
    }
    opened.outcome = OpenedKey::Outcome::Opened;
    opened.pair.publicKey = publicKey;
    opened.pair.secretKey = secret;
    return opened;
}

// Expects version, date and banks to be filled in already. The unit and key are set before the
// text is built, because both are part of what is signed.
QByteArray signBankSet(BankSetManifest& manifest, const KeyPair& pair)
{
    ensureSodium();
    manifest.unit = manifest.unit.simplified();
    manifest.publicKey = pair.publicKey;
    manifest.signedBytes = bankSetSignedText(manifest);
    manifest.signature = QByteArray(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(manifest.signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(manifest.signedBytes.constData()),
                         static_cast<unsigned long long>(manifest.signedBytes.size()),
                         reinterpret_cast<const unsigned char*>(pair.secretKey.constData()));
    // The signature line comes last and covers all before it, so reading this result back yields
    // the same signedBytes.
    return manifest.signedBytes + "signature: " + manifest.signature.toHex() + '\n';
}

} // namespace kevo
