/*
 * Stores the heartbeats of running sittings in the register and reads them back, joined with rows,
 * claims and releases, as the sorted lines of a room. RoomRegister works on the connection, clock,
 * problem and heartbeat marks of the SittingRegister it is given. A line's state follows from
 * lastHeard, so a reading first places that time on the reader's clock and then derives state and
 * order. Releasing a name deletes its claim and records why in one transaction; releaseSince() and
 * reclaim() serve the sitting that comes back. On PostgreSQL the writes notify a channel, which
 * RoomListener turns into a signal.
 */
#include "register/roomregister.h"

#include "core/examrecord.h"
#include "register/storedvalues.h"

#include <QAtomicInt>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace kevo {

namespace {

using stored::textValue;
using stored::timeFrom;
using stored::timeText;

// The rank is the room's display order and is separate from the enum's values, so reordering the
// enum does not reorder the room.
int stateRank(RoomLine::State state)
{
    switch (state) {
    case RoomLine::State::Silent:
        return 0;
    case RoomLine::State::Interrupted:
        return 1;
    case RoomLine::State::Testing:
        return 2;
    case RoomLine::State::Finished:
        return 3;
    }
    // Reached only by a value outside the enum, which sorts with the finished lines.
    return 3;
}

// The last heartbeat as the workstation timed it, else the sitting's start.
QDateTime ownHeard(const RoomLine& line)
{
    // The result is still invalid when the row has no valid start either; roomStateOf() copes with
    // that.
    return line.progress && line.progress->heardAt.isValid() ? line.progress->heardAt : line.row.start;
}

// The register's time as text in the stored form, computed by the server.
const QString serverTimeSql =
    QStringLiteral("to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')");

} // namespace

qint64 roomGoneSeconds()
{
    // Ten minutes in seconds, added to the test's length. Since release() refuses a name until the
    // silence exceeds this sum, a smaller margin lets a name be freed sooner.
    constexpr qint64 margin = 10 * 60;
    return testLengthSeconds + margin;
}

// The checks run from the strongest fact to the weakest: a finished row stays finished whatever
// its silence or release, and a release counts as interrupted however recent the last heartbeat.
// After that the length of the silence alone decides.
RoomLine::State roomStateOf(const RoomLine& line, const QDateTime& now)
{
    if (line.row.state == SittingRow::State::Finished)
        return RoomLine::State::Finished;
    if (line.release)
        return RoomLine::State::Interrupted;
    const QDateTime heard = line.lastHeard.isValid() ? line.lastHeard : ownHeard(line);
    // Without any valid time the silence is set one second past the limit, so the line comes out
    // as interrupted. A time ahead of `now` gives a negative silence and counts as testing.
    const qint64 silent = heard.isValid() ? heard.secsTo(now) : roomGoneSeconds() + 1;
    if (silent > roomGoneSeconds())
        return RoomLine::State::Interrupted;
    // Both limits are exclusive: 60 seconds of silence is still testing, 61 is silent.
    if (silent > roomSilentSeconds)
        return RoomLine::State::Silent;
    return RoomLine::State::Testing;
}

void sortRoom(QList<RoomLine>& lines, const QDateTime& now)
{
    for (RoomLine& line : lines) {
        // A lastHeard already placed on the reader's clock is kept; the fallback is the
        // workstation's own stamp, which may be off by that clock's error.
        if (!line.lastHeard.isValid())
            line.lastHeard = ownHeard(line);
        line.state = roomStateOf(line, now);
    }
    // The states are all set before the sort, because the comparison reads them. Equal starts fall
    // back to the sitting id, so lines do not change places between two readings of the same data.
    std::stable_sort(lines.begin(), lines.end(), [](const RoomLine& a, const RoomLine& b) {
        if (stateRank(a.state) != stateRank(b.state))
            return stateRank(a.state) < stateRank(b.state);
        if (a.row.start != b.row.start)
            return a.row.start < b.row.start;
        return a.row.sittingId < b.row.sittingId;
    });
}

// sitting_progress has one row per sitting, which the upsert in recordProgress() relies on.
// name_releases has no such key, as a sitting may be released, reclaimed and released again.
QStringList RoomRegister::upgradeStatements()
{
    return {
        QStringLiteral("CREATE TABLE sitting_progress (sitting_id TEXT PRIMARY KEY, "
                       "answered INTEGER NOT NULL DEFAULT 0, questions INTEGER NOT NULL DEFAULT 0, "
                       "seconds_left INTEGER NOT NULL DEFAULT 0, heard_at TEXT NOT NULL DEFAULT '', "
                       "journal_lines INTEGER NOT NULL DEFAULT 0, journal_hash TEXT NOT NULL DEFAULT '')"),
        QStringLiteral(
            "CREATE TABLE name_releases (sitting_id TEXT NOT NULL, sitting_key TEXT NOT NULL, "
            "released_at TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '', consent TEXT NOT NULL DEFAULT '')"),
        QStringLiteral("CREATE INDEX name_releases_by_sitting ON name_releases (sitting_id)")};
}

// recordProgress() and progressWhere() both name stored_at, so they need this statement to have
// run. Heartbeats already stored get an empty text, which makes placeHeard() fall back to the
// workstation's time.
QStringList RoomRegister::storedTimeStatements()
{
    return {QStringLiteral("ALTER TABLE sitting_progress ADD COLUMN stored_at TEXT NOT NULL DEFAULT ''")};
}

// Each writer of an SQLite register stamps its heartbeats with its own clock, which may be minutes
// off. A program that keeps reading the room (the room window reads it every two seconds) times a
// heartbeat by its own clock instead, from the reading that first found it: within a reading's
// interval of its arrival, whatever the workstation's clock says. The first reading has only the
// writers' stamps.
void RoomRegister::placeHeardBySight(RoomLine& line, const QDateTime& now)
{
    // A server stamps heartbeats with its one clock, so placeHeard() is enough there.
    if (m_reg.m_settings.postgres || !line.progress)
        return;
    // The mark identifies a heartbeat by its time and its journal lines, so a changed mark means a
    // new one has arrived. It holds at least the blank between the two, so it never equals the
    // empty mark of a fresh entry.
    const QString mark =
        timeText(line.progress->heardAt) + QLatin1Char(' ') + QString::number(line.progress->journalLines);
    SittingRegister::HeartbeatSeen& seen = m_reg.m_heartbeatsSeen[line.row.sittingId];
    if (seen.mark != mark) {
        seen.mark = mark;
        // Until one whole reading of the room is done, nobody can tell how old a found heartbeat
        // is, so its time of sight stays invalid. An unchanged mark keeps its first time: one
        // first seen at 10:00:02 is 58 seconds old at 10:01:00, however often it was read between.
        seen.at = m_reg.m_roomRead ? now : QDateTime();
    }
    // Otherwise lastHeard stays as placeHeard() left it, which is why that must run first.
    if (seen.at.isValid())
        line.lastHeard = seen.at;
}

std::optional<QDateTime> RoomRegister::registerNow()
{
    // Must be the same clock that recordProgress() stamps stored_at with, since placeHeard()
    // subtracts one from the other.
    if (!m_reg.m_settings.postgres)
        return m_reg.m_clock->now().toUTC();
    QSqlQuery query(QSqlDatabase::database(m_reg.m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ") + serverTimeSql);
    if (!m_reg.exec(query) || !query.next())
        return std::nullopt;
    return timeFrom(query.value(0).toString());
}

void RoomRegister::placeHeard(RoomLine& line, const QDateTime& registerNow, const QDateTime& now)
{
    // Only the age is taken from the register's clock. Stored at 12:00:00 with the register now at
    // 12:00:40 is 40 seconds ago; if the reader's clock says 11:55:10, lastHeard becomes 11:54:30.
    if (line.progress && line.heardByRegister.isValid() && registerNow.isValid())
        line.lastHeard = now.addSecs(-line.heardByRegister.secsTo(registerNow)); // whole seconds
    else
        line.lastHeard = ownHeard(line);
}

// True means the statement ran, even when the stored heartbeat was newer and stayed. With 12
// journal lines stored, a late one with 11 changes nothing, while one with 12 lines and the same
// or a later time replaces it. The times are compared as text, so their stored form has to sort in
// time order.
bool RoomRegister::recordProgress(const SittingProgress& p)
{
    if (!m_reg.isAvailable())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_reg.m_connection, false);
    QSqlQuery upsert(db);
    // A later heartbeat has more journal lines, or as many and a later time.
    // The register stamps each heartbeat with its own clock: a server's, whatever the
    // workstation's says; an SQLite register has only this program's.
    const bool server = m_reg.m_settings.postgres;
    // The eighth value is either the server's time expression, put into the text, or a
    // placeholder. The bindings below must follow the column order, with the eighth bound only in
    // the second case.
    upsert.prepare(
        QStringLiteral(
            "INSERT INTO sitting_progress (sitting_id, answered, questions, seconds_left, heard_at, "
            "journal_lines, journal_hash, stored_at) VALUES (?, ?, ?, ?, ?, ?, ?, %1) "
            "ON CONFLICT (sitting_id) DO UPDATE SET "
            "answered = excluded.answered, questions = excluded.questions, seconds_left = "
            "excluded.seconds_left, "
            "heard_at = excluded.heard_at, journal_lines = excluded.journal_lines, "
            "journal_hash = excluded.journal_hash, stored_at = excluded.stored_at "
            "WHERE excluded.journal_lines > sitting_progress.journal_lines OR "
            "(excluded.journal_lines = sitting_progress.journal_lines AND "
            "excluded.heard_at >= sitting_progress.heard_at)")
            .arg(server ? serverTimeSql : QStringLiteral("?")));
    upsert.addBindValue(textValue(p.sittingId));
    upsert.addBindValue(p.answered);
    upsert.addBindValue(p.questions);
    upsert.addBindValue(p.secondsLeft);
    upsert.addBindValue(textValue(timeText(p.heardAt)));
    upsert.addBindValue(p.journalLines);
    upsert.addBindValue(textValue(p.journalHash));
    if (!server)
        upsert.addBindValue(textValue(timeText(m_reg.m_clock->now())));
    if (!m_reg.exec(upsert)) {
        // A dropped connection is made again at the next heartbeat.
        const RegisterProblem problem = m_reg.m_problem;
        // The problem is set aside across disconnect() and put back, so the caller can still ask
        // why the heartbeat failed.
        m_reg.disconnect();
        m_reg.m_problem = problem;
        return false;
    }
    if (m_reg.m_settings.postgres) {
        QSqlQuery notify(db);
        notify.prepare(QStringLiteral("SELECT pg_notify('kevo_room', ?)"));
        notify.addBindValue(textValue(p.sittingId));
        // The result is ignored on purpose of the return value: the heartbeat is already stored,
        // and a listener that misses this notice can learn of it from the next one.
        m_reg.exec(notify);
    }
    // Also clears a problem left by the notification above, so that success does not come with an
    // error.
    m_reg.m_problem = {};
    return true;
}

// The condition is appended to the SQL as it stands, so it must be fixed text that uses the alias
// p and has one placeholder per entry of `values`, in order. An empty list means no heartbeat
// matched; nothing means the register failed.
std::optional<QList<SittingProgress>> RoomRegister::progressWhere(const QString& condition,
                                                                  const QVariantList& values,
                                                                  QHash<QString, QDateTime>* storedAt)
{
    if (!m_reg.isAvailable())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_reg.m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT p.sitting_id, p.answered, p.questions, p.seconds_left, p.heard_at, "
                                 "p.journal_lines, p.journal_hash, p.stored_at FROM sitting_progress p ") +
                  condition);
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!m_reg.exec(query))
        return std::nullopt;
    QList<SittingProgress> found;
    while (query.next()) {
        SittingProgress p;
        p.sittingId = query.value(0).toString();
        p.answered = query.value(1).toInt();
        p.questions = query.value(2).toInt();
        p.secondsLeft = query.value(3).toInt();
        p.heardAt = timeFrom(query.value(4).toString());
        p.journalLines = query.value(5).toInt();
        p.journalHash = query.value(6).toString();
        if (storedAt)
            storedAt->insert(p.sittingId, timeFrom(query.value(7).toString()));
        found.append(p);
    }
    return found;
}

// Works like progressWhere(), with the alias r. Rows come in no set order unless the condition
// ends with ORDER BY, as releaseSince() has it.
std::optional<QList<NameRelease>> RoomRegister::releasesWhere(const QString& condition,
                                                              const QVariantList& values)
{
    if (!m_reg.isAvailable())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_reg.m_connection, false));
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral(
            "SELECT r.sitting_id, r.sitting_key, r.released_at, r.reason, r.consent FROM name_releases r ") +
        condition);
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!m_reg.exec(query))
        return std::nullopt;
    QList<NameRelease> found;
    while (query.next()) {
        NameRelease r;
        r.sittingId = query.value(0).toString();
        r.sittingKey = query.value(1).toString();
        r.releasedAt = timeFrom(query.value(2).toString());
        r.reason = query.value(3).toString();
        r.consent = query.value(4).toString();
        found.append(r);
    }
    return found;
}

// The test is on the sitting's own claim, not on the name: a release still stands when another
// sitting has since claimed the same name.
std::optional<QList<NameRelease>> RoomRegister::releases()
{
    return releasesWhere(QStringLiteral("WHERE NOT EXISTS "
                                        "(SELECT 1 FROM sitting_claims c WHERE c.sitting_id = r.sitting_id)"),
                         {});
}

// Nothing is returned both for a sitting without a heartbeat and for a register that failed; a
// caller that must tell them apart needs the problem as well.
std::optional<SittingProgress> RoomRegister::progressOf(const QString& sittingId)
{
    const std::optional<QList<SittingProgress>> found =
        progressWhere(QStringLiteral("WHERE p.sitting_id = ?"), {textValue(sittingId)});
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->first();
}

// Gathers everything with separate queries and joins it in memory by sitting id. A failure in any
// of these readings gives no room at all, so a line never lacks its release or heartbeat merely
// because a query failed.
std::optional<QList<RoomLine>> RoomRegister::room(const QDateTime& from, const QDateTime& now)
{
    std::optional<QList<SittingRow>> rows = m_reg.sittings(from);
    if (!rows)
        return std::nullopt;
    // A finished line shows its current verdict: corrected by a decision on a question, if so.
    const std::optional<QHash<QString, CorrectedResult>> corrected = m_reg.currentResults();
    if (!corrected)
        return std::nullopt;
    applyCurrentResults(*rows, *corrected);
    // Names still held by running rows of earlier days belong in the room too: they may need
    // releasing.
    QSqlQuery held(QSqlDatabase::database(m_reg.m_connection, false));
    held.setForwardOnly(true);
    // Strictly before `from`, so a sitting already fetched by its start is not listed twice. With
    // `from` at today's midnight, a row begun yesterday that still runs and holds its claim is
    // added.
    held.prepare(
        QStringLiteral("SELECT c.sitting_key FROM sitting_claims c JOIN sittings s "
                       "ON s.sitting_id = c.sitting_id WHERE s.state = 'running' AND s.started_at < ?"));
    held.addBindValue(textValue(timeText(from)));
    if (!m_reg.exec(held))
        return std::nullopt;
    QStringList heldKeys;
    while (held.next())
        heldKeys << held.value(0).toString();
    // The keys are read out and the query closed before sittingOfKey() runs statements of its own
    // on the same connection.
    held.finish();
    for (const QString& key : heldKeys) {
        // The place in the list does not matter, as sortRoom() orders the lines at the end.
        if (std::optional<SittingRow> row = m_reg.sittingOfKey(key))
            rows->prepend(*row);
    }

    const QVariantList since{textValue(timeText(from))};
    QHash<QString, QDateTime> storedAt;
    // Wider than the rows gathered above: it also brings heartbeats of earlier running sittings
    // that hold no claim. Those match no row below and drop out.
    const std::optional<QList<SittingProgress>> progress =
        progressWhere(QStringLiteral("JOIN sittings s ON s.sitting_id = p.sitting_id "
                                     "WHERE s.started_at >= ? OR s.state = 'running'"),
                      since, &storedAt);
    // A release holds while its sitting holds no claim: a sitting resumed since took its name back.
    const std::optional<QList<NameRelease>> releases =
        releasesWhere(QStringLiteral("JOIN sittings s ON s.sitting_id = r.sitting_id "
                                     "WHERE (s.started_at >= ? OR s.state = 'running') AND NOT EXISTS "
                                     "(SELECT 1 FROM sitting_claims c WHERE c.sitting_id = r.sitting_id)"),
                      since);
    const std::optional<QList<DoubleStart>> doubles = m_reg.doubleStarts();
    if (!progress || !releases || !doubles)
        return std::nullopt;
    // A finished sitting is counted by the answers written with its row, never by its last
    // heartbeat: a sitting finished from the part of its journal the register vouches for has
    // fewer answers than the workstation last told of.
    QHash<QString, int> answeredHeld;
    {
        QSqlQuery counted(QSqlDatabase::database(m_reg.m_connection, false));
        counted.setForwardOnly(true);
        // Counts the answers with a slot above 0. A sitting whose stored answers all have slot 0
        // gets the count 0, while one without stored answers has no group and so no entry.
        counted.prepare(QStringLiteral(
            "SELECT a.sitting_id, SUM(CASE WHEN a.slot > 0 THEN 1 ELSE 0 END) FROM sitting_answers a "
            "JOIN sittings s ON s.sitting_id = a.sitting_id WHERE s.state = 'finished' AND s.started_at >= ? "
            "GROUP BY a.sitting_id"));
        counted.addBindValue(textValue(timeText(from)));
        if (!m_reg.exec(counted))
            return std::nullopt;
        while (counted.next())
            answeredHeld.insert(counted.value(0).toString(), counted.value(1).toInt());
    }
    // Read once, so that all lines are measured against the same moment.
    const std::optional<QDateTime> registerTime = registerNow();
    if (!registerTime)
        return std::nullopt;
    QList<RoomLine> lines;
    for (const SittingRow& row : *rows) {
        RoomLine line;
        line.row = row;
        for (const SittingProgress& p : *progress) {
            if (p.sittingId == row.sittingId)
                line.progress = p;
        }
        line.heardByRegister = storedAt.value(row.sittingId);
        for (const NameRelease& r : *releases) {
            if (r.sittingId == row.sittingId)
                line.release = r;
        }
        // Looked up with constFind() because value() would give 0 for a missing entry too, and 0
        // answers given is not the same as no answers held.
        if (const auto held = answeredHeld.constFind(row.sittingId); held != answeredHeld.cend())
            line.answeredHeld = *held;
        // The order matters: the time by the register's clock comes first, and the time of sight
        // then replaces it where there is one.
        placeHeard(line, *registerTime, now);
        placeHeardBySight(line, now);
        for (const DoubleStart& d : *doubles) {
            if (d.sittingId != row.sittingId)
                continue;
            const auto other = std::find_if(rows->begin(), rows->end(), [&](const SittingRow& r) {
                return r.sittingId == d.otherSittingId;
            });
            // An empty text still marks the double start; an unset value would mean there was
            // none.
            line.doubleStartWith = other != rows->end() ? other->workstation : QString();
        }
        lines.append(line);
    }
    // Set after the loop, so that the heartbeats found in the first reading keep an invalid time
    // of sight. Set earlier, a sitting silent for hours would look freshly heard.
    m_reg.m_roomRead = true;
    sortRoom(lines, now);
    return lines;
}

// The result starts as Unavailable, so each early return before a decision reports that. The claim
// is deleted only for a running row whose silence exceeds roomGoneSeconds().
RoomRegister::ReleaseOutcome RoomRegister::release(const QString& key, const QString& reason,
                                                   const QString& consent, const QDateTime& now)
{
    ReleaseOutcome outcome;
    if (!m_reg.isAvailable())
        return outcome;
    std::optional<SittingRow> row = m_reg.sittingOfKey(key);
    if (!row) {
        // A missing row has two meanings, and problem() tells them apart: the lookup failed, or
        // nobody holds the name.
        outcome.result = m_reg.problem() ? ReleaseResult::Unavailable : ReleaseResult::NotHeld;
        return outcome;
    }
    RoomLine line;
    line.row = *row;
    QHash<QString, QDateTime> storedAt;
    if (const std::optional<QList<SittingProgress>> found =
            progressWhere(QStringLiteral("WHERE p.sitting_id = ?"), {textValue(row->sittingId)}, &storedAt);
        found && !found->isEmpty())
        line.progress = found->first();
    line.heardByRegister = storedAt.value(row->sittingId);
    const std::optional<QDateTime> registerTime = registerNow();
    if (!registerTime)
        return outcome;
    placeHeard(line, *registerTime, now);
    placeHeardBySight(line, now);
    // No release is put on the line before this, so an interrupted state here can come from the
    // silence alone.
    line.state = roomStateOf(line, now);
    // Handed over before the refusals, so the caller can show which sitting stands in the way and
    // when it was last heard.
    outcome.line = line;
    if (row->state != SittingRow::State::Running) {
        outcome.result = ReleaseResult::NotHeld;
        return outcome;
    }
    if (line.state != RoomLine::State::Interrupted) {
        outcome.result = ReleaseResult::StillThere;
        return outcome;
    }

    QSqlDatabase db = QSqlDatabase::database(m_reg.m_connection, false);
    if (!m_reg.begin())
        return outcome;
    QSqlQuery free(db);
    // Bound to the sitting id as well as the key, so a claim that another sitting has taken on
    // this name since the lookup is not deleted.
    free.prepare(QStringLiteral("DELETE FROM sitting_claims WHERE sitting_key = ? AND sitting_id = ?"));
    free.addBindValue(textValue(key));
    free.addBindValue(textValue(row->sittingId));
    QSqlQuery record(db);
    record.prepare(QStringLiteral("INSERT INTO name_releases (sitting_id, sitting_key, released_at, reason, "
                                  "consent) VALUES (?, ?, ?, ?, ?)"));
    record.addBindValue(textValue(row->sittingId));
    record.addBindValue(textValue(key));
    record.addBindValue(textValue(timeText(now)));
    record.addBindValue(textValue(reason));
    record.addBindValue(textValue(consent));
    if (!m_reg.exec(free) || !m_reg.exec(record)) {
        m_reg.rollback();
        return outcome;
    }
    // Sent inside the transaction: PostgreSQL delivers it at the commit, so a listener that
    // rereads the room finds the release there. A failed statement spoils the transaction on the
    // server, hence the rollback.
    if (m_reg.m_settings.postgres) {
        QSqlQuery notify(db);
        notify.prepare(QStringLiteral("SELECT pg_notify('kevo_room', ?)"));
        notify.addBindValue(textValue(row->sittingId));
        if (!m_reg.exec(notify)) {
            m_reg.rollback();
            return outcome;
        }
    }
    if (!m_reg.commit()) {
        m_reg.rollback();
        return outcome;
    }
    // The line was built before the release, so it is brought up to date by hand instead of being
    // read again.
    outcome.line->release = NameRelease{row->sittingId, key, now, reason, consent};
    outcome.line->state = RoomLine::State::Interrupted;
    outcome.result = ReleaseResult::Released;
    return outcome;
}

// Three answers are possible: nothing when the register failed, an empty ReleaseSince when there
// is no release to act on, and otherwise the release, with takenBy set if the name is held again.
// If A was released and B now holds the name, A gets its own release and B's row.
std::optional<RoomRegister::ReleaseSince> RoomRegister::releaseSince(const QString& sittingId)
{
    const std::optional<QList<NameRelease>> found = releasesWhere(
        QStringLiteral("WHERE r.sitting_id = ? ORDER BY r.released_at"), {textValue(sittingId)});
    if (!found)
        return std::nullopt;
    ReleaseSince since;
    if (found->isEmpty())
        return since;
    // The query sorts by released_at, so the last entry is the latest release; earlier ones were
    // followed by a resumption and no longer count.
    const NameRelease& last = found->last();
    std::optional<SittingRow> holder = m_reg.sittingOfKey(last.sittingKey);
    if (!holder && m_reg.problem())
        return std::nullopt;
    if (holder && holder->sittingId == sittingId)
        return since; // it took its name back
    if (!holder) {
        // A claim whose row has not arrived (a queued sitting) holds the name all the same.
        QSqlQuery claim(QSqlDatabase::database(m_reg.m_connection, false));
        claim.setForwardOnly(true);
        claim.prepare(QStringLiteral("SELECT c.sitting_id FROM sitting_claims c WHERE c.sitting_key = ?"));
        claim.addBindValue(textValue(last.sittingKey));
        if (!m_reg.exec(claim))
            return std::nullopt;
        if (claim.next()) {
            SittingRow held;
            // Only the id and the name are known from the claim, so the other fields of this row
            // keep their defaults.
            held.sittingId = claim.value(0).toString();
            held.sittingKey = last.sittingKey;
            holder = held;
        }
    }
    since.release = last;
    since.takenBy = holder;
    return since;
}

// Inserts first and asks afterwards who holds the name, so the database's unique key decides
// between two sittings that claim at once. If the name is free or already this sitting's, the
// holder read back is this sitting; if another has it, the insert does nothing and that one's id
// comes back.
RoomRegister::ReclaimOutcome RoomRegister::reclaim(const QString& sittingId, const QString& key)
{
    ReclaimOutcome outcome;
    if (!m_reg.isAvailable())
        return outcome;
    QSqlDatabase db = QSqlDatabase::database(m_reg.m_connection, false);
    if (!m_reg.begin())
        return outcome;
    QSqlQuery claim(db);
    claim.prepare(
        QStringLiteral("INSERT INTO sitting_claims (sitting_key, sitting_id, claimed_at) VALUES (?, ?, ?) "
                       "ON CONFLICT (sitting_key) DO NOTHING"));
    claim.addBindValue(textValue(key));
    claim.addBindValue(textValue(sittingId));
    claim.addBindValue(textValue(timeText(m_reg.m_clock->now())));
    QSqlQuery holder(db);
    holder.prepare(QStringLiteral("SELECT c.sitting_id FROM sitting_claims c WHERE c.sitting_key = ?"));
    holder.addBindValue(textValue(key));
    if (!m_reg.exec(claim) || !m_reg.exec(holder) || !holder.next()) {
        m_reg.rollback();
        return outcome;
    }
    const QString holderId = holder.value(0).toString();
    // Closes the reading before the commit, so that no open result is left on the connection.
    holder.finish();
    if (m_reg.m_settings.postgres) {
        QSqlQuery notify(db);
        notify.prepare(QStringLiteral("SELECT pg_notify('kevo_room', ?)"));
        notify.addBindValue(textValue(sittingId));
        if (!m_reg.exec(notify)) {
            m_reg.rollback();
            return outcome;
        }
    }
    if (!m_reg.commit()) {
        m_reg.rollback();
        return outcome;
    }
    // Decided only after the commit: before it, the claim could still be lost.
    if (holderId == sittingId) {
        outcome.result = ReclaimResult::Reclaimed;
        return outcome;
    }
    outcome.result = ReclaimResult::Taken;
    outcome.takenBy = m_reg.sittingOfKey(key);
    // The holder's row may not be in the register yet; the caller then gets its id and the name
    // only.
    if (!outcome.takenBy) {
        SittingRow held;
        held.sittingId = holderId;
        held.sittingKey = key;
        outcome.takenBy = held;
    }
    return outcome;
}

namespace {
// Numbers the listeners' connections. Qt keeps connections by name for the whole program, so two
// listeners with one name would share, and close, the same connection. Relaxed order is enough, as
// only the number has to be unique.
QAtomicInt listenerCounter;
} // namespace

RoomListener::RoomListener(RegisterSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)),
      m_connection(QStringLiteral("kevo-room-listener-%1").arg(listenerCounter.fetchAndAddRelaxed(1)))
{
}

// Does nothing when listen() never made a connection.
RoomListener::~RoomListener()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The handle lives in a block of its own because removeDatabase() must not run while a
            // QSqlDatabase for that connection still exists.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen())
                db.driver()->unsubscribeFromNotification(RoomRegister::notificationChannel());
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// May be called again after a failure or a success: the connection is made once and then reused,
// opened only when it is not open, and subscribed only when it is not subscribed.
bool RoomListener::listen()
{
    if (!m_settings.postgres || !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return false;
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    if (!db.isOpen()) {
        m_settings.connectToServer(db, 2, QStringLiteral("kevo-room"));
        if (!db.open())
            return false;
    }
    QSqlDriver* driver = db.driver();
    // The check comes first because the driver refuses a second subscription to the same channel,
    // which would make a repeated call look like a failure.
    if (!driver->subscribedToNotifications().contains(RoomRegister::notificationChannel()) &&
        !driver->subscribeToNotification(RoomRegister::notificationChannel()))
        return false;
    // UniqueConnection keeps repeated calls from emitting changed() several times for one notice.
    // The signal takes no arguments, so the sitting id sent with the notification is dropped and
    // the receiver has to read the room again.
    connect(driver, &QSqlDriver::notification, this, &RoomListener::changed, Qt::UniqueConnection);
    return true;
}

} // namespace kevo
