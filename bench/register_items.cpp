// The item statistics against the sittings they are kept over (SQLite, in scratch folders):
//  (a) kevo-admin items' reading (the running sums and their analysis) at 1,000,000 sittings
//      (70,000,000 answers) vs at 1,000 (goal: within 1.5x), and against the same statistics
//      recomputed from the answers table in one SQL pass in the same run (goal: the
//      recomputation at least 100x slower), and the running sums with a decision of the office
//      counted in (the sittings that had the decided question counted again);
//  (b) a finished sitting's transaction with its 70 answers and the sums vs the row alone
//      (goal: within 2x), both durable (synchronous=FULL).
// The large register is made with SQL in bulk (a minute or more per million sittings); set
// KEVO_BENCH_ITEMS_SITTINGS for another size and KEVO_BENCH_ITEMS_KEEP to a folder to keep the
// registers between runs. Not part of scripts/test.

#include "register/itemanalysis.h"
#include "register/sittingregister.h"
#include "register/syntheticoffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kevo;

namespace {

constexpr int kBankSize = 40; // questions per subject's bank

void sql(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        qFatal("%s: %s", qPrintable(statement.left(200)), qPrintable(q.lastError().text()));
}

QString folder()
{
    static QTemporaryDir scratch;
    const QString keep = qEnvironmentVariable("KEVO_BENCH_ITEMS_KEEP");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        return keep;
    }
    return scratch.path();
}

// A register of `sittings` finished sittings with their answers and running sums, the sums made
// by the register's own rebuild (the one-pass recomputation).
struct ItemRegister
{
    std::unique_ptr<SittingRegister> reg;
    double fillSeconds = 0;

    explicit ItemRegister(qint64 sittings)
    {
        RegisterSettings s;
        s.sqliteFile = QDir(folder()).filePath(QStringLiteral("items-%1.sqlite").arg(sittings));
        const bool made = QFileInfo::exists(s.sqliteFile);
        reg = std::make_unique<SittingRegister>(s, QDir(folder()).filePath(QStringLiteral("queue")));
        if (!reg->isAvailable())
            qFatal("register: %s", qPrintable(reg->problem().detail));
        if (made)
            return;
        QElapsedTimer timer;
        timer.start();
        fill(s.sqliteFile, sittings);
        if (!reg->rebuildItemSums())
            qFatal("rebuild: %s", qPrintable(reg->problem().detail));
        fillSeconds = timer.elapsed() / 1000.0;
        std::fprintf(stderr, "register of %lld sittings made in %.0f s\n", sittings, fillSeconds);
    }

    static void fill(const QString& file, qint64 sittings)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bulk"));
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("bulk: %s", qPrintable(db.lastError().text()));
        sql(db, QStringLiteral("PRAGMA synchronous=OFF"));
        sql(db, QStringLiteral("PRAGMA cache_size=-1000000"));
        sql(db, QStringLiteral("PRAGMA temp_store=MEMORY"));
        sql(db, QStringLiteral("BEGIN"));
        // The synthetic office's banks: their questions and, per position, which subject.
        SyntheticOffice office(1, kBankSize);
        sql(db, QStringLiteral("CREATE TEMP TABLE bank (subject TEXT, k INTEGER, question_id TEXT, "
                               "PRIMARY KEY (subject, k))"));
        QSqlQuery question(db), bank(db);
        question.prepare(QStringLiteral("INSERT INTO questions VALUES (?, ?, ?, ?, 4, ?)"));
        bank.prepare(QStringLiteral("INSERT INTO bank VALUES (?, ?, ?)"));
        QHash<QString, int> k;
        for (const SyntheticOffice::Question& q : office.questions()) {
            question.addBindValue(q.id);
            question.addBindValue(q.subject);
            question.addBindValue(QStringLiteral("subdivision/ru/") + q.subject + QStringLiteral(".tst"));
            question.addBindValue(q.block.isCorrect(1)   ? 1
                                  : q.block.isCorrect(2) ? 2
                                  : q.block.isCorrect(3) ? 3
                                                         : 4);
            question.addBindValue(q.block.question());
            bank.addBindValue(q.subject);
            bank.addBindValue(k[q.subject]++);
            bank.addBindValue(q.id);
            if (!question.exec() || !bank.exec())
                qFatal("questions");
        }
        sql(db, QStringLiteral("CREATE TEMP TABLE positions (position INTEGER PRIMARY KEY, subject TEXT)"));
        int position = 1;
        for (const Category& c : categories()) {
            for (int i = 0; i < c.count; ++i, ++position)
                sql(db, QStringLiteral("INSERT INTO positions VALUES (%1, '%2')").arg(position).arg(c.key));
        }
        // (Concatenated, not .arg(): printf's and strftime's own % signs stay as they are.)
        const QString last = QString::number(sittings - 1);
        sql(db, QStringLiteral(
                    "INSERT INTO sittings (sitting_id, sitting_key, state, language, started_at, ended_at) "
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                    last +
                    QStringLiteral(
                        ") SELECT printf('b%09d', i), printf('K%09d', i), 'finished', 'ru', "
                        "strftime('%Y-%m-%dT%H:%M:%S.000Z', 1600000000 + i * 60, 'unixepoch'), '' FROM n"));
        sql(db, QStringLiteral(
                    "INSERT INTO sitting_claims SELECT sitting_key, sitting_id, started_at FROM sittings"));
        // The answers: questions spread over each bank, 60 % right, the rest on the distractors.
        sql(db,
            QStringLiteral(
                "INSERT INTO sitting_answers (sitting_id, position, subject, question_id, bank, slot, "
                "is_right) "
                "SELECT sitting_id, position, subject, question_id, bank, slot, slot = key_slot FROM ("
                "SELECT printf('b%09d', n.i) AS sitting_id, p.position AS position, p.subject AS subject, "
                "b.question_id AS question_id, 'subdivision/ru/' || p.subject || '.tst' AS bank, "
                "q.key_slot AS key_slot, "
                "CASE WHEN abs(random()) % 100 < 60 THEN q.key_slot ELSE 1 + abs(random()) % 4 END AS slot "
                "FROM (WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                last +
                QStringLiteral(
                    ") SELECT i FROM n) n CROSS JOIN positions p "
                    "JOIN bank b ON b.subject = p.subject AND b.k = (n.i * 7 + p.position * 13) % ") +
                QString::number(kBankSize) +
                QStringLiteral(" JOIN questions q ON q.question_id = b.question_id)"));
        sql(db, QStringLiteral("COMMIT"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bulk"));
    }
};

// Made once each; emptied before the application ends, as the SQL connections need it.
std::map<qint64, std::unique_ptr<ItemRegister>>& itemRegisters()
{
    static std::map<qint64, std::unique_ptr<ItemRegister>> made;
    return made;
}

ItemRegister& registerOf(qint64 sittings)
{
    auto& r = itemRegisters()[sittings];
    if (!r)
        r = std::make_unique<ItemRegister>(sittings);
    return *r;
}

// Reads the sums one way and analyses every question, as kevo-admin items does.
template <typename ReadSums> void analyseAll(benchmark::State& state, ReadSums readSums)
{
    ItemRegister& r = registerOf(state.range(0));
    for (auto _ : state) {
        const auto sums = readSums(*r.reg);
        if (!sums || sums->isEmpty())
            state.SkipWithError("no sums");
        QList<ItemAnalysis> items;
        for (const ItemSums& s : *sums)
            items << analyseItem(s);
        benchmark::DoNotOptimize(items);
    }
}

// What kevo-admin items does without a period: read the running sums and analyse them.
void BM_Items_RunningSums(benchmark::State& state)
{
    analyseAll(state, [](SittingRegister& reg) { return reg.itemSums(); });
}

// The same figures recomputed from the answers in one SQL pass.
void BM_Items_Recomputed(benchmark::State& state)
{
    analyseAll(state, [](SittingRegister& reg) { return reg.recomputedItemSums(); });
}

// kevo-admin items without a period once the office has decided on a question: the running sums
// with the sittings that had it counted again (a decision on one question of the first subject,
// revoked after the run so that the register's other figures stay those of the running sums).
void BM_Items_Decided(benchmark::State& state)
{
    ItemRegister& r = registerOf(state.range(0));
    const auto sums = r.reg->itemSums();
    if (!sums || sums->isEmpty()) {
        state.SkipWithError("no sums");
        return;
    }
    QuestionDecision d;
    d.kind = QuestionDecision::Kind::RightAnswer;
    d.questions = {{sums->first().questionId, 2}};
    d.date = QDate(2026, 5, 1);
    d.documentNumber = QStringLiteral("1");
    d.reason = QStringLiteral("bench");
    d.decidedBy = QStringLiteral("confirmed-no-password");
    const std::optional<QuestionDecision> recorded = r.reg->recordDecision(d);
    if (!recorded) {
        state.SkipWithError("no decision");
        return;
    }
    analyseAll(state, [](SittingRegister& reg) { return reg.itemSums(); });
    QuestionDecision revoke = d;
    revoke.kind = QuestionDecision::Kind::Revoked;
    revoke.questions.clear();
    revoke.revokes = recorded->decisionId;
    r.reg->recordDecision(revoke);
}

// A finished sitting written durably, with its answers and sums or as the row alone.
void BM_FinishSitting(benchmark::State& state)
{
    const bool withAnswers = state.range(0) != 0;
    static QTemporaryDir dir;
    RegisterSettings s;
    static int run = 0; // a new register for every run: each repetition writes its sittings anew
    s.sqliteFile = dir.filePath(QStringLiteral("finish-%1-%2.sqlite").arg(withAnswers).arg(run++));
    SittingRegister reg(s, dir.filePath(QStringLiteral("queue")));
    SyntheticOffice office(3, kBankSize);
    QList<SittingRow> rows;
    for (int n = 0; n < int(state.max_iterations) + 1; ++n) {
        SittingRow row = office.sitting(n, QDateTime(QDate(2026, 4, 1), QTime(9, 0)).addSecs(n * 60));
        if (!withAnswers)
            row.answers.clear();
        rows << row;
    }
    int n = 0;
    for (auto _ : state) {
        if (reg.finishSitting(rows[n++]).result != SittingRegister::FinishResult::Written)
            state.SkipWithError("finish failed");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 large = qEnvironmentVariableIsSet("KEVO_BENCH_ITEMS_SITTINGS")
                             ? qEnvironmentVariable("KEVO_BENCH_ITEMS_SITTINGS").toLongLong()
                             : 1000000;
    benchmark::RegisterBenchmark("BM_Items_RunningSums", BM_Items_RunningSums)
        ->Arg(1000)
        ->Arg(large)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50);
    benchmark::RegisterBenchmark("BM_Items_Recomputed", BM_Items_Recomputed)
        ->Arg(1000)
        ->Arg(large)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_Items_Decided", BM_Items_Decided)
        ->Arg(1000)
        ->Arg(large)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_FinishSitting/row_alone", BM_FinishSitting)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200);
    benchmark::RegisterBenchmark("BM_FinishSitting/with_answers_and_sums", BM_FinishSitting)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    itemRegisters().clear();
    return 0;
}
