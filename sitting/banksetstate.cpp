/*
 * Compares the banks on disk with a signed manifest and with a small text file of versions met
 * before. readBankSetState gathers settings, check and highest seen version into one BankSetState
 * and writes nothing; rememberBankSet takes that state afterwards and raises the stored version
 * for the manifest's key. Both read the file through readSeen, so a line it cannot parse counts as
 * not seen and is gone after the next write.
 */
#include "sitting/banksetstate.h"

#include <QFile>
#include <QSaveFile>

namespace kevo {

namespace {

// The seen file: one line per key, "<key in hexadecimal> <version>".
QList<std::pair<QByteArray, qint64>> readSeen(const QString& path)
{
    QList<std::pair<QByteArray, qint64>> seen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return seen;
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // The final line break leaves an empty last line, which splits into one part and is
        // skipped here.
        if (parts.size() != 2)
            continue;
        bool number = false;
        const qint64 version = parts[1].toLongLong(&number);
        const std::optional<QByteArray> key = publicKeyFromText(QString::fromLatin1(parts[0]));
        if (number && version > 0 && key)
            seen.append({*key, version});
    }
    return seen;
}

} // namespace

QString BankSetState::version() const
{
    return trusted() ? QString::number(check.manifest->version) : QString();
}

BankSetState readBankSetState(const Installation& installation)
{
    BankSetState state;
    state.required = installation.bankSet.required;
    state.keyNamed = !installation.bankSet.publicKey.isEmpty();
    const std::optional<QByteArray> key = publicKeyFromText(installation.bankSet.publicKey);
    state.keyValid = key.has_value();
    // With no usable key there is nothing to check against: check keeps its defaults and
    // highestSeen stays 0.
    if (!state.keyValid)
        return state;
    state.check = checkBankSet(installation.subdivisionFolder(), *key);
    for (const auto& [seenKey, version] : readSeen(installation.bankSetSeenFile())) {
        // Several lines may hold the same key; the highest version wins, so 3 and 5 give 5.
        if (seenKey == *key)
            state.highestSeen = std::max(state.highestSeen, version);
    }
    return state;
}

QString rememberBankSet(const Installation& installation, const BankSetState& state)
{
    // An equal version needs no write: with 5 seen, version 5 returns here and 6 goes on.
    if (!state.trusted() || state.check.manifest->version <= state.highestSeen)
        return {};
    // The whole file is rewritten below, so the lines of other keys are read first and carried
    // over.
    QList<std::pair<QByteArray, qint64>> seen = readSeen(installation.bankSetSeenFile());
    const QByteArray key = state.check.manifest->publicKey;
    bool found = false;
    for (auto& [seenKey, version] : seen) {
        if (seenKey == key) {
            version = std::max(version, state.check.manifest->version);
            found = true;
        }
    }
    if (!found)
        seen.append({key, state.check.manifest->version});
    QByteArray text;
    for (const auto& [seenKey, version] : seen)
        text += seenKey.toHex() + ' ' + QByteArray::number(version) + '\n';
    // QSaveFile replaces the file at commit(), so a write that fails leaves the former versions in
    // place.
    QSaveFile file(installation.bankSetSeenFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace kevo
