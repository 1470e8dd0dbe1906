// The register of sittings against both backends: SQLite in a scratch folder and a private
// PostgreSQL server. One table of behaviours runs on each; then what only one backend has:
// untouchable SQLite files, two processes racing for one name, a server stopped mid-day.

#include "localisation/languagefile.h"
#include "platform/textrules.h"
#include "postgresserver.h"
#include "register/roomregister.h"
#include "register/sittingregister.h"
#include "scratchinstallation.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace kevo;
using kevo::test::Backend;
using kevo::test::Installation;
using kevo::test::PostgresServer;
using kevo::test::SuiteServer;

namespace {

// Gives an empty array for a file that cannot be opened just as for an empty one, so callers
// comparing contents see no difference between the two.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content, since WriteOnly truncates. A failed assertion here marks the test
// failed but returns only from this helper; the caller goes on. The bytes are on their way to the
// system once the QFile is destroyed, so another process can read them after the return.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A finished-looking sitting; n makes the name and the figures differ.
SittingRow sampleRow(int n, const QString& workstation = QStringLiteral("WS-1"))
{
    // The sitting id, the key and the state are not set here. A row from this function is
    // therefore a new sitting each time, even with an equal n, and only a copy of a row that was
    // already begun counts as the same one.
    SittingRow row;
    row.examinee.surname = QStringLiteral("Әбілқайыров");
    row.examinee.name = QStringLiteral("Ұлан-%1").arg(n);
    row.examinee.patronymic = QStringLiteral("Ғалымұлы");
    row.examinee.position = QStringLiteral("участковый инспектор, \"1\"; 'a'");
    row.examinee.rankText = QStringLiteral("старший лейтенант");
    row.examinee.rankIndex = 5;
    row.language = QStringLiteral("kz");
    row.workstation = workstation;
    row.programVersion = QStringLiteral("1.0");
    // Starts are an hour apart, so rows sort by n: n = 1 starts at 10:00:00.123 and ends 3000
    // seconds later at 10:50:00.123. Larger n run late into the day, n = 10 starting at
    // 19:00:00.123.
    row.start = QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0, 123)).addSecs(3600 * n);
    row.end = row.start.addSecs(3000);
    // Odd n carry an interruption and even n a null string, so both a filled and an absent value
    // go through the register. The journal hash below alternates the same way.
    row.interruptions = n % 2 ? QStringLiteral("09:20:01-09:21:30 power") : QString();
    for (int i = 0; i < 6; ++i) {
        row.questions[i] = i == 1 ? 20 : 10;
        // The modulus keeps the figure between 0 and the number of questions. For n = 1 and i = 1
        // it is 2 % 21 = 2 of 20 questions, which the next line turns into 10 percent.
        row.correct[i] = (n + i) % (row.questions[i] + 1);
        row.percent[i] = row.correct[i] * 100.0 / row.questions[i];
        row.verdict[i] = i == 5 ? QString() : QStringLiteral("өтті");
    }
    // Replaces the computed percentage, so this one no longer follows from the correct answers.
    // 66.666... has no short decimal form, and a backend that rounded it would fail a comparison
    // of whole rows.
    row.percent[2] = 200.0 / 3; // a quotient with all its digits
    row.passed = n % 3 != 0;
    row.sheetFile = QStringLiteral("X%1.PDF").arg(n);
    row.sheetSha256 = QString(64, QLatin1Char('a'));
    row.protocolFile = QStringLiteral("X%1.TXT").arg(n);
    row.protocolSha256 = QString(64, QLatin1Char('b'));
    row.journalLastHash = n % 2 ? QString(64, QLatin1Char('c')) : QString();
    return row;
}

// Shared by the PostgreSQL runs of the suite, because initdb for each test would be slow. The
// tests stay apart by each taking a new database in it.
SuiteServer sharedServer;

class RegisterOnBothBackends : public ::testing::TestWithParam<Backend>
{
protected:
    static void TearDownTestSuite() { sharedServer.stop(); }

    // Two workstations sharing one register: the same PostgreSQL database, or (SQLite) the same
    // output folder.
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) {
            // A start that failed is remembered with its reason, so the later PostgreSQL tests
            // skip at once without trying again. The SQLite runs never reach this branch and do
            // not need the server.
            if (!sharedServer.get())
                GTEST_SKIP() << sharedServer.problem().toStdString();
            // One section goes to both installations, so they name the same host and database
            // while each keeps its own folders.
            const QString section = sharedServer->registerSection(sharedServer->createDatabase());
            first = std::make_unique<Installation>(section);
            second = std::make_unique<Installation>(section);
        } else {
            first = std::make_unique<Installation>();
            second = std::make_unique<Installation>();
            // The second installation's own language file is dropped and its paths are pointed at
            // the first one's. Both then resolve to the same SQLite file, which is what makes them
            // two workstations of one register.
            QFile::remove(second->langPath);
            second->langPath = first->langPath;
            second->outputDir = first->outputDir;
        }
    }

    std::unique_ptr<Installation> first, second;
};

TEST_P(RegisterOnBothBackends, SittingsFromBeginToFinish)
{
    auto reg = first->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();

    // Begin enters a running row under the sheet's key; every field survives the trip.
    SittingRow row = sampleRow(1);
    // beginSitting also fills in the row it is given: the key checked below and the sitting id
    // were not set before. The same object must go on to finishSitting, because the id is what
    // ties the two calls together.
    const auto begun = reg->beginSitting(row);
    ASSERT_EQ(begun.result, SittingRegister::BeginResult::Started) << begun.problem.detail.toStdString();
    EXPECT_EQ(row.sittingKey, QStringLiteral("ӘБІЛҚАЙЫРОВ_ҰЛАН-1_ҒАЛЫМҰЛЫ"));
    std::optional<SittingRow> running = reg->sittingOfKey(row.sittingKey);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->state, SittingRow::State::Running);

    // A second workstation typing the same name another way is refused and told who holds it.
    {
        auto other = second->open();
        SittingRow same = sampleRow(1, QStringLiteral("WS-2"));
        // Only the letter case differs from the first row. The key is in capitals, so both
        // spellings give the same key and the second begin meets the first one's row.
        same.examinee.surname = QStringLiteral("әбілқайыров");
        same.examinee.name = QStringLiteral("ұлан-1");
        const auto refused = other->beginSitting(same);
        ASSERT_EQ(refused.result, SittingRegister::BeginResult::AlreadyThere);
        ASSERT_TRUE(refused.existing);
        EXPECT_EQ(refused.existing->workstation, QStringLiteral("WS-1"));
        EXPECT_EQ(refused.existing->sittingId, row.sittingId);
    }

    const auto finished = reg->finishSitting(row);
    ASSERT_EQ(finished.result, SittingRegister::FinishResult::Written)
        << finished.problem.detail.toStdString();
    std::optional<QList<SittingRow>> rows = reg->sittings();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    // The comparison covers the row as a whole, with the state as the one field set by hand. A
    // field that a backend drops or changes shows up here.
    SittingRow expected = row;
    expected.state = SittingRow::State::Finished;
    EXPECT_EQ(rows->first(), expected);

    // Finished, the name stays taken; the same sitting beginning again (a lost acknowledgement)
    // is let through.
    SittingRow again = sampleRow(1);
    EXPECT_EQ(reg->beginSitting(again).result, SittingRegister::BeginResult::AlreadyThere);
    SittingRow retry = row;
    EXPECT_EQ(reg->beginSitting(retry).result, SittingRegister::BeginResult::Started);

    // The period filter: starts in [from, to).
    for (int n = 2; n <= 4; ++n) {
        SittingRow r = sampleRow(n);
        ASSERT_EQ(reg->beginSitting(r).result, SittingRegister::BeginResult::Started);
        ASSERT_EQ(reg->finishSitting(r).result, SittingRegister::FinishResult::Written);
    }
    // The bounds are the starts of n = 2 and n = 4, 11:00:00.123 and 13:00:00.123. Sitting 1 lies
    // before the range, 2 sits on the included lower bound and 4 on the excluded upper one, which
    // leaves 2 and 3 in order of start.
    rows = reg->sittings(sampleRow(2).start, sampleRow(4).start);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ(rows->at(0).examinee.name, QStringLiteral("Ұлан-2"));
    EXPECT_EQ(rows->at(1).examinee.name, QStringLiteral("Ұлан-3"));
}

TEST_P(RegisterOnBothBackends, QueuedRowsArriveOnceAtTheNextOpen)
{
    // Rows left in the queue by an earlier outage, one of them already sent before a crash.
    RegisterQueue queue(first->queueFolder());
    QList<SittingRow> waiting;
    for (int n = 1; n <= 3; ++n) {
        SittingRow r = sampleRow(n);
        // These rows never pass through beginSitting, so the id, the key and the state it would
        // otherwise involve are set by hand before the queue saves them.
        r.sittingId = QStringLiteral("queued-%1").arg(n);
        r.sittingKey = sittingKey(r.examinee);
        r.state = SittingRow::State::Finished;
        ASSERT_TRUE(queue.save(r)) << queue.errorText().toStdString();
        waiting << r;
    }
    {
        QTemporaryDir elsewhere;
        // The sender gets an empty queue folder of its own. With the real one it would find all
        // three waiting rows; this way just the first is in the register, and its file is still in
        // the queue as well.
        SittingRegister sender(first->settings(), elsewhere.path());
        ASSERT_EQ(sender.insertRows({waiting[0]}), 1);
    }
    // A file that cannot be parsed must neither stop the good rows beside it nor be deleted, so it
    // is the one still counted after the open.
    writeAll(first->queueFolder() + QStringLiteral("/not-a-row.json"), "{ torn");

    auto reg = first->open(); // sends at open
    EXPECT_EQ(reg->queuedCount(), 1) << "only the unreadable file stays";
    const auto rows = reg->sittings();
    ASSERT_TRUE(rows);
    // Three and not four: the first row was in both places and must be stored once. The size is
    // checked before the ids go into a set, because a set would hide a duplicate.
    ASSERT_EQ(rows->size(), 3);
    QSet<QString> ids;
    for (const SittingRow& r : *rows)
        ids.insert(r.sittingId);
    EXPECT_EQ(ids, (QSet<QString>{"queued-1", "queued-2", "queued-3"}));
    // The queued rows hold their names: a new sitting under one of them is refused.
    SittingRow repeat = sampleRow(2);
    EXPECT_EQ(reg->beginSitting(repeat).result, SittingRegister::BeginResult::AlreadyThere);
}

TEST_P(RegisterOnBothBackends, NewerRegisterIsLeftAloneAndRowsQueue)
{
    {
        // Opening once creates the register, so there is a version to change. The block closes it
        // again before the version is edited from outside.
        auto reg = first->open();
        ASSERT_TRUE(reg->isAvailable());
    }
    // A later program version has moved the register on.
    ASSERT_NO_FATAL_FAILURE(
        kevo::test::runSql(first->settings(), {"UPDATE register_schema SET version = 99"}));

    auto reg = first->open();
    EXPECT_FALSE(reg->isAvailable());
    EXPECT_EQ(reg->problem().kind, RegisterProblem::Kind::Newer);
    const QString message = reg->problem().message(LanguageFile(first->langPath), "ru");
    EXPECT_TRUE(message.contains(reg->settings().location())) << message.toStdString();

    SittingRow row = sampleRow(1);
    EXPECT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Unavailable);
    // An unavailable register does not lose the result: finishing turns into a file in the queue,
    // named after the sitting's id. The row has that id although the register never accepted it.
    EXPECT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Queued);
    EXPECT_TRUE(QFile::exists(first->queueFolder() + "/" + row.sittingId + ".json"));
}

// Three workstations of one room: one answering, one paused for minutes, one killed hours ago;
// and a sitting of the day that finished.
TEST_P(RegisterOnBothBackends, TheRoomShowsEachWorkstationAndFreesOnlyTheNamesOfTheGone)
{
    auto reg = first->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    RoomRegister room(*reg);
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    struct Desk
    {
        const char* workstation;
        int startMinutesAgo;
        int heardSecondsAgo; // -1: finished
        int answered;
        RoomLine::State state;
    };
    const Desk desks[] = {
        {"WS-A", 40, 5, 35, RoomLine::State::Testing},
        {"WS-B", 30, 180, 10, RoomLine::State::Silent},
        {"WS-C", 150, 2 * 3600, 3, RoomLine::State::Interrupted},
        {"WS-D", 100, -1, 70, RoomLine::State::Finished},
    };
    QHash<QString, SittingRow> rows;
    for (int i = 0; i < 4; ++i) {
        const Desk& d = desks[i];
        SittingRow row = sampleRow(10 + i, QLatin1String(d.workstation));
        row.start = now.addSecs(-60 * d.startMinutesAgo);
        ASSERT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Started);
        if (d.heardSecondsAgo < 0) {
            ASSERT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Written);
        } else {
            // A heartbeat, and an older one arriving after it, which changes nothing.
            const SittingProgress newest{row.sittingId,
                                         d.answered,
                                         70,
                                         4200 - 60 * d.answered,
                                         now.addSecs(-d.heardSecondsAgo),
                                         2 * d.answered + 1,
                                         QString(64, QLatin1Char('e'))};
            ASSERT_TRUE(room.recordProgress(newest));
            SittingProgress older = newest;
            older.answered -= 1;
            older.journalLines -= 1;
            older.heardAt = older.heardAt.addSecs(-20);
            ASSERT_TRUE(room.recordProgress(older));
            EXPECT_EQ(room.progressOf(row.sittingId), newest);
            // The room goes by the register's clock: the heartbeat came that long ago by it.
            ASSERT_NO_FATAL_FAILURE(
                kevo::test::heardByRegisterAgo(first->settings(), row.sittingId, d.heardSecondsAgo));
        }
        rows.insert(QLatin1String(d.workstation), row);
    }

    // The silent first, then the interrupted, the testing and the finished.
    std::optional<QList<RoomLine>> lines = room.room(QDate(2026, 3, 10).startOfDay(), now);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4);
    const int order[] = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i) {
        const Desk& d = desks[order[i]];
        SCOPED_TRACE(d.workstation);
        const RoomLine& line = lines->at(i);
        EXPECT_EQ(line.row.workstation, QLatin1String(d.workstation));
        EXPECT_EQ(line.state, d.state);
        if (d.heardSecondsAgo >= 0) {
            ASSERT_TRUE(line.progress);
            EXPECT_EQ(line.progress->answered, d.answered);
            EXPECT_LE(std::abs(line.lastHeard.secsTo(now.addSecs(-d.heardSecondsAgo))), 5);
        }
    }

    // A workstation heard within the test's length may come back: its name stays held.
    const auto released = [&](const char* workstation) {
        return room.release(rows[QLatin1String(workstation)].sittingKey, "test", "password", now);
    };
    EXPECT_EQ(released("WS-A").result, RoomRegister::ReleaseResult::StillThere);
    EXPECT_EQ(released("WS-B").result, RoomRegister::ReleaseResult::StillThere);
    EXPECT_EQ(released("WS-D").result, RoomRegister::ReleaseResult::NotHeld);
    EXPECT_EQ(room.release(QStringLiteral("NOBODY_AT_ALL"), "test", "password", now).result,
              RoomRegister::ReleaseResult::NotHeld);
    SittingRow again = sampleRow(11, QStringLiteral("WS-E"));
    EXPECT_EQ(second->open()->beginSitting(again).result, SittingRegister::BeginResult::AlreadyThere);

    // The killed one's name is freed and the release is on record; another workstation may take it.
    const RoomRegister::ReleaseOutcome freed = room.release(
        rows[QStringLiteral("WS-C")].sittingKey, QStringLiteral("диск сгорел"), "confirmed-no-password", now);
    ASSERT_EQ(freed.result, RoomRegister::ReleaseResult::Released);
    SittingRow retaken = sampleRow(12, QStringLiteral("WS-E"));
    EXPECT_EQ(second->open()->beginSitting(retaken).result, SittingRegister::BeginResult::Started);
    lines = room.room(QDate(2026, 3, 10).startOfDay(), now);
    ASSERT_TRUE(lines);
    const auto killed = std::find_if(lines->begin(), lines->end(), [&](const RoomLine& l) {
        return l.row.sittingId == rows[QStringLiteral("WS-C")].sittingId;
    });
    ASSERT_NE(killed, lines->end());
    ASSERT_TRUE(killed->release);
    EXPECT_EQ(killed->release->reason, QStringLiteral("диск сгорел"));
    EXPECT_EQ(killed->release->consent, QStringLiteral("confirmed-no-password"));
    EXPECT_EQ(killed->release->releasedAt, now);
}

TEST_P(RegisterOnBothBackends, AVersionOneRegisterIsUpgradedInPlace)
{
    SittingRow row = sampleRow(1);
    {
        auto reg = first->open();
        ASSERT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Started);
    }
    // Back to what version 1 had: no room tables, no answers.
    ASSERT_NO_FATAL_FAILURE(kevo::test::downgradeRegister(first->settings(), 1));

    auto reg = first->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    // The sitting begun before the downgrade must still be found by its key; an upgrade that
    // recreated the register would lose it.
    ASSERT_TRUE(reg->sittingOfKey(row.sittingKey));
    RoomRegister room(*reg);
    const SittingProgress progress{
        row.sittingId, 1, 70, 4100, row.start.addSecs(60), 2, QString(64, QLatin1Char('d'))};
    // Progress needs what version 1 lacked, so storing it and reading it back shows that the
    // upgrade really added the missing parts and not just a new version number.
    ASSERT_TRUE(room.recordProgress(progress));
    EXPECT_EQ(room.progressOf(row.sittingId), progress);
}

// The room believes the register's clock and the register's rows, not a workstation's word.
TEST_P(RegisterOnBothBackends, TheRoomCountsAFinishedSittingByTheAnswersWrittenWithIt)
{
    auto reg = first->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    RoomRegister room(*reg);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case
    {
        const char* what;
        int heardAnswered; // the last heartbeat's count
        int givenAnswers;  // of 70 written with the finished row; -1: none written
        std::optional<int> shown;
    };
    const Case cases[] = {
        // Finished from the six answers the register vouches for; the seventh was the altered line.
        {"finished from a part of its journal", 7, 6, 6},
        {"finished whole", 70, 70, 70},
        {"no answers on record", 12, -1, std::nullopt},
    };
    int n = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SittingRow row = sampleRow(n++);
        row.start = now.addSecs(-600);
        ASSERT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Started);
        ASSERT_TRUE(room.recordProgress({row.sittingId, c.heardAnswered, 70, 900, now, c.heardAnswered + 1,
                                         QString(64, QLatin1Char('e'))}));
        for (int i = 0; c.givenAnswers >= 0 && i < 70; ++i) {
            SittingAnswer a;
            a.position = i + 1;
            a.subject = QStringLiteral("konst");
            a.questionId = QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0'));
            a.bank = QStringLiteral("subdivision/kz/konst.txt");
            a.slot = i < c.givenAnswers ? 1 + i % 3 : 0;
            a.right = a.slot == 1;
            a.keySlot = 1;
            a.choiceCount = 3;
            row.answers << a;
        }
        ASSERT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Written);
        const std::optional<QList<RoomLine>> lines = room.room(now.addSecs(-3600), now);
        ASSERT_TRUE(lines);
        const auto line = std::find_if(lines->begin(), lines->end(),
                                       [&](const RoomLine& l) { return l.row.sittingId == row.sittingId; });
        ASSERT_NE(line, lines->end());
        EXPECT_EQ(line->state, RoomLine::State::Finished);
        EXPECT_EQ(line->answeredHeld, c.shown);
    }
}

// A workstation's clock may run minutes behind or ahead of the desk's: the room judges silence by
// the time the server stored each heartbeat, on the server's clock. An SQLite register has no
// clock of its own (each program writes its own time), so this is the server's alone.
TEST_P(RegisterOnBothBackends, SilenceIsJudgedByTheServersClockWhateverTheWorkstationsSays)
{
    if (GetParam() == Backend::SQLite)
        GTEST_SKIP() << "an SQLite register has no clock of its own";
    auto reg = first->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    RoomRegister room(*reg);
    const QDateTime desk = QDateTime::currentDateTimeUtc();
    struct Case
    {
        const char* what;
        int clockOffset;   // the workstation's clock against the desk's, in seconds
        int heardByServer; // seconds ago, by the server's clock
        RoomLine::State state;
    };
    const Case cases[] = {
        {"three minutes behind, answered just now", -180, 2, RoomLine::State::Testing},
        {"an hour ahead, answered just now", 3600, 2, RoomLine::State::Testing},
        {"three minutes behind, silent for 90 s", -180, 90, RoomLine::State::Silent},
        {"an hour ahead, silent for 90 s", 3600, 90, RoomLine::State::Silent},
        {"three minutes behind, gone for two hours", -180, 2 * 3600, RoomLine::State::Interrupted},
    };
    QHash<QString, const Case*> caseOf;
    int n = 40;
    for (const Case& c : cases) {
        SittingRow row = sampleRow(n++, QString::fromUtf8(c.what));
        row.start = desk.addSecs(c.clockOffset - c.heardByServer - 300);
        ASSERT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Started);
        ASSERT_TRUE(
            room.recordProgress({row.sittingId, 5, 70, 3000, desk.addSecs(c.clockOffset - c.heardByServer),
                                 11, QString(64, QLatin1Char('e'))}));
        ASSERT_NO_FATAL_FAILURE(
            kevo::test::heardByRegisterAgo(first->settings(), row.sittingId, c.heardByServer));
        caseOf.insert(row.sittingId, &c);
    }
    const std::optional<QList<RoomLine>> lines = room.room(desk.addDays(-1), desk);
    ASSERT_TRUE(lines);
    for (const RoomLine& line : *lines) {
        const Case* c = caseOf.value(line.row.sittingId);
        if (!c)
            continue;
        SCOPED_TRACE(c->what);
        EXPECT_EQ(line.state, c->state);
        // On the desk's clock, as long ago as the server heard it.
        EXPECT_LE(std::abs(line.lastHeard.secsTo(desk.addSecs(-c->heardByServer))), 5);
        const RoomRegister::ReleaseResult released =
            room.release(line.row.sittingKey, QStringLiteral("test"), QStringLiteral("password"), desk)
                .result;
        EXPECT_EQ(released, c->state == RoomLine::State::Interrupted
                                ? RoomRegister::ReleaseResult::Released
                                : RoomRegister::ReleaseResult::StillThere);
    }
}

// An SQLite register has no clock of its own: each workstation stamps its heartbeats with its
// own. The room window, which keeps reading, times each heartbeat by the desk's clock from the
// reading that found it, so a workstation minutes behind or ahead is silent only when it is.
TEST_P(RegisterOnBothBackends, ARoomThatKeepsReadingAnSQLiteRegisterTimesHeartbeatsByTheDesksClock)
{
    if (GetParam() == Backend::PostgreSQL)
        GTEST_SKIP() << "a server stamps heartbeats with its own clock";
    struct MovableClock : Clock
    {
        QDateTime moment;
        QTime timeOfDay() const override { return moment.time(); }
        QDate today() const override { return moment.date(); }
    };
    MovableClock deskClock;
    deskClock.moment = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    auto desk = first->open();
    desk->setClock(deskClock);
    RoomRegister deskRoom(*desk);
    struct Workstation
    {
        const char* name;
        int clockOffset; // against the desk's, in seconds
    };
    const Workstation workstations[] = {{"three minutes behind", -180}, {"an hour ahead", 3600}};
    std::vector<std::unique_ptr<MovableClock>> clocks;
    std::vector<std::unique_ptr<SittingRegister>> registers;
    QList<SittingRow> rows;
    const auto heartbeat = [&](size_t i, int answered) {
        clocks[i]->moment = deskClock.moment.addSecs(workstations[i].clockOffset);
        return RoomRegister(*registers[i])
            .recordProgress({rows[int(i)].sittingId, answered, 70, 3000, clocks[i]->now(), 2 * answered + 1,
                             QString(64, QLatin1Char('e'))});
    };
    for (size_t i = 0; i < std::size(workstations); ++i) {
        clocks.push_back(std::make_unique<MovableClock>());
        registers.push_back(second->open());
        registers[i]->setClock(*clocks[i]);
        SittingRow row = sampleRow(60 + int(i), QString::fromUtf8(workstations[i].name));
        row.start = deskClock.moment.addSecs(workstations[i].clockOffset - 600);
        clocks[i]->moment = deskClock.moment.addSecs(workstations[i].clockOffset);
        ASSERT_EQ(registers[i]->beginSitting(row).result, SittingRegister::BeginResult::Started)
            << registers[i]->problem().detail.toStdString();
        rows << row;
        ASSERT_TRUE(heartbeat(i, 1));
    }
    const auto states = [&] {
        QList<RoomLine::State> found;
        const std::optional<QList<RoomLine>> lines =
            deskRoom.room(QDate(2026, 3, 9).startOfDay(), deskClock.now());
        EXPECT_TRUE(lines);
        for (const SittingRow& row : rows) {
            for (const RoomLine& line : lines ? *lines : QList<RoomLine>()) {
                if (line.row.sittingId == row.sittingId)
                    found << line.state;
            }
        }
        return found;
    };
    using State = RoomLine::State;
    states(); // the desk opens the room: it has only the workstations' stamps so far
    deskClock.moment = deskClock.moment.addSecs(2);
    for (size_t i = 0; i < std::size(workstations); ++i)
        ASSERT_TRUE(heartbeat(i, 2)); // each examinee answers
    EXPECT_EQ(states(), (QList<State>{State::Testing, State::Testing}));
    deskClock.moment = deskClock.moment.addSecs(90);
    EXPECT_EQ(states(), (QList<State>{State::Silent, State::Silent}));
    ASSERT_TRUE(heartbeat(0, 3)); // the one behind goes on
    EXPECT_EQ(states(), (QList<State>{State::Testing, State::Silent}));
    deskClock.moment = deskClock.moment.addSecs(roomGoneSeconds() + 1);
    EXPECT_EQ(states(), (QList<State>{State::Interrupted, State::Interrupted}));
    EXPECT_EQ(
        deskRoom
            .release(rows[1].sittingKey, QStringLiteral("test"), QStringLiteral("password"), deskClock.now())
            .result,
        RoomRegister::ReleaseResult::Released);
}

// Names are cut to a file name's length for the sheet's name only: two names alike for that long
// are two people to the register, and a register that keyed them by the cut is put right.
TEST_P(RegisterOnBothBackends, TwoLongNamesThatBeginAlikeAreTwoPeople)
{
    const QString common = QString(45, QChar(0x049A)); // "Қ": 90 bytes of UTF-8, past the cut
    const auto longRow = [&](int n, const QString& tail) {
        SittingRow row = sampleRow(n);
        row.examinee.surname = common + tail;
        return row;
    };
    SittingRow finished = longRow(50, QStringLiteral("ОВ"));
    SittingRow other = longRow(51, QStringLiteral("ЕВ"));
    ASSERT_NE(sittingKey(finished.examinee), sittingKey(other.examinee));
    // Readable: the whole name in capitals.
    EXPECT_TRUE(sittingKey(finished.examinee).startsWith(common + QStringLiteral("ОВ_ҰЛАН-50_")));
    {
        auto reg = first->open();
        ASSERT_EQ(reg->beginSitting(finished).result, SittingRegister::BeginResult::Started);
        ASSERT_EQ(reg->finishSitting(finished).result, SittingRegister::FinishResult::Written);
        SittingRow again = longRow(50, QStringLiteral("ОВ"));
        EXPECT_EQ(reg->beginSitting(again).result, SittingRegister::BeginResult::AlreadyThere);
        SittingRow second = other;
        EXPECT_EQ(reg->beginSitting(second).result, SittingRegister::BeginResult::Started);
    }

    // A register of the version before keyed the finished sitting by its cut name, so the other
    // name was refused: opened now, each name has its whole key and the other gets in.
    ASSERT_NO_FATAL_FAILURE(kevo::test::downgradeRegister(first->settings(), 3));
    const QString cut = examineeFileName(finished.examinee.surname, finished.examinee.name,
                                         finished.examinee.patronymic, QString());
    ASSERT_NO_FATAL_FAILURE(kevo::test::runSql(
        first->settings(),
        {QStringLiteral("DELETE FROM sitting_claims"),
         QStringLiteral("DELETE FROM sittings WHERE sitting_id <> '%1'").arg(finished.sittingId),
         QStringLiteral("UPDATE sittings SET sitting_key = '%1'").arg(cut),
         QStringLiteral("INSERT INTO sitting_claims VALUES ('%1', '%2', '2026-03-10T09:00:00.000Z')")
             .arg(cut, finished.sittingId)}));
    auto reg = first->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    const std::optional<SittingRow> held = reg->sittingOfKey(sittingKey(finished.examinee));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->sittingId, finished.sittingId);
    EXPECT_EQ(held->sittingKey, sittingKey(finished.examinee));
    SittingRow again = longRow(50, QStringLiteral("ОВ"));
    EXPECT_EQ(reg->beginSitting(again).result, SittingRegister::BeginResult::AlreadyThere);
    SittingRow second = longRow(52, QStringLiteral("ЕВ"));
    second.examinee.name = other.examinee.name;
    EXPECT_EQ(reg->beginSitting(second).result, SittingRegister::BeginResult::Started);
}

// The version rows of the register's schema.
QList<int> schemaVersions(const RegisterSettings& s)
{
    QList<int> versions;
    const QString connection = QStringLiteral("kevo-test-versions");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.postgres ? "QPSQL" : "QSQLITE", connection);
        if (s.postgres) {
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setDatabaseName(s.database);
            db.setUserName(s.user);
        } else {
            db.setDatabaseName(s.sqliteFile);
        }
        if (db.open()) {
            QSqlQuery q(db);
            q.exec("SELECT version FROM register_schema ORDER BY version");
            while (q.next())
                versions << q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return versions;
}

// Workstations that open the register at the same moment, a new one or one of an older
// version: every one can use it, and the schema was made once, its one version row the newest.
TEST_P(RegisterOnBothBackends, WorkstationsStartingAtOnceMakeTheSchemaOnce)
{
    const auto startAtOnce = [&](const char* what) {
        constexpr int workstations = 4;
        std::atomic<int> ready{0};
        std::vector<std::string> problems(workstations);
        std::vector<std::thread> threads;
        for (int i = 0; i < workstations; ++i) {
            threads.emplace_back([&, i] {
                SittingRegister reg(first->settings(), first->queueFolder());
                ++ready;
                while (ready.load() < workstations)
                    std::this_thread::yield();
                if (!reg.isAvailable())
                    problems[i] = reg.problem().detail.toStdString();
            });
        }
        for (std::thread& t : threads)
            t.join();
        for (int i = 0; i < workstations; ++i)
            EXPECT_EQ(problems[i], "") << what << ", workstation " << i;
        EXPECT_EQ(schemaVersions(first->settings()), QList<int>{SittingRegister::kSchemaVersion}) << what;
    };
    startAtOnce("a new register");
    SittingRow row = sampleRow(1);
    ASSERT_EQ(first->open()->beginSitting(row).result, SittingRegister::BeginResult::Started);
    ASSERT_NO_FATAL_FAILURE(kevo::test::downgradeRegister(first->settings(), 1));
    startAtOnce("a version 1 register");
    EXPECT_TRUE(first->open()->sittingOfKey(row.sittingKey));
}

// A sitting that began while another held its name (its workstation went on with its own check
// alone): its late claim, or its finished row from the queue, records a double start, once, and
// the room's line of it names the workstation of the name's first sitting.
TEST_P(RegisterOnBothBackends, ASittingBegunOnAHeldNameIsADoubleStartInTheRoom)
{
    const QDateTime now = QDateTime::currentDateTime();
    SittingRow held = sampleRow(1, QStringLiteral("WS-1"));
    held.start = now.addSecs(-120);
    ASSERT_EQ(first->open()->beginSitting(held).result, SittingRegister::BeginResult::Started);

    SittingRow late = held; // its claim found the name held: entered all the same
    late.sittingId = QStringLiteral("late-claim");
    late.workstation = QStringLiteral("WS-2");
    late.state = SittingRow::State::Running;
    auto reg = second->open();
    ASSERT_EQ(reg->beginSitting(late).result, SittingRegister::BeginResult::AlreadyThere);
    ASSERT_TRUE(reg->enterDoubleStart(late));
    SittingRow queued = held; // never claimed: its finished row comes from the queue, twice
    queued.sittingId = QStringLiteral("from-the-queue");
    queued.workstation = QStringLiteral("WS-3");
    for (int sent = 0; sent < 2; ++sent)
        ASSERT_EQ(reg->finishSitting(queued).result, SittingRegister::FinishResult::Written);
    SittingRow other = sampleRow(2, QStringLiteral("WS-4")); // another name: no double start
    other.start = now.addSecs(-60);
    ASSERT_EQ(reg->finishSitting(other).result, SittingRegister::FinishResult::Written);

    const auto doubles = reg->doubleStarts();
    ASSERT_TRUE(doubles);
    QStringList found;
    for (const DoubleStart& d : *doubles) {
        found << d.sittingId;
        EXPECT_EQ(d.otherSittingId, held.sittingId);
        EXPECT_EQ(d.sittingKey, held.sittingKey);
    }
    found.sort();
    EXPECT_EQ(found, (QStringList{"from-the-queue", "late-claim"}));
    EXPECT_EQ(reg->sittingOfKey(held.sittingKey)->sittingId, held.sittingId)
        << "the name stays with the first";

    const auto lines = RoomRegister(*reg).room(now.addSecs(-3600), now);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4);
    for (const RoomLine& line : *lines) {
        const bool doubled = line.row.workstation == "WS-2" || line.row.workstation == "WS-3";
        EXPECT_EQ(line.doubleStartWith, doubled ? std::optional<QString>("WS-1") : std::nullopt)
            << line.row.workstation.toStdString();
    }
}

// A register of version 3 gets the bank set column in place: its rows keep what they held and
// name no set; a row begun afterwards keeps its set's version through its finish.
TEST_P(RegisterOnBothBackends, AVersionThreeRegisterGetsEachSittingsBankSet)
{
    SittingRow old = sampleRow(1);
    {
        auto reg = first->open();
        ASSERT_EQ(reg->beginSitting(old).result, SittingRegister::BeginResult::Started);
    }
    ASSERT_NO_FATAL_FAILURE(kevo::test::downgradeRegister(first->settings(), 3));

    auto reg = first->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    const std::optional<SittingRow> kept = reg->sittingOfKey(old.sittingKey);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->examinee, old.examinee);
    EXPECT_EQ(kept->bankSet, QString());

    SittingRow signedSet = sampleRow(2);
    signedSet.bankSet = QStringLiteral("7");
    ASSERT_EQ(reg->beginSitting(signedSet).result, SittingRegister::BeginResult::Started);
    EXPECT_EQ(reg->sittingOfKey(signedSet.sittingKey)->bankSet, QStringLiteral("7"));
    signedSet.state = SittingRow::State::Finished;
    ASSERT_EQ(reg->finishSitting(signedSet).result, SittingRegister::FinishResult::Written);
    EXPECT_EQ(reg->sittingOfKey(signedSet.sittingKey)->bankSet, QStringLiteral("7"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterOnBothBackends,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), [](const auto& info) {
                             // The returned text becomes the last part of the test's name.
                             // GoogleTest accepts only letters, digits and underscores there.
                             return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
                         });

// ---- SQLite files that must never be overwritten

struct UntouchableCase
{
    // Also the last part of the test's name, so it must be unique among the cases and free of
    // spaces and punctuation.
    const char* name;
    std::function<void(const QString& file)> make; // puts something at the register's path
    RegisterProblem::Kind kind;
    const char* kazakhDetail = nullptr; // the program's own detail in the Kazakh message
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the same
// namespace as the struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const UntouchableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UntouchableRegisterFile : public ::testing::TestWithParam<UntouchableCase>
{
};

TEST_P(UntouchableRegisterFile, IsNamedLeftAsItIsAndRowsQueue)
{
    Installation inst;
    // The case writes its file before any register is opened, so the folder has to be there
    // already. The content is read right after, before the open that must not change it.
    QDir().mkpath(inst.outputDir);
    GetParam().make(inst.sqliteFile());
    const QByteArray before = readAll(inst.sqliteFile());

    // Another program holding the file locked for writing, while we try.
    std::optional<QSqlDatabase> holder;
    if (GetParam().kind == RegisterProblem::Kind::Locked) {
        holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder->setDatabaseName(inst.sqliteFile());
        ASSERT_TRUE(holder->open());
        // In WAL mode readers get past an exclusive transaction. Rollback journal mode is set
        // first, so that BEGIN EXCLUSIVE shuts out both readers and writers.
        QSqlQuery(*holder).exec("PRAGMA journal_mode=DELETE");
        ASSERT_TRUE(QSqlQuery(*holder).exec("BEGIN EXCLUSIVE"));
    }

    auto reg = inst.open();
    EXPECT_FALSE(reg->isAvailable());
    EXPECT_EQ(reg->problem().kind, GetParam().kind) << reg->problem().detail.toStdString();
    // The message is built from the language file in the source tree and not from the
    // installation's scratch copy, so the Kazakh texts checked are the real ones.
    const QString kazakh =
        reg->problem().message(LanguageFile(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")), "kz");
    EXPECT_TRUE(kazakh.contains(inst.sqliteFile()));
    if (GetParam().kazakhDetail) {
        EXPECT_TRUE(kazakh.contains(QString::fromUtf8(GetParam().kazakhDetail))) << kazakh.toStdString();
    }
    SittingRow row = sampleRow(7);
    EXPECT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Unavailable);
    EXPECT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Queued);
    EXPECT_EQ(reg->queuedCount(), 1);

    if (holder) {
        QSqlQuery(*holder).exec("ROLLBACK");
        // Order matters: Qt removes a connection properly only when no QSqlDatabase object refers
        // to it any more, so the handle is closed and dropped before the name is removed.
        holder->close();
        holder.reset();
        QSqlDatabase::removeDatabase("holder");
        // Released: the next sitting gets in and takes the queued row along.
        SittingRow next = sampleRow(8);
        // The same register object is used, so a begin must try the file again after an earlier
        // failure. The two rows afterwards are the queued sitting 7 and the new sitting 8.
        EXPECT_EQ(reg->beginSitting(next).result, SittingRegister::BeginResult::Started);
        EXPECT_EQ(reg->queuedCount(), 0);
        const auto rows = reg->sittings();
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->size(), 2);
    } else {
        // Even an attempt to open must leave no trace, neither in the bytes nor as a journal
        // beside the file. The empty file is the delicate case, since SQLite takes a file of 0
        // bytes for a new database and would fill it.
        EXPECT_EQ(readAll(inst.sqliteFile()), before);
        EXPECT_FALSE(QFile::exists(inst.sqliteFile() + "-wal"));
    }
}

void makeOtherProgramsDatabase(const QString& file)
{
    {
        // The inner block ends the life of the handle before removeDatabase, which needs the
        // connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE accounts (id INTEGER)");
        db.close();
    }
    QSqlDatabase::removeDatabase("other");
}

// Leaves a valid register on disk and closes it on return. One case then damages this file and
// another locks it.
void makeRegister(const QString& file)
{
    RegisterSettings s;
    s.sqliteFile = file;
    SittingRegister reg(s, QFileInfo(file).absolutePath() + "/register-queue");
    ASSERT_TRUE(reg.isAvailable());
}

INSTANTIATE_TEST_SUITE_P(
    SQLite, UntouchableRegisterFile,
    ::testing::Values(UntouchableCase{"TextFile", [](const QString& f) { writeAll(f, "not a database\n"); },
                                      RegisterProblem::Kind::Damaged},
                      UntouchableCase{"EmptyFile", [](const QString& f) { writeAll(f, {}); },
                                      RegisterProblem::Kind::Damaged, "(бос файл (0 байт))"},
                      UntouchableCase{"DamagedHeader",
                                      [](const QString& f) {
                                          makeRegister(f);
                                          QByteArray bytes = readAll(f);
                                          // An SQLite file begins with a fixed text, and changing
                                          // its first letter makes the file unrecognisable while
                                          // the rest stays intact. The register must report it as
                                          // damaged and not start a new one over it.
                                          bytes[0] = 'X';
                                          writeAll(f, bytes);
                                      },
                                      RegisterProblem::Kind::Damaged},
                      UntouchableCase{"OtherProgramsDatabase", makeOtherProgramsDatabase,
                                      RegisterProblem::Kind::Damaged, "(файлда бөгде кестелер бар)"},
                      UntouchableCase{"LockedByAnotherProgram", makeRegister, RegisterProblem::Kind::Locked}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- PostgreSQL only

// Two processes (two workstations) begin the same names at the same moments: one gets in.
TEST(RegisterOnPostgreSQL, TwoProcessesRacingForOneNameOnlyOneGetsIn)
{
    // The destructor stops the server, so the early returns of a skip or a failed assertion also
    // leave no server running.
    PostgresServer server;
    const QString problem = server.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Installation inst(server.registerSection(server.createDatabase()));
    // Creates the register before the race, so the two processes compete for names only and not
    // for setting up the tables.
    ASSERT_TRUE(inst.open()->isAvailable());

    constexpr int rounds = 300;
    QTemporaryDir sync;
    // The starting signal is the appearance of this file. The folder is new, so the file cannot be
    // there before both racers have been started.
    const QString go = sync.filePath("go");
    std::vector<std::unique_ptr<QProcess>> racers;
    for (const char* name : {"A", "B"}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KEVO_RACE_LANG", inst.langPath);
        env.insert("KEVO_RACE_OUTPUT", inst.outputDir);
        env.insert("KEVO_RACE_ROUNDS", QString::number(rounds));
        env.insert("KEVO_RACE_GO", go);
        env.insert("KEVO_RACE_NAME", name);
        p->setProcessEnvironment(env);
        // Each racer is this same test program run again, limited by the filter to the one test
        // below, with the environment as its only input.
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RegisterRaceWorkstation.Run"});
        ASSERT_TRUE(p->waitForStarted());
        racers.push_back(std::move(p));
    }
    QThread::msleep(300); // both connected and waiting
    writeAll(go, "go");
    QHash<int, QStringList> started;
    // answers counts replies of any kind and started keeps the successful ones. Lines of
    // GoogleTest's own output do not have the form "round 17 started" and are passed over.
    QHash<int, int> answers;
    for (auto& p : racers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split('\n');
        for (const QString& line : lines) {
            const QStringList parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "round") {
                ++answers[parts[1].toInt()];
                if (parts[2].startsWith("started"))
                    started[parts[1].toInt()] << parts[2];
            }
        }
    }
    for (int i = 0; i < rounds; ++i) {
        // Two answers are required first, so a racer that died is not mistaken for one that lost.
        // Exactly one start then rules out both processes getting in, and also both being turned
        // away.
        ASSERT_EQ(answers.value(i), 2) << "round " << i << ": both racers answer";
        ASSERT_EQ(started.value(i).size(), 1) << "round " << i;
    }
    const auto rows = inst.open()->sittings();
    ASSERT_TRUE(rows);
    // One row for each round: the losing attempt must leave nothing behind.
    EXPECT_EQ(rows->size(), rounds);
}

// One racer of the test above; runs only when started by it.
TEST(RegisterRaceWorkstation, Run)
{
    // In an ordinary run of the whole program the variable is absent and the test skips itself.
    if (qEnvironmentVariableIsEmpty("KEVO_RACE_LANG"))
        GTEST_SKIP() << "started only by TwoProcessesRacingForOneNameOnlyOneGetsIn";
    auto reg = SittingRegister::open(LanguageFile(qEnvironmentVariable("KEVO_RACE_LANG")),
                                     qEnvironmentVariable("KEVO_RACE_OUTPUT"));
    ASSERT_TRUE(reg->isAvailable());
    const int rounds = qEnvironmentVariableIntValue("KEVO_RACE_ROUNDS");
    // The wait comes after the register is open, so the time to connect does not spread the
    // starts; polling every millisecond keeps the two close together.
    while (!QFile::exists(qEnvironmentVariable("KEVO_RACE_GO")))
        QThread::msleep(1);
    QTextStream out(stdout);
    for (int i = 0; i < rounds; ++i) {
        // Both racers use n = 0 and the same name for a given round, so they produce the same key
        // and differ in the workstation.
        SittingRow row = sampleRow(0, qEnvironmentVariable("KEVO_RACE_NAME"));
        row.examinee.name = QStringLiteral("Гонка-%1").arg(i);
        const auto outcome = reg->beginSitting(row);
        out << "round " << i << ' '
            << (outcome.result == SittingRegister::BeginResult::Started        ? "started"
                : outcome.result == SittingRegister::BeginResult::AlreadyThere ? "already"
                                                                               : "unavailable")
            << '\n';
        // Flushed after each round, so the parent gets the answers given so far even if this
        // process ends early.
        out.flush();
    }
}

// The server stops in the middle of a day and comes back: the sittings in between still run,
// their rows wait in the queue and arrive once, none twice.
TEST(RegisterOnPostgreSQL, ServerStoppedMidDayRowsArriveOnceWhenItIsBack)
{
    // A server of its own, because stopping the shared one would take it away from other tests.
    PostgresServer server;
    const QString problem = server.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Installation inst(server.registerSection(server.createDatabase()));
    auto reg = inst.open();
    ASSERT_TRUE(reg->isAvailable());

    QStringList ids;
    const auto sitting = [&](int n, SittingRegister::BeginResult begins,
                             SittingRegister::FinishResult finishes) {
        SittingRow row = sampleRow(n);
        // These checks do not leave the lambda when they fail, so the id is still added and the
        // positions in ids keep matching the sitting numbers, with sitting n at index n - 1.
        EXPECT_EQ(reg->beginSitting(row).result, begins) << "sitting " << n;
        EXPECT_EQ(reg->finishSitting(row).result, finishes) << "sitting " << n;
        ids << row.sittingId;
    };
    for (int n = 1; n <= 3; ++n)
        sitting(n, SittingRegister::BeginResult::Started, SittingRegister::FinishResult::Written);

    // The register object stays in use across the outage and has to notice the lost connection by
    // itself.
    ASSERT_TRUE(server.stop());
    for (int n = 4; n <= 6; ++n)
        sitting(n, SittingRegister::BeginResult::Unavailable, SittingRegister::FinishResult::Queued);
    EXPECT_EQ(reg->queuedCount(), 3);
    EXPECT_EQ(reg->problem().kind, RegisterProblem::Kind::Unreachable);
    // One queued row is kept aside, as if the program died after sending it and before removing it.
    const QString keptAside = inst.queueFolder() + "/" + ids[3] + ".json";
    const QByteArray keptBytes = readAll(keptAside);

    // Uses the same data folder, socket folder and port as before, so the rows written earlier are
    // still there and the settings of the open register remain valid.
    ASSERT_TRUE(server.startAgain());
    // The next sitting finds the server again and takes the queue along.
    sitting(7, SittingRegister::BeginResult::Started, SittingRegister::FinishResult::Written);
    EXPECT_EQ(reg->queuedCount(), 0);
    // The row is now both in the register and in the queue. The next open must recognise it, drop
    // the file and store nothing new.
    writeAll(keptAside, keptBytes);
    auto atNextStart = inst.open();
    EXPECT_EQ(atNextStart->queuedCount(), 0);

    const auto rows = atNextStart->sittings();
    ASSERT_TRUE(rows);
    QStringList stored;
    for (const SittingRow& r : *rows) {
        stored << r.sittingId;
        // This holds for sittings 4 to 6 too, which never had a running row in the register and
        // arrived from the queue already finished.
        EXPECT_EQ(r.state, SittingRow::State::Finished);
    }
    // Sorted because only the content matters, not the order. They stay lists and not sets, so a
    // row stored twice would make the comparison fail.
    stored.sort();
    ids.sort();
    EXPECT_EQ(stored, ids);
}

} // namespace
