/*
 * Runs the work on the register on a thread of its own and lets callers wait for it for a limited
 * time. Calls become tasks in one queue, which Shared::run takes in order; call() waits on a
 * future, while claims and heartbeats are posted without waiting. A RegisterClaim has its own
 * locked state, where the register's answer and the supervisor's decision may meet in either
 * order. Tasks hold shared pointers to what they use, so work can outlast the caller that stopped
 * waiting for it.
 */
#include "sitting/registerlink.h"

#include "register/registerqueue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

#include <QUuid>

namespace kevo {

// Held by shared_ptr from the link, the thread and the tasks, so it outlives a RegisterLink that
// had to leave its thread behind. The settings, folder and clock are set before the thread starts
// and are read without the lock; the queue, the counters and the flags need the mutex. The clock
// belongs to the caller and must live as long as the thread may use it.
struct RegisterLink::Shared
{
    RegisterSettings settings;
    QString queueFolder;
    const Clock* clock = nullptr;

    std::mutex mutex;
    // Signals new work, the end of a task and the end of the thread. Waiters have different
    // conditions, hence notify_all.
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    int running = 0; // tasks taken but not yet ended
    // The newest heartbeat not yet taken by the register's thread, and whether a task to send it
    // is in the queue.
    std::optional<SittingProgress> pendingProgress;
    bool progressTaskQueued = false;
    bool stopping = false;
    bool exited = false;

    // Only the register's own thread touches it.
    std::unique_ptr<SittingRegister> reg;

    SittingRegister& sittingRegister()
    {
        // Made by the first task that needs it, so that the connection belongs to the register's
        // thread and not to the one that built the link.
        if (!reg) {
            reg = std::make_unique<SittingRegister>(settings, queueFolder);
            reg->setClock(*clock);
        }
        return *reg;
    }

    void run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stopping || !tasks.empty(); });
                // Stopping alone does not end the loop: tasks still queued are run first, and the
                // thread leaves when the queue is empty.
                if (tasks.empty())
                    break;
                task = std::move(tasks.front());
                tasks.pop_front();
                // Counted under the same lock as the removal from the queue; otherwise
                // waitUntilIdle could see an empty queue and no running task just before this one
                // starts.
                ++running;
            }
            // Run without the lock, so that callers can go on queueing work while the register is
            // slow.
            task();
            {
                std::lock_guard lock(mutex);
                --running;
            }
            changed.notify_all();
        }
        reg.reset(); // its connection ends on the thread that made it
        {
            std::lock_guard lock(mutex);
            exited = true;
        }
        changed.notify_all();
    }
};

RegisterLink::RegisterLink(RegisterSettings settings, QString queueFolder, const Clock& clock,
                           std::chrono::milliseconds bound)
    : m_shared(std::make_shared<Shared>()), m_bound(bound)
{
    m_shared->settings = std::move(settings);
    m_shared->queueFolder = std::move(queueFolder);
    m_shared->clock = &clock;
    // Started last, when the fields it reads are filled in. The lambda's own shared_ptr keeps
    // Shared alive after a detach.
    m_thread = std::thread([shared = m_shared] { shared->run(); });
}

RegisterLink::~RegisterLink()
{
    bool exited = false;
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->changed.notify_all();
        // The wait releases the mutex, which the thread needs to empty the queue and set exited.
        // The bound covers all the tasks left, not each one.
        exited = m_shared->changed.wait_for(lock, m_bound, [this] { return m_shared->exited; });
    }
    // A thread still waiting on a register that does not answer keeps what it needs alive and
    // ends when the register answers, or with the process.
    if (exited)
        m_thread.join();
    else
        m_thread.detach();
}

// Queues the work and waits up to m_bound for its result. The time spent behind earlier tasks
// counts too, and an empty result means no answer in time, not that the work was cancelled. The
// work may run after the caller has returned, so it must hold its arguments by value.
template <typename Result, typename Work> std::optional<Result> RegisterLink::call(Work work)
{
    // A std::function must be copyable and a promise is not, so the task holds it by shared_ptr;
    // this also gives a late result a place to go.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->tasks.push_back([shared = m_shared, promise, work = std::move(work)]() mutable {
            promise->set_value(work(shared->sittingRegister()));
        });
    }
    m_shared->changed.notify_all();
    if (future.wait_for(m_bound) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

RegisterProblem RegisterLink::timedOut() const
{
    // The bound is shown in seconds: 2000 ms gives "2", 1500 ms gives "1.5".
    return RegisterProblem::inOwnWords(RegisterProblem::Kind::Unreachable, m_shared->settings.location(),
                                       "registerDetailNoAnswer", QStringLiteral("нет ответа за %1 с"),
                                       {QString::number(double(m_bound.count()) / 1000.0)});
}

RegisterLink::Opened RegisterLink::open()
{
    const std::optional<Opened> opened = call<Opened>([](SittingRegister& reg) {
        Opened out;
        if (reg.isAvailable())
            reg.flushQueue();
        else
            out.problem = reg.problem();
        // Counted after the flush, so these are the rows that could not be sent.
        out.waiting = reg.queuedCount();
        return out;
    });
    if (opened)
        return *opened;
    Opened late;
    late.problem = timedOut();
    // The register's thread may still be busy with its SittingRegister, so the rows are counted
    // through a separate queue object on the same folder.
    late.waiting = RegisterQueue(m_shared->queueFolder).count();
    return late;
}

// Shared by the copies of a claim and its posted task, under the mutex. An empty outcome means
// that the answer is still awaited.
struct RegisterClaim::State
{
    std::mutex mutex;
    std::condition_variable answered;
    SittingRow row;
    std::optional<SittingRegister::BeginOutcome> outcome;
    bool wentOn = false;    // the test started without the answer
    bool withdrawn = false; // the sitting did not start
};

RegisterClaim::RegisterClaim(std::shared_ptr<State> state,
                             std::function<void(std::function<void(SittingRegister&)>)> post)
    : m_state(std::move(state)), m_post(std::move(post))
{
}

// Posts one attempt. The answer is stored and both decisions are read under one lock: a decision
// made before that is acted on here, one made later finds the outcome and acts on it itself. Split
// in two, a withdrawal could fall between the steps and leave a granted name held.
void RegisterClaim::send()
{
    m_post([state = m_state](SittingRegister& reg) {
        // The register is asked with a copy, so the lock is not held meanwhile and answer() and
        // row() stay usable.
        SittingRow row;
        {
            std::lock_guard lock(state->mutex);
            row = state->row;
        }
        const SittingRegister::BeginOutcome outcome = reg.beginSitting(row);
        bool wentOn = false, withdrawn = false;
        {
            std::lock_guard lock(state->mutex);
            state->row = row;
            state->outcome = outcome;
            wentOn = state->wentOn;
            withdrawn = state->withdrawn;
        }
        state->answered.notify_all();
        // A double start is entered for a test that went on without the answer, and not if that
        // sitting was withdrawn since.
        if (outcome.result == SittingRegister::BeginResult::AlreadyThere && wentOn && !withdrawn)
            reg.enterDoubleStart(row);
        if (outcome.result == SittingRegister::BeginResult::Started && withdrawn)
            reg.withdrawSitting(row.sittingId);
    });
}

// With the default wait of zero this only looks whether an answer is there. Unavailable counts as
// an answer here.
std::optional<SittingRegister::BeginOutcome> RegisterClaim::answer(std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_state->mutex);
    m_state->answered.wait_for(lock, wait, [this] { return m_state->outcome.has_value(); });
    return m_state->outcome;
}

void RegisterClaim::retry()
{
    {
        std::lock_guard lock(m_state->mutex);
        // Does nothing while an answer is awaited or after a firm one. Clearing the outcome below
        // means that a second call finds none and queues no second attempt.
        if (!m_state->outcome || m_state->outcome->result != SittingRegister::BeginResult::Unavailable)
            return;
        m_state->outcome.reset();
    }
    send();
}

// Unavailable is treated as no answer and sets wentOn. Because the check and the flag share a lock
// with the storing step in send(), an AlreadyThere is either given back here or entered there as a
// double start.
std::optional<SittingRegister::BeginOutcome> RegisterClaim::goOnWithout()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->outcome && m_state->outcome->result != SittingRegister::BeginResult::Unavailable)
        return m_state->outcome;
    m_state->wentOn = true;
    return std::nullopt;
}

// If Started is already stored, the task has read its flags and will not look again, so the
// removal is posted from here. Otherwise the task finds withdrawn set when the answer comes.
void RegisterClaim::withdraw()
{
    bool granted = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->withdrawn = true;
        granted = m_state->outcome && m_state->outcome->result == SittingRegister::BeginResult::Started;
    }
    // Must stay outside the locked block: row() takes the same mutex, which is not recursive.
    if (granted)
        m_post([id = row().sittingId](SittingRegister& reg) { reg.withdrawSitting(id); });
}

SittingRow RegisterClaim::row() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->row;
}

RegisterClaim RegisterLink::claim(SittingRow row)
{
    // An id the caller has set is kept, while the key and the state below are replaced whatever
    // the row held.
    if (row.sittingId.isEmpty())
        row.sittingId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.sittingKey = sittingKey(row.examinee);
    row.state = SittingRow::State::Running;
    auto state = std::make_shared<RegisterClaim::State>();
    state->row = std::move(row);
    // The claim keeps what it needs of the link: its thread's queue outlives the link's object.
    RegisterClaim claim(state, [shared = m_shared](std::function<void(SittingRegister&)> work) {
        {
            std::lock_guard lock(shared->mutex);
            shared->tasks.push_back([shared, work = std::move(work)] { work(shared->sittingRegister()); });
        }
        shared->changed.notify_all();
    });
    claim.send();
    return claim;
}

// On a timeout the task stays with the register's thread while the row is also saved in the queue,
// so the row may arrive by both ways under one sitting id.
SittingRegister::FinishOutcome RegisterLink::finishSitting(const SittingRow& row)
{
    const std::optional<SittingRegister::FinishOutcome> answer =
        call<SittingRegister::FinishOutcome>([row](SittingRegister& reg) { return reg.finishSitting(row); });
    if (answer)
        return *answer;
    SittingRegister::FinishOutcome late;
    late.problem = timedOut();
    SittingRow finished = row;
    // The queued copy is marked Finished here, whatever state the caller's row carries.
    finished.state = SittingRow::State::Finished;
    RegisterQueue queue(m_shared->queueFolder);
    if (queue.save(finished)) {
        late.result = SittingRegister::FinishResult::Queued;
    } else {
        late.result = SittingRegister::FinishResult::Lost;
        late.queueError = queue.errorText();
    }
    return late;
}

void RegisterLink::sendProgress(const SittingProgress& progress)
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Replaces a heartbeat not yet taken: if three come while the register is busy, one task
        // runs and sends the third.
        m_shared->pendingProgress = progress;
        if (m_shared->progressTaskQueued)
            return; // the task already queued sends this newer one
        m_shared->progressTaskQueued = true;
        m_shared->tasks.push_back([shared = m_shared] {
            std::optional<SittingProgress> newest;
            {
                std::lock_guard lock(shared->mutex);
                newest.swap(shared->pendingProgress);
                // Cleared together with taking the heartbeat and before sending it, so one that
                // comes during the sending queues a new task and is not left without one.
                shared->progressTaskQueued = false;
            }
            if (newest)
                RoomRegister(shared->sittingRegister()).recordProgress(*newest);
        });
    }
    m_shared->changed.notify_all();
}

std::optional<SittingProgress> RegisterLink::progressOf(const QString& sittingId, bool* answered)
{
    using Answer = std::optional<SittingProgress>;
    // Two levels of optional: the outer is empty when the register did not answer in time, the
    // inner when it answered that it holds no heartbeat. The result merges them, and answered
    // keeps them apart.
    const std::optional<Answer> answer =
        call<Answer>([sittingId](SittingRegister& reg) { return RoomRegister(reg).progressOf(sittingId); });
    if (answered)
        *answered = answer.has_value();
    return answer ? *answer : std::nullopt;
}

std::optional<QList<RoomLine>> RegisterLink::room(const QDateTime& from, const QDateTime& now)
{
    using Answer = std::optional<QList<RoomLine>>;
    const std::optional<Answer> answer =
        call<Answer>([from, now](SittingRegister& reg) { return RoomRegister(reg).room(from, now); });
    return answer ? *answer : std::nullopt;
}

std::optional<RoomRegister::ReleaseOutcome> RegisterLink::release(const QString& sittingKey,
                                                                  const QString& reason,
                                                                  const QString& consent,
                                                                  const QDateTime& now)
{
    return call<RoomRegister::ReleaseOutcome>([sittingKey, reason, consent, now](SittingRegister& reg) {
        return RoomRegister(reg).release(sittingKey, reason, consent, now);
    });
}

std::optional<RoomRegister::ReleaseSince> RegisterLink::releaseSince(const QString& sittingId)
{
    using Answer = std::optional<RoomRegister::ReleaseSince>;
    const std::optional<Answer> answer =
        call<Answer>([sittingId](SittingRegister& reg) { return RoomRegister(reg).releaseSince(sittingId); });
    return answer ? *answer : std::nullopt;
}

RoomRegister::ReclaimOutcome RegisterLink::reclaim(const QString& sittingId, const QString& sittingKey)
{
    const std::optional<RoomRegister::ReclaimOutcome> outcome =
        call<RoomRegister::ReclaimOutcome>([sittingId, sittingKey](SittingRegister& reg) {
            return RoomRegister(reg).reclaim(sittingId, sittingKey);
        });
    // A default-made outcome stands for the timeout.
    return outcome ? *outcome : RoomRegister::ReclaimOutcome{};
}

const QString& RegisterLink::queueFolder() const
{
    return m_shared->queueFolder;
}

const RegisterSettings& RegisterLink::settings() const
{
    return m_shared->settings;
}

bool RegisterLink::waitUntilIdle(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_shared->mutex);
    // Both conditions are needed, since a running task has already left the queue. Work handed
    // over during the wait prolongs it.
    return m_shared->changed.wait_for(lock, wait,
                                      [this] { return m_shared->tasks.empty() && m_shared->running == 0; });
}

} // namespace kevo
