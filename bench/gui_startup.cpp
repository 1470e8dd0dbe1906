// Start-up of the whole program as a testing room sees it, from process start to the registration
// screen exposed, the workstation check at start included, against a bare Qt window program
// (bench_gui_bare_window) started the same way; the screens without the check are timed beside
// them. The three run in turn on the offscreen platform, each process quitting at the registration
// screen's (or the window's) first expose; the figures are the ratios of the medians (goal with the
// check: at most 1.5 on a machine of many cores, at most 2 on one of two).
//
// The room: a copy of the sample installation (build/bin) in a scratch program folder with its
// site file (a supervisor's password, the output folder in the scratch folder) and, run as root, a
// private print scheduler whose cups-pdf queue is the default printer (otherwise the machine's own
// print service). Run as root, the programs run as "nobody", as a room's account is not root.
// Where the check still lists a warning, the list is shown as at a workstation and continued at
// once, as the supervisor does, and the bench says so; a failure ends the run.
//
// Usage: bench_gui_startup [runs per program, default 15]
// The program's own start-up runs in a copy of bench_gui_startup_program, linked as kevo is, in the
// scratch program folder (--check: with the check; --screens: the screens alone).
#include "localisation/sitefile.h"
#include "localisation/supervisorpassword.h"
#include "privatecupsd.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Run
{
    double ms = -1;    // wall time; negative: the run failed
    double cpuMs = -1; // processor time (user and system) of the process
    bool listShown = false;
    QByteArray output;
};

// The account the programs run under: a room's own, never root. Run as root, the bench starts
// them as "nobody" (the check would otherwise list its warning that it ran as root).
struct Account
{
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};
Account g_account;

// One process from start to exit.
Run timeProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (g_account.change) {
        process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(g_account.gid) != 0 || ::setuid(g_account.uid) != 0)
                ::_exit(3);
        });
    }
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    rusage before{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        run.output = process.readAllStandardOutput();
        return run;
    }
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    rusage after{};
    ::getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    run.cpuMs = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    run.output = process.readAllStandardOutput();
    run.listShown = run.output.startsWith("list");
    return run;
}

bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            return false;
        any = true;
    }
    return any;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString built = QCoreApplication::applicationDirPath();
    const QString bare = QDir(built).filePath("bench_gui_bare_window");
    const QString program = QDir(built).filePath("bench_gui_startup_program");
    for (const QString& needed : {bare, program}) {
        if (!QFileInfo(needed).isExecutable()) {
            std::fprintf(stderr, "missing %s: build the target %s\n", qPrintable(needed),
                         qPrintable(QFileInfo(needed).fileName()));
            return 1;
        }
    }

    PrivateCupsd cupsd;
    QString problem;
    QString printer = QStringLiteral("private cups-pdf queue");
    if (!cupsd.start(&problem) || !cupsd.addPdfQueue(QStringLiteral("kevo-pdf"), &problem) ||
        !cupsd.makeDefault(QStringLiteral("kevo-pdf"), &problem))
        printer = QStringLiteral("this machine's print service (") + problem + QLatin1Char(')');

    // The room's program folder: the program, the sample installation, the site file.
    QTemporaryDir scratch;
    const QString folder = scratch.path() + QStringLiteral("/program/");
    const QString self = folder + QStringLiteral("bench_gui_startup_program");
    QDir().mkpath(folder);
    QDir().mkpath(scratch.path() + QStringLiteral("/home"));
    QFile::setPermissions(scratch.path() + QStringLiteral("/home"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFile::copy(program, self) ||
        !QFile::setPermissions(self, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(program), qPrintable(folder));
        return 1;
    }
    for (const char* part : {"lang", "subdivision", "img"}) {
        if (!copyFolder(built + QLatin1Char('/') + QLatin1String(part), folder + QLatin1String(part)) &&
            std::strcmp(part, "img") != 0) {
            std::fprintf(stderr, "cannot copy %s from %s (build the target kevo_data)\n", part,
                         qPrintable(built));
            return 1;
        }
    }
    const QString site = kevo::siteFilePath(folder);
    const QString outputDir = scratch.path() + QStringLiteral("/out/");
    QFile siteFile(site);
    if (!siteFile.open(QIODevice::WriteOnly) ||
        siteFile.write(QStringLiteral("[dir]\ndir=%1\n").arg(outputDir).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(site));
        return 1;
    }
    siteFile.close();
    const QString passwordProblem = kevo::setSiteSupervisorPassword(site, QStringLiteral("пароль"), 1000);
    if (!passwordProblem.isEmpty()) {
        std::fprintf(stderr, "cannot set the password: %s\n", qPrintable(passwordProblem));
        return 1;
    }

    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            std::fprintf(stderr, "run as root, the bench needs the account nobody\n");
            return 1;
        }
        g_account = {true, nobody->pw_uid, nobody->pw_gid};
        QDirIterator it(scratch.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        bool owned =
            ::chown(QFile::encodeName(scratch.path()).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
        while (it.hasNext())
            owned = ::chown(QFile::encodeName(it.next()).constData(), nobody->pw_uid, nobody->pw_gid) == 0 &&
                    owned;
        if (!owned) {
            std::fprintf(stderr, "cannot hand %s to nobody\n", qPrintable(scratch.path()));
            return 1;
        }
    }

    // A room's files were written long before its start. The language file's reader takes a file
    // changed within the last two seconds for one that may change again unseen and reads it anew
    // on every lookup; the fresh copies wait until that is past.
    QThread::msleep(2100);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", scratch.path() + QStringLiteral("/home"));
    env.insert("XDG_RUNTIME_DIR", scratch.path() + QStringLiteral("/home"));

    // One warm-up run of each, so all start from a warm file cache; it tells what the list shows.
    const Run first = timeProcess(self, {"--check"}, env);
    if (first.ms < 0) {
        std::fprintf(stderr, "the program did not reach the registration screen:\n%s\n",
                     first.output.constData());
        return 1;
    }
    timeProcess(self, {"--screens"}, env);
    timeProcess(bare, {}, env);

    std::vector<double> withCheck, screens, window, ratios, withCheckCpu, screensCpu, windowCpu;
    int listed = 0;
    for (int i = 0; i < runs; ++i) {
        const Run k = timeProcess(self, {"--check"}, env);
        const Run s = timeProcess(self, {"--screens"}, env);
        const Run b = timeProcess(bare, {}, env);
        if (k.ms < 0 || s.ms < 0 || b.ms < 0) {
            std::fprintf(stderr, "a start-up run failed\n");
            return 1;
        }
        listed += k.listShown;
        withCheck.push_back(k.ms);
        screens.push_back(s.ms);
        window.push_back(b.ms);
        withCheckCpu.push_back(k.cpuMs);
        screensCpu.push_back(s.cpuMs);
        windowCpu.push_back(b.cpuMs);
        ratios.push_back(k.ms / b.ms);
    }
    const auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("  %-38s median %.1f ms (min %.1f, max %.1f)\n", what, median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    std::printf("start-up to the first exposed window, %d runs each, offscreen platform; printer: %s\n", runs,
                qPrintable(printer));
    line("KEVO, check and registration screen:", withCheck);
    line("KEVO, registration screen alone:", screens);
    line("bare Qt window:", window);
    if (listed > 0)
        std::printf("  the check's list was shown and continued in %d of %d runs:\n%s", listed, runs,
                    first.output.mid(5).constData());
    std::printf("  with the check: %.2f x the bare window (median of paired ratios %.2f; goal <= 1.5 here, "
                "<= 2 on 2 cores)\n",
                median(withCheck) / median(window), median(ratios));
    std::printf("  screens alone:  %.2f x the bare window; the check adds %.1f ms\n",
                median(screens) / median(window), median(withCheck) - median(screens));
    std::printf("  processor time (user and system), medians: %.1f ms with the check, %.1f ms screens alone, "
                "%.1f ms bare window\n",
                median(withCheckCpu), median(screensCpu), median(windowCpu));
    std::printf("  with the check: %.2f x the bare window in processor time; the check adds %.1f ms\n",
                median(withCheckCpu) / median(windowCpu), median(withCheckCpu) - median(screensCpu));
    return 0;
}
