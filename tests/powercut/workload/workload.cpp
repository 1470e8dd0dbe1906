// A power-cut workload: the sittings of one language (tests/powercut/sittingdriver.h) run through
// the real sitting, journal, outputs and register in an installation's output folder, while the
// disk recorder (LD_PRELOAD) writes down what reaches the disk.
//
//   powercut_workload kz|ru PROGRAM_FOLDER
//
// Every examinee answers, puts questions off and lets the clock record the time. One stops after
// 20 answers and is resumed, one stops after 12 and is finished as it stood; in "ru" the last one
// finishes while another program holds the register's write lock, so that its row waits in the
// queue, which the next start sends.

#include "sittingdriver.h"

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

using namespace kevo;
using namespace kevo::powercut;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: powercut_workload kz|ru PROGRAM_FOLDER\n");
        return 2;
    }
    const QString workload = QString::fromLocal8Bit(argv[1]);
    const Installation installation = Installation::read(QString::fromLocal8Bit(argv[2]));
    Workstation w(installation);
    w.link->open();

    for (const Candidate& e : examineesOf(workload)) {
        ScreenSitting s(w);
        if (!s.sitting->begin(registrationOf(e))) {
            std::fprintf(stderr, "the sitting of %s did not begin\n", qPrintable(e.surname));
            return 1;
        }
        switch (e.ending) {
        case Candidate::Answered:
            answerOn(s, -1, postpones(e));
            break;
        case Candidate::Resumed:
        case Candidate::FinishedAsItStood:
            // The program stops; at its next start the supervisor takes the sitting up.
            answerOn(s, e.answersBeforeStop, postpones(e));
            s.sitting.reset();
            takeUpStopped(w, workload);
            break;
        case Candidate::Queued: {
            answerOn(s, 69, postpones(e));
            w.link->waitUntilIdle(std::chrono::seconds(10));
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                other.setDatabaseName(installation.registerSettings.sqliteFile);
                if (!other.open() || !QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                    std::fprintf(stderr, "the register could not be locked\n");
                    return 1;
                }
                answerOn(s, -1, postpones(e));
                w.link->waitUntilIdle(std::chrono::seconds(10));
                QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
            // The next start sends the queue.
            w.reopenRegister();
            w.link->waitUntilIdle(std::chrono::seconds(10));
            break;
        }
        }
        if (w.host.results == 0) {
            std::fprintf(stderr, "no results for %s\n", qPrintable(e.surname));
            return 1;
        }
        w.host.results = 0;
    }
    for (const auto& box : w.boxes.boxes)
        std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
    return 0;
}
