#pragma once

#include "core/clock.h"
#include "register/roomregister.h"
#include "register/sittingregister.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace kevo {

class RegisterLink;

// A name's claim sent to the register (RegisterLink::claim): the register's thread makes it,
// however long the register takes, and the sitting waits on it as its supervisor decides. Copies
// share one claim.
class RegisterClaim
{
public:
    // The register's answer, waiting for it no longer than `wait`; nothing while it has not come.
    std::optional<SittingRegister::BeginOutcome> answer(std::chrono::milliseconds wait = {}) const;
    // Sends the claim again after an answer that the register could not be used.
    void retry();
    // The test goes on without the register's answer (the supervisor's decision). An answer that
    // came first is given back, and stands. Otherwise, when the answer comes and finds the name
    // held by another sitting, the sitting's row is entered all the same as a double start.
    std::optional<SittingRegister::BeginOutcome> goOnWithout();
    // The sitting does not start: a claim the register grants, now or later, is taken back.
    void withdraw();
    // The row as the register was sent it (its id and key filled in).
    SittingRow row() const;

private:
    friend class RegisterLink;
    struct State;
    RegisterClaim(std::shared_ptr<State> state,
                  std::function<void(std::function<void(SittingRegister&)>)> post);
    void send();

    std::shared_ptr<State> m_state;
    // Hands work to the register's thread.
    std::function<void(std::function<void(SittingRegister&)>)> m_post;
};

// The workstation's link to the register of sittings: the register lives on a thread of its own,
// and no call of a running test waits for it longer than the bound (2 seconds); the claim of a
// name, before the test, is the caller's to wait on (RegisterClaim). A register that answers in time
// gives its answer; one that does not (a server paused or cut off) is reported as unreachable and
// the call's work goes on in the background: a finished row that was not written in time is
// saved in the queue at once, so it is never lost, and the register's upsert by sitting id makes
// its later arrival (from the background or from the queue) one row.
class RegisterLink
{
public:
    static constexpr std::chrono::milliseconds defaultBound{2000};

    RegisterLink(RegisterSettings settings, QString queueFolder, const Clock& clock = Clock::system(),
                 std::chrono::milliseconds bound = defaultBound);
    // Waits for the call under way no longer than the bound; a call still waiting on the register
    // is left to end on its own.
    ~RegisterLink();
    RegisterLink(const RegisterLink&) = delete;
    RegisterLink& operator=(const RegisterLink&) = delete;

    struct Opened
    {
        RegisterProblem problem; // why the register cannot be used now; none when it can
        int waiting = 0;         // rows still in the queue
    };
    // Connects and sends the rows waiting in the queue.
    Opened open();
    // SittingRegister::beginSitting for the row, sent without waiting and without a bound: before
    // a test starts nobody waits on a clock, and the name is vouched for only by the register's
    // answer or by the supervisor. The row gets its id and key here.
    RegisterClaim claim(SittingRow row);
    // SittingRegister::finishSitting within the bound; when the register does not answer in time
    // the row is saved in the queue here (Queued), or Lost when that fails too.
    SittingRegister::FinishOutcome finishSitting(const SittingRow& row);

    // The sitting's progress, handed over without waiting: the register's thread sends it when
    // it is free. Only the newest heartbeat waits while one is on its way; one the register
    // cannot take is dropped, never queued (the next one carries everything).
    void sendProgress(const SittingProgress& progress);
    // The sitting's last heartbeat as the register holds it, within the bound; nothing when it
    // holds none or does not answer in time (answered tells which).
    std::optional<SittingProgress> progressOf(const QString& sittingId, bool* answered = nullptr);
    // RoomRegister::room within the bound; nothing when the register does not answer in time.
    std::optional<QList<RoomLine>> room(const QDateTime& from, const QDateTime& now);
    // RoomRegister::release within the bound; nothing when the register does not answer in time
    // (the release may then still be made when it does).
    std::optional<RoomRegister::ReleaseOutcome> release(const QString& sittingKey, const QString& reason,
                                                        const QString& consent, const QDateTime& now);

    // RoomRegister::releaseSince within the bound; nothing when the register does not answer in time.
    std::optional<RoomRegister::ReleaseSince> releaseSince(const QString& sittingId);
    // RoomRegister::reclaim within the bound; Unavailable when the register does not answer in time.
    RoomRegister::ReclaimOutcome reclaim(const QString& sittingId, const QString& sittingKey);

    const QString& queueFolder() const;
    const RegisterSettings& settings() const;
    // Waits until every call handed over so far has ended; false when the wait ran out.
    bool waitUntilIdle(std::chrono::milliseconds wait);

private:
    struct Shared;
    template <typename Result, typename Work> std::optional<Result> call(Work work);
    RegisterProblem timedOut() const;

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    std::chrono::milliseconds m_bound;
};

} // namespace kevo
