#pragma once

#include "register/sittingregister.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kevo {

// How far a running sitting has come, as its workstation last told the register (a heartbeat
// with each answer and every ten seconds of the clock).
struct SittingProgress
{
    QString sittingId;
    int answered = 0;
    int questions = 0;
    int secondsLeft = 0;
    QDateTime heardAt;    // the workstation's time of this heartbeat
    int journalLines = 0; // whole lines of the sitting's journal at this heartbeat
    QString journalHash;  // hex SHA-256 of the journal's last line then; empty without a journal

    bool operator==(const SittingProgress&) const = default;
};

// A name held by a running row and set free by the supervisor.
struct NameRelease
{
    QString sittingId;
    QString sittingKey;
    QDateTime releasedAt;
    QString reason;
    QString consent; // "password", or "confirmed-no-password" when no password was set
};

// One line of the room: a sitting of the day with what the register heard of it.
struct RoomLine
{
    enum class State {
        Silent,      // running, nothing heard for over a minute, but it may still come back
        Interrupted, // running, silent for longer than the test can last (or its name released)
        Testing,     // running and heard within the last minute
        Finished     // finished, with its verdict
    };
    SittingRow row;
    std::optional<SittingProgress> progress;
    std::optional<NameRelease> release;
    // A finished sitting: how many of its answers the register holds as given (nothing when it
    // holds none of them, as for an imported protocol's row).
    std::optional<int> answeredHeld;
    // The register's own time when it stored the last heartbeat (the server's clock; an SQLite
    // register's is the writing program's); invalid for one stored before it kept that time.
    QDateTime heardByRegister;
    State state = State::Testing;
    // The last heartbeat on the reader's clock: as long before the reader's now as the register's
    // clock says it came before the register's now (so a workstation's own clock, however wrong,
    // does not count); else the heartbeat's own time, else the sitting's start.
    QDateTime lastHeard;
    // The sitting began while another sitting held its name: that one's workstation (empty when
    // the room does not show it).
    std::optional<QString> doubleStartWith;
};

// Silence after which a running sitting is shown as silent.
inline constexpr qint64 roomSilentSeconds = 60;
// Silence after which a running sitting cannot be under way any more: the test's length, with a
// margin for the workstations' clocks and the program's start.
qint64 roomGoneSeconds();

// The room's state of a line at `now` (from its lastHeard when set), and the lines in the room's
// order (each one's lastHeard set when it was not, and its state): the silent first, then the interrupted,
// the testing and the finished, each oldest start first.
RoomLine::State roomStateOf(const RoomLine& line, const QDateTime& now);
void sortRoom(QList<RoomLine>& lines, const QDateTime& now);

// The register's side of the room: the running sittings' progress, the room's lines and the
// release of held names. Every statement binds its values; the notification channel is fixed.
class RoomRegister
{
public:
    // The channel PostgreSQL notifies on after each heartbeat and release.
    static QString notificationChannel() { return QStringLiteral("kevo_room"); }

    // The statements that add the room's tables to a register of schema version 1 (run in the
    // upgrade's transaction; the caller records the new version).
    static QStringList upgradeStatements();
    // Those that give a register of version 3 the register's own time of each heartbeat.
    static QStringList storedTimeStatements();

    explicit RoomRegister(SittingRegister& reg) : m_reg(reg) {}

    // Stores the sitting's progress over its earlier one (a heartbeat older than the stored one
    // changes nothing). False when the register cannot be used (nothing is kept for later).
    bool recordProgress(const SittingProgress& progress);
    std::optional<SittingProgress> progressOf(const QString& sittingId);

    // The sittings that started from `from` on, and every running row whose name is still held,
    // with their progress and releases; states and order at `now`. Nothing when the register
    // cannot be used.
    std::optional<QList<RoomLine>> room(const QDateTime& from, const QDateTime& now);
    // Every release that stands: of a sitting that has not taken its name back since (a released
    // sitting resumed, see reclaim). Nothing when the register cannot be used.
    std::optional<QList<NameRelease>> releases();

    enum class ReleaseResult {
        Released,
        NotHeld,    // no running row holds the name
        StillThere, // its workstation was heard within the test's length: it may be resumed
        Unavailable // the register cannot be used (problem() says why)
    };
    struct ReleaseOutcome
    {
        ReleaseResult result = ReleaseResult::Unavailable;
        std::optional<RoomLine> line; // the sitting that held the name
    };
    // Frees the name held by a running row whose workstation has been silent longer than
    // roomGoneSeconds() at `now`: the claim is removed and the release recorded with the time,
    // the reason and the consent, in one transaction.
    ReleaseOutcome release(const QString& sittingKey, const QString& reason, const QString& consent,
                           const QDateTime& now);

    // A running sitting that comes back (its workstation restarted) and whose name may have been
    // released meanwhile: its latest release, and the sitting that holds the name now when another
    // does. No release when its name was never released or it holds its name again.
    struct ReleaseSince
    {
        std::optional<NameRelease> release;
        std::optional<SittingRow> takenBy;
    };
    // Nothing when the register cannot be used.
    std::optional<ReleaseSince> releaseSince(const QString& sittingId);

    enum class ReclaimResult {
        Reclaimed,  // the sitting holds its name again (or still did)
        Taken,      // another sitting holds it (takenBy says which)
        Unavailable // the register cannot be used
    };
    struct ReclaimOutcome
    {
        ReclaimResult result = ReclaimResult::Unavailable;
        std::optional<SittingRow> takenBy;
    };
    // A released sitting resumed: it claims its name again, unless another sitting took it.
    ReclaimOutcome reclaim(const QString& sittingId, const QString& sittingKey);

private:
    // storedAt, when given, gets each heartbeat's time on the register's clock by sitting id.
    std::optional<QList<SittingProgress>> progressWhere(const QString& condition, const QVariantList& values,
                                                        QHash<QString, QDateTime>* storedAt = nullptr);
    std::optional<QList<NameRelease>> releasesWhere(const QString& condition, const QVariantList& values);
    // The register's clock now: the server's, or (SQLite) this program's.
    std::optional<QDateTime> registerNow();
    // line.lastHeard from its heartbeat's stored time, on the clock of `now`.
    static void placeHeard(RoomLine& line, const QDateTime& registerNow, const QDateTime& now);
    // An SQLite register: line.lastHeard from when this program first read the line's heartbeat,
    // when it did (a heartbeat that arrived since its earlier reading).
    void placeHeardBySight(RoomLine& line, const QDateTime& now);

    SittingRegister& m_reg;
};

// Tells of changes in the room as the register announces them: PostgreSQL notifies the channel
// kevo_room after each heartbeat and release, and this listener, on a connection of its own in
// the thread that makes it (whose event loop delivers the notifications), emits changed(). An
// SQLite register announces nothing: the room is polled.
class RoomListener : public QObject
{
    Q_OBJECT
public:
    explicit RoomListener(RegisterSettings settings, QObject* parent = nullptr);
    ~RoomListener() override;

    // Subscribes; false when the register is no server, or it cannot be reached now.
    bool listen();

Q_SIGNALS:
    void changed();

private:
    RegisterSettings m_settings;
    QString m_connection;
};

} // namespace kevo
