// The examination core's two speed goals:
//  (a) drawing a test from six banks of 5,000 questions takes no longer than loading those banks;
//  (b) a whole 70-question test with its 4,200 clock ticks runs through the core well under 1 ms.

#include "core/category.h"
#include "core/examsession.h"
#include "core/questionbank.h"
#include "tests/core/fakes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

using namespace kevo;
using namespace kevo::testing;

namespace {

constexpr int questionsPerBank = 5000;

struct Installation
{
    QTemporaryDir dir;
    QString folder;
    Installation()
    {
        folder = dir.path() + QLatin1Char('/');
        for (const Category& c : categories())
            writeBank(folder, QStringLiteral("kz"), c.key,
                      bankLines(subjectQuestions(c.tag, c.key, questionsPerBank)));
    }
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

// Accumulated wall time per benchmark, for the ratio printed at the end.
struct Totals
{
    double seconds = 0;
    long runs = 0;
    double mean() const { return runs ? seconds / runs : 0; }
};
Totals loadTotals;
Totals composeTotals;

// Thread CPU time: the machine may be shared, and wall time then counts the others' work too.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_LoadSixBanks(benchmark::State& state)
{
    const QString& folder = installation().folder;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        for (const Category& c : categories()) {
            QStringList lines = loadBank(folder, QStringLiteral("kz"), c);
            benchmark::DoNotOptimize(lines);
        }
        loadTotals.seconds += cpuSeconds() - t0;
        ++loadTotals.runs;
    }
}
BENCHMARK(BM_LoadSixBanks)->Unit(benchmark::kMillisecond);

// FormCreate whole: the same loading plus the drawing of 70 questions.
void BM_ComposeFromSixBanks(benchmark::State& state)
{
    const QString& folder = installation().folder;
    auto random = makeClockRandomSource();
    for (auto _ : state) {
        FakeTestView view;
        FakeBoxes boxes;
        ExamSession session(view, boxes, *random);
        const double t0 = cpuSeconds();
        session.FormCreate(Registration(), folder);
        composeTotals.seconds += cpuSeconds() - t0;
        ++composeTotals.runs;
        benchmark::DoNotOptimize(session.state().voprosi_block.data());
    }
}
BENCHMARK(BM_ComposeFromSixBanks)->Unit(benchmark::kMillisecond);

// One examinee from question 1 to the results: 4,199 ticks spread over the answers, the last
// answer, one more tick after the end.
void BM_WholeTestWithClock(benchmark::State& state)
{
    FakeTestView composeView;
    FakeBoxes composeBoxes;
    auto random = makeClockRandomSource();
    ExamSession composed(composeView, composeBoxes, *random);
    composed.FormCreate(Registration(), installation().folder);

    for (auto _ : state) {
        FakeTestView view;
        FakeBoxes boxes;
        ExamSession session(view, boxes, *random);
        session.state() = composed.state();
        view.progressMax = 70;
        session.RadioBtn();
        int ticks = 0;
        for (int answered = 0; answered < 70; ++answered) {
            const int due = answered == 69 ? 4199 : (answered + 1) * 60;
            for (; ticks < due; ++ticks)
                session.Timer1Timer();
            const QuestionBlock& block = session.state().voprosi_block[session.state().vse];
            const int choice = view.choiceWithCaption(block.answerText(1));
            view.select(choice);
            session.RbClick(choice);
            session.btnNextClick();
        }
        session.Timer1Timer();
        if (!session.finished() || session.state().podschetotvetov != 70 || boxes.boxes.size() != 1)
            state.SkipWithError("the test did not run as expected");
    }
}
BENCHMARK(BM_WholeTestWithClock)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (loadTotals.runs && composeTotals.runs) {
        const double load = loadTotals.mean();
        const double drawing = composeTotals.mean() - load;
        std::printf(
            "\nCPU time, six banks of %d questions: loading %.2f ms, composition %.2f ms, drawing %.2f ms, "
            "drawing/loading %.3f (goal <= 1)\n",
            questionsPerBank, load * 1e3, composeTotals.mean() * 1e3, drawing * 1e3, drawing / load);
    }
    return 0;
}
