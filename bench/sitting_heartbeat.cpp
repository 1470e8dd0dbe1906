// What a heartbeat costs the examinee: an answer's journal record with its heartbeat handed to the
// register's link, against the same record alone, timed in turn within one run. blocked:1 — the
// register is an SQLite file whose write lock another connection holds for the whole run, so every
// heartbeat waits on the register's thread (up to its 2-second busy timeout) and is then dropped;
// blocked:0 — the register answers, and its commits share the disk with the journal. Goal: the
// answer with its heartbeat costs no more than the answer alone (medians within noise; the slowest
// well under the register's wait).
//
// The files go to a scratch folder in the working directory (the disk being measured).

#include "journal/journalwriter.h"
#include "sitting/registerlink.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace kevo;

namespace {

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

JournalHeader header()
{
    JournalHeader h;
    h.programVersion = programVersion();
    h.workstation = workstationName();
    h.sittingId = QStringLiteral("bench-sitting");
    h.examinee = {QStringLiteral("ӘБІЛҚАЙЫРОВ"),      QStringLiteral("ҮМІТ"),
                  QStringLiteral("ҒАЛЫМҰЛЫ"),         QStringLiteral("АҒА ИНСПЕКТОР"),
                  QStringLiteral("ПОЛИЦИЯ КАПИТАНЫ"), 7};
    h.language = QStringLiteral("kz");
    h.startTime = QDateTime::currentDateTime();
    h.startTimeText = h.startTime.time().toString();
    for (int q = 0; q < 70; ++q) {
        QStringList block{QStringLiteral("[konst]"), QStringLiteral("Сұрақ %1").arg(q + 1)};
        for (int a = 0; a < 4; ++a)
            block << (a == 0 ? QStringLiteral("+") : QStringLiteral("-")) + QStringLiteral("Жауап");
        block << QStringLiteral("\\/");
        h.questions.append(block);
    }
    return h;
}

// blocked: 1 when another program holds the register's write lock, 0 when the register answers
// (then each heartbeat's commit shares the disk with the journal's sync).
void BM_AnswerWithHeartbeat(benchmark::State& state)
{
    const bool blocked = state.range(0) != 0;
    QTemporaryDir scratch(QDir::current().filePath(QStringLiteral("heartbeat-bench-XXXXXX")));
    RegisterSettings settings;
    settings.sqliteFile = scratch.filePath(QStringLiteral("register.sqlite"));
    RegisterLink link(settings, scratch.filePath(QStringLiteral("queue")));
    if (link.open().problem) {
        state.SkipWithError("the register cannot be made");
        return;
    }
    // Another program holds the register's write lock.
    QSqlDatabase blocker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blocker"));
    blocker.setDatabaseName(settings.sqliteFile);
    QSqlQuery lock(blocker.open() ? blocker : QSqlDatabase());
    if (blocked && !lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        state.SkipWithError("the register cannot be locked");
        return;
    }

    const JournalHeader h = header();
    JournalWriter writer;
    if (!writer.start(scratch.path(), h)) {
        state.SkipWithError(writer.problem().toStdString().c_str());
        return;
    }
    std::vector<double> alone, withHeartbeat;
    int question = 0;
    for (auto _ : state) {
        const int q = question++ % 70;
        const GivenAnswer given{true, 1, h.questions[q][2].mid(1), QLatin1Char('+')};
        double t0 = wallSeconds();
        writer.recordAnswer(q, given, 4000 - q);
        alone.push_back(wallSeconds() - t0);

        t0 = wallSeconds();
        writer.recordAnswer(q, given, 4000 - q);
        link.sendProgress({h.sittingId, q + 1, 70, 4000 - q, QDateTime::currentDateTime(),
                           int(writer.recordCount()), QString::fromLatin1(writer.lastLineHash())});
        withHeartbeat.push_back(wallSeconds() - t0);
        if (!writer.isComplete()) {
            state.SkipWithError(writer.problem().toStdString().c_str());
            break;
        }
    }
    const double a = median(alone), b = median(withHeartbeat);
    state.counters["alone_ms"] = a * 1000;
    state.counters["with_heartbeat_ms"] = b * 1000;
    state.counters["ratio"] = a > 0 ? b / a : 0;
    state.counters["slowest_with_heartbeat_ms"] =
        *std::max_element(withHeartbeat.begin(), withHeartbeat.end()) * 1000;
    if (blocked)
        lock.exec(QStringLiteral("ROLLBACK"));
    lock.finish();
    link.waitUntilIdle(std::chrono::seconds(5));
}
BENCHMARK(BM_AnswerWithHeartbeat)->ArgName("blocked")->Arg(1)->Arg(0)->Iterations(140)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
