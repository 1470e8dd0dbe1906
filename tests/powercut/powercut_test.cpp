// Power cuts: each workload (tests/powercut/workload/) runs whole sittings in an output folder
// under the disk recorder, which marks each answer the screen took; every state a power cut can
// leave that folder in (diskstates.h), in data=ordered and in data=writeback, is checked as it
// stands, then written to a scratch folder and the program's own start runs on it for real: the
// register's queue, the stopped sittings held against the register's heartbeat, resumed,
// finished as they stood or their results made. The checks are those of docs/reliability.md,
// "Power cuts". Mutants of the program, made by the recorder, must show violations.
//
// By default the states of every seventh cut are built, about 50 of them per mode and workload
// checked with the start and the others as they stand; KEVO_POWERCUT_STATES=N starts on about N
// per workload; "all" builds the states of every cut and starts on every distinct one
// (scripts/powercut).

#include "diskstates.h"
#include "sitting/samplecopy.h"
#include "sittingdriver.h"
#include "support/pdftools.h"

#include "output/outputdir.h"
#include "platform/paths.h"
#include "register/registerqueue.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kevo::powercut {

using kevo::testing::copySampleFolder;

namespace {

// Scratch folders on a memory file system where there is one: the workloads and the checks sync
// a lot, and what a sync does to the disk is the model's business here, not the disk's.
QString scratchBase()
{
    const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/kevo-powercut-XXXXXX");
}

// A copy of the sample installation whose output folder is `out` beside it.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        copy(QStringLiteral("lang"));
        copy(QStringLiteral("subdivision"));
        QDir().mkpath(outputDir());
        QFile ini(m_dir.filePath(QStringLiteral("lang/lang.ini")));
        EXPECT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\n[dir]\ndir=" + outputDir() + "\n").toUtf8());
    }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString outputDir() const { return m_dir.filePath(QStringLiteral("out")); }
    // The installation with its output folder moved to `folder`.
    Installation installationAt(const QString& folder) const
    {
        Installation i = Installation::read(path());
        i.outputDir = folder + QLatin1Char('/');
        i.registerSettings.sqliteFile = joinPath(i.outputDir, QStringLiteral("register.sqlite"));
        return i;
    }

private:
    void copy(const QString& relative) { copySampleFolder(QDir(m_dir.path()), relative); }
    QTemporaryDir m_dir{scratchBase()};
};

// The protocol's lines that do not depend on when it was made: without its times and date
// (lines 2 to 4) and without the interruption lines after its end mark.
QStringList comparableLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    const int end = int(lines.indexOf(QStringLiteral("\\/")));
    if (end >= 0)
        lines = lines.mid(0, end + 1);
    if (lines.size() > 4)
        lines.erase(lines.begin() + 1, lines.begin() + 4);
    return lines;
}

QList<QFileInfo> filesUnder(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Name);
}

class Explorer
{
public:
    Explorer(const QString& workload, const ProgramFolder& program, const QVector<DiskOp>& ops,
             const QString& referenceOut)
        : m_workload(workload), m_program(program), m_versions(namedVersions(ops))
    {
        for (const QFileInfo& f :
             filesUnder(referenceOut + QStringLiteral("/appel"), QStringLiteral("*.TXT"))) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly))
                m_referenceProtocols.insert(f.fileName(), comparableLines(file.readAll()));
        }
    }

    // The violations a state shows before the program starts, each in a line, from the state in
    // memory: sheets and protocols whole or absent; no journal taken for altered; every answer
    // the screen took (its mark before the cut) in its sitting's journal, in order, once. With
    // `registerToo` (written to `folder`): the register passes its integrity check, and each
    // sitting whose results were made has its finished row, or its file in the queue.
    QStringList checkBeforeStart(const DiskState& state, const QStringList& marks, const QString& folder,
                                 bool registerToo)
    {
        QStringList problems;
        for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
            const QString& name = it.key();
            const bool output =
                (name.startsWith(QLatin1String("result/")) && name.endsWith(QLatin1String(".PDF"))) ||
                (name.startsWith(QLatin1String("appel/")) && name.endsWith(QLatin1String(".TXT")));
            if (output && !m_versions.contains({name, it.value()}))
                problems << QStringLiteral("%1 is not a whole version (%2 bytes)")
                                .arg(name)
                                .arg(it.value().size());
        }
        QHash<QString, QVector<QPair<int, int>>> answersOf; // surname -> (question, slot) in order
        QStringList over;                                   // sitting ids whose results were made
        for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("journal/")) || !it.key().endsWith(QLatin1String(".journal")))
                continue;
            const JournalSummary& j = summaryOf(it.value());
            if (!j.breakText.isEmpty())
                problems << QStringLiteral("%1 reported altered %2").arg(QFileInfo(it.key()).fileName(), j.breakText);
            if (j.surname.isEmpty())
                continue;
            answersOf[j.surname] += j.answers;
            if (j.resultsMade)
                over << j.sittingId;
        }
        QHash<QString, QVector<QPair<int, int>>> marked;
        for (const QString& mark : marks) {
            const QStringList f = mark.split(QLatin1Char(' '));
            if (f.size() == 4 && f[0] == QLatin1String("answer"))
                marked[f[1]].append({f[2].toInt(), f[3].toInt()});
        }
        for (auto it = marked.cbegin(); it != marked.cend(); ++it) {
            const QVector<QPair<int, int>> kept = answersOf.value(it.key());
            if (kept.mid(0, it.value().size()) != it.value())
                problems << QStringLiteral("%1: %2 answers the screen took, the journal holds %3 of them "
                                           "in order")
                                .arg(it.key())
                                .arg(it.value().size())
                                .arg(std::mismatch(it.value().begin(), it.value().end(), kept.begin(),
                                                   kept.end())
                                         .first -
                                     it.value().begin());
        }
        if (registerToo)
            problems << checkRegisterBeforeStart(state, over, folder);
        return problems;
    }

    // The violations of one state, each in a line: those before the start, then the program's
    // start run on it, then what must hold after.
    QStringList check(const DiskState& state, const SyncedContents& acknowledged, const QStringList& marks,
                      const QString& folder)
    {
        if (!materialise(state, folder))
            return {QStringLiteral("the state could not be written")};
        QStringList problems = checkBeforeStart(state, marks, folder, false);
        const QString journals = joinPath(folder, QStringLiteral("journal"));

        // The program's start.
        const Installation installation = m_program.installationAt(folder);
        {
            Workstation w(installation);
            takeUpStopped(w, m_workload);
        }

        // Every acknowledged record is there, in order; every sitting is over.
        QStringList sittingIds;
        for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("journal/")))
                continue;
            QFile file(joinPath(folder, it.key()));
            if (!file.open(QIODevice::ReadOnly)) {
                problems << QStringLiteral("%1 is gone with %2 acknowledged bytes")
                                .arg(it.key())
                                .arg(it.value().size());
                continue;
            }
            if (!file.readAll().startsWith(it.value()))
                problems << QStringLiteral("%1 lost acknowledged records").arg(it.key());
        }
        for (const QFileInfo& f : filesUnder(journals, QStringLiteral("*.journal"))) {
            const JournalContents j = readJournal(f.filePath());
            if (!j.hasHeader)
                continue; // never begun: nothing was acknowledged of it
            sittingIds << j.header.sittingId;
            if (j.chainBreakLine > 0)
                problems << QStringLiteral("%1 broken after recovery at line %2")
                                .arg(f.fileName())
                                .arg(j.chainBreakLine);
            if (!j.resultsMade)
                problems << QStringLiteral("%1 not over after recovery").arg(f.fileName());
            QSet<int> answered;
            for (const JournalAnswer& a : j.answers) {
                if (answered.contains(a.question))
                    problems
                        << QStringLiteral("%1 answers question %2 twice").arg(f.fileName()).arg(a.question);
                answered.insert(a.question);
            }
            problems << checkOutputs(folder, j);
        }
        problems << checkRegister(installation, sittingIds);
        problems << openSheets();
        return problems;
    }

private:
    QStringList checkOutputs(const QString& folder, const JournalContents& j)
    {
        QStringList problems;
        const Examinee& who = j.header.examinee;
        const QString outputDir = folder + QLatin1Char('/');
        const QString sheet = sheetPath(outputDir, j.header.examinee);
        const QString protocol = protocolPath(outputDir, j.header.examinee);
        QFile sheetFile(sheet);
        if (!sheetFile.open(QIODevice::ReadOnly)) {
            problems << QStringLiteral("no sheet for %1").arg(who.surname);
        } else {
            // A sheet made again differs from the last one only in its creation time, mostly.
            QByteArray bytes = sheetFile.readAll();
            const qsizetype date = bytes.indexOf("/CreationDate (D:");
            if (date >= 0)
                bytes.replace(date, 31, "/CreationDate (D:00000000000000");
            const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
            if (!m_goodSheets.contains(digest))
                m_sheetsToOpen.append({sheet, digest});
        }
        QFile protocolFile(protocol);
        if (!protocolFile.open(QIODevice::ReadOnly)) {
            problems << QStringLiteral("no protocol for %1").arg(who.surname);
        } else {
            const QString name = QFileInfo(protocol).fileName();
            const QStringList lines = comparableLines(protocolFile.readAll());
            if (!m_referenceProtocols.contains(name))
                problems << QStringLiteral("a protocol %1 the run without a cut did not make").arg(name);
            else if (lines != m_referenceProtocols.value(name))
                problems << QStringLiteral("the protocol of %1 differs from the run without a cut")
                                .arg(who.surname);
        }
        return problems;
    }

    // The sheets not seen before, each read by poppler's pdfinfo: one small shell runs them all
    // (starting a process from this one, which holds every state, costs more than the reading).
    QStringList openSheets()
    {
        QStringList problems;
        if (m_sheetsToOpen.isEmpty())
            return problems;
        QStringList arguments{
            QStringLiteral("-c"),
            QStringLiteral("for f; do echo $(pdfinfo \"$f\" 2>/dev/null | grep -c '^Pages: *1$'); done"),
            QStringLiteral("sh")};
        for (const auto& sheet : m_sheetsToOpen)
            arguments << sheet.first;
        const QStringList answers =
            QString::fromLatin1(runTool(QStringLiteral("sh"), arguments)).split(QLatin1Char('\n'));
        for (int i = 0; i < m_sheetsToOpen.size(); ++i) {
            if (answers.value(i) == QLatin1String("1"))
                m_goodSheets.insert(m_sheetsToOpen[i].second);
            else
                problems << QStringLiteral("%1 does not open as a PDF")
                                .arg(QFileInfo(m_sheetsToOpen[i].first).fileName());
        }
        m_sheetsToOpen.clear();
        return problems;
    }

    // What the checks before the start need of a journal, read once per distinct content (most
    // states share most of their journals with others).
    struct JournalSummary
    {
        QString breakText; // "at line N (reason)" when its chain breaks
        QString surname;   // empty without a start record
        QString sittingId;
        QVector<QPair<int, int>> answers; // question, slot
        bool resultsMade = false;
    };
    const JournalSummary& summaryOf(const QByteArray& bytes)
    {
        const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        auto found = m_journals.find(key);
        if (found != m_journals.end())
            return *found;
        const JournalContents j = readJournalBytes(bytes);
        JournalSummary summary;
        if (j.chainBreakLine > 0)
            summary.breakText = QStringLiteral("at line %1 (%2)").arg(j.chainBreakLine).arg(j.chainBreakReason);
        if (j.hasHeader) {
            summary.surname = j.header.examinee.surname;
            summary.sittingId = j.header.sittingId;
            for (const JournalAnswer& a : j.answers)
                summary.answers.append({a.question, a.slot});
            summary.resultsMade = j.resultsMade;
        }
        return *m_journals.insert(key, summary);
    }

    // The register's files of the state alone, written to `folder`: one check per distinct
    // content of them.
    QStringList checkRegisterBeforeStart(const DiskState& state, const QStringList& over, const QString& folder)
    {
        QCryptographicHash digest(QCryptographicHash::Sha256);
        DiskState registerFiles;
        for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("register.sqlite"))) {
                registerFiles.files.insert(it.key(), it.value());
                digest.addData(it.key().toUtf8());
                digest.addData(it.value());
            }
        }
        const QByteArray key = digest.result();
        if (!m_registerRows.contains(key)) {
            QStringList finished;
            QString problem;
            const QString connection = QStringLiteral("powercut-before");
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            materialise(registerFiles, folder);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
                db.setDatabaseName(joinPath(folder, QStringLiteral("register.sqlite")));
                if (!registerFiles.files.contains(QStringLiteral("register.sqlite"))) {
                    // Not made yet: the sittings over must then wait in the queue.
                } else if (!db.open()) {
                    problem = QStringLiteral("the register does not open");
                } else {
                    QSqlQuery q(db);
                    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() ||
                        q.value(0).toString() != QLatin1String("ok"))
                        problem = QStringLiteral("the register fails its integrity check");
                    QSqlQuery rows(db);
                    rows.exec(QStringLiteral("SELECT sitting_id FROM sittings WHERE state = 'finished'"));
                    while (rows.next())
                        finished << rows.value(0).toString();
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(connection);
            m_registerRows.insert(key, {problem, finished});
        }
        const auto& [problem, finished] = m_registerRows.value(key);
        QStringList problems;
        if (!problem.isEmpty())
            problems << problem;
        for (const QString& id : over) {
            const QString queued = QStringLiteral("register-queue/%1.json").arg(id);
            if (!finished.contains(id) && !sittingRowFromJson(state.files.value(queued)))
                problems << QStringLiteral("sitting %1 is over without its finished row or its queue file").arg(id);
        }
        return problems;
    }

    QStringList checkRegister(const Installation& installation, const QStringList& sittingIds)
    {
        QStringList problems;
        const QString connection = QStringLiteral("powercut-check");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(installation.registerSettings.sqliteFile);
            const bool exists = QFileInfo::exists(installation.registerSettings.sqliteFile);
            if (!exists || !db.open()) {
                problems << QStringLiteral("the register does not open");
            } else {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() ||
                    q.value(0).toString() != QLatin1String("ok"))
                    problems << QStringLiteral("the register fails its integrity check");
                RegisterQueue queue(installation.registerQueueFolder());
                QStringList queued;
                for (const SittingRow& row : queue.rows())
                    queued << row.sittingId;
                for (const QString& id : sittingIds) {
                    QSqlQuery rows(db);
                    rows.prepare(QStringLiteral(
                        "SELECT COUNT(*) FROM sittings WHERE sitting_id = ? AND state = 'finished'"));
                    rows.addBindValue(id);
                    const int inRegister = rows.exec() && rows.next() ? rows.value(0).toInt() : -1;
                    const int inQueue = int(queued.count(id));
                    if (inRegister + inQueue != 1)
                        problems << QStringLiteral("sitting %1: %2 finished rows, %3 in the queue")
                                        .arg(id)
                                        .arg(inRegister)
                                        .arg(inQueue);
                }
                QSqlQuery claims(db);
                claims.exec(
                    QStringLiteral("SELECT c.sitting_key, c.sitting_id, s.state FROM sitting_claims c "
                                   "LEFT JOIN sittings s ON s.sitting_id = c.sitting_id"));
                while (claims.next()) {
                    if (!sittingIds.contains(claims.value(1).toString()) &&
                        claims.value(2).toString() != QLatin1String("finished"))
                        problems << QStringLiteral("the name %1 is held without a journal or a row")
                                        .arg(claims.value(0).toString());
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return problems;
    }

    QString m_workload;
    const ProgramFolder& m_program;
    QVector<QPair<QString, QByteArray>> m_versions;
    QHash<QString, QStringList> m_referenceProtocols;
    QSet<QByteArray> m_goodSheets;
    QHash<QByteArray, std::pair<QString, QStringList>> m_registerRows; // problem, finished sitting ids
    QHash<QByteArray, JournalSummary> m_journals;
    QVector<QPair<QString, QByteArray>> m_sheetsToOpen; // path, digest
};

// Runs a workload under the recorder; its trace's operations, or a failure.
QVector<DiskOp> record(const QString& workload, const ProgramFolder& program, const QString& tracePath,
                       const QString& mutant = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KEVO_DISK_RECORDER));
    if (!mutant.isEmpty())
        env.insert(QStringLiteral("KEVO_RECORD_MUTANT"), mutant);
    env.insert(QStringLiteral("KEVO_RECORD_DIR"), program.outputDir());
    env.insert(QStringLiteral("KEVO_RECORD_TRACE"), tracePath);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(KEVO_POWERCUT_WORKLOAD), {workload, program.path()});
    EXPECT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    QString error;
    QVector<DiskOp> ops = readTrace(tracePath, QFileInfo(program.outputDir()).canonicalFilePath(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return ops;
}

// Calls use for every distinct state of the cuts (every stride-th cut and the last), in the
// order of the cuts: a state is the same check as another when its files, the records
// acknowledged and the answers marked before its cut are the same.
void forEachDistinctState(const QVector<DiskOp>& ops, DataMode mode, int stride, int* generated,
                          const std::function<void(const DiskState&, const CutStates&)>& use)
{
    QSet<QByteArray> seen;
    *generated = 0;
    exploreCuts(
        ops, 8,
        [&](const CutStates& cut) {
            *generated += int(cut.states.size());
            QCryptographicHash ack(QCryptographicHash::Sha256);
            for (auto it = cut.acknowledged.cbegin(); it != cut.acknowledged.cend(); ++it) {
                ack.addData(it.key().toUtf8());
                ack.addData(it.value());
            }
            ack.addData(cut.marks.join(QLatin1Char('\n')).toUtf8());
            const QByteArray acknowledged = ack.result();
            for (const DiskState& s : cut.states) {
                const QByteArray digest = s.digest() + acknowledged;
                if (!seen.contains(digest)) {
                    seen.insert(digest);
                    use(s, cut);
                }
            }
        },
        stride, mode);
}

class PowerCut : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PowerCut, EveryStateACutCanLeaveIsRecovered)
{
    QString reason;
    if (!havePopplerTools(&reason))
        GTEST_SKIP() << reason.toStdString();
    const QString workload = QString::fromLatin1(GetParam());
    const QByteArray limitText = qgetenv("KEVO_POWERCUT_STATES");
    const bool all = limitText == "all";
    const int wanted = limitText.isEmpty() || all ? 100 : limitText.toInt();

    QElapsedTimer phase;
    phase.start();
    ProgramFolder program;
    QTemporaryDir traceDir;
    const QString tracePath = traceDir.filePath(QStringLiteral("trace"));
    const QVector<DiskOp> ops = record(workload, program, tracePath);
    ASSERT_FALSE(ops.isEmpty());
    const double recordSeconds = phase.restart() / 1000.0;
    int writes = 0, syncs = 0;
    for (const DiskOp& op : ops) {
        writes += op.kind == DiskOp::Write;
        syncs += op.kind == DiskOp::Fsync;
    }
    // The recorder saw the journal, the outputs and the register.
    bool sawJournal = false, sawSheet = false, sawRegister = false, sawQueue = false;
    for (const DiskOp& op : ops) {
        const QString p = op.path + op.path2;
        sawJournal |= p.startsWith(QLatin1String("journal/"));
        sawSheet |= p.startsWith(QLatin1String("result/"));
        sawRegister |= p.startsWith(QLatin1String("register.sqlite-wal"));
        sawQueue |= p.startsWith(QLatin1String("register-queue/"));
    }
    EXPECT_TRUE(sawJournal && sawSheet && sawRegister);
    EXPECT_EQ(sawQueue, workload == QLatin1String("ru"));
    // The trace replayed gives the folder the run left, byte for byte: the recorder missed no
    // call. (SQLite's -shm index is written through mmap, which no call shows.)
    {
        const DiskState replayed = finalState(ops);
        QStringList onDisk;
        QDirIterator it(program.outputDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(program.outputDir()).relativeFilePath(path);
            if (name.endsWith(QLatin1String("-shm")))
                continue;
            onDisk << name;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(replayed.files.value(name) == file.readAll()) << name.toStdString();
        }
        QStringList inTrace = replayed.files.keys();
        inTrace.removeIf([](const QString& name) { return name.endsWith(QLatin1String("-shm")); });
        onDisk.sort();
        EXPECT_EQ(inTrace, onDisk);
    }

    // In each mode of the file system, every distinct state once, in the order of the cuts: the
    // same folder with the same records acknowledged and the same answers marked is the same
    // check. A first pass counts them, the second checks every stride-th as it comes with the
    // program's start (the states are not kept: a workload has thousands), and every other one
    // as it stands before a start.
    const QString keep = QString::fromLocal8Bit(qgetenv("KEVO_POWERCUT_KEEP"));
    Explorer explorer(workload, program, ops, program.outputDir());
    int totalFailed = 0;
    for (const DataMode mode : {DataMode::Ordered, DataMode::Writeback}) {
        const char* modeName = mode == DataMode::Ordered ? "data=ordered" : "data=writeback";
        int generated = 0, distinct = 0;
        forEachDistinctState(ops, mode, all ? 1 : 7, &generated,
                             [&](const DiskState&, const CutStates&) { ++distinct; });
        const double exploreSeconds = phase.restart() / 1000.0;
        // About `wanted` per workload with the start: half of them in each mode.
        const int stride = all ? 1 : std::max(1, distinct / std::max(1, wanted / 2));

        QElapsedTimer timer;
        timer.start();
        int index = 0, checked = 0, failed = 0;
        QTemporaryDir scratch(scratchBase());
        forEachDistinctState(ops, mode, all ? 1 : 7, &generated, [&](const DiskState& state, const CutStates& cut) {
            const QString folder = scratch.filePath(QStringLiteral("state-%1").arg(index));
            QStringList problems;
            if (index++ % stride == 0) {
                QDir().mkpath(folder);
                problems = explorer.check(state, cut.acknowledged, cut.marks, folder);
                QDir(folder).removeRecursively();
                ++checked;
            } else {
                problems = explorer.checkBeforeStart(state, cut.marks, folder, false);
            }
            if (problems.isEmpty())
                return;
            ++failed;
            if (failed > 5)
                return;
            ADD_FAILURE() << workload.toStdString() << ", " << modeName << ": state " << index - 1
                          << " (cut after operation " << cut.cut << " of " << ops.size() << "):\n  "
                          << problems.join(QStringLiteral("\n  ")).toStdString();
            if (!keep.isEmpty()) {
                const QString to = QStringLiteral("%1/%2-%3-%4").arg(keep, workload, QLatin1String(modeName)).arg(index - 1);
                QDir().mkpath(to);
                materialise(state, to);
            }
        });
        std::printf("[ powercut ] %s, %s: %lld operations (%d writes, %d syncs), %d states generated, %d "
                    "distinct, %d checked with the start and the rest before it, %d with violations; "
                    "recorded in %.1f s, explored in %.1f s, checked in %.1f s\n",
                    qPrintable(workload), modeName, static_cast<long long>(ops.size()), writes, syncs, generated,
                    distinct, checked, failed, recordSeconds, exploreSeconds, timer.elapsed() / 1000.0);
        std::fflush(stdout);
        totalFailed += failed;
        phase.restart();
    }
    EXPECT_EQ(totalFailed, 0);
}

INSTANTIATE_TEST_SUITE_P(Workloads, PowerCut, ::testing::Values("kz", "ru", "mixed"));

// The model on hand-made traces: what a sync keeps, what a cut may take, where a write tears.
TEST(PowerCutModel, ASyncKeepsWhatItCoversAndNothingElse)
{
    auto op = [](DiskOp::Kind kind, int fd, const QString& path = {}, const QByteArray& data = {}) {
        DiskOp o;
        o.kind = kind;
        o.fd = fd;
        o.path = path;
        o.data = data;
        o.created = kind == DiskOp::Open && !path.isEmpty();
        o.isDir = kind == DiskOp::Open && path.isEmpty();
        return o;
    };
    const QByteArray bytes(1200, 'x');
    // Made, written and synced, but its folder never synced: the name may be gone.
    QVector<DiskOp> ops{op(DiskOp::Open, 3, QStringLiteral("f")), op(DiskOp::Write, 3, {}, bytes),
                        op(DiskOp::Fsync, 3)};
    auto finalStates = [](const QVector<DiskOp>& trace) {
        QSet<QString> states;
        exploreCuts(trace, 8, [&](const CutStates& cut) {
            if (cut.cut != trace.size())
                return;
            for (const DiskState& s : cut.states)
                states << (s.files.contains(QStringLiteral("f"))
                               ? QString::number(s.files.value(QStringLiteral("f")).size())
                               : QStringLiteral("none"));
        });
        return states;
    };
    EXPECT_EQ(finalStates(ops), (QSet<QString>{QStringLiteral("none"), QStringLiteral("1200")}));
    // The folder synced as well: the file is there whole.
    ops << op(DiskOp::Open, 4) << op(DiskOp::Fsync, 4);
    EXPECT_EQ(finalStates(ops), (QSet<QString>{QStringLiteral("1200")}));
    // A second write not synced: absent, torn at 512-byte boundaries of the file, or whole.
    DiskOp more = op(DiskOp::Write, 3, {}, QByteArray(1100, 'y'));
    more.offset = 1200;
    ops << more;
    EXPECT_EQ(finalStates(ops), (QSet<QString>{QStringLiteral("1200"), QStringLiteral("1536"),
                                               QStringLiteral("2048"), QStringLiteral("2300")}));
}

// A sector of an unsynced write lost while the rest of it is there: within the file's earlier
// size it keeps its old bytes in either mode; past it, only data=writeback keeps the new size
// with zeros in place of the data.
TEST(PowerCutModel, AnUnsyncedWriteLosesSectorsAsTheModeAllows)
{
    auto op = [](DiskOp::Kind kind, int fd, const QString& path = {}) {
        DiskOp o;
        o.kind = kind;
        o.fd = fd;
        o.path = path;
        o.created = kind == DiskOp::Open && !path.isEmpty();
        o.isDir = kind == DiskOp::Open && path.isEmpty();
        return o;
    };
    auto write = [](qint64 offset, const QByteArray& data) {
        DiskOp o;
        o.kind = DiskOp::Write;
        o.fd = 3;
        o.offset = offset;
        o.data = data;
        return o;
    };
    // The file's content as runs of one byte: "x512 y688".
    auto runs = [](const QByteArray& bytes) {
        QStringList parts;
        for (qsizetype i = 0; i < bytes.size();) {
            qsizetype j = i;
            while (j < bytes.size() && bytes[j] == bytes[i])
                ++j;
            parts << (bytes[i] == '\0' ? QStringLiteral("0") : QString(QLatin1Char(bytes[i]))) + QString::number(j - i);
            i = j;
        }
        return parts.join(QLatin1Char(' '));
    };
    // A file of 1200 x's, on the disk with its name, then one write not synced.
    const QVector<DiskOp> durable{op(DiskOp::Open, 3, QStringLiteral("f")), write(0, QByteArray(1200, 'x')),
                                  op(DiskOp::Fsync, 3), op(DiskOp::Open, 4), op(DiskOp::Fsync, 4)};
    struct Case
    {
        const char* what;
        DiskOp pending;
        DataMode mode;
        QSet<QString> states;
    };
    const Case cases[] = {
        {"an overwrite, ordered", write(0, QByteArray(1024, 'y')), DataMode::Ordered,
         {"x1200", "y1024 x176", "x512 y512 x176", "y512 x688"}},
        {"an overwrite, writeback", write(0, QByteArray(1024, 'y')), DataMode::Writeback,
         {"x1200", "y1024 x176", "x512 y512 x176", "y512 x688"}},
        {"an append, ordered", write(1200, QByteArray(1100, 'y')), DataMode::Ordered,
         {"x1200", "x1200 y336", "x1200 y848", "x1200 y1100"}},
        {"an append, writeback", write(1200, QByteArray(1100, 'y')), DataMode::Writeback,
         {"x1200", "x1200 y336", "x1200 y848", "x1200 y1100", "x1200 0336 y764", "x1200 y336 0512 y252",
          "x1200 y848 0252", "x1200 01100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVector<DiskOp> ops = durable;
        ops << c.pending;
        QSet<QString> states;
        exploreCuts(
            ops, 8,
            [&](const CutStates& cut) {
                if (cut.cut == ops.size()) {
                    for (const DiskState& s : cut.states)
                        states << runs(s.files.value(QStringLiteral("f")));
                }
            },
            1, c.mode);
        EXPECT_EQ(states, c.states) << QStringList(states.begin(), states.end()).join(QStringLiteral(" | ")).toStdString();
    }
}

// The steps whose durability the explorer found broken, recorded again and checked in every
// state of every cut after each step returned (each found in the kz and ru workloads):
// - a journal started in a new output folder: the folder's own name was never synced, so a cut
//   took the journal with every acknowledged answer, while the register held the name;
// - a sheet or protocol saved whole: the new name was never synced in its folder, so a cut after
//   the journal's results record left no sheet (or the earlier one), and the results were never
//   made again;
// - the register queue's folder, made on the first queued row, the same as the journal's.
// The steps of `powercut_workload steps`, each followed by its mark: the states of every cut
// after a step's mark that lack what the step put on the disk.
QStringList stepViolations(const QVector<DiskOp>& ops)
{
    QMap<QString, int> marks; // step -> the operation that marks its return
    for (int i = 0; i < ops.size(); ++i) {
        if (ops[i].kind == DiskOp::Open && ops[i].created && !ops[i].path.contains(QLatin1Char('/')) &&
            !ops[i].path.contains(QLatin1Char('.')))
            marks.insert(ops[i].path, i);
    }
    // The register's file is a later step: the trace of the program before the mends has none.
    const int registerMade = marks.value(QStringLiteral("register-made"), int(ops.size()) + 1);
    marks.remove(QStringLiteral("register-made"));
    if (marks.size() != 4)
        return {QStringLiteral("%1 marks in the trace, not 4").arg(marks.size())};
    QStringList violations;
    exploreCuts(ops, 8, [&](const CutStates& cut) {
        for (const DiskState& s : cut.states) {
            auto fail = [&](const QString& what) {
                violations << QStringLiteral("cut after operation %1: %2").arg(cut.cut).arg(what);
            };
            if (cut.cut > marks.value(QStringLiteral("journal-started"))) {
                bool journal = false;
                for (auto it = s.files.cbegin(); it != s.files.cend(); ++it)
                    journal |=
                        it.key().startsWith(QLatin1String("new/journal/")) && it.value().endsWith('\n');
                if (!journal)
                    fail(QStringLiteral("the journal's first record is gone"));
            }
            const QByteArray sheet = s.files.value(QStringLiteral("result/A.PDF"));
            if (cut.cut > marks.value(QStringLiteral("saved-second")) && sheet != QByteArray(2100, '2'))
                fail(QStringLiteral("the second version is not there (%1 bytes)").arg(sheet.size()));
            else if (cut.cut > marks.value(QStringLiteral("saved-first")) && sheet != QByteArray(1500, '1') &&
                     sheet != QByteArray(2100, '2'))
                fail(QStringLiteral("no whole version (%1 bytes)").arg(sheet.size()));
            if (cut.cut > marks.value(QStringLiteral("queued")) &&
                !s.files.contains(QStringLiteral("register-queue/steps.json")))
                fail(QStringLiteral("the queued row is gone"));
            if (cut.cut > registerMade && s.files.value(QStringLiteral("register.sqlite")).isEmpty())
                fail(QStringLiteral("the new register file is gone"));
        }
    });
    return violations;
}

// Runs `powercut_workload steps` under the recorder (as the given mutant); its exit code.
int runSteps(const QString& folder, const QString& tracePath, const QString& mutant = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KEVO_DISK_RECORDER));
    env.insert(QStringLiteral("KEVO_RECORD_DIR"), folder);
    env.insert(QStringLiteral("KEVO_RECORD_TRACE"), tracePath);
    if (!mutant.isEmpty())
        env.insert(QStringLiteral("KEVO_RECORD_MUTANT"), mutant);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(KEVO_POWERCUT_WORKLOAD), {QStringLiteral("steps"), folder});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

TEST(PowerCutSteps, EveryStepIsOnTheDiskOnceItHasReturned)
{
    QTemporaryDir out(scratchBase());
    QTemporaryDir traceDir;
    const QString folder = out.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    ASSERT_EQ(runSteps(folder, traceDir.filePath(QStringLiteral("trace"))), 0);
    QString error;
    const QVector<DiskOp> ops =
        readTrace(traceDir.filePath(QStringLiteral("trace")), QFileInfo(folder).canonicalFilePath(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const QStringList violations = stepViolations(ops);
    EXPECT_TRUE(violations.isEmpty()) << violations.size() << " violations, the first:\n"
                                      << violations.mid(0, 5).join(QLatin1Char('\n')).toStdString();
}

// The same steps as the program made them before the mends (recorded then, kept in data/): the
// states that showed the faults, which the check must still find.
TEST(PowerCutSteps, TheStatesThatShowedTheFaultsAreFound)
{
    QString error;
    const QVector<DiskOp> ops = readTrace(QStringLiteral(KEVO_TEST_DATA_DIR "/steps-before-the-mends.trace"),
                                          QStringLiteral("/recorded"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString found = stepViolations(ops).join(QLatin1Char('\n'));
    EXPECT_TRUE(found.contains(QStringLiteral("the journal's first record is gone")));
    EXPECT_TRUE(found.contains(QStringLiteral("the second version is not there")));
    EXPECT_TRUE(found.contains(QStringLiteral("the queued row is gone")));
}

// A queue file whose folder could not be put on the disk may not survive a power cut: the save
// says so, and the row counts as not queued.
TEST(PowerCutSteps, AQueueSaveWhoseFolderSyncFailsReportsIt)
{
    QTemporaryDir out(scratchBase());
    QTemporaryDir traceDir;
    const QString folder = out.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    EXPECT_EQ(runSteps(folder, traceDir.filePath(QStringLiteral("trace")), QStringLiteral("queue-sync-fails")), 3);
}

// The program with one durability fault each, made by the recorder (a sync it does not make or
// makes early, a sheet it writes in place, SQLite's journal it keeps in memory): the states of
// its run must show violations before the program even starts. The small run checks the states
// of every seventh cut up to the first violation; scripts/powercut every state of every cut.
struct Mutant
{
    const char* name;
    const char* workload;
};

void PrintTo(const Mutant& mutant, std::ostream* out)
{
    *out << mutant.name << " (" << mutant.workload << ")";
}

class PowerCutMutant : public ::testing::TestWithParam<Mutant>
{
};

TEST_P(PowerCutMutant, TheExplorationFindsItsFault)
{
    const Mutant mutant = GetParam();
    const bool all = qgetenv("KEVO_POWERCUT_STATES") == "all";
    ProgramFolder program;
    QTemporaryDir traceDir;
    const QVector<DiskOp> ops = record(QString::fromLatin1(mutant.workload), program,
                                       traceDir.filePath(QStringLiteral("trace")), QString::fromLatin1(mutant.name));
    ASSERT_FALSE(ops.isEmpty());
    Explorer explorer(QString::fromLatin1(mutant.workload), program, ops, program.outputDir());
    QTemporaryDir scratch(scratchBase());
    const QString folder = scratch.filePath(QStringLiteral("register"));
    // The small run in the mode that keeps less: a fault either mode shows, data=ordered shows.
    const QVector<DataMode> modes =
        all ? QVector<DataMode>{DataMode::Ordered, DataMode::Writeback} : QVector<DataMode>{DataMode::Ordered};
    for (const DataMode mode : modes) {
        const char* modeName = mode == DataMode::Ordered ? "data=ordered" : "data=writeback";
        int generated = 0, checked = 0, violating = 0;
        QString first;
        forEachDistinctState(ops, mode, all ? 1 : 7, &generated, [&](const DiskState& state, const CutStates& cut) {
            if (violating > 0 && !all)
                return;
            ++checked;
            const QStringList problems = explorer.checkBeforeStart(state, cut.marks, folder, true);
            if (problems.isEmpty())
                return;
            if (violating++ == 0)
                first = QStringLiteral("cut after operation %1 of %2: %3")
                            .arg(cut.cut)
                            .arg(ops.size())
                            .arg(problems.first());
        });
        std::printf("[ powercut ] mutant %s (%s), %s: %d states checked, %d with violations; the first: %s\n",
                    mutant.name, mutant.workload, modeName, checked, violating, qPrintable(first));
        std::fflush(stdout);
        EXPECT_GT(violating, 0) << mutant.name << ", " << modeName;
    }
}

INSTANTIATE_TEST_SUITE_P(Mutants, PowerCutMutant,
                         ::testing::Values(Mutant{"unsynced-answer", "kz"}, Mutant{"sync-before-write", "kz"},
                                           Mutant{"queue-unsynced", "ru"}, Mutant{"sheet-in-place", "kz"},
                                           Mutant{"memory-journal", "kz"}),
                         [](const ::testing::TestParamInfo<Mutant>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

} // namespace
} // namespace kevo::powercut
