// The cost an answer pays for its journal record (JSON, hash chain, write, fdatasync) against
// one bare write and fdatasync of a line of the same size to a file in the same folder, timed in
// turn within one run. Goal: the record costs at most 1.5 times the bare sync.
//
// The files go to a scratch folder in the working directory (the disk being measured).

#include "journal/journalwriter.h"
#include "platform/durablefile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace kevo;

namespace {

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

JournalHeader header()
{
    JournalHeader h;
    h.programVersion = programVersion();
    h.workstation = workstationName();
    h.examinee = {QStringLiteral("ӘБІЛҚАЙЫРОВ"),      QStringLiteral("ҮМІТ"),
                  QStringLiteral("ҒАЛЫМҰЛЫ"),         QStringLiteral("АҒА ИНСПЕКТОР"),
                  QStringLiteral("ПОЛИЦИЯ КАПИТАНЫ"), 7};
    h.language = QStringLiteral("kz");
    h.startTime = QDateTime::currentDateTime();
    h.startTimeText = h.startTime.time().toString();
    for (int q = 0; q < 70; ++q) {
        QStringList block{
            QStringLiteral("[konst]"),
            QStringLiteral("Сұрақ %1: Қазақстан Республикасының заңы бойынша не дұрыс?").arg(q + 1)};
        for (int a = 0; a < 4; ++a)
            block << (a == 0 ? QStringLiteral("+") : QStringLiteral("-")) +
                         QStringLiteral("Қазақстан Республикасы Конституциясының %1-бабына сәйкес жауап")
                             .arg(a + 1);
        block << QStringLiteral("\\/") << QString() << QString();
        h.questions.append(block);
    }
    return h;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_AnswerRecordVersusBareSync(benchmark::State& state)
{
    QTemporaryDir scratch(QDir::current().filePath(QStringLiteral("journal-bench-XXXXXX")));
    const JournalHeader h = header();
    JournalWriter writer;
    if (!writer.start(scratch.path(), h)) {
        state.SkipWithError(writer.problem().toStdString().c_str());
        return;
    }
    const QByteArray barePath = QFile::encodeName(scratch.filePath(QStringLiteral("bare.txt")));
    const int bare = ::open(barePath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::vector<double> record, sync, recordCpu;
    int question = 0;
    for (auto _ : state) {
        const int q = question++ % 70;
        const qint64 before = QFileInfo(writer.path()).size();
        const double c0 = cpuSeconds();
        double t0 = wallSeconds();
        const bool ok = writer.recordAnswer(
            q, GivenAnswer{true, 1, h.questions[q][2].mid(1), QLatin1Char('+')}, 4000 - q);
        double t1 = wallSeconds();
        recordCpu.push_back(cpuSeconds() - c0);
        if (!ok) {
            state.SkipWithError(writer.problem().toStdString().c_str());
            break;
        }
        record.push_back(t1 - t0);
        const QByteArray line(QFileInfo(writer.path()).size() - before - 1, 'x');
        const QByteArray withEnd = line + '\n';
        t0 = wallSeconds();
        const bool written = ::write(bare, withEnd.constData(), size_t(withEnd.size())) == withEnd.size();
        syncToDisk(bare);
        t1 = wallSeconds();
        if (!written) {
            state.SkipWithError("bare write failed");
            break;
        }
        sync.push_back(t1 - t0);
        if (q == 69) {
            // A fresh sitting every 70 answers, as at the workstation.
            state.PauseTiming();
            writer.recordEnd(EndReason::LastAnswer, 0, QString());
            writer.start(scratch.path(), h);
            state.ResumeTiming();
        }
    }
    ::close(bare);
    const double r = median(record), s = median(sync);
    state.counters["record_ms"] = r * 1000;
    state.counters["bare_sync_ms"] = s * 1000;
    state.counters["ratio"] = s > 0 ? r / s : 0;
    state.counters["record_cpu_ms"] = median(recordCpu) * 1000; // JSON, hash and the system calls' CPU
}
BENCHMARK(BM_AnswerRecordVersusBareSync)->Iterations(280)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
