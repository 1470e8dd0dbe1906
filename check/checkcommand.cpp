/*
 * Turns the command line into a CheckSetup, runs checkWorkstation on it, and makes the printed
 * text and the exit status from the one report.
 */
#include "check/checkcommand.h"

#include "check/workstationcheck.h"
#include "platform/paths.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>

namespace kevo {

int runCheckCommand(int argc, char** argv)
{
    QString section;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0)
            continue;
        // A --lang without a value, or with one other than kz or ru, falls through to the usage
        // error; of several, the last wins.
        if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc &&
            (std::strcmp(argv[i + 1], "kz") == 0 || std::strcmp(argv[i + 1], "ru") == 0)) {
            section = QString::fromLatin1(argv[++i]);
            continue;
        }
        std::fprintf(stderr, "kevo: unknown argument %s\nUsage: kevo --check [--lang kz|ru] | --version\n", argv[i]);
        return 2;
    }
    // Has to come before the QGuiApplication, whose constructor picks the platform from this
    // variable; a non-empty value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    CheckSetup setup;
    setup.programFolder = programFolder();
    setup.section = section.isEmpty() ? defaultCheckSection() : section;
    const CheckReport report = checkWorkstation(setup);
    const QByteArray text = report.text().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    return checkExitStatus(report);
}

int checkExitStatus(const CheckReport& report)
{
    return report.ready() ? 0 : 1;
}

} // namespace kevo
