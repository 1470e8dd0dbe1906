// A writing process killed at random moments: every record it was told is on the disk is in the
// journal read back, once, in order, and the sitting goes on from there.

#include "journalfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

enum class EventKind { Answer, Postpone, Time };
struct Event
{
    EventKind kind;
    int question;
};

// The events of one sitting: the examinee answers or postpones the question on screen (now and
// then a time record), until all 70 are answered. Questions move on as the test screen moves them.
QVector<Event> planOf(int sitting)
{
    std::mt19937 random(static_cast<unsigned>(sitting));
    QVector<bool> answered(70, false);
    int open = 70, current = 0;
    QVector<Event> plan;
    while (open > 0) {
        const unsigned r = random() % 10;
        if (r == 0) {
            plan.append({EventKind::Time, current});
            continue;
        }
        if (r < 3 && open > 1) {
            plan.append({EventKind::Postpone, current});
        } else {
            plan.append({EventKind::Answer, current});
            answered[current] = true;
            --open;
        }
        for (int step = 1; open > 0 && step <= 70; ++step) {
            const int i = (current + step) % 70;
            if (!answered[i]) {
                current = i;
                break;
            }
        }
    }
    return plan;
}

int secondsLeftAt(int event)
{
    return 4200 - 7 * event;
}

// Events of the plan already in the journal.
int eventsIn(const JournalContents& c)
{
    const bool endRecord = c.finished && c.endReason != EndReason::FinishedAsItStood;
    return c.validRecords - 1 - int(c.interruptions.size()) - (endRecord ? 1 : 0);
}

void tell(int pipe, qint64 sequence)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%lld\n", static_cast<long long>(sequence));
    if (::write(pipe, text, static_cast<size_t>(n)) != n)
        ::_exit(3);
}

// The child: starts the sitting or resumes its unfinished journal, then writes the rest of its
// plan, telling the parent each record's number once the record call has returned.
[[noreturn]] void writeSitting(const QString& folder, int sitting, int pipe)
{
    const QVector<Event> plan = planOf(sitting);
    const JournalHeader header = sampleHeader();
    JournalWriter writer;
    int done = 0;
    const QVector<JournalContents> unfinished = findUnfinishedJournals(folder);
    if (unfinished.isEmpty()) {
        if (!writer.start(folder, header))
            ::_exit(2);
    } else {
        const JournalContents& c = unfinished.front();
        done = eventsIn(c);
        if (!writer.resumeFile(c) ||
            !writer.recordResume(c.lastRecordTime, SupervisorConsent::Password, c.secondsLeft))
            ::_exit(2);
    }
    tell(pipe, writer.recordCount() - 1);
    for (int e = done; e < plan.size(); ++e) {
        const Event& event = plan[e];
        bool ok = false;
        if (event.kind == EventKind::Answer) {
            const int slot = 1 + event.question % 5;
            ok = writer.recordAnswer(
                event.question,
                GivenAnswer{true, slot, header.questions[event.question][slot + 1].mid(1), QLatin1Char('+')},
                secondsLeftAt(e));
        } else if (event.kind == EventKind::Postpone) {
            ok = writer.recordPostponement(event.question, secondsLeftAt(e));
        } else {
            ok = writer.recordTimeLeft(secondsLeftAt(e));
        }
        if (!ok)
            ::_exit(2);
        tell(pipe, writer.recordCount() - 1);
    }
    if (!writer.recordEnd(EndReason::LastAnswer, secondsLeftAt(int(plan.size())), QStringLiteral("11:00:00")))
        ::_exit(2);
    tell(pipe, writer.recordCount() - 1);
    ::_exit(0);
}

// The child's acknowledgements as they come through the pipe.
class Acknowledgements
{
public:
    explicit Acknowledgements(int pipe) : m_pipe(pipe) {}

    // Waits for the first one; false when the pipe closes first.
    bool waitForFirst()
    {
        while (!m_text.contains('\n')) {
            if (!readSome())
                return false;
        }
        return true;
    }

    // Reads to the end of the pipe: the last record number told, and how many were told.
    std::pair<qint64, int> all()
    {
        while (readSome()) {
        }
        qint64 last = -1;
        int count = 0;
        for (const QByteArray& line : m_text.split('\n')) {
            if (!line.isEmpty()) {
                last = std::max(last, line.toLongLong());
                ++count;
            }
        }
        return {last, count};
    }

private:
    bool readSome()
    {
        char buffer[4096];
        while (true) {
            const ssize_t n = ::read(m_pipe, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            m_text.append(buffer, n);
            return true;
        }
    }

    int m_pipe;
    QByteArray m_text;
};

TEST(KilledJournalWriter, EveryAcknowledgedRecordSurvivesTwoHundredKillsOnceAndInOrder)
{
    QTemporaryDir dir;
    // One whole sitting, not killed, sets the kill moments to this disk's and this build's speed:
    // one round in eight is killed while the child starts (finds and reads its journal, writes
    // the start or resume record), the others after that record within a sixth of the sitting's
    // writing time, so a sitting takes many kills and resumes to finish.
    int startMicroseconds = 0, writingMicroseconds = 0;
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        QElapsedTimer clock;
        clock.start();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            writeSitting(dir.filePath(QStringLiteral("measure")), 0, fds[1]);
        }
        ::close(fds[1]);
        Acknowledgements told(fds[0]);
        ASSERT_TRUE(told.waitForFirst());
        startMicroseconds = int(clock.nsecsElapsed() / 1000);
        told.all();
        writingMicroseconds = int(clock.nsecsElapsed() / 1000) - startMicroseconds;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> whileStarting(0, startMicroseconds);
    std::uniform_int_distribution<int> whileWriting(0, writingMicroseconds / 6);
    int sitting = 1, kills = 0, sittingsFinished = 0, tornLines = 0, resumes = 0;
    qint64 acknowledged = 0;
    QString folder = dir.filePath(QStringLiteral("sitting1"));

    while (kills < 200) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            writeSitting(folder, sitting, fds[1]);
        }
        ::close(fds[1]);
        Acknowledgements acknowledgements(fds[0]);
        if (random() % 8 == 0)
            ::usleep(static_cast<useconds_t>(whileStarting(random)));
        else if (acknowledgements.waitForFirst())
            ::usleep(static_cast<useconds_t>(whileWriting(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto [last, told] = acknowledgements.all();
        acknowledged += told;
        ::close(fds[0]);
        const bool killed = WIFSIGNALED(status);
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "child failed: " << status;
        kills += killed ? 1 : 0;

        // A child killed while writing its first record leaves a journal without a start, which
        // nobody resumes; the sitting's journal is the one with a start.
        JournalContents c;
        const QDir sittingDir(folder);
        for (const QString& name :
             sittingDir.entryList(QStringList{QStringLiteral("*.journal")}, QDir::Files)) {
            JournalContents read = readJournal(sittingDir.filePath(name));
            if (read.hasHeader) {
                ASSERT_FALSE(c.hasHeader) << "two journals for one sitting";
                c = std::move(read);
            }
        }
        if (!c.hasHeader) {
            ASSERT_EQ(last, -1) << "an acknowledged start record is missing";
            continue;
        }
        SCOPED_TRACE(QStringLiteral("sitting %1, after %2 kills").arg(sitting).arg(kills).toStdString());
        ASSERT_EQ(c.chainBreakLine, 0) << c.chainBreakReason.toStdString();
        ASSERT_GT(c.validRecords, last) << "an acknowledged record is missing";
        tornLines += c.tornLastLine ? 1 : 0;

        // The journal holds a prefix of the plan: the same events in the same order, none twice.
        const QVector<Event> plan = planOf(sitting);
        const int events = eventsIn(c);
        ASSERT_LE(events, plan.size());
        QVector<int> answers, postponements;
        for (int e = 0; e < events; ++e) {
            if (plan[e].kind == EventKind::Answer)
                answers.append(plan[e].question);
            else if (plan[e].kind == EventKind::Postpone)
                postponements.append(plan[e].question);
        }
        QVector<int> answered;
        for (const JournalAnswer& a : c.answers)
            answered.append(a.question);
        ASSERT_EQ(answered, answers);
        ASSERT_EQ(c.postponements, postponements);
        if (events < plan.size()) {
            ASSERT_EQ(c.currentQuestion, plan[events].question);
        }
        if (c.finished) {
            ASSERT_EQ(c.secondsLeft, secondsLeftAt(events));
        } else if (events > 0) {
            ASSERT_EQ(c.secondsLeft, secondsLeftAt(events - 1));
        }
        if (c.finished) {
            ASSERT_EQ(answered.size(), 70);
            resumes += int(c.interruptions.size());
            ++sittingsFinished;
            ++sitting;
            folder = dir.filePath(QStringLiteral("sitting%1").arg(sitting));
        }
    }
    std::printf("one sitting unkilled: %d ms to its start record, %d ms writing; kills: %d, records "
                "acknowledged: %lld, lost: 0, torn last lines dropped: %d, sittings "
                "finished: %d (after %d resumes)\n",
                startMicroseconds / 1000, writingMicroseconds / 1000, kills,
                static_cast<long long>(acknowledged), tornLines, sittingsFinished, resumes);
}

} // namespace
