// A power-cut workload: the sittings of one language (tests/powercut/sittingdriver.h) run through
// the real sitting, journal, outputs and register in an installation's output folder, while the
// disk recorder (LD_PRELOAD) writes down what reaches the disk.
//
//   powercut_workload kz|ru|mixed PROGRAM_FOLDER
//   powercut_workload steps OUTPUT_FOLDER
//
// Every examinee answers, puts questions off and lets the clock record the time. One stops after
// 20 answers and is resumed, one stops after 12 and is finished as it stood; in "ru" the last one
// finishes while another program holds the register's write lock, so that its row waits in the
// queue, which the next start sends. In "mixed" a Kazakh sitting ends by the exit button and a
// Russian one when the clock runs out.

#include "sittingdriver.h"

#include "journal/journalwriter.h"
#include "platform/paths.h"
#include "platform/safesave.h"
#include "register/registerqueue.h"
#include "register/sittingregister.h"

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

using namespace kevo;
using namespace kevo::powercut;

namespace {

// A mark in the trace: the step before it has returned.
void mark(const QString& outputDir, const char* name)
{
    QFile marker(joinPath(outputDir, QString::fromLatin1(name)));
    marker.open(QIODevice::WriteOnly);
}

// The single steps whose durability a power cut once broke, each followed by its mark: a journal
// started in an output folder that does not exist yet, a file saved whole into a new folder and
// saved again, a row put in the register's queue, a new register file made. Exits with 3 when
// the queue's save fails.
int steps(const QString& outputDir)
{
    SteppingClock clock;
    JournalWriter journal(clock);
    JournalHeader header;
    header.sittingId = QStringLiteral("steps");
    if (!journal.start(joinPath(outputDir, QStringLiteral("new/journal")), header))
        return 1;
    mark(outputDir, "journal-started");
    const QString sheet = joinPath(outputDir, QStringLiteral("result/A.PDF"));
    if (!forceDirectories(joinPath(outputDir, QStringLiteral("result"))) ||
        !saveFileWhole(sheet, QByteArray(1500, '1')).isEmpty())
        return 1;
    mark(outputDir, "saved-first");
    if (!saveFileWhole(sheet, QByteArray(2100, '2')).isEmpty())
        return 1;
    mark(outputDir, "saved-second");
    SittingRow row;
    row.sittingId = QStringLiteral("steps");
    row.sittingKey = QStringLiteral("key");
    if (!RegisterQueue(joinPath(outputDir, QStringLiteral("register-queue"))).save(row))
        return 3; // the queue's save reported a failure
    mark(outputDir, "queued");
    {
        RegisterSettings settings;
        settings.sqliteFile = joinPath(outputDir, QStringLiteral("register.sqlite"));
        SittingRegister made(settings, joinPath(outputDir, QStringLiteral("register-queue")));
        if (!made.isAvailable())
            return 1;
    }
    mark(outputDir, "register-made");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: powercut_workload kz|ru|mixed PROGRAM_FOLDER | steps OUTPUT_FOLDER\n");
        return 2;
    }
    const QString workload = QString::fromLocal8Bit(argv[1]);
    if (workload == QLatin1String("steps"))
        return steps(QString::fromLocal8Bit(argv[2]));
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
        case Candidate::ExitButton:
        case Candidate::TimeUp:
            answerToTheEnd(s, e);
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
                QSqlDatabase other =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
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
