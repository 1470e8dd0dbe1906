/*
 * Keeps the sittings in an SQL register, a PostgreSQL server or an SQLite file, with a queue on
 * disk for finished sittings that could not be written. Calls connect on demand through
 * isAvailable(), which also checks and upgrades the schema, and each writing call runs in one
 * transaction. A name is held by a row in sitting_claims, whose primary key decides between
 * workstations that start the same name at once. Failures are sorted into kinds in m_problem,
 * which decides whether a call gets a second try on a fresh connection and what text the user
 * sees.
 */
#include "register/sittingregister.h"

#include "core/category.h"
#include "platform/durablefile.h"
#include "platform/paths.h"
#include "register/roomregister.h"
#include "register/storedvalues.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace kevo {

namespace {

const QString kSection = QStringLiteral("register");

// The columns of table sittings, in the order rows are written and read.
const QStringList& columns()
{
    // values() and rowFrom() go through these columns by position, not by name. A column added,
    // removed or moved here has to change in both of them too, and existing registers need an
    // upgrade step for it.
    static const QStringList list = [] {
        QStringList c = {
            QStringLiteral("sitting_id"), QStringLiteral("sitting_key"), QStringLiteral("state"),
            QStringLiteral("surname"),    QStringLiteral("name"),        QStringLiteral("patronymic"),
            QStringLiteral("position"),   QStringLiteral("rank_text"),   QStringLiteral("rank_index"),
            QStringLiteral("language"),   QStringLiteral("workstation"), QStringLiteral("program_version"),
            QStringLiteral("started_at"), QStringLiteral("ended_at"),    QStringLiteral("interruptions")};
        // Four columns per subject, in the order of categories(); values() and rowFrom() go
        // through the same groups by index, from 0 to subjectCount − 1.
        for (const Category& s : categories()) {
            c << s.key + QStringLiteral("_questions") << s.key + QStringLiteral("_correct")
              << s.key + QStringLiteral("_percent") << s.key + QStringLiteral("_verdict");
        }
        c << QStringLiteral("passed") << QStringLiteral("sheet_file") << QStringLiteral("sheet_sha256")
          << QStringLiteral("protocol_file") << QStringLiteral("protocol_sha256")
          << QStringLiteral("journal_last_hash") << QStringLiteral("imported");
        c << QStringLiteral("bank_set"); // schema version 4
        return c;
    }();
    return list;
}

// The type follows from the name's ending, so the columns of a new subject need no entry here. A
// name that matches nothing becomes text with an empty default.
QString columnType(const QString& column)
{
    if (column.endsWith(QLatin1String("_percent")))
        return QStringLiteral("DOUBLE PRECISION NOT NULL DEFAULT 0");
    if (column.endsWith(QLatin1String("_questions")) || column.endsWith(QLatin1String("_correct")) ||
        column == QLatin1String("rank_index") || column == QLatin1String("imported"))
        return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    // The one column besides the primary key's that is declared without NOT NULL: null stands for
    // a sitting that has no overall result.
    if (column == QLatin1String("passed"))
        return QStringLiteral("INTEGER");
    if (column == QLatin1String("sitting_id"))
        return QStringLiteral("TEXT PRIMARY KEY");
    if (column == QLatin1String("sitting_key") || column == QLatin1String("state"))
        return QStringLiteral("TEXT NOT NULL");
    return QStringLiteral("TEXT NOT NULL DEFAULT ''");
}

using stored::textValue;
using stored::timeFrom;
using stored::timeText;

// One value for each entry of columns(), in the same order, ready to be bound to the statement
// insertSql() builds.
QVariantList values(const SittingRow& row)
{
    QVariantList v = {textValue(row.sittingId),
                      textValue(row.sittingKey),
                      row.state == SittingRow::State::Finished ? QStringLiteral("finished")
                                                               : QStringLiteral("running"),
                      textValue(row.examinee.surname),
                      textValue(row.examinee.name),
                      textValue(row.examinee.patronymic),
                      textValue(row.examinee.position),
                      textValue(row.examinee.rankText),
                      row.examinee.rankIndex,
                      textValue(row.language),
                      textValue(row.workstation),
                      textValue(row.programVersion),
                      textValue(timeText(row.start)),
                      textValue(timeText(row.end)),
                      textValue(row.interruptions)};
    for (size_t i = 0; i < subjectCount; ++i)
        v << row.questions[i] << row.correct[i] << row.percent[i] << textValue(row.verdict[i]);
    // An unset result is bound as a typed null, so that it is stored as null and not as a failed
    // test's 0. Both truth values are stored as integers.
    v << (row.passed ? QVariant(int(*row.passed)) : QVariant(QMetaType(QMetaType::Int)))
      << textValue(row.sheetFile) << textValue(row.sheetSha256) << textValue(row.protocolFile)
      << textValue(row.protocolSha256) << textValue(row.journalLastHash) << int(row.imported);
    v << textValue(row.bankSet);
    return v;
}

// Each read moves the counter c on by one, so the order of the statements is the order of the
// columns and none may be skipped or swapped. The parameter first is the index of sitting_id in
// the query, for one that selects other columns ahead of it.
SittingRow rowFrom(const QSqlQuery& q, int first = 0)
{
    SittingRow row;
    int c = first;
    const auto text = [&] { return q.value(c++).toString(); };
    const auto number = [&] { return q.value(c++).toInt(); };
    row.sittingId = text();
    row.sittingKey = text();
    // A text other than "finished" reads as a running sitting.
    row.state =
        text() == QLatin1String("finished") ? SittingRow::State::Finished : SittingRow::State::Running;
    row.examinee.surname = text();
    row.examinee.name = text();
    row.examinee.patronymic = text();
    row.examinee.position = text();
    row.examinee.rankText = text();
    row.examinee.rankIndex = number();
    row.language = text();
    row.workstation = text();
    row.programVersion = text();
    row.start = timeFrom(text());
    row.end = timeFrom(text());
    row.interruptions = text();
    for (size_t i = 0; i < subjectCount; ++i) {
        row.questions[i] = number();
        row.correct[i] = number();
        row.percent[i] = q.value(c++).toDouble();
        row.verdict[i] = text();
    }
    const QVariant passed = q.value(c++);
    // Null leaves the optional empty, the counterpart of the typed null that values() binds.
    if (!passed.isNull())
        row.passed = passed.toInt() != 0;
    row.sheetFile = text();
    row.sheetSha256 = text();
    row.protocolFile = text();
    row.protocolSha256 = text();
    row.journalLastHash = text();
    row.imported = number() != 0;
    row.bankSet = text();
    return row;
}

// For n = 3 the result is "?,?,?".
QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The conflict text decides what happens to a row whose id is already stored: "DO NOTHING" keeps
// it as it is, "DO UPDATE SET ..." overwrites it. Both databases take this form of the clause.
QString insertSql(const QString& conflict)
{
    return QStringLiteral("INSERT INTO sittings (%1) VALUES (%2) ON CONFLICT (sitting_id) %3")
        .arg(columns().join(QLatin1Char(',')), placeholders(int(columns().size())), conflict);
}

// The prefix, such as "s.", is needed in a join, where sitting_claims has columns sitting_id and
// sitting_key as well and the bare names would be ambiguous.
QString selectColumns(const QString& prefix)
{
    QStringList c;
    for (const QString& column : columns())
        c << prefix + column;
    return c.join(QLatin1Char(','));
}

// Qt keeps its connections in one list for the whole program, and adding a name again replaces the
// earlier connection. Counting gives each register object a name of its own.
QAtomicInt connectionCounter;

// A fresh connection helps after a dropped one (a restarted server), not with a file that is
// damaged, newer or held by another program.
bool worthRetrying(const RegisterProblem& problem)
{
    return problem.kind == RegisterProblem::Kind::Unreachable ||
           problem.kind == RegisterProblem::Kind::Failed;
}

} // namespace

// The host alone decides between the two databases: with one the server is used, without one the
// file in the results folder.
RegisterSettings RegisterSettings::fromLanguageFile(const TextSource& languageFile, const QString& outputDir)
{
    RegisterSettings s;
    s.host = languageFile.ReadString(kSection, QStringLiteral("host"), QString()).trimmed();
    s.postgres = !s.host.isEmpty();
    bool ok = false;
    const int port =
        languageFile.ReadString(kSection, QStringLiteral("port"), QString()).trimmed().toInt(&ok);
    // A port that is missing, not a number or out of range (0 or 70000, for example) leaves the
    // default of the settings in place.
    if (ok && port > 0 && port < 65536)
        s.port = port;
    s.database =
        languageFile.ReadString(kSection, QStringLiteral("database"), QStringLiteral("kevo")).trimmed();
    s.user = languageFile.ReadString(kSection, QStringLiteral("user"), QString()).trimmed();
    // Filled in for a server too, where location() and connect() pass it over.
    s.sqliteFile = joinPath(outputDir, QStringLiteral("register.sqlite"));
    return s;
}

// The text names the register in messages. With no user set, the user and its "@" are left out
// together.
QString RegisterSettings::location() const
{
    if (!postgres)
        return sqliteFile;
    return QStringLiteral("postgresql://%1%2:%3/%4")
        .arg(user.isEmpty() ? QString() : user + QLatin1Char('@'), host, QString::number(port), database);
}

// Sets up the handle without opening it. No password is given, so libpq looks for one in its own
// places, such as its password file.
void RegisterSettings::connectToServer(QSqlDatabase& db, int timeoutSeconds, const QString& application) const
{
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(database);
    if (!user.isEmpty())
        db.setUserName(user);
    // The driver reads these options when the connection opens, so they have to be set before
    // open(). The timeout is in whole seconds.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=%2")
                             .arg(QString::number(timeoutSeconds), application));
}

// Joins what went wrong with what it means for the examination; no problem gives an empty text.
QString RegisterProblem::message(const TextSource& languageFile, const QString& section) const
{
    if (kind == Kind::None)
        return {};
    const QString after = languageFile.ReadString(
        section, QStringLiteral("registerFallback"),
        QStringLiteral(
            "Тест на имя, которое реестр не подтвердил, начинается только с разрешения руководителя, "
            "по проверке папки результатов этого рабочего места; результаты ждут в очереди и будут "
            "переданы, когда реестр станет доступен."));
    return problemText(languageFile, section) + QLatin1Char(' ') + after;
}

// Each kind has a key in the language file and a built-in wording, used when the file has no
// entry. In both, %1 is the register's location and %2 the detail.
QString RegisterProblem::problemText(const TextSource& languageFile, const QString& section) const
{
    QString key, text;
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Unreachable:
        key = QStringLiteral("registerUnreachable");
        text = QStringLiteral("Реестр сдач %1 недоступен (%2).");
        break;
    case Kind::Damaged:
        key = QStringLiteral("registerDamaged");
        text = QStringLiteral(
            "Файл реестра сдач %1 повреждён или не является реестром и оставлен как есть (%2).");
        break;
    case Kind::Locked:
        key = QStringLiteral("registerLocked");
        text = QStringLiteral("Файл реестра сдач %1 занят другой программой (%2).");
        break;
    case Kind::Newer:
        key = QStringLiteral("registerNewer");
        text =
            QStringLiteral("Реестр сдач %1 записан более новой версией программы и оставлен как есть (%2).");
        break;
    case Kind::Failed:
        key = QStringLiteral("registerFailed");
        text = QStringLiteral("Ошибка реестра сдач %1: %2");
        break;
    }
    // An empty key marks a detail that came from the database or its driver, which is shown as it
    // came. The program's own details are looked up again in the language file and filled with
    // their values.
    const QString shownDetail =
        detailKey.isEmpty()
            ? detail
            : fillIn(languageFile.ReadString(section, detailKey, detailWording), detailValues);
    // Both values go in with one arg() call: in two calls, a "%2" inside the location would be
    // taken for a place to fill.
    return languageFile.ReadString(section, key, text).arg(location, shownDetail);
}

QString registerQueuedText(const TextSource& languageFile, const QString& section, const QString& queueFolder)
{
    return languageFile
        .ReadString(
            section, QStringLiteral("registerQueued"),
            QStringLiteral("Результат сохранён в очереди (%1) и будет передан в реестр, когда он станет "
                           "доступен."))
        .arg(queueFolder);
}

QString registerWaitingText(const TextSource& languageFile, const QString& section, int waiting)
{
    return languageFile
        .ReadString(section, QStringLiteral("registerWaiting"),
                    QStringLiteral("Ожидают передачи в реестр сдач: %1."))
        .arg(waiting);
}

// The object is returned even when no connection could be made, so that callers can still finish
// sittings into the queue. What a failed flush leaves unsent stays queued.
std::unique_ptr<SittingRegister> SittingRegister::open(const TextSource& languageFile,
                                                       const QString& outputDir)
{
    auto reg = std::make_unique<SittingRegister>(RegisterSettings::fromLanguageFile(languageFile, outputDir),
                                                 joinPath(outputDir, QStringLiteral("register-queue")));
    if (reg->isAvailable())
        reg->flushQueue();
    return reg;
}

// Opens nothing: the first call that asks isAvailable() makes the connection.
SittingRegister::SittingRegister(RegisterSettings settings, QString queueFolder)
    : m_settings(std::move(settings)), m_queue(std::move(queueFolder)),
      m_connection(QStringLiteral("kevo-register-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

SittingRegister::~SittingRegister()
{
    disconnect();
}

// Keeps the detail twice: filled in with the built-in wording, for use as it is, and as key,
// wording and values, from which problemText() can build it in the language of the file it is
// given.
RegisterProblem RegisterProblem::inOwnWords(Kind kind, QString location, const char* detailKey,
                                            const QString& detailWording, const QStringList& detailValues)
{
    RegisterProblem problem;
    problem.kind = kind;
    problem.location = std::move(location);
    problem.detail = fillIn(detailWording, detailValues);
    problem.detailKey = QLatin1String(detailKey);
    problem.detailWording = detailWording;
    problem.detailValues = detailValues;
    return problem;
}

// Returns false so that a caller can report and leave in one statement.
bool SittingRegister::fail(RegisterProblem::Kind kind, const QString& detail)
{
    // Starting from an empty problem clears the key of an earlier one; problemText() would
    // otherwise show that key's wording in place of this detail.
    m_problem = RegisterProblem{};
    m_problem.kind = kind;
    m_problem.location = m_settings.location();
    m_problem.detail = detail.trimmed();
    return false;
}

bool SittingRegister::failInOwnWords(RegisterProblem::Kind kind, const char* detailKey,
                                     const QString& wording, const QStringList& values)
{
    m_problem = RegisterProblem::inOwnWords(kind, m_settings.location(), detailKey, wording, values);
    return false;
}

void SittingRegister::disconnect()
{
    // The prepared statements belong to the connection and have to be gone before it is closed and
    // removed.
    m_prepared.clear();
    m_questionsKnown.clear(); // a register found again is asked afresh
    m_questionsWritten.clear();
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The handle lives in a block of its own, because removeDatabase() must not run while
            // a handle or query on the connection still exists.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_connected = false;
}

// True means that a connection was opened and its schema checked, not that the server still
// answers. A connection lost since then shows at the next statement, and the callers that retry
// drop it with disconnect() first.
bool SittingRegister::isAvailable()
{
    return m_connected || connect();
}

bool SittingRegister::connect()
{
    // Clears what an earlier attempt left. The early returns below leave the connection's name
    // registered, and this call, or the destructor's, removes it.
    disconnect();
    m_problem = {};
    const QString driver = m_settings.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return failInOwnWords(
            RegisterProblem::Kind::Unreachable, "registerDetailNoDriver",
            QStringLiteral("нет драйвера %1 (пакет libqt6sql6-%2)"),
            {driver, m_settings.postgres ? QStringLiteral("psql") : QStringLiteral("sqlite")});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connection);
        if (m_settings.postgres) {
            m_settings.connectToServer(db, 3, QStringLiteral("kevo"));
        } else {
            const QFileInfo info(m_settings.sqliteFile);
            // A folder at the register's path is reported as such and not handed to SQLite, whose
            // error would say less.
            if (info.exists() && !info.isFile())
                return failInOwnWords(RegisterProblem::Kind::Damaged, "registerDetailNotAFile",
                                      QStringLiteral("не файл"));
            // SQLite would take an empty file for a new database: a register emptied by
            // something else is damaged, never made anew under the queue's rows.
            if (info.exists() && info.size() == 0)
                return failInOwnWords(RegisterProblem::Kind::Damaged, "registerDetailEmptyFile",
                                      QStringLiteral("пустой файл (0 байт)"));
            if (!info.exists() && !forceDirectories(info.absolutePath()))
                return failInOwnWords(RegisterProblem::Kind::Unreachable, "registerDetailNoFolder",
                                      QStringLiteral("папку не удалось создать"));
            // Once this succeeds, a complete register lies at the path, whether made here or by
            // another workstation, and it is opened below like one that was there before.
            if (!info.exists() && !createSqliteFile())
                return false;
            db.setDatabaseName(m_settings.sqliteFile);
            // In milliseconds: a statement waits up to two seconds for another program's lock
            // before it fails and classify() reports the file as locked.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        }
        if (!db.open()) {
            const QString error = db.lastError().text();
            return fail(RegisterProblem::Kind::Unreachable, error);
        }
    }
    // Set before the schema is checked, so that a step that asks isAvailable() would not start a
    // second connect inside this one.
    m_connected = true;
    // A register that fails the check is not left connected, so later calls try it again from the
    // start; the reason stays in m_problem for them to report.
    if (!checkSchema()) {
        const RegisterProblem problem = m_problem;
        disconnect();
        m_problem = problem;
        return false;
    }
    return true;
}

// A new register file is made whole under a name of its own and moved into place, so the file
// at the register's path is always a register: never empty, never half made. Another workstation
// that made it first wins; this one's is removed.
bool SittingRegister::createSqliteFile()
{
    // In the same folder as the register, so that the move is a rename within one file system; the
    // UUID keeps workstations that do this at the same time off each other's files.
    const QString temporary =
        m_settings.sqliteFile + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString connection = m_connection + QStringLiteral("-new");
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(temporary);
        if (!db.open()) {
            fail(RegisterProblem::Kind::Unreachable, db.lastError().text());
        } else {
            // The schema is made through this register's own statements, on the new file.
            std::swap(m_connection, connection);
            // The statement helpers look up the connection by m_connection, so with the names
            // swapped checkSchema() works on the new file. Both the name and the flag have to be
            // put back before this block ends, whether or not the schema was made.
            m_connected = true;
            made = checkSchema();
            m_connected = false;
            std::swap(m_connection, connection);
            // When its last connection closes, SQLite writes the write-ahead log back into the
            // main file, so renaming that one file carries the whole schema.
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // QFile::rename() does not overwrite. If it fails and a register is there by now, another
    // workstation was faster, which counts as success; if none is there, the failure is reported.
    if (made && !QFile::rename(temporary, m_settings.sqliteFile) && !QFileInfo::exists(m_settings.sqliteFile))
        made = failInOwnWords(RegisterProblem::Kind::Unreachable, "registerDetailNotRenamed",
                              QStringLiteral("не удалось переименовать %1"), {temporary});
    // The new name is on the disk only once its folder is: a power cut before SQLite's own next
    // folder sync would take the register with the names it holds.
    const QString folder = QFileInfo(m_settings.sqliteFile).absolutePath();
    if (made && !syncFolder(folder))
        made = failInOwnWords(RegisterProblem::Kind::Unreachable, "registerDetailNotSynced",
                              QStringLiteral("папку %1 не удалось записать на диск"), {folder});
    // After a successful move the first name no longer exists and its removal does nothing. After
    // a lost race or a failure this clears away the file made here, with the files SQLite keeps
    // beside it.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(temporary + suffix);
    if (made)
        m_problem = {};
    return made;
}

bool SittingRegister::exec(QSqlQuery& query)
{
    // A statement the database could not prepare (a damaged or locked file is found there) keeps
    // the preparing error; exec would only add "No query".
    const QSqlError prepared = query.lastError();
    // A kept statement that failed earlier still carries its error and would be refused here
    // without being run. That is why the users of preparedStatement() erase a statement from
    // m_prepared once it fails.
    if (!prepared.isValid() && query.exec())
        return true;
    return classify(prepared.isValid() ? prepared : query.lastError());
}

bool SittingRegister::classify(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    // The kind decides what follows: Unreachable and Failed get a second try on a new connection,
    // Locked and Damaged do not. The codes are SQLite's result codes and are compared for SQLite
    // alone; with PostgreSQL a connection found closed after the error means the server was lost.
    auto kind = RegisterProblem::Kind::Failed;
    if (!m_settings.postgres && (code == QLatin1String("5") || code == QLatin1String("6")))
        kind = RegisterProblem::Kind::Locked;
    else if (!m_settings.postgres && (code == QLatin1String("26") || code == QLatin1String("11")))
        kind = RegisterProblem::Kind::Damaged;
    else if (m_settings.postgres && !QSqlDatabase::database(m_connection, false).isOpen())
        kind = RegisterProblem::Kind::Unreachable;
    return fail(kind, error.text());
}

// Statements without parameters run unprepared: PostgreSQL cannot prepare BEGIN or COMMIT.
bool SittingRegister::execText(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // classify() records the problem and returns false, so the expression is true exactly when the
    // statement ran.
    return query.exec(sql) || classify(query.lastError());
}

bool SittingRegister::begin()
{
    // What is noted as written counts for the current transaction alone, so each one starts with
    // an empty set.
    m_questionsWritten.clear();
    // SQLite: take the write lock at once, so two writers wait for each other instead of failing
    // half-way through.
    return execText(m_settings.postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

bool SittingRegister::commit()
{
    // When COMMIT fails, the problem is recorded and the transaction is left to the caller, who
    // has to call rollback().
    if (!execText(QStringLiteral("COMMIT")))
        return false;
    // Moved over after the commit and not before: entries of a transaction that was undone would
    // otherwise pass for known although the register does not hold them.
    m_questionsKnown.unite(m_questionsWritten);
    m_questionsWritten.clear();
    return true;
}

void SittingRegister::rollback()
{
    m_questionsWritten.clear();
    const RegisterProblem problem = m_problem;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Run on the query itself and not through execText(), so that a ROLLBACK that fails, on a lost
    // connection for example, does not replace the problem that led here.
    query.exec(QStringLiteral("ROLLBACK"));
    m_problem = problem;
}

// The register's schema version as the database holds it now (0: a new database); false, with the
// problem, for a file that is not a register or a register of a newer version.
bool SittingRegister::readSchemaVersion(int& version)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // On a server the question is limited to the current schema, so a table of the same name
    // elsewhere in the database does not count.
    query.prepare(m_settings.postgres
                      ? QStringLiteral("SELECT table_name FROM information_schema.tables "
                                       "WHERE table_schema = current_schema()")
                      : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!exec(query))
        return false;
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    // Ends the read before the query object is used for the next statement.
    query.finish();

    version = 0;
    // A server's database may hold tables of other programs, so a missing register_schema means a
    // new register there. An SQLite file belongs to the register alone: with tables but no
    // register_schema it is something else and is refused.
    if (!tables.contains(QLatin1String("register_schema"))) {
        if (!m_settings.postgres && !tables.isEmpty())
            return failInOwnWords(RegisterProblem::Kind::Damaged, "registerDetailForeignTables",
                                  QStringLiteral("в файле чужие таблицы"));
        return true;
    }
    // The highest number counts, since the upgrade steps each add a row before the older ones are
    // deleted.
    query.prepare(QStringLiteral("SELECT MAX(version) FROM register_schema"));
    if (!exec(query) || !query.next()) {
        // A failed query has already recorded its own problem, which is kept; the wording here is
        // for a query that ran and gave no row.
        return m_problem ? false
                         : failInOwnWords(RegisterProblem::Kind::Damaged, "registerDetailNoVersion",
                                          QStringLiteral("нет версии"));
    }
    version = query.value(0).toInt();
    query.finish();
    // A newer program may have changed the tables in ways unknown here, so nothing is read or
    // written beyond the version.
    if (version > kSchemaVersion)
        return failInOwnWords(RegisterProblem::Kind::Newer, "registerDetailNewerVersion",
                              QStringLiteral("версия %1, эта программа знает %2"),
                              {QString::number(version), QString::number(kSchemaVersion)});
    return true;
}

// Reads before it writes anything: a file that is not a register, is locked or comes from a newer
// version is left untouched. A new file or database gets the schema; an older one is upgraded.
// Workstations that start at the same moment make it once: the schema is made under the
// register's write lock (SQLite's, or PostgreSQL's advisory lock of the register), from the
// version found once the lock is held, and the register keeps the one row of its version.
bool SittingRegister::checkSchema()
{
    int version = 0;
    // A first look without a lock. Going by its result, a register that is up to date needs no
    // write transaction at start.
    if (!readSchemaVersion(version))
        return false;
    if (!m_settings.postgres) {
        // Persistent in the file; synchronous is per connection.
        if (!execText(QStringLiteral("PRAGMA journal_mode=WAL")) ||
            !execText(QStringLiteral("PRAGMA synchronous=FULL")))
            return false;
    }
    // The two settings above come before this return because synchronous has to be set on each new
    // connection, also when there is nothing to upgrade.
    if (version == kSchemaVersion)
        return true;

    if (m_settings.postgres) {
        // Each statement sees what was committed before it, the lock's holder's work included.
        if (!execText(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED")))
            return false;
        QSqlQuery lock(QSqlDatabase::database(m_connection, false));
        // The lock belongs to the transaction and ends with its commit or rollback, so there is no
        // unlocking. It works between programs that ask for the same number, so the number must
        // stay as it is.
        lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(4716001)"));
        if (!exec(lock)) {
            rollback();
            return false;
        }
    } else if (!begin()) {
        return false;
    }
    // Another workstation may have upgraded the register while this one waited for the lock. The
    // version is read anew, and if it is current by now, the steps below are all passed over and
    // an empty transaction is committed.
    if (!readSchemaVersion(version)) {
        rollback();
        return false;
    }
    // Forward upgrades, one step per version; version 0 is a new database.
    bool ok = true;
    // The steps run in order from the version found: a register of version 4 goes through 5, 6 and
    // 7, a new one through them all. A step that is already in use must keep its result, since
    // existing registers will not run it again.
    if (version < 1) {
        QStringList defs;
        for (const QString& c : columns()) {
            // A new database runs the step for version 6 as well, and its ALTER TABLE would fail
            // if the column were there from the start.
            if (c != QLatin1String("bank_set")) // added by version 6
                defs << c + QLatin1Char(' ') + columnType(c);
        }
        // The chain stops at the first statement that fails, and with ok false the later steps are
        // passed over.
        ok = execText(QStringLiteral("CREATE TABLE register_schema (version INTEGER NOT NULL)")) &&
             execText(QStringLiteral("CREATE TABLE sittings (%1)").arg(defs.join(QLatin1Char(',')))) &&
             execText(QStringLiteral("CREATE INDEX sittings_by_key ON sittings (sitting_key)")) &&
             execText(QStringLiteral("CREATE INDEX sittings_by_start ON sittings (started_at)")) &&
             execText(QStringLiteral("CREATE TABLE sitting_claims (sitting_key TEXT PRIMARY KEY, "
                                     "sitting_id TEXT NOT NULL, claimed_at TEXT NOT NULL)")) &&
             execText(QStringLiteral("INSERT INTO register_schema (version) VALUES (1)"));
    }
    if (ok && version < 2)
        ok = upgradeToRoom();
    if (ok && version < 3)
        ok = addItemStatisticsTables();
    if (ok && version < 4)
        ok = addStoredTimesAndWholeKeys();
    if (ok && version < 5)
        ok = addDoubleStartTable();
    // Version 6: the signed bank set each sitting was drawn from; older rows have none.
    if (ok && version < 6)
        ok = execText(QStringLiteral("ALTER TABLE sittings ADD COLUMN bank_set ") +
                      columnType(QStringLiteral("bank_set"))) &&
             execText(QStringLiteral("INSERT INTO register_schema (version) VALUES (6)"));
    if (ok && version < 7)
        ok = addDecisionTables();
    // Later versions: if (ok && version < 8) { ALTER TABLE ...; INSERT INTO register_schema ... }
    // Each step stamps its version; the register keeps the newest alone.
    if (ok && version < kSchemaVersion)
        ok = execText(QStringLiteral("DELETE FROM register_schema WHERE version < %1").arg(kSchemaVersion));
    // The whole upgrade is one transaction, and both databases undo table changes too, so a
    // failure at any step leaves the register at the version it had.
    if (!ok || !commit()) {
        rollback();
        return false;
    }
    return true;
}

// Version 2: the running sittings' progress and the released names (register/roomregister.h).
bool SittingRegister::upgradeToRoom()
{
    // The statements come from RoomRegister, which keeps the definitions of its own tables; here
    // they run inside the upgrade's transaction.
    for (const QString& statement : RoomRegister::upgradeStatements()) {
        if (!execText(statement))
            return false;
    }
    return execText(QStringLiteral("INSERT INTO register_schema (version) VALUES (2)"));
}

// Version 4: each heartbeat stamped with the register's own time (register/roomregister.h), and
// the keys of long names made whole. Earlier versions cut each part of a name to a file name's
// length, so two long names that began alike shared one key: each written sitting gets the key of
// its whole name, its claim and releases follow it, and a finished sitting left without a claim
// (its cut key was another's) claims its own. Rows built from protocol files keep their keys: the
// file names are all they know of the name's parts.
bool SittingRegister::addStoredTimesAndWholeKeys()
{
    for (const QString& statement : RoomRegister::storedTimeStatements()) {
        if (!execText(statement))
            return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    struct Rekeyed
    {
        QString sittingId, key;
        bool finished = false;
    };
    // The new keys are gathered first and written after the query has ended, so that no row
    // changes under an open read.
    QList<Rekeyed> rekeyed;
    {
        // A part longer than 80 bytes of UTF-8 has more than 20 characters.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT sitting_id, sitting_key, surname, name, patronymic, state "
                                     "FROM sittings WHERE imported = 0 AND (length(surname) > 20 OR "
                                     "length(name) > 20 OR length(patronymic) > 20)"));
        if (!exec(query))
            return false;
        while (query.next()) {
            const QString whole =
                sittingKey(query.value(2).toString(), query.value(3).toString(), query.value(4).toString());
            // The length filter lets through names that were not cut, such as 25 Latin letters at
            // 25 bytes. Their key comes out the same and they are left alone.
            if (whole != query.value(1).toString())
                rekeyed.append({query.value(0).toString(), whole,
                                query.value(5).toString() == QLatin1String("finished")});
        }
    }
    for (const Rekeyed& r : rekeyed) {
        // All three tables refer to the sitting by its id, so one statement form serves them. A
        // sitting with no claim or release simply changes no row there.
        for (const char* table : {"sittings", "sitting_claims", "name_releases"}) {
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE %1 SET sitting_key = ? WHERE sitting_id = ?")
                               .arg(QLatin1String(table)));
            update.addBindValue(r.key);
            update.addBindValue(r.sittingId);
            if (!exec(update))
                return false;
        }
        // If two finished sittings shared a cut key, one held the claim and the other had none;
        // the second gets its own here. Where the claim has just been moved to the new key, the
        // insert meets it and does nothing.
        if (r.finished) {
            QSqlQuery claim(db);
            claim.prepare(QStringLiteral("INSERT INTO sitting_claims (sitting_key, sitting_id, claimed_at) "
                                         "VALUES (?, ?, ?) ON CONFLICT (sitting_key) DO NOTHING"));
            claim.addBindValue(r.key);
            claim.addBindValue(r.sittingId);
            claim.addBindValue(timeText(m_clock->now().toUTC()));
            if (!exec(claim))
                return false;
        }
    }
    return execText(QStringLiteral("INSERT INTO register_schema (version) VALUES (4)"));
}

// Version 5: the sittings that began on a name another sitting held.
bool SittingRegister::addDoubleStartTable()
{
    // The primary key allows one record per sitting, and the ON CONFLICT clause in
    // noteDoubleStart() relies on it when the same sitting is noted again.
    return execText(QStringLiteral("CREATE TABLE double_starts (sitting_id TEXT PRIMARY KEY, "
                                   "sitting_key TEXT NOT NULL, other_sitting_id TEXT NOT NULL, "
                                   "found_at TEXT NOT NULL)")) &&
           execText(QStringLiteral("INSERT INTO register_schema (version) VALUES (5)"));
}

// Records the row as a double start when another sitting holds its name; nothing when its own
// claim holds it or the name is free.
bool SittingRegister::noteDoubleStart(const SittingRow& row)
{
    // The claim's key is unique, so the SELECT yields one row when another sitting holds the name
    // and none otherwise, and the INSERT follows suit without a separate query. The caller has to
    // make its own claim before this runs, or a free name would stay unclaimed.
    static const QString sql =
        QStringLiteral("INSERT INTO double_starts (sitting_id, sitting_key, other_sitting_id, found_at) "
                       "SELECT ?, c.sitting_key, c.sitting_id, ? FROM sitting_claims c "
                       "WHERE c.sitting_key = ? AND c.sitting_id <> ? ON CONFLICT (sitting_id) DO NOTHING");
    // The statement is kept per connection and its values are bound by position: the id is needed
    // twice, first as the value stored and last for the comparison with the holder.
    QSqlQuery& note = preparedStatement(sql);
    note.bindValue(0, textValue(row.sittingId));
    note.bindValue(1, textValue(timeText(m_clock->now().toUTC())));
    note.bindValue(2, textValue(row.sittingKey));
    note.bindValue(3, textValue(row.sittingId));
    if (exec(note))
        return true;
    m_prepared.erase(sql); // its error would stay with it
    return false;
}

// Enters the sitting without trying to claim its name, which stays with its holder. Row and note
// go in together or not at all.
bool SittingRegister::enterDoubleStart(const SittingRow& row)
{
    if (!isAvailable() || !begin())
        return false;
    QSqlQuery insert(QSqlDatabase::database(m_connection, false));
    // A row already stored under this id, perhaps finished by now, is not overwritten.
    insert.prepare(insertSql(QStringLiteral("DO NOTHING")));
    for (const QVariant& v : values(row))
        insert.addBindValue(v);
    if (!exec(insert) || !noteDoubleStart(row) || !commit()) {
        rollback();
        return false;
    }
    return true;
}

// Takes back a sitting that has not finished, freeing its name. For a finished or unknown id the
// statements match nothing of it that would be lost, and the result is still true.
bool SittingRegister::withdrawSitting(const QString& sittingId)
{
    if (!isAvailable() || !begin())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery claim(db);
    // The sitting's own state is tested in the same statement, so a sitting that another
    // connection has finished keeps its claim. The second statement has the matching limit to
    // running rows.
    claim.prepare(
        QStringLiteral("DELETE FROM sitting_claims WHERE sitting_id = ? AND NOT EXISTS "
                       "(SELECT 1 FROM sittings s WHERE s.sitting_id = ? AND s.state = 'finished')"));
    claim.addBindValue(textValue(sittingId));
    claim.addBindValue(textValue(sittingId));
    QSqlQuery row(db);
    row.prepare(QStringLiteral("DELETE FROM sittings WHERE sitting_id = ? AND state = 'running'"));
    row.addBindValue(textValue(sittingId));
    if (!exec(claim) || !exec(row) || !commit()) {
        rollback();
        return false;
    }
    return true;
}

// An empty list means that there are none; nullopt means that the register could not be asked.
std::optional<QList<DoubleStart>> SittingRegister::doubleStarts()
{
    if (!isAvailable())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT sitting_id, sitting_key, other_sitting_id, found_at FROM double_starts "
                       "ORDER BY found_at, sitting_id"));
    if (!exec(query))
        return std::nullopt;
    QList<DoubleStart> found;
    while (query.next())
        found.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                      timeFrom(query.value(3).toString())});
    return found;
}

// One attempt in one transaction: claim the name, then enter the row. A result comes back when the
// register decided, for or against; nullopt means that it could not be asked, and beginSitting()
// decides about another try.
std::optional<SittingRegister::BeginOutcome> SittingRegister::tryBegin(SittingRow& row)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!begin())
        return std::nullopt;
    QSqlQuery claim(db);
    // The insert is itself the test whether the name is free. Asking first and inserting
    // afterwards would let two workstations both find it free.
    claim.prepare(
        QStringLiteral("INSERT INTO sitting_claims (sitting_key, sitting_id, claimed_at) VALUES (?, ?, ?) "
                       "ON CONFLICT (sitting_key) DO NOTHING"));
    claim.addBindValue(row.sittingKey);
    claim.addBindValue(row.sittingId);
    claim.addBindValue(timeText(m_clock->now().toUTC()));
    if (!exec(claim)) {
        rollback();
        return std::nullopt;
    }
    BeginOutcome outcome;
    // One affected row means that the claim is new; with a conflict the insert does nothing and
    // reports none.
    if (claim.numRowsAffected() != 1) {
        QSqlQuery holder(db);
        holder.prepare(QStringLiteral("SELECT c.sitting_id FROM sitting_claims c WHERE c.sitting_key = ?"));
        holder.addBindValue(row.sittingKey);
        if (!exec(holder) || !holder.next()) {
            rollback();
            return std::nullopt;
        }
        const QString holderId = holder.value(0).toString();
        holder.finish();
        // The holder can be this very sitting, when an earlier attempt was committed but the
        // connection broke before the answer came. It then goes on as if the claim were new.
        if (holderId != row.sittingId) {
            // Nothing was written, so the transaction is ended before sittingOfKey() runs its own
            // query, and the write lock is not held during it.
            rollback();
            outcome.result = BeginResult::AlreadyThere;
            outcome.existing = sittingOfKey(row.sittingKey);
            if (!outcome.existing) {
                // The key is claimed by a row that has not arrived yet (a queued sitting).
                SittingRow held;
                held.sittingId = holderId;
                held.sittingKey = row.sittingKey;
                outcome.existing = held;
            }
            return outcome;
        }
    }
    QSqlQuery insert(db);
    // On a repeated attempt the row may be there already; it stays, and the outcome is Started all
    // the same.
    insert.prepare(insertSql(QStringLiteral("DO NOTHING")));
    for (const QVariant& v : values(row))
        insert.addBindValue(v);
    // Claim and row become visible to others together, with this commit.
    if (!exec(insert) || !commit()) {
        rollback();
        return std::nullopt;
    }
    outcome.result = BeginResult::Started;
    return outcome;
}

SittingRegister::BeginOutcome SittingRegister::beginSitting(SittingRow& row)
{
    // Made once, ahead of the attempts: the second try then carries the same id, and tryBegin()
    // recognises a claim left by the first as its own.
    if (row.sittingId.isEmpty())
        row.sittingId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Worked out from the examinee in each case, so a key the caller may have set is replaced.
    row.sittingKey = sittingKey(row.examinee);
    row.state = SittingRow::State::Running;

    // A connection that broke since the last call (a restarted server) gets one fresh try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!isAvailable())
            break;
        if (std::optional<BeginOutcome> outcome = tryBegin(row)) {
            // The register has just answered, a good moment to send what waits. It comes after the
            // commit, so the examinee's start does not depend on the queue.
            if (outcome->result == BeginResult::Started && m_queue.count() > 0)
                flushQueue();
            // The flush may have failed and left its problem behind, which has nothing to do with
            // this start.
            m_problem = {};
            return *outcome;
        }
        // With a locked, damaged or newer register a fresh connection would meet the same state,
        // so the loop ends at once.
        if (!worthRetrying(m_problem))
            break;
        const RegisterProblem problem = m_problem;
        // Without this, isAvailable() would still answer true and the second attempt would run on
        // the broken connection.
        disconnect();
        m_problem = problem;
    }
    BeginOutcome outcome;
    // A start is not queued, unlike a finished result: the caller is told why and decides whether
    // the test may begin.
    outcome.result = BeginResult::Unavailable;
    outcome.problem = m_problem;
    return outcome;
}

// Writes a finished sitting whether or not its start was ever entered. It can be repeated with the
// same row: the id finds the stored row, which is then overwritten with equal values.
bool SittingRegister::upsertFinished(const SittingRow& row)
{
    // The row's two statements, parsed once per connection like the answers' ones.
    static const QString upsertSql = [] {
        // Builds "state = excluded.state" and so on for each column but the id, on which the
        // conflict was found; excluded is the row that was to be inserted.
        QStringList updates;
        for (const QString& c : columns()) {
            if (c != QLatin1String("sitting_id"))
                updates << c + QStringLiteral(" = excluded.") + c;
        }
        return insertSql(QStringLiteral("DO UPDATE SET ") + updates.join(QLatin1Char(',')));
    }();
    static const QString claimSql =
        QStringLiteral("INSERT INTO sitting_claims (sitting_key, sitting_id, claimed_at) VALUES (?, ?, ?) "
                       "ON CONFLICT (sitting_key) DO NOTHING");
    if (!begin())
        return false;
    const auto run = [this](const QString& sql, const QVariantList& binds) {
        // The reference points into m_prepared, so it must not be used after the erase below.
        QSqlQuery& query = preparedStatement(sql);
        for (int i = 0; i < binds.size(); ++i)
            query.bindValue(i, binds[i]);
        if (exec(query))
            return true;
        m_prepared.erase(sql); // its error would stay with it
        return false;
    };
    // The order matters: the claim has to be tried before noteDoubleStart() looks for another
    // holder. If the name was free, the claim is this sitting's own and nothing is noted; if not,
    // the result is still stored and the clash recorded. The first failure undoes all of it.
    if (!run(upsertSql, values(row)) ||
        !run(claimSql, {row.sittingKey, row.sittingId, timeText(m_clock->now().toUTC())}) ||
        !noteDoubleStart(row) || !writeAnswers(row) || !commit()) {
        rollback();
        return false;
    }
    return true;
}

// Takes the row by value, as it fills in id, key and state; the same completed row then goes to
// the register or the queue.
SittingRegister::FinishOutcome SittingRegister::finishSitting(SittingRow row)
{
    if (row.sittingId.isEmpty())
        row.sittingId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A key that is already set is kept, so the result stays under the name its start claimed.
    if (row.sittingKey.isEmpty())
        row.sittingKey = sittingKey(row.examinee);
    row.state = SittingRow::State::Finished;

    FinishOutcome outcome;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!isAvailable())
            break;
        if (upsertFinished(row)) {
            m_problem = {};
            outcome.result = FinishResult::Written;
            // The flush writes through upsertFinished() and not through this method, so the two do
            // not call each other in turn.
            if (m_queue.count() > 0)
                flushQueue();
            return outcome;
        }
        // The result is not lost by giving up here, since each way out of the loop without success
        // leads to the queue.
        if (!worthRetrying(m_problem))
            break;
        const RegisterProblem problem = m_problem;
        disconnect();
        m_problem = problem;
    }
    // Copied before the queue is tried, so the caller learns why the register did not take the row
    // even when the queue did.
    outcome.problem = m_problem;
    // Lost is reported when both the register and the queue failed; the queue's own error then
    // goes with it.
    if (m_queue.save(row)) {
        outcome.result = FinishResult::Queued;
    } else {
        outcome.result = FinishResult::Lost;
        outcome.queueError = m_queue.errorText();
    }
    return outcome;
}

// Sends the waiting rows in the queue's order, each in a transaction of its own, so the rows
// already sent stay written when a later one fails.
SittingRegister::FlushOutcome SittingRegister::flushQueue()
{
    FlushOutcome outcome;
    const QList<SittingRow> rows = m_queue.rows();
    outcome.unreadable = m_queue.unreadable();
    // The rows are asked about first, so an empty queue does not cause an attempt to connect.
    if (!rows.isEmpty() && isAvailable()) {
        for (const SittingRow& row : rows) {
            // The first failure ends the round, as the next rows would probably meet the same one,
            // perhaps each after a wait. The connection is dropped so that the next call starts
            // with a new one.
            if (!upsertFinished(row)) {
                const RegisterProblem problem = m_problem;
                disconnect();
                m_problem = problem;
                break;
            }
            // Removed after the commit: if the program stops between the two, the row is sent
            // again and overwrites itself, whereas the other order could lose it.
            m_queue.remove(row);
            ++outcome.sent;
        }
    }
    outcome.problem = m_problem;
    // Counted anew at the end: with 5 rows of which 2 were sent before a failure, 3 remain, if no
    // others came in meanwhile.
    outcome.waiting = m_queue.count();
    return outcome;
}

// This and the next two methods give other code the column list, its length and the row reader, so
// that a query written elsewhere keeps to the same order.
QString SittingRegister::sittingSelectColumns(const QString& prefix)
{
    return selectColumns(prefix);
}

// In a query that lists these columns first, this is also the index of the first column after
// them.
int SittingRegister::sittingColumnCount()
{
    return int(columns().size());
}

// Expects the sitting's columns from index 0; extra columns have to come after them.
SittingRow SittingRegister::sittingRowFrom(const QSqlQuery& query)
{
    return rowFrom(query);
}

// Finds the sitting that holds the name, not each one stored under the key. An empty result covers
// a free name, a claim whose sitting is not stored, and a register that could not be asked.
std::optional<SittingRow> SittingRegister::sittingOfKey(const QString& key)
{
    if (!isAvailable())
        return std::nullopt;
    // Every begin that meets a holder and every kevo-admin lookup asks this: parsed once per
    // connection.
    static const QString sql =
        QStringLiteral("SELECT %1 FROM sitting_claims c JOIN sittings s ON s.sitting_id = c.sitting_id "
                       "WHERE c.sitting_key = ?")
            .arg(selectColumns(QStringLiteral("s.")));
    QSqlQuery& query = preparedStatement(sql);
    query.bindValue(0, key);
    if (!exec(query)) {
        m_prepared.erase(sql); // its error would stay with it
        return std::nullopt;
    }
    std::optional<SittingRow> row;
    // The key is unique among the claims and the id among the sittings, so there is one row at
    // most.
    if (query.next())
        row = rowFrom(query);
    query.finish(); // no read left open between calls
    return row;
}

// The period includes its start and excludes its end, so neighbouring periods share no sitting. An
// invalid time leaves that side open.
std::optional<QList<SittingRow>> SittingRegister::sittings(const QDateTime& from, const QDateTime& to)
{
    if (!isAvailable())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // A condition that is true for each row, so that the others can be added with AND whether one,
    // both or neither is given.
    QString where = QStringLiteral("1 = 1");
    if (from.isValid())
        where += QStringLiteral(" AND started_at >= ?");
    if (to.isValid())
        where += QStringLiteral(" AND started_at < ?");
    // The id settles the order of sittings that started at the same stored time, so repeated calls
    // list them alike.
    query.prepare(QStringLiteral("SELECT %1 FROM sittings WHERE %2 ORDER BY started_at, sitting_id")
                      .arg(selectColumns(QString()), where));
    // Bound under the same conditions and in the same order as the places were added above; a
    // change to one has to be made in the other.
    if (from.isValid())
        query.addBindValue(timeText(from));
    if (to.isValid())
        query.addBindValue(timeText(to));
    if (!exec(query))
        return std::nullopt;
    QList<SittingRow> rows;
    while (query.next())
        rows.append(rowFrom(query));
    return rows;
}

// Enters a batch in one transaction and returns how many rows were new: of 10 rows with 3 already
// stored the result is 7. One failure undoes the whole batch, so it can be repeated from the
// start.
std::optional<int> SittingRegister::insertRows(const QList<SittingRow>& rows)
{
    if (!isAvailable() || !begin())
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery insert(db);
    insert.prepare(insertSql(QStringLiteral("DO NOTHING")));
    QSqlQuery claim(db);
    claim.prepare(
        QStringLiteral("INSERT INTO sitting_claims (sitting_key, sitting_id, claimed_at) VALUES (?, ?, ?) "
                       "ON CONFLICT (sitting_key) DO NOTHING"));
    // Read once, so the claims of one batch carry the same time.
    const QString now = timeText(m_clock->now().toUTC());
    int entered = 0;
    for (const SittingRow& row : rows) {
        const QVariantList v = values(row);
        // The statement is prepared once for the batch, and binding by position replaces the
        // values of the row before.
        for (int i = 0; i < v.size(); ++i)
            insert.bindValue(i, v[i]);
        if (!exec(insert)) {
            rollback();
            return std::nullopt;
        }
        // A row already in the register keeps its contents, and its claim and answers are not
        // touched either.
        if (insert.numRowsAffected() != 1)
            continue;
        ++entered;
        claim.bindValue(0, row.sittingKey);
        claim.bindValue(1, row.sittingId);
        claim.bindValue(2, now);
        // When the name is held by an earlier sitting, or by an earlier row of this batch, the
        // claim does nothing and the row stays in the register without one.
        if (!exec(claim) || !writeAnswers(row)) {
            rollback();
            return std::nullopt;
        }
    }
    if (!commit()) {
        rollback();
        return std::nullopt;
    }
    return entered;
}

} // namespace kevo
