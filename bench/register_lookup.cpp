// The register's repeat check against the folder scan it replaces, and how the register's lookup
// grows with its size:
//  (a) the repeat check with 100,000 earlier sittings: the register's lookup (and a whole begin,
//      with its durable write) against scanning a folder of 100,000 sheets the way the
//      registration screen does;
//  (b) the lookup at 1,000 and at 1,000,000 rows (goal: within 2x), and against the same query
//      prepared once on a connection of its own (goal: within 2x of it).
// SQLite registers in scratch folders; all measured in one run.

#include "platform/textrules.h"
#include "register/sittingregister.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kevo;

namespace {

SittingRow earlierSitting(int n)
{
    SittingRow row;
    row.sittingId = QStringLiteral("s%1").arg(n);
    row.examinee.surname = QStringLiteral("Фамилия%1").arg(n);
    row.examinee.name = QStringLiteral("Имя");
    row.examinee.patronymic = QStringLiteral("Отчество");
    row.sittingKey = sittingKey(row.examinee);
    row.state = SittingRow::State::Finished;
    row.start = QDateTime(QDate(2020, 1, 1), QTime(9, 0)).addSecs(qint64(n) * 600);
    row.end = row.start.addSecs(3600);
    row.passed = n % 2 == 0;
    row.sheetFile = row.sittingKey + QStringLiteral(".PDF");
    row.protocolFile = row.sittingKey + QStringLiteral(".TXT");
    return row;
}

// A register of `rows` earlier sittings, made once.
struct FilledRegister
{
    QTemporaryDir dir;
    std::unique_ptr<SittingRegister> reg;
    int rows = 0;

    explicit FilledRegister(int count) : rows(count)
    {
        RegisterSettings s;
        s.sqliteFile = dir.filePath(QStringLiteral("register.sqlite"));
        reg = std::make_unique<SittingRegister>(s, dir.filePath(QStringLiteral("register-queue")));
        constexpr int chunk = 50000;
        for (int first = 0; first < count; first += chunk) {
            QList<SittingRow> batch;
            for (int n = first; n < std::min(count, first + chunk); ++n)
                batch << earlierSitting(n);
            if (reg->insertRows(batch) != batch.size())
                qFatal("filling the register failed");
        }
    }
};

// Made once each; emptied before the application ends, as the SQL connections need it.
std::map<int, std::unique_ptr<FilledRegister>>& filledRegisters()
{
    static std::map<int, std::unique_ptr<FilledRegister>> made;
    return made;
}

FilledRegister& registerOf(int rows)
{
    auto& r = filledRegisters()[rows];
    if (!r)
        r = std::make_unique<FilledRegister>(rows);
    return *r;
}

// A result folder of 100,000 sheets.
struct SheetFolder
{
    QTemporaryDir dir;
    SheetFolder()
    {
        for (int n = 0; n < 100000; ++n) {
            QFile f(dir.filePath(earlierSitting(n).sheetFile));
            f.open(QIODevice::WriteOnly);
        }
    }
};

// The registration screen's folder check, as it reads today.
bool folderHasSheet(const QString& folder, const QString& surname, const QString& name,
                    const QString& patronymic)
{
    const QString expected = localeUpper(examineeFileName(surname, name, patronymic, QStringLiteral(".pdf")));
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString file = entries.fileName();
        if (file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && localeUpper(file) == expected)
            return true;
    }
    return false;
}

void BM_RepeatCheck_FolderScan_100k(benchmark::State& state)
{
    static SheetFolder folder;
    for (auto _ : state) // a new name: the whole folder is read
        benchmark::DoNotOptimize(folderHasSheet(folder.dir.path(), QStringLiteral("Новый"),
                                                QStringLiteral("Имя"), QStringLiteral("Отчество")));
}
BENCHMARK(BM_RepeatCheck_FolderScan_100k)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RepeatCheck_RegisterLookup_100k(benchmark::State& state)
{
    SittingRegister& reg = *registerOf(100000).reg;
    const QString key =
        sittingKey(QStringLiteral("Новый"), QStringLiteral("Имя"), QStringLiteral("Отчество"));
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.sittingOfKey(key));
}
BENCHMARK(BM_RepeatCheck_RegisterLookup_100k)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The whole begin: claim the name and enter the running row, on the disk before it returns.
void BM_RepeatCheck_RegisterBegin_100k(benchmark::State& state)
{
    SittingRegister& reg = *registerOf(100000).reg;
    static int n = 0; // names never begun before, in every repetition
    for (auto _ : state) {
        SittingRow row;
        row.examinee.surname = QStringLiteral("Новый%1").arg(n++);
        row.examinee.name = QStringLiteral("Имя");
        row.examinee.patronymic = QStringLiteral("Отчество");
        row.start = QDateTime::currentDateTime();
        if (reg.beginSitting(row).result != SittingRegister::BeginResult::Started)
            state.SkipWithError("begin failed");
    }
}
BENCHMARK(BM_RepeatCheck_RegisterBegin_100k)->Unit(benchmark::kMillisecond)->Iterations(50);

// Lookups of names that are there, in random order.
void BM_Lookup(benchmark::State& state)
{
    FilledRegister& filled = registerOf(int(state.range(0)));
    QRandomGenerator random(7);
    for (auto _ : state) {
        const SittingRow probe = earlierSitting(int(random.bounded(filled.rows)));
        if (!filled.reg->sittingOfKey(probe.sittingKey))
            state.SkipWithError("lookup missed");
    }
}
BENCHMARK(BM_Lookup)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// The yardstick of the lookup: the same query and the same names on a connection of its own,
// prepared once, every column read (goal: the register's lookup within 2x of it).
void BM_Lookup_PreparedOnce(benchmark::State& state)
{
    FilledRegister& filled = registerOf(int(state.range(0)));
    const QString connection = QStringLiteral("prepared-once");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(filled.reg->settings().sqliteFile);
        if (!db.open()) {
            state.SkipWithError("open failed");
            return;
        }
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT s.* FROM sitting_claims c JOIN sittings s ON s.sitting_id = "
                                     "c.sitting_id WHERE c.sitting_key = ?"));
        QRandomGenerator random(7);
        int columns = -1;
        for (auto _ : state) {
            query.bindValue(0, earlierSitting(int(random.bounded(filled.rows))).sittingKey);
            if (!query.exec() || !query.next()) {
                state.SkipWithError("lookup missed");
                break;
            }
            if (columns < 0)
                columns = query.record().count();
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row << query.value(i);
            benchmark::DoNotOptimize(row);
            query.finish();
        }
    }
    QSqlDatabase::removeDatabase(connection);
}
BENCHMARK(BM_Lookup_PreparedOnce)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    filledRegisters().clear();
    return 0;
}
