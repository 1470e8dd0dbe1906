#pragma once

#include "core/clock.h"
#include "core/textsource.h"
#include "register/itemstatistics.h"
#include "register/questiondecisions.h"
#include "register/scorereliability.h"
#include "register/registerqueue.h"
#include "register/sittingrow.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <map>

class QSqlDatabase;
#include <memory>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace kevo {

// Where the register lies: the section "register" (of the site file when it holds it, else of the
// language file: the settings the caller hands in) names a PostgreSQL server (keys host, port,
// database, user; host may be a socket folder); without a host it is the SQLite file OutputDir +
// "register.sqlite". No password is ever read from either file: libpq takes it from its password
// file (~/.pgpass, PGPASSFILE) or from PGPASSWORD.
struct RegisterSettings
{
    bool postgres = false;
    QString sqliteFile;
    QString host;
    int port = 5432;
    QString database;
    QString user;

    static RegisterSettings fromLanguageFile(const TextSource& languageFile, const QString& outputDir);
    // The file or the server, as messages name it.
    QString location() const;
    // Points a PostgreSQL connection at the server, naming itself `application` to it.
    void connectToServer(QSqlDatabase& db, int timeoutSeconds, const QString& application) const;
};

// Why the register cannot be used right now. The register file is then left exactly as it is.
struct RegisterProblem
{
    enum class Kind {
        None,
        Unreachable, // the server does not answer, or the file cannot be opened
        Damaged,     // not an SQLite file, or not a register
        Locked,      // another program holds the file
        Newer,       // written by a newer version of the program
        Failed       // a statement failed (reason in detail)
    };
    Kind kind = Kind::None;
    QString location; // the file or the server
    QString detail;   // the database's own words, or the built-in wording below filled in
    // A detail in the program's own words: its language-file key, its built-in Russian wording and
    // the values for its %1, %2 ...; no key for the database's words.
    QString detailKey;
    QString detailWording;
    QStringList detailValues;

    static RegisterProblem inOwnWords(Kind kind, QString location, const char* detailKey,
                                      const QString& detailWording, const QStringList& detailValues = {});

    explicit operator bool() const { return kind != Kind::None; }
    // The supervisor's message, in the language of section `section` (kz, ru) of the language
    // file, built-in Russian texts by default: what is wrong, with which file or server, and that
    // the test goes on with the folder check and the queue. Keys registerUnreachable,
    // registerDamaged, registerLocked, registerNewer, registerFailed (%1 location, %2 detail, the
    // program's own in the same language), then registerFallback.
    QString message(const TextSource& languageFile, const QString& section) const;
    // What is wrong, with which file or server, without what the workstation does about it: for
    // the tools, which queue nothing.
    QString problemText(const TextSource& languageFile, const QString& section) const;
};

// "The result waits in the queue (folder) ...": key registerQueued, %1 the queue folder.
QString registerQueuedText(const TextSource& languageFile, const QString& section,
                           const QString& queueFolder);
// "Rows waiting for the register: n.": key registerWaiting, %1 the count.
QString registerWaitingText(const TextSource& languageFile, const QString& section, int waiting);

// A sitting that began while another sitting held its name: its claim came late (its workstation
// went on with its own check alone) or with its finished row from the queue.
struct DoubleStart
{
    QString sittingId;      // the later sitting
    QString sittingKey;     // the name
    QString otherSittingId; // the sitting that held the name then
    QDateTime foundAt;      // when the register found it
};

// The register of sittings. Every operation that needs the database first (re)connects when it
// is not connected, so a server that comes back is used again at the next call. Nothing here
// throws; a database that cannot be used gives a RegisterProblem and the rows go to the queue.
class SittingRegister
{
public:
    static constexpr int kSchemaVersion = 7;

    // Opens the register the language file names (see RegisterSettings) with its queue folder
    // OutputDir + "register-queue", and sends the queued rows when the register can be used.
    static std::unique_ptr<SittingRegister> open(const TextSource& languageFile, const QString& outputDir);

    SittingRegister(RegisterSettings settings, QString queueFolder);
    ~SittingRegister();
    SittingRegister(const SittingRegister&) = delete;
    SittingRegister& operator=(const SittingRegister&) = delete;

    const RegisterSettings& settings() const { return m_settings; }
    // Where the register's own stamps (claim and finish times) come from; the system's by default.
    void setClock(const Clock& clock) { m_clock = &clock; }
    bool isAvailable();                                          // connects when needed
    const RegisterProblem& problem() const { return m_problem; } // of the last operation

    // ---- the workstation's calls

    enum class BeginResult { Started, AlreadyThere, Unavailable };
    struct BeginOutcome
    {
        BeginResult result = BeginResult::Unavailable;
        std::optional<SittingRow> existing; // AlreadyThere: the sitting that holds the name
        RegisterProblem problem;            // Unavailable: why
    };
    // Claims the examinee's key for a new sitting when its test is composed: fills row.sittingId
    // (when empty), row.sittingKey (sittingKey() of the names) and state Running, then enters the
    // row in one transaction unless a sitting already holds the key. Two workstations racing for
    // one name: exactly one gets Started. Unavailable: the register could not vouch for the name.
    BeginOutcome beginSitting(SittingRow& row);

    // The workstation went on with its own check alone (the supervisor's decision) while its claim
    // waited, and the register then found the name held by another sitting: the sitting's running
    // row is entered all the same and recorded as a double start, in one transaction.
    bool enterDoubleStart(const SittingRow& row);
    // Takes back the claim of a sitting that did not start (its supervisor sent the examinee back
    // while the claim waited): its claim and its running row go, in one transaction. A finished
    // row is never touched.
    bool withdrawSitting(const QString& sittingId);

    enum class FinishResult { Written, Queued, Lost };
    struct FinishOutcome
    {
        FinishResult result = FinishResult::Lost;
        RegisterProblem problem; // Queued, Lost: why the register was not written
        QString queueError;      // Lost: why the queue file could not be written either
    };
    // Writes the finished sitting (state set to Finished) in one transaction, replacing its running
    // row; when the register cannot be used the row waits in the queue. Sends the queue after a
    // successful write. A row whose name another sitting holds (its test went on without the
    // register's claim) is recorded as a double start.
    FinishOutcome finishSitting(SittingRow row);

    struct FlushOutcome
    {
        int sent = 0;
        int waiting = 0;        // still in the queue
        QStringList unreadable; // queue files that are not rows (left in place)
        RegisterProblem problem;
    };
    // Sends every queued row; each is removed from the queue once it is in the register.
    FlushOutcome flushQueue();
    int queuedCount() const { return m_queue.count(); }
    const RegisterQueue& queue() const { return m_queue; }

    // ---- for kevo-admin and the benchmarks

    // Sittings that began on a name another sitting held, as the register found them, oldest
    // first. Nothing when the register cannot be used.
    std::optional<QList<DoubleStart>> doubleStarts();

    // The sitting that holds a key, if any.
    std::optional<SittingRow> sittingOfKey(const QString& key);
    // Sittings that started in [from, to) (an invalid bound is open), oldest first.
    std::optional<QList<SittingRow>> sittings(const QDateTime& from = {}, const QDateTime& to = {});
    // Enters rows that are already complete in one transaction; a row whose sitting id is in the
    // register is left as it is. Each row also claims its key when the key is free. Gives the
    // number entered, or nothing on failure.
    std::optional<int> insertRows(const QList<SittingRow>& rows);

    // ---- the item statistics (register/itemstatistics.cpp)

    // Without a period: the running sums. With one: the same sums recomputed from the answers of
    // the sittings that started in it (the running sums hold no dates). Ordered by subject,
    // language and question.
    std::optional<QList<ItemSums>> itemSums(const ItemQuery& query = {});
    // The sums recomputed from the answers in one SQL pass.
    std::optional<QList<ItemSums>> recomputedItemSums(const ItemQuery& query = {});
    // Replaces the running sums by the recomputation, in one transaction.
    bool rebuildItemSums();
    // The first and the last start of the sittings whose answers the item statistics hold, of
    // the query's period and language (invalid times when there are none).
    std::optional<std::pair<QDateTime, QDateTime>> itemSittingSpan(const ItemQuery& query = {});

    // ---- the office's decisions on questions (register/questiondecisions.cpp)

    // The register's question identities that begin with prefix (hexadecimal digits).
    std::optional<QStringList> questionsStartingWith(const QString& prefix);
    // The office's links between a question and the same question in the other language's bank.
    bool linkQuestions(const QString& questionId, const QString& linkedId);
    std::optional<QStringList> linkedQuestions(const QString& questionId);
    // Records a decision in one transaction: gives it its id (when empty), its number (the next
    // one) and the time it was recorded (when invalid). Nothing is changed by it yet.
    std::optional<QuestionDecision> recordDecision(QuestionDecision decision);
    std::optional<QList<QuestionDecision>> decisions(); // in their order
    // What a decision changes, before anything is changed: a recorded one (its number set) against
    // the decisions before it, one not yet recorded against all. A sitting that this decision
    // corrected already is counted, not changed again.
    std::optional<DecisionPreview> previewDecision(const QuestionDecision& decision);
    // Adds corrected results in one transaction; one that the register holds already (the same
    // sitting and decision) is left as it is. Gives the number added.
    std::optional<int> addCorrections(const QList<CorrectedResult>& results);
    // Every corrected result in decision order (of one sitting, or of all with an empty id).
    std::optional<QList<CorrectedResult>> corrections(const QString& sittingId = QString());
    // The latest corrected result of each corrected sitting, by sitting id.
    std::optional<QHash<QString, CorrectedResult>> currentResults();
    // Per subject (in test order) the reliability and the distribution of the current scores of
    // the finished sittings of the query's period and language (register/scorereliability.h).
    std::optional<QList<SubjectReliability>> subjectReliability(const ItemQuery& query = {});

private:
    friend class RoomRegister; // the room's tables, on this connection (register/roomregister.h)

    bool addItemStatisticsTables();           // schema version 3
    bool addStoredTimesAndWholeKeys();        // schema version 4
    bool addDecisionTables();                 // schema version 7
    // The sittings table's columns as rows are read (with a table prefix such as "s."), their
    // number, and a row read from the first of them.
    static QString sittingSelectColumns(const QString& prefix);
    static int sittingColumnCount();
    static SittingRow sittingRowFrom(const QSqlQuery& query);
    bool writeAnswers(const SittingRow& row); // in the caller's transaction
    std::optional<QList<ItemSums>> readItemSums(const QString& sql, const QVariantList& binds,
                                                const QString& subject);
    QSqlQuery& preparedStatement(const QString& sql); // kept until the connection closes
    bool connect();
    bool createSqliteFile();
    void disconnect();
    bool checkSchema();
    bool upgradeToRoom();
    bool exec(QSqlQuery& query);
    bool classify(const QSqlError& error); // records the problem; always false
    bool execText(const QString& sql);
    bool begin();
    bool commit();
    void rollback();
    bool upsertFinished(const SittingRow& row);
    std::optional<BeginOutcome> tryBegin(SittingRow& row);
    bool readSchemaVersion(int& version);
    bool addDoubleStartTable();                  // schema version 4
    bool noteDoubleStart(const SittingRow& row); // in the caller's transaction
    bool fail(RegisterProblem::Kind kind, const QString& detail);
    bool failInOwnWords(RegisterProblem::Kind kind, const char* detailKey, const QString& wording,
                        const QStringList& values = {});

    RegisterSettings m_settings;
    RegisterQueue m_queue;
    QString m_connection;
    bool m_connected = false;
    RegisterProblem m_problem;
    const Clock* m_clock = &Clock::system();
    // Statements that every finished sitting runs, parsed once per connection.
    std::map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
    // The room's reading of an SQLite register, which has no clock of its own: each sitting's last
    // heartbeat as this program last read it, and when on this program's clock it first read it
    // (invalid for one already there at the first reading). See RoomRegister::room.
    struct HeartbeatSeen
    {
        QString mark;
        QDateTime at;
    };
    std::map<QString, HeartbeatSeen> m_heartbeatsSeen;
    bool m_roomRead = false;
    // Questions whose row this connection saw committed (rows of questions are never removed),
    // and those written in the transaction under way: a finished sitting writes only new ones.
    QSet<QString> m_questionsKnown;
    QSet<QString> m_questionsWritten;
};

} // namespace kevo
