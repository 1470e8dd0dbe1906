// A bank set manifest as outside input (it arrives on a stick): any bytes are read as a manifest
// or refused. The reading must end, and what it accepts must hang together: a version from 1,
// banks of the set each named once, a key and a signature of their sizes, the signed bytes the
// file's own first lines; checking the signature of whatever was read must not fail.

#include "banks/bankset.h"

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "bankset: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int line = -1;
    const std::optional<kevo::BankSetManifest> m = kevo::readBankSetManifest(bytes, &line);
    if (!m) {
        require(line >= 0, "a refusal names no line");
        return 0;
    }
    require(m->version > 0, "a version below 1");
    require(m->date.isValid(), "no date");
    require(m->publicKey.size() == 32 && m->signature.size() == 64, "a key or a signature of another size");
    require(!m->banks.isEmpty() && m->banks.size() <= kevo::bankSetPaths().size(), "banks out of count");
    QSet<QString> paths;
    for (const kevo::BankSetEntry& bank : m->banks) {
        require(kevo::bankSetPaths().contains(bank.path), "a bank outside the set");
        require(!paths.contains(bank.path), "a bank named twice");
        require(bank.sha256.size() == 32, "a hash of another size");
        paths.insert(bank.path);
    }
    require(bytes.startsWith(m->signedBytes) && m->signedBytes.size() < bytes.size(),
            "the signed bytes are not the file's first lines");
    (void)kevo::bankSetSignatureValid(*m);
    return 0;
}
