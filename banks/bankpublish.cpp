/*
 * Signs the set of banks in a subdivision's folder and writes the signed manifest beside them.
 * publishBankSet hashes the expected banks, turns down extra ones, settles the version, and only
 * then opens the secret key, signs and saves. The first step that fails ends the work with a
 * message, before the manifest on disk is replaced. Key material is wiped on the way, and the
 * caller's passphrase is wiped on success and refusal alike.
 */
#include "banks/bankpublish.h"

#include "banks/bankset.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace kevo {

namespace {

// Looks a message up by key in the given language, with the built-in Russian text as the fallback
// and as the only text when texts is null. It holds a reference to the language, so it must not
// outlive that string.
struct Words
{
    const TextSource* texts;
    const QString& language;

    QString operator()(const char* key, const char* builtIn, const QStringList& values) const
    {
        const QString russian = QString::fromUtf8(builtIn);
        return fillIn(texts ? texts->ReadString(language, QLatin1String(key), russian) : russian, values);
    }
};

} // namespace

PublishedSet publishBankSet(const QString& subdivisionFolder, const QString& keyPath, QByteArray& passphrase,
                            const QString& unit, const TextSource* texts, const QString& language,
                            qint64 version)
{
    const Words words{texts, language};
    PublishedSet out;
    QByteArray keyFile;
    // The one way out on failure: it wipes the key file's bytes and the passphrase before
    // returning, so a new step that can fail should return through it.
    const auto refuse = [&](const QString& why) {
        wipe(keyFile);
        wipe(passphrase);
        out.message = why;
        return out;
    };
    const QDir banks(subdivisionFolder);
    out.manifestPath = banks.filePath(QString::fromLatin1(bankSetFileName));

    BankSetManifest manifest;
    for (const QString& path : bankSetPaths()) {
        QFile file(banks.filePath(path));
        if (!file.open(QIODevice::ReadOnly))
            return refuse(words("adminSignMissingBank", "нет банка %1: набор не подписан",
                                {QDir::toNativeSeparators(banks.filePath(path))}));
        // The hash is taken from the file's bytes as they are now; a bank edited later no longer
        // matches it and the set has to be signed again.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        manifest.banks << BankSetEntry{path, hash.result()};
    }
    // Any other bank beside them would make every workstation refuse the set.
    for (const QString& language : {QStringLiteral("kz"), QStringLiteral("ru")}) {
        const QDir folder(banks.filePath(language));
        for (const QString& name : folder.entryList({QStringLiteral("*.tst")}, QDir::Files | QDir::Hidden)) {
            if (!bankSetPaths().contains(language + QLatin1Char('/') + name))
                return refuse(words("adminSignExtraBank",
                                    "лишний банк %1: рабочие места не примут набор с ним, уберите его; "
                                    "набор не подписан",
                                    {QDir::toNativeSeparators(folder.filePath(name))}));
        }
    }
    qint64 previous = 0;
    QFile old(out.manifestPath);
    if (old.open(QIODevice::ReadOnly)) {
        // Reads one byte beyond the limit, so an oversized file does not reach the parser cut down
        // to a permitted length.
        if (const std::optional<BankSetManifest> m = readBankSetManifest(old.read(bankSetMaximumSize + 1)))
            previous = m->version;
    }
    // Zero or less asks for the next number. After version 7, 0 gives 8 and 9 is taken as it is,
    // while 7 is refused because versions must rise.
    manifest.version = version > 0 ? version : previous + 1;
    if (manifest.version <= previous)
        return refuse(words("adminSignOlderVersion",
                            "версия %1 не выше версии уже подписанного набора (%2): набор не подписан",
                            {QString::number(manifest.version), QString::number(previous)}));
    manifest.date = QDate::currentDate();
    manifest.unit = unit;

    const QString shownKey = QDir::toNativeSeparators(keyPath);
    QFile key(keyPath);
    if (!key.open(QIODevice::ReadOnly))
        return refuse(
            words("adminKeyUnreadable", "файл ключа %1 не читается: %2", {shownKey, key.errorString()}));
    keyFile = key.read(4096);
    key.close();
    OpenedKey opened = openSecretKey(keyFile, passphrase);
    // Wiped before the outcome is looked at, so no branch below can leave them behind.
    wipe(keyFile);
    wipe(passphrase);
    switch (opened.outcome) {
    case OpenedKey::Outcome::Opened:
        break;
    case OpenedKey::Outcome::NotAKeyFile:
        return refuse(
            words("adminKeyNotAKey", "%1 — не файл ключа управления (kevo-admin keygen)", {shownKey}));
    case OpenedKey::Outcome::WrongPassphrase:
        return refuse(words("adminKeyWrongPassphrase",
                            "неверная парольная фраза ключа %1: ничего не подписано", {shownKey}));
    case OpenedKey::Outcome::OutOfMemory:
        return refuse(words("adminKeyNoMemory", "не хватает памяти для проверки парольной фразы", {}));
    }
    const QByteArray text = signBankSet(manifest, opened.pair);
    // The secret key is needed for the signature only; wiping it before the file is written covers
    // a failed write too.
    wipe(opened.pair.secretKey);
    // QSaveFile puts the new text in place only on commit(), so a short or failed write leaves the
    // previous manifest as it was.
    QSaveFile file(out.manifestPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return refuse(words("adminSignNotWritten", "набор не записан в %1: %2",
                            {QDir::toNativeSeparators(out.manifestPath), file.errorString()}));
    out.signedSet = true;
    out.version = manifest.version;
    out.message =
        words("adminSignDone", "Набор банков подписан: версия %1 от %2, %3",
              {QString::number(manifest.version), manifest.date.toString(QStringLiteral("dd.MM.yyyy")),
               QDir::toNativeSeparators(out.manifestPath)});
    return out;
}

} // namespace kevo
