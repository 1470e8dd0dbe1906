// The register of sittings against both backends: SQLite in a scratch folder and a private
// PostgreSQL server. One table of behaviours runs on each; then what only one backend has:
// untouchable SQLite files, two processes racing for one name, a server stopped mid-day.

#include "localisation/languagefile.h"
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

using namespace kevo;
using kevo::test::Backend;
using kevo::test::Installation;
using kevo::test::PostgresServer;
using kevo::test::SuiteServer;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A finished-looking sitting; n makes the name and the figures differ.
SittingRow sampleRow(int n, const QString& workstation = QStringLiteral("WS-1"))
{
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
    row.start = QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0, 123)).addSecs(3600 * n);
    row.end = row.start.addSecs(3000);
    row.interruptions = n % 2 ? QStringLiteral("09:20:01-09:21:30 power") : QString();
    for (int i = 0; i < 6; ++i) {
        row.questions[i] = i == 1 ? 20 : 10;
        row.correct[i] = (n + i) % (row.questions[i] + 1);
        row.percent[i] = row.correct[i] * 100.0 / row.questions[i];
        row.verdict[i] = i == 5 ? QString() : QStringLiteral("өтті");
    }
    row.percent[2] = 200.0 / 3; // a quotient with all its digits
    row.passed = n % 3 != 0;
    row.sheetFile = QStringLiteral("X%1.PDF").arg(n);
    row.sheetSha256 = QString(64, QLatin1Char('a'));
    row.protocolFile = QStringLiteral("X%1.TXT").arg(n);
    row.protocolSha256 = QString(64, QLatin1Char('b'));
    row.journalLastHash = n % 2 ? QString(64, QLatin1Char('c')) : QString();
    return row;
}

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
            if (!sharedServer.get())
                GTEST_SKIP() << sharedServer.problem().toStdString();
            const QString section = sharedServer->registerSection(sharedServer->createDatabase());
            first = std::make_unique<Installation>(section);
            second = std::make_unique<Installation>(section);
        } else {
            first = std::make_unique<Installation>();
            second = std::make_unique<Installation>();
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
        r.sittingId = QStringLiteral("queued-%1").arg(n);
        r.sittingKey = sittingKey(r.examinee);
        r.state = SittingRow::State::Finished;
        ASSERT_TRUE(queue.save(r)) << queue.errorText().toStdString();
        waiting << r;
    }
    {
        QTemporaryDir elsewhere;
        SittingRegister sender(first->settings(), elsewhere.path());
        ASSERT_EQ(sender.insertRows({waiting[0]}), 1);
    }
    writeAll(first->queueFolder() + QStringLiteral("/not-a-row.json"), "{ torn");

    auto reg = first->open(); // sends at open
    EXPECT_EQ(reg->queuedCount(), 1) << "only the unreadable file stays";
    const auto rows = reg->sittings();
    ASSERT_TRUE(rows);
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
            EXPECT_EQ(line.lastHeard, now.addSecs(-d.heardSecondsAgo));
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
    ASSERT_TRUE(reg->sittingOfKey(row.sittingKey));
    RoomRegister room(*reg);
    const SittingProgress progress{
        row.sittingId, 1, 70, 4100, row.start.addSecs(60), 2, QString(64, QLatin1Char('d'))};
    ASSERT_TRUE(room.recordProgress(progress));
    EXPECT_EQ(room.progressOf(row.sittingId), progress);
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
                             return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
                         });

// ---- SQLite files that must never be overwritten

struct UntouchableCase
{
    const char* name;
    std::function<void(const QString& file)> make; // puts something at the register's path
    RegisterProblem::Kind kind;
    const char* kazakhDetail = nullptr; // the program's own detail in the Kazakh message
};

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
    QDir().mkpath(inst.outputDir);
    GetParam().make(inst.sqliteFile());
    const QByteArray before = readAll(inst.sqliteFile());

    // Another program holding the file locked for writing, while we try.
    std::optional<QSqlDatabase> holder;
    if (GetParam().kind == RegisterProblem::Kind::Locked) {
        holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder->setDatabaseName(inst.sqliteFile());
        ASSERT_TRUE(holder->open());
        QSqlQuery(*holder).exec("PRAGMA journal_mode=DELETE");
        ASSERT_TRUE(QSqlQuery(*holder).exec("BEGIN EXCLUSIVE"));
    }

    auto reg = inst.open();
    EXPECT_FALSE(reg->isAvailable());
    EXPECT_EQ(reg->problem().kind, GetParam().kind) << reg->problem().detail.toStdString();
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
        holder->close();
        holder.reset();
        QSqlDatabase::removeDatabase("holder");
        // Released: the next sitting gets in and takes the queued row along.
        SittingRow next = sampleRow(8);
        EXPECT_EQ(reg->beginSitting(next).result, SittingRegister::BeginResult::Started);
        EXPECT_EQ(reg->queuedCount(), 0);
        const auto rows = reg->sittings();
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->size(), 2);
    } else {
        EXPECT_EQ(readAll(inst.sqliteFile()), before);
        EXPECT_FALSE(QFile::exists(inst.sqliteFile() + "-wal"));
    }
}

void makeOtherProgramsDatabase(const QString& file)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE accounts (id INTEGER)");
        db.close();
    }
    QSqlDatabase::removeDatabase("other");
}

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
    PostgresServer server;
    const QString problem = server.start();
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    Installation inst(server.registerSection(server.createDatabase()));
    ASSERT_TRUE(inst.open()->isAvailable());

    constexpr int rounds = 300;
    QTemporaryDir sync;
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
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RegisterRaceWorkstation.Run"});
        ASSERT_TRUE(p->waitForStarted());
        racers.push_back(std::move(p));
    }
    QThread::msleep(300); // both connected and waiting
    writeAll(go, "go");
    QHash<int, QStringList> started;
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
        ASSERT_EQ(answers.value(i), 2) << "round " << i << ": both racers answer";
        ASSERT_EQ(started.value(i).size(), 1) << "round " << i;
    }
    const auto rows = inst.open()->sittings();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), rounds);
}

// One racer of the test above; runs only when started by it.
TEST(RegisterRaceWorkstation, Run)
{
    if (qEnvironmentVariableIsEmpty("KEVO_RACE_LANG"))
        GTEST_SKIP() << "started only by TwoProcessesRacingForOneNameOnlyOneGetsIn";
    auto reg = SittingRegister::open(LanguageFile(qEnvironmentVariable("KEVO_RACE_LANG")),
                                     qEnvironmentVariable("KEVO_RACE_OUTPUT"));
    ASSERT_TRUE(reg->isAvailable());
    const int rounds = qEnvironmentVariableIntValue("KEVO_RACE_ROUNDS");
    while (!QFile::exists(qEnvironmentVariable("KEVO_RACE_GO")))
        QThread::msleep(1);
    QTextStream out(stdout);
    for (int i = 0; i < rounds; ++i) {
        SittingRow row = sampleRow(0, qEnvironmentVariable("KEVO_RACE_NAME"));
        row.examinee.name = QStringLiteral("Гонка-%1").arg(i);
        const auto outcome = reg->beginSitting(row);
        out << "round " << i << ' '
            << (outcome.result == SittingRegister::BeginResult::Started        ? "started"
                : outcome.result == SittingRegister::BeginResult::AlreadyThere ? "already"
                                                                               : "unavailable")
            << '\n';
        out.flush();
    }
}

// The server stops in the middle of a day and comes back: the sittings in between still run,
// their rows wait in the queue and arrive once, none twice.
TEST(RegisterOnPostgreSQL, ServerStoppedMidDayRowsArriveOnceWhenItIsBack)
{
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
        EXPECT_EQ(reg->beginSitting(row).result, begins) << "sitting " << n;
        EXPECT_EQ(reg->finishSitting(row).result, finishes) << "sitting " << n;
        ids << row.sittingId;
    };
    for (int n = 1; n <= 3; ++n)
        sitting(n, SittingRegister::BeginResult::Started, SittingRegister::FinishResult::Written);

    ASSERT_TRUE(server.stop());
    for (int n = 4; n <= 6; ++n)
        sitting(n, SittingRegister::BeginResult::Unavailable, SittingRegister::FinishResult::Queued);
    EXPECT_EQ(reg->queuedCount(), 3);
    EXPECT_EQ(reg->problem().kind, RegisterProblem::Kind::Unreachable);
    // One queued row is kept aside, as if the program died after sending it and before removing it.
    const QString keptAside = inst.queueFolder() + "/" + ids[3] + ".json";
    const QByteArray keptBytes = readAll(keptAside);

    ASSERT_TRUE(server.startAgain());
    // The next sitting finds the server again and takes the queue along.
    sitting(7, SittingRegister::BeginResult::Started, SittingRegister::FinishResult::Written);
    EXPECT_EQ(reg->queuedCount(), 0);
    writeAll(keptAside, keptBytes);
    auto atNextStart = inst.open();
    EXPECT_EQ(atNextStart->queuedCount(), 0);

    const auto rows = atNextStart->sittings();
    ASSERT_TRUE(rows);
    QStringList stored;
    for (const SittingRow& r : *rows) {
        stored << r.sittingId;
        EXPECT_EQ(r.state, SittingRow::State::Finished);
    }
    stored.sort();
    ids.sort();
    EXPECT_EQ(stored, ids);
}

} // namespace
