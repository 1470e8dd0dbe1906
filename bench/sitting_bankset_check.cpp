// The check of a workstation's banks against the office's signed set: the manifest read, its
// signature checked and each of the twelve banks hashed once, as at start and at each test's
// start. Banks of 200 KB each, several times the size of the sample's.

#include "banks/bankset.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BankSetCheck(benchmark::State& state)
{
    QTemporaryDir dir;
    const kevo::KeyPair office = kevo::makeKeyPair();
    kevo::BankSetManifest manifest;
    manifest.version = 1;
    manifest.date = QDate(2027, 1, 1);
    const QByteArray bank(200 * 1024, 'x');
    for (const QString& path : kevo::bankSetPaths()) {
        QDir().mkpath(QFileInfo(dir.filePath(path)).path());
        QFile file(dir.filePath(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(bank) != bank.size()) {
            state.SkipWithError("cannot write the banks");
            return;
        }
        manifest.banks << kevo::BankSetEntry{path,
                                             QCryptographicHash::hash(bank, QCryptographicHash::Sha256)};
    }
    QFile set(dir.filePath(QString::fromLatin1(kevo::bankSetFileName)));
    if (!set.open(QIODevice::WriteOnly) || set.write(kevo::signBankSet(manifest, office)) <= 0) {
        state.SkipWithError("cannot write the manifest");
        return;
    }
    set.close();
    for (auto _ : state) {
        const kevo::BankSetCheck check = kevo::checkBankSet(dir.path(), office.publicKey);
        if (!check.valid())
            state.SkipWithError("the set does not check");
        benchmark::DoNotOptimize(check.outcome);
    }
    state.SetBytesProcessed(state.iterations() * 12 * bank.size());
}
BENCHMARK(BankSetCheck)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
