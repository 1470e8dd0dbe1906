// A decision on a question over a register of 100,000 finished sittings (7,000,000 answers,
// SQLite, in a scratch folder): the dry run (what kevo-admin decide --dry-run computes: every
// sitting that had the question, its figures before and after, the counts by rank and by day, the
// check against the protocols; goal: under 2 s), and the application (a corrected sheet and
// protocol for each sitting whose figures change, the corrected results in one transaction),
// once, and the dry run of a withdrawal with every changed sitting's protocol at hand (written
// first: some 25,000 files, each row registering its protocol's hash as a workstation's does);
// and the check against 25,000 protocols alone, without a register. The register is made with SQL
// in bulk; set KEVO_BENCH_DECISIONS_SITTINGS for another size. Not part of scripts/test.

#include "core/category.h"
#include "core/examrecord.h"
#include "localisation/languagefile.h"
#include "output/appealprotocol.h"
#include "register/sittingregister.h"
#include "register/sittinganswers.h"
#include "register/syntheticoffice.h"
#include "officework/decisionwork.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kevo;

namespace {

// Times decisions on one question against a register filled in bulk, which office() builds on
// first use and three of the four benchmarks then share. The constructor opens the register first,
// and fill writes the rows over a connection of its own. A dry run passes decision() to
// previewDecision and the preview on to checkAgainstProtocols, while BM_Apply records the decision
// and hands the recorded copy to applyDecision. Changes to the shared register last from one
// benchmark to the next, so the order of registration in main is part of what is measured.
// BM_ProtocolCheck builds its own preview and files instead.
constexpr int kBankSize = 40;

void sql(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    // A failed statement ends the whole run through qFatal, so no benchmark goes on to time a
    // half-filled register. The statement is cut to 200 characters because the bulk inserts are
    // long.
    if (!q.exec(statement))
        qFatal("%s: %s", qPrintable(statement.left(200)), qPrintable(q.lastError().text()));
}

struct DecisionRegister
{
    // Declared before reg, so it is destroyed after it: the register object goes before the folder
    // holding its SQLite file is removed.
    QTemporaryDir dir;
    std::unique_ptr<SittingRegister> reg;
    SyntheticOffice office{1, kBankSize};
    SyntheticOffice::Question planted;
    QString outputDir;

    explicit DecisionRegister(qint64 sittings)
    {
        // The trailing slash matters, since file names are appended to outputDir by plain
        // concatenation here and in the benchmarks.
        outputDir = dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(outputDir);
        RegisterSettings s;
        s.sqliteFile = outputDir + QStringLiteral("register.sqlite");
        // Opened before fill runs, because fill inserts into questions, sittings, sitting_claims
        // and sitting_answers without creating them.
        reg = std::make_unique<SittingRegister>(s, outputDir + QStringLiteral("register-queue"));
        if (!reg->isAvailable())
            qFatal("register: %s", qPrintable(reg->problem().detail));
        // With several wrong-key questions the last one is kept. Its key in the bank differs from
        // trueSlot, which decision() later names as the right answer.
        for (const SyntheticOffice::Question& q : office.questions()) {
            if (q.fault == SyntheticOffice::Fault::WrongKey)
                planted = q;
        }
        QElapsedTimer timer;
        timer.start();
        fill(s.sqliteFile, sittings);
        std::fprintf(stderr, "register of %lld sittings made in %.0f s\n", sittings,
                     timer.elapsed() / 1000.0);
    }

    void fill(const QString& file, qint64 sittings)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bulk"));
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("bulk: %s", qPrintable(db.lastError().text()));
        // SQLite refuses to change this setting inside a transaction, so it comes before BEGIN.
        // Going without syncs is acceptable only because the register is scratch data.
        sql(db, QStringLiteral("PRAGMA synchronous=OFF"));
        // A negative size counts KiB rather than pages, so this allows about 1 GB of cache.
        sql(db, QStringLiteral("PRAGMA cache_size=-1000000"));
        sql(db, QStringLiteral("PRAGMA temp_store=MEMORY"));
        sql(db, QStringLiteral("BEGIN"));
        sql(db, QStringLiteral("CREATE TEMP TABLE bank (subject TEXT, k INTEGER, question_id TEXT, "
                               "PRIMARY KEY (subject, k))"));
        QSqlQuery question(db), bank(db);
        question.prepare(QStringLiteral("INSERT INTO questions VALUES (?, ?, ?, ?, 4, ?)"));
        bank.prepare(QStringLiteral("INSERT INTO bank VALUES (?, ?, ?)"));
        QHash<QString, int> k;
        for (const SyntheticOffice::Question& q : office.questions()) {
            int key = 1;
            // Finds the first correct slot from 1 to 4. The loop stops at 4 without testing it, so
            // a block with no correct answer in slots 1 to 3 gets 4.
            while (key < 4 && !q.block.isCorrect(key))
                ++key;
            question.addBindValue(q.id);
            question.addBindValue(q.subject);
            question.addBindValue(QStringLiteral("subdivision/ru/") + q.subject + QStringLiteral(".tst"));
            question.addBindValue(key);
            question.addBindValue(q.block.question());
            bank.addBindValue(q.subject);
            // A new subject starts at 0 in the hash, so each subject's questions are numbered 0,
            // 1, 2 and so on. The answers' join relies on this, as it picks k by a remainder.
            bank.addBindValue(k[q.subject]++);
            bank.addBindValue(q.id);
            if (!question.exec() || !bank.exec())
                qFatal("questions");
        }
        sql(db, QStringLiteral("CREATE TEMP TABLE positions (position INTEGER PRIMARY KEY, subject TEXT)"));
        // Positions run on across the subjects from 1: if the first two subjects had 10 and 5
        // questions, they would take 1 to 10 and 11 to 15.
        int position = 1;
        for (const Category& c : categories()) {
            for (int i = 0; i < c.count; ++i, ++position)
                sql(db, QStringLiteral("INSERT INTO positions VALUES (%1, '%2')").arg(position).arg(c.key));
        }
        // Ten ranks, three days a week of sittings, a minute apart.
        const QString last = QString::number(sittings - 1);
        // The recursion yields i from 0 to last inclusive, so 100,000 sittings run from b000000000
        // to b000099999. They start at 2020-09-13 12:26:40 UTC and, a minute apart, cover about 69
        // days. The number is concatenated because .arg() could take the % signs of printf and
        // strftime for its own markers.
        sql(db,
            QStringLiteral("INSERT INTO sittings (sitting_id, sitting_key, state, surname, name, patronymic, "
                           "rank_text, rank_index, language, started_at, ended_at) "
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                last +
                QStringLiteral(
                    ") SELECT printf('b%09d', i), printf('K%09d', i), 'finished', printf('Фамилия%d', i), "
                    "'Имя', 'Отчество', printf('звание %d', i % 10), i % 10, 'ru', "
                    "strftime('%Y-%m-%dT%H:%M:%S.000Z', 1600000000 + i * 60, 'unixepoch'), '' FROM n"));
        sql(db, QStringLiteral(
                    "INSERT INTO sitting_claims SELECT sitting_key, sitting_id, started_at FROM sittings"));
        // The question number is (i * 7 + position * 13) % 40: sitting 0 gets 13 at position 1 and
        // 26 at position 2. As 13 shares no factor with 40, a sitting repeats no question within a
        // subject of up to 40 consecutive positions; a change of kBankSize must keep that. The key
        // is taken in 60 % of draws and one of four slots at random in the rest, so about 70 %
        // choose the key and 10 % each other slot. CROSS JOIN makes SQLite keep the sittings as
        // the outer loop.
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
        // Each row's figures from its answers, and its verdict by its rank's pass mark.
        sql(db, QStringLiteral("CREATE TEMP TABLE scores AS SELECT sitting_id, subject, COUNT(*) AS n, "
                               "SUM(is_right) AS x FROM sitting_answers GROUP BY sitting_id, subject"));
        // The update below looks up one sitting and subject several times per row; without the
        // index each lookup would scan the scores.
        sql(db, QStringLiteral("CREATE INDEX temp.scores_key ON scores (sitting_id, subject)"));
        QStringList sets, passes;
        for (const Category& c : categories()) {
            // Only %1 is filled here. The column marker %2 stays open, and each later of.arg()
            // fills it with n or x.
            const QString of =
                QStringLiteral("(SELECT %2 FROM scores WHERE scores.sitting_id = sittings.sitting_id "
                               "AND scores.subject = '%1')")
                    .arg(c.key);
            // The two-argument .arg() replaces both markers in one pass. The 100.0 forces real
            // division: 7 right of 10 gives 70.0.
            sets << QStringLiteral("%1_questions = %2").arg(c.key, of.arg(QStringLiteral("n")))
                 << QStringLiteral("%1_correct = %2").arg(c.key, of.arg(QStringLiteral("x")))
                 << QStringLiteral("%1_percent = 100.0 * %2 / %3")
                        .arg(c.key, of.arg(QStringLiteral("x")), of.arg(QStringLiteral("n")));
        }
        sql(db, QStringLiteral("UPDATE sittings SET ") + sets.join(QLatin1Char(',')));
        for (const Category& c : categories()) {
            // Only graded subjects decide the verdict, and the mark itself passes: 70.0 is enough
            // for rank index 5 and above, 50.0 for 0 to 4.
            if (c.graded)
                passes << QStringLiteral("%1_percent >= CASE WHEN rank_index <= 4 THEN 50 ELSE 70 END")
                              .arg(c.key);
        }
        // A second UPDATE is needed because SET expressions see the row as it was before the
        // statement, when the percentages were not yet filled.
        sql(db, QStringLiteral("UPDATE sittings SET passed = CASE WHEN ") +
                    passes.join(QStringLiteral(" AND ")) + QStringLiteral(" THEN 1 ELSE 0 END"));
        sql(db, QStringLiteral("COMMIT"));
        db.close();
        // Qt expects no QSqlDatabase object to refer to a connection when it is removed, so this
        // copy is emptied first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bulk"));
    }

    QuestionDecision decision() const
    {
        QuestionDecision d;
        d.kind = QuestionDecision::Kind::RightAnswer;
        d.questions = {{planted.id, planted.trueSlot}};
        d.date = QDate(2026, 12, 1);
        d.documentNumber = QStringLiteral("1");
        d.reason = QStringLiteral("bench");
        return d;
    }
};

qint64 sittingsWanted()
{
    // Text that is not a number gives 0, and fill then still makes one sitting, as its recursion
    // starts with row 0.
    return qEnvironmentVariableIsSet("KEVO_BENCH_DECISIONS_SITTINGS")
               ? qEnvironmentVariable("KEVO_BENCH_DECISIONS_SITTINGS").toLongLong()
               : 100000;
}

DecisionRegister& office()
{
    // Built by whichever benchmark calls first, ahead of its timed loop, so the filling is not
    // counted in its time.
    static DecisionRegister r(sittingsWanted());
    return r;
}

const LanguageFile& texts()
{
    static LanguageFile file(QStringLiteral(KEVO_SOURCE_DIR_FOR_BENCH "/data/lang/lang.ini"));
    return file;
}

// What kevo-admin decide --dry-run computes, without printing it.
void BM_DryRun(benchmark::State& state)
{
    DecisionRegister& r = office();
    for (auto _ : state) {
        const std::optional<DecisionPreview> preview = r.reg->previewDecision(r.decision());
        if (!preview)
            state.SkipWithError("no preview");
        const auto checks = checkAgainstProtocols(*preview, r.outputDir, texts(), QStringLiteral("ru"));
        benchmark::DoNotOptimize(checks);
        // Counters are overwritten in each iteration, so the report shows the values of the last
        // one.
        state.counters["sittings_with_question"] = preview->sittingsWithQuestion;
        state.counters["changes"] = double(preview->changes.size());
        state.counters["verdicts_change"] = preview->verdictChanges;
    }
}

// The decision recorded and applied: the corrected files and results.
void BM_Apply(benchmark::State& state)
{
    DecisionRegister& r = office();
    for (auto _ : state) {
        const std::optional<QuestionDecision> d = r.reg->recordDecision(r.decision());
        if (!d)
            state.SkipWithError("not recorded");
        // Takes the copy returned by recordDecision, not a fresh r.decision(), so that what is
        // applied is the decision as the register holds it.
        const ApplyOutcome outcome = applyDecision(*r.reg, *d, texts(), QStringLiteral("ru"), r.dir.path(),
                                                   r.outputDir, QDate(2026, 12, 2));
        if (!outcome.ok)
            state.SkipWithError("not applied");
        state.counters["corrected"] = outcome.corrected;
        state.counters["files"] = double(outcome.files.size());
    }
}

// The dry run of another decision (the question withdrawn and left out: every sitting that had it
// changes) with every changed sitting's protocol at hand in the output folder.
void BM_DryRunWithProtocols(benchmark::State& state)
{
    DecisionRegister& r = office();
    QuestionDecision d = r.decision();
    d.kind = QuestionDecision::Kind::WithdrawnLeftOut;
    // This untimed preview only supplies the names of the changed sittings; the loop computes its
    // own after the files and hashes are in place.
    const std::optional<DecisionPreview> first = r.reg->previewDecision(d);
    if (!first) {
        state.SkipWithError("no preview");
        return;
    }
    // One real protocol of the synthetic office, laid down under each changed sitting's name.
    ExamRecord record;
    SyntheticOffice sample(7, kBankSize);
    sample.sitting(1, QDateTime(QDate(2026, 11, 2), QTime(9, 0)), &record);
    const QStringList lines = protocolLines(record, texts());
    QString written;
    for (const SittingChange& c : first->changes)
        written = writeAppealProtocol(lines, r.outputDir, c.row.examinee);
    // Each row registers its protocol's hash, as a workstation's row does: the check hashes every
    // file it reads.
    {
        // The inner block ends the life of db before removeDatabase is called on its connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hashes"));
        db.setDatabaseName(r.outputDir + QStringLiteral("register.sqlite"));
        if (!db.open())
            qFatal("hashes: %s", qPrintable(db.lastError().text()));
        // One hash, that of the last file written, goes to every row. This relies on the files
        // being identical, as all are written from the same lines.
        sql(db, QStringLiteral("UPDATE sittings SET protocol_sha256 = '%1'").arg(fileSha256(written)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hashes"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<DecisionPreview> preview = r.reg->previewDecision(d);
        if (!preview)
            state.SkipWithError("no preview");
        // restart() returns the time so far and starts again from zero, so check_ms below leaves
        // out the preview.
        state.counters["preview_ms"] = double(timer.restart());
        const auto checks = checkAgainstProtocols(*preview, r.outputDir, texts(), QStringLiteral("ru"));
        state.counters["check_ms"] = double(timer.elapsed());
        int atHand = 0;
        for (const ProtocolCheck& c : checks)
            atHand += int(c.state != ProtocolCheck::State::NotAtHand);
        state.counters["changes"] = double(preview->changes.size());
        state.counters["protocols_at_hand"] = atHand;
    }
}

// The check against the protocols alone (no register): 25,000 changes of a withdrawal, each
// with a protocol at hand (one real protocol of the synthetic office, copied under each name).
void BM_ProtocolCheck(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString outputDir = dir.filePath(QStringLiteral("out/"));
    ExamRecord record;
    SyntheticOffice sample(7, kBankSize);
    sample.sitting(1, QDateTime(QDate(2026, 11, 2), QTime(9, 0)), &record);
    const QStringList lines = protocolLines(record, texts());
    DecisionPreview preview;
    const int count = int(state.range(0));
    QList<SittingAnswer> answers = answersOf(record);
    // The fourth answer of the sample sitting; every change below is about this one question.
    // value() would give an empty answer if there were fewer than four.
    const SittingAnswer decided = answers.value(3);
    preview.after.insert(decided.questionId, DecidedQuestion{QuestionDecision::Kind::WithdrawnLeftOut, 0});
    for (int i = 0; i < count; ++i) {
        SittingChange c;
        // Padded to nine digits, so 42 becomes p000000042.
        c.row.sittingId = QStringLiteral("p%1").arg(i, 9, 10, QLatin1Char('0'));
        c.row.examinee = record.examinee;
        // A surname of its own for each change keeps the protocols, which are written by examinee,
        // apart.
        c.row.examinee.surname = QStringLiteral("Фамилия%1").arg(i);
        c.row.passed = true;
        c.row.answers = {decided};
        c.original = SittingFigures::ofRow(c.row);
        // Depends on the steps above: the original figures come from the filled row, and the
        // regrading starts from them with the decided question in preview.after.
        c.after = regrade(c.original, c.row.examinee.rankIndex, true, c.row.answers, preview.after);
        c.row.protocolSha256 = fileSha256(writeAppealProtocol(lines, outputDir, c.row.examinee));
        preview.changes << c;
    }
    for (auto _ : state) {
        const auto checks = checkAgainstProtocols(preview, outputDir, texts(), QStringLiteral("ru"));
        int atHand = 0;
        for (const ProtocolCheck& c : checks)
            atHand += int(c.state != ProtocolCheck::State::NotAtHand);
        state.counters["protocols_at_hand"] = atHand;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QGuiApplication, which picks its platform plugin when constructed. The
    // offscreen default lets the run do without a display, and a value already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_DryRun", BM_DryRun)->Unit(benchmark::kMillisecond)->Iterations(5);
    // One iteration only, as applying the decision changes the shared register and a second round
    // would start from corrected results. It is registered after BM_DryRun, which therefore
    // previews the register before any decision is recorded.
    benchmark::RegisterBenchmark("BM_Apply", BM_Apply)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_DryRunWithProtocols", BM_DryRunWithProtocols)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_ProtocolCheck", BM_ProtocolCheck)
        ->Unit(benchmark::kMillisecond)
        ->Arg(25000)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
