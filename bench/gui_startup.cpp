// Start-up of the whole program, from process start to the registration screen exposed, against
// a bare Qt window program (bench_gui_bare_window) started the same way. Both run alternately on
// the offscreen platform, each process quitting at its first expose; the figure is the ratio of
// the medians (goal: at most 1.5).
//
// Usage: bench_gui_startup [runs per program, default 15]
// The program's own start-up runs in a child of this program (bench_gui_startup --child), with
// the sample installation beside it (build/bin), and HOME in a scratch folder so the output
// folders it makes on start land there.
#include "screens/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from start to exit of one process; negative when it failed.
double timeProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        // The screens alone: the workstation check before them is measured by kevo --check.
        return kevo::runProgram(
            argc, argv, [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }, false);
    }

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath("bench_gui_bare_window");
    if (!QFileInfo(bare).isExecutable()) {
        std::fprintf(stderr, "missing %s: build the target bench_gui_bare_window\n", qPrintable(bare));
        return 1;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());

    // One warm-up run of each, so both start from a warm file cache.
    timeProcess(self, {"--child"}, env);
    timeProcess(bare, {}, env);

    std::vector<double> kevo, window, ratios;
    for (int i = 0; i < runs; ++i) {
        const double k = timeProcess(self, {"--child"}, env);
        const double b = timeProcess(bare, {}, env);
        if (k < 0 || b < 0) {
            std::fprintf(stderr, "a start-up run failed\n");
            return 1;
        }
        kevo.push_back(k);
        window.push_back(b);
        ratios.push_back(k / b);
    }
    std::printf("start-up to the first exposed window, %d runs each, offscreen platform\n", runs);
    std::printf("  KEVO registration screen: median %.1f ms (min %.1f, max %.1f)\n", median(kevo),
                *std::min_element(kevo.begin(), kevo.end()), *std::max_element(kevo.begin(), kevo.end()));
    std::printf("  bare Qt window:           median %.1f ms (min %.1f, max %.1f)\n", median(window),
                *std::min_element(window.begin(), window.end()),
                *std::max_element(window.begin(), window.end()));
    std::printf("  ratio of medians: %.2f  (median of paired ratios %.2f; goal <= 1.5)\n",
                median(kevo) / median(window), median(ratios));
    return 0;
}
