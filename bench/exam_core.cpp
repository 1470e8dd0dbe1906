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

// Thread CPU time: the machine may be shared, and wall time then counts the others' work too.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Loading the six banks alone.
void BM_LoadSixBanks(benchmark::State& state)
{
    const QString& folder = installation().folder;
    for (auto _ : state) {
        for (const Category& c : categories()) {
            QStringList lines = loadBank(folder, QStringLiteral("kz"), c);
            benchmark::DoNotOptimize(lines);
        }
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
        session.compose(Registration(), folder);
        benchmark::DoNotOptimize(session.record().questions.data());
    }
}
BENCHMARK(BM_ComposeFromSixBanks)->Unit(benchmark::kMillisecond);

// Both in turn within each iteration, in CPU time, so that a change of load on the machine hits
// both alike: drawing = composition - loading. Counters in milliseconds.
void BM_DrawingVersusLoading(benchmark::State& state)
{
    const QString& folder = installation().folder;
    auto random = makeClockRandomSource();
    double load = 0;
    double compose = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        for (const Category& c : categories()) {
            QStringList lines = loadBank(folder, QStringLiteral("kz"), c);
            benchmark::DoNotOptimize(lines);
        }
        const double t1 = cpuSeconds();
        FakeTestView view;
        FakeBoxes boxes;
        ExamSession session(view, boxes, *random);
        const double t2 = cpuSeconds();
        session.compose(Registration(), folder);
        const double t3 = cpuSeconds();
        load += t1 - t0;
        compose += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["compose_ms"] = compose / n * 1e3;
    state.counters["draw_ms"] = (compose - load) / n * 1e3;
    state.counters["draw/load"] = (compose - load) / load;
}
BENCHMARK(BM_DrawingVersusLoading)->Unit(benchmark::kMillisecond)->Iterations(30);

// One examinee from question 1 to the results: 4,199 ticks spread over the answers, the last
// answer, one more tick after the end.
void BM_WholeTestWithClock(benchmark::State& state)
{
    FakeTestView composeView;
    FakeBoxes composeBoxes;
    auto random = makeClockRandomSource();
    ExamSession composed(composeView, composeBoxes, *random);
    composed.compose(Registration(), installation().folder);

    for (auto _ : state) {
        FakeTestView view;
        FakeBoxes boxes;
        ExamSession session(view, boxes, *random);
        session.resume(composed.record());
        int ticks = 0;
        for (int answered = 0; answered < 70; ++answered) {
            const int due = answered == 69 ? 4199 : (answered + 1) * 60;
            for (; ticks < due; ++ticks)
                session.tick();
            const QuestionBlock& block = session.record().questions[session.record().currentQuestion];
            const int choice = view.choiceWithCaption(block.answerText(1));
            view.select(choice);
            session.choiceClicked(choice);
            session.answer();
        }
        session.tick();
        if (!session.finished() || session.record().answeredCount != 70 || boxes.boxes.size() != 1)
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
    return 0;
}
