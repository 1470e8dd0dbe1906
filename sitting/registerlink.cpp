#include "sitting/registerlink.h"

#include "register/registerqueue.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

namespace kevo {

struct RegisterLink::Shared
{
    RegisterSettings settings;
    QString queueFolder;
    const Clock* clock = nullptr;

    std::mutex mutex;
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
                if (tasks.empty())
                    break;
                task = std::move(tasks.front());
                tasks.pop_front();
                ++running;
            }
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
    m_thread = std::thread([shared = m_shared] { shared->run(); });
}

RegisterLink::~RegisterLink()
{
    bool exited = false;
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->changed.notify_all();
        exited = m_shared->changed.wait_for(lock, m_bound, [this] { return m_shared->exited; });
    }
    // A thread still waiting on a register that does not answer keeps what it needs alive and
    // ends when the register answers, or with the process.
    if (exited)
        m_thread.join();
    else
        m_thread.detach();
}

template <typename Result, typename Work> std::optional<Result> RegisterLink::call(Work work)
{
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
        out.waiting = reg.queuedCount();
        return out;
    });
    if (opened)
        return *opened;
    Opened late;
    late.problem = timedOut();
    late.waiting = RegisterQueue(m_shared->queueFolder).count();
    return late;
}

SittingRegister::BeginOutcome RegisterLink::beginSitting(SittingRow& row)
{
    using Answer = std::pair<SittingRegister::BeginOutcome, SittingRow>;
    const std::optional<Answer> answer = call<Answer>([row](SittingRegister& reg) mutable {
        SittingRegister::BeginOutcome outcome = reg.beginSitting(row);
        return Answer{std::move(outcome), row};
    });
    if (answer) {
        row = answer->second;
        return answer->first;
    }
    SittingRegister::BeginOutcome late;
    late.result = SittingRegister::BeginResult::Unavailable;
    late.problem = timedOut();
    return late;
}

SittingRegister::FinishOutcome RegisterLink::finishSitting(const SittingRow& row)
{
    const std::optional<SittingRegister::FinishOutcome> answer =
        call<SittingRegister::FinishOutcome>([row](SittingRegister& reg) { return reg.finishSitting(row); });
    if (answer)
        return *answer;
    SittingRegister::FinishOutcome late;
    late.problem = timedOut();
    SittingRow finished = row;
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
        m_shared->pendingProgress = progress;
        if (m_shared->progressTaskQueued)
            return; // the task already queued sends this newer one
        m_shared->progressTaskQueued = true;
        m_shared->tasks.push_back([shared = m_shared] {
            std::optional<SittingProgress> newest;
            {
                std::lock_guard lock(shared->mutex);
                newest.swap(shared->pendingProgress);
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
    return m_shared->changed.wait_for(lock, wait,
                                      [this] { return m_shared->tasks.empty() && m_shared->running == 0; });
}

} // namespace kevo
