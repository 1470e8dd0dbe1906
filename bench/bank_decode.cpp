// Loading a 50 MB question bank (reading, decoding, splitting into lines, checking the blocks)
// against the floor of one plain pass over the same file: reading its bytes and counting line
// feeds. The ratio of the two is printed at the end.

#include "core/category.h"
#include "core/questionbank.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr qsizetype bankBytes = 50 * 1000 * 1000;

std::unique_ptr<QTemporaryDir> folder;
// Seconds per iteration of the last run of each benchmark: CPU time of the process, and wall time.
double loadCpu = 0;
double loadWall = 0;
double floorCpu = 0;
double floorWall = 0;

const kevo::Category& konst()
{
    return kevo::category(kevo::CategoryId::konst);
}

QString bankPath()
{
    return folder->filePath(QStringLiteral("subdivision/kz/konst.tst"));
}

// A bank of questions with Kazakh and Russian text, written as one line of groups.
void writeBank()
{
    const QString block =
        QStringLiteral("[konst] %1\r\n"
                       "Қазақстан Республикасының Конституциясы қашан қабылданды? Вопрос %1\r\n"
                       "+1995 жылы 30 тамызда\r\n"
                       "-1993 жылы 28 қаңтарда\r\n"
                       "-1991 жылы 16 желтоқсанда\r\n"
                       "-Референдум не проводился\r\n"
                       "\\/\r\n");
    static const char digits[] = "0123456789abcdef";
    QByteArray bytes;
    bytes.reserve(bankBytes + 4096);
    for (int n = 0; bytes.size() < bankBytes; ++n) {
        const QString text = block.arg(n);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const char group[6] = {
                '#', digits[u >> 12], digits[(u >> 8) & 15], digits[(u >> 4) & 15], digits[u & 15], '#'};
            bytes.append(group, 6);
        }
    }
    bytes.append("\r\n");
    QDir(folder->path()).mkpath(QStringLiteral("subdivision/kz"));
    QFile file(bankPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(bankPath()));
        std::exit(1);
    }
}

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_LoadBank(benchmark::State& state)
{
    const QString programFolder = folder->path() + QLatin1Char('/');
    qsizetype lines = 0;
    const double cpu = cpuNow();
    const double wall = wallNow();
    for (auto _ : state) {
        const QStringList decoded = kevo::loadBank(programFolder, QStringLiteral("kz"), konst());
        lines = decoded.size();
        benchmark::DoNotOptimize(decoded);
    }
    loadCpu = (cpuNow() - cpu) / static_cast<double>(state.iterations());
    loadWall = (wallNow() - wall) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * QFileInfo(bankPath()).size());
    state.counters["lines"] = static_cast<double>(lines);
}

// The floor: one plain pass over the same file, read in pieces of 1 MiB into one buffer,
// counting its line feeds.
void BM_ReadAndCount(benchmark::State& state)
{
    QByteArray piece(1 << 20, Qt::Uninitialized);
    const double cpu = cpuNow();
    const double wall = wallNow();
    for (auto _ : state) {
        QFile file(bankPath());
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the bank");
            return;
        }
        qint64 feeds = 0;
        qint64 got;
        while ((got = file.read(piece.data(), piece.size())) > 0)
            feeds += std::count(piece.constData(), piece.constData() + got, '\n');
        benchmark::DoNotOptimize(feeds);
    }
    floorCpu = (cpuNow() - cpu) / static_cast<double>(state.iterations());
    floorWall = (wallNow() - wall) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * QFileInfo(bankPath()).size());
}

BENCHMARK(BM_ReadAndCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBank)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return 1;
    writeBank();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (loadCpu > 0 && floorCpu > 0) {
        std::printf("loadBank / read-and-count, CPU time: %.1f ms / %.1f ms = %.2f (goal: at most 4)\n",
                    loadCpu * 1e3, floorCpu * 1e3, loadCpu / floorCpu);
        std::printf("loadBank / read-and-count, wall time: %.1f ms / %.1f ms = %.2f\n", loadWall * 1e3,
                    floorWall * 1e3, loadWall / floorWall);
    }
    folder.reset();
    return 0;
}
