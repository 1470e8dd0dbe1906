#include "register/roomregister.h"

#include "core/examrecord.h"
#include "register/storedvalues.h"

#include <QAtomicInt>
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
    return 3;
}

} // namespace

qint64 roomGoneSeconds()
{
    constexpr qint64 margin = 10 * 60;
    return testLengthSeconds + margin;
}

RoomLine::State roomStateOf(const RoomLine& line, const QDateTime& now)
{
    if (line.row.state == SittingRow::State::Finished)
        return RoomLine::State::Finished;
    if (line.release)
        return RoomLine::State::Interrupted;
    const QDateTime heard =
        line.progress && line.progress->heardAt.isValid() ? line.progress->heardAt : line.row.start;
    const qint64 silent = heard.isValid() ? heard.secsTo(now) : roomGoneSeconds() + 1;
    if (silent > roomGoneSeconds())
        return RoomLine::State::Interrupted;
    if (silent > roomSilentSeconds)
        return RoomLine::State::Silent;
    return RoomLine::State::Testing;
}

void sortRoom(QList<RoomLine>& lines, const QDateTime& now)
{
    for (RoomLine& line : lines) {
        line.state = roomStateOf(line, now);
        line.lastHeard =
            line.progress && line.progress->heardAt.isValid() ? line.progress->heardAt : line.row.start;
    }
    std::stable_sort(lines.begin(), lines.end(), [](const RoomLine& a, const RoomLine& b) {
        if (stateRank(a.state) != stateRank(b.state))
            return stateRank(a.state) < stateRank(b.state);
        if (a.row.start != b.row.start)
            return a.row.start < b.row.start;
        return a.row.sittingId < b.row.sittingId;
    });
}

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

bool RoomRegister::recordProgress(const SittingProgress& p)
{
    if (!m_reg.isAvailable())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_reg.m_connection, false);
    QSqlQuery upsert(db);
    // A later heartbeat has more journal lines, or as many and a later time.
    upsert.prepare(QStringLiteral(
        "INSERT INTO sitting_progress (sitting_id, answered, questions, seconds_left, heard_at, "
        "journal_lines, "
        "journal_hash) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (sitting_id) DO UPDATE SET "
        "answered = excluded.answered, questions = excluded.questions, seconds_left = excluded.seconds_left, "
        "heard_at = excluded.heard_at, journal_lines = excluded.journal_lines, "
        "journal_hash = excluded.journal_hash "
        "WHERE excluded.journal_lines > sitting_progress.journal_lines OR "
        "(excluded.journal_lines = sitting_progress.journal_lines AND "
        "excluded.heard_at >= sitting_progress.heard_at)"));
    upsert.addBindValue(textValue(p.sittingId));
    upsert.addBindValue(p.answered);
    upsert.addBindValue(p.questions);
    upsert.addBindValue(p.secondsLeft);
    upsert.addBindValue(textValue(timeText(p.heardAt)));
    upsert.addBindValue(p.journalLines);
    upsert.addBindValue(textValue(p.journalHash));
    if (!m_reg.exec(upsert)) {
        // A dropped connection is made again at the next heartbeat.
        const RegisterProblem problem = m_reg.m_problem;
        m_reg.disconnect();
        m_reg.m_problem = problem;
        return false;
    }
    if (m_reg.m_settings.postgres) {
        QSqlQuery notify(db);
        notify.prepare(QStringLiteral("SELECT pg_notify('kevo_room', ?)"));
        notify.addBindValue(textValue(p.sittingId));
        m_reg.exec(notify);
    }
    m_reg.m_problem = {};
    return true;
}

std::optional<QList<SittingProgress>> RoomRegister::progressWhere(const QString& condition,
                                                                  const QVariantList& values)
{
    if (!m_reg.isAvailable())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_reg.m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT p.sitting_id, p.answered, p.questions, p.seconds_left, p.heard_at, "
                                 "p.journal_lines, p.journal_hash FROM sitting_progress p ") +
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
        found.append(p);
    }
    return found;
}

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

std::optional<QList<NameRelease>> RoomRegister::releases()
{
    return releasesWhere(QString(), {});
}

std::optional<SittingProgress> RoomRegister::progressOf(const QString& sittingId)
{
    const std::optional<QList<SittingProgress>> found =
        progressWhere(QStringLiteral("WHERE p.sitting_id = ?"), {textValue(sittingId)});
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->first();
}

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
    held.prepare(
        QStringLiteral("SELECT c.sitting_key FROM sitting_claims c JOIN sittings s "
                       "ON s.sitting_id = c.sitting_id WHERE s.state = 'running' AND s.started_at < ?"));
    held.addBindValue(textValue(timeText(from)));
    if (!m_reg.exec(held))
        return std::nullopt;
    QStringList heldKeys;
    while (held.next())
        heldKeys << held.value(0).toString();
    held.finish();
    for (const QString& key : heldKeys) {
        if (std::optional<SittingRow> row = m_reg.sittingOfKey(key))
            rows->prepend(*row);
    }

    const QVariantList since{textValue(timeText(from))};
    const std::optional<QList<SittingProgress>> progress =
        progressWhere(QStringLiteral("JOIN sittings s ON s.sitting_id = p.sitting_id "
                                     "WHERE s.started_at >= ? OR s.state = 'running'"),
                      since);
    const std::optional<QList<NameRelease>> releases =
        releasesWhere(QStringLiteral("JOIN sittings s ON s.sitting_id = r.sitting_id "
                                     "WHERE s.started_at >= ? OR s.state = 'running'"),
                      since);
    if (!progress || !releases)
        return std::nullopt;
    QList<RoomLine> lines;
    for (const SittingRow& row : *rows) {
        RoomLine line;
        line.row = row;
        for (const SittingProgress& p : *progress) {
            if (p.sittingId == row.sittingId)
                line.progress = p;
        }
        for (const NameRelease& r : *releases) {
            if (r.sittingId == row.sittingId)
                line.release = r;
        }
        lines.append(line);
    }
    sortRoom(lines, now);
    return lines;
}

RoomRegister::ReleaseOutcome RoomRegister::release(const QString& key, const QString& reason,
                                                   const QString& consent, const QDateTime& now)
{
    ReleaseOutcome outcome;
    if (!m_reg.isAvailable())
        return outcome;
    std::optional<SittingRow> row = m_reg.sittingOfKey(key);
    if (!row) {
        outcome.result = m_reg.problem() ? ReleaseResult::Unavailable : ReleaseResult::NotHeld;
        return outcome;
    }
    RoomLine line;
    line.row = *row;
    line.progress = progressOf(row->sittingId);
    line.state = roomStateOf(line, now);
    line.lastHeard = line.progress && line.progress->heardAt.isValid() ? line.progress->heardAt : row->start;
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
    outcome.line->release = NameRelease{row->sittingId, key, now, reason, consent};
    outcome.line->state = RoomLine::State::Interrupted;
    outcome.result = ReleaseResult::Released;
    return outcome;
}

namespace {
QAtomicInt listenerCounter;
} // namespace

RoomListener::RoomListener(RegisterSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)),
      m_connection(QStringLiteral("kevo-room-listener-%1").arg(listenerCounter.fetchAndAddRelaxed(1)))
{
}

RoomListener::~RoomListener()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen())
                db.driver()->unsubscribeFromNotification(RoomRegister::notificationChannel());
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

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
    if (!driver->subscribedToNotifications().contains(RoomRegister::notificationChannel()) &&
        !driver->subscribeToNotification(RoomRegister::notificationChannel()))
        return false;
    connect(driver, &QSqlDriver::notification, this, &RoomListener::changed, Qt::UniqueConnection);
    return true;
}

} // namespace kevo
