#pragma once

#include "register/sittingregister.h"

#include <QByteArray>
#include <QDateTime>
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
    State state = State::Testing;
    QDateTime lastHeard; // the last heartbeat, else the sitting's start
    // The sitting began while another sitting held its name: that one's workstation (empty when
    // the room does not show it).
    std::optional<QString> doubleStartWith;
};

// Silence after which a running sitting is shown as silent.
inline constexpr qint64 roomSilentSeconds = 60;
// Silence after which a running sitting cannot be under way any more: the test's length, with a
// margin for the workstations' clocks and the program's start.
qint64 roomGoneSeconds();

// The room's state of a line at `now` (its state and lastHeard set), and the lines in the room's
// order: the silent first, then the interrupted, the testing and the finished, each oldest start
// first.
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

    explicit RoomRegister(SittingRegister& reg) : m_reg(reg) {}

    // Stores the sitting's progress over its earlier one (a heartbeat older than the stored one
    // changes nothing). False when the register cannot be used (nothing is kept for later).
    bool recordProgress(const SittingProgress& progress);
    std::optional<SittingProgress> progressOf(const QString& sittingId);

    // The sittings that started from `from` on, and every running row whose name is still held,
    // with their progress and releases; states and order at `now`. Nothing when the register
    // cannot be used.
    std::optional<QList<RoomLine>> room(const QDateTime& from, const QDateTime& now);
    // Every release on record. Nothing when the register cannot be used.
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

private:
    std::optional<QList<SittingProgress>> progressWhere(const QString& condition, const QVariantList& values);
    std::optional<QList<NameRelease>> releasesWhere(const QString& condition, const QVariantList& values);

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
