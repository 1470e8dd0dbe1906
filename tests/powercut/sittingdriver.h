#pragma once

// Drives whole sittings without widgets for the power-cut workloads and their recovery: the
// examinees of a workload, how each answers (the same answer to a question whenever it is given,
// so that a sitting taken up after a cut ends with the answers it would have had without one),
// and the program's start after a cut: the register's queue, the stopped sittings, each resumed
// and answered on or finished as it stood as its examinee's plan says, or its results made.

#include "core/fakes.h"
#include "journal/journalreader.h"
#include "sitting/registerlink.h"
#include "sitting/sitting.h"
#include "sitting/sittingfakes.h"

#include <QDir>
#include <QSet>
#include <dlfcn.h>
#include <functional>
#include <memory>

namespace kevo::powercut {

using kevo::testing::AcceptingPrinter;
using kevo::testing::FakeBoxes;
using kevo::testing::FakeTestView;
using kevo::testing::FixedRandom;
using kevo::testing::SteppingClock;

class QuietHost : public SittingHost
{
public:
    bool allowWithoutJournal(const QString&, const QString&) override { return false; }
    // The workloads' register answers every claim; one it could not take starts on the folder's
    // check, as a supervisor lets it.
    ClaimWait waitForClaim(RegisterClaim& claim, const QString&) override
    {
        const auto answer = claim.answer(std::chrono::seconds(30));
        return answer && answer->result != SittingRegister::BeginResult::Unavailable ? ClaimWait::Answered
                                                                                     : ClaimWait::GoOnAlone;
    }
    void outputProgress(int) override {}
    void resultsStarting(const ExamRecord&) override {}
    void resultsMade(const QString&, const QString&) override { ++results; }
    int results = 0;
};

// One examinee of a workload and what happens to the sitting.
struct Candidate
{
    QString surname;
    bool kazakh = true;
    enum Ending { Answered, Resumed, FinishedAsItStood, Queued, ExitButton, TimeUp } ending = Answered;
    // Resumed, FinishedAsItStood: answers given before the stop; ExitButton, TimeUp: before the
    // exit button or the clock's end
    int answersBeforeStop = 0;
};

// The examinees of a workload, by name ("kz", "ru", "mixed").
inline QVector<Candidate> examineesOf(const QString& workload)
{
    if (workload == QLatin1String("mixed"))
        return {{QStringLiteral("ҚАЙРАТОВ"), true, Candidate::ExitButton, 30},
                {QStringLiteral("СИДОРОВ"), false, Candidate::TimeUp, 10}};
    const bool kz = workload == QLatin1String("kz");
    const QString p = kz ? QStringLiteral("ӘБІЛ") : QStringLiteral("ПЕТРОВ");
    QVector<Candidate> list{{p + QStringLiteral("БІР"), kz, Candidate::Answered, 0},
                            {p + QStringLiteral("ЕКІ"), kz, Candidate::Resumed, 20},
                            {p + QStringLiteral("ҮШ"), kz, Candidate::FinishedAsItStood, 12}};
    if (!kz)
        list.append({p + QStringLiteral("ТӨРТ"), kz, Candidate::Queued, 0});
    return list;
}

inline std::optional<Candidate> examineeNamed(const QString& workload, const QString& surname)
{
    for (const Candidate& e : examineesOf(workload)) {
        if (e.surname == surname)
            return e;
    }
    return std::nullopt;
}

inline Registration registrationOf(const Candidate& e)
{
    Registration r;
    r.kazakh = e.kazakh;
    r.surname = e.surname;
    r.name = e.kazakh ? QStringLiteral("АСАН") : QStringLiteral("ИВАН");
    r.patronymic = e.kazakh ? QStringLiteral("ЕРЛАНҰЛЫ") : QStringLiteral("ИВАНОВИЧ");
    r.position = QStringLiteral("ИНСПЕКТОР");
    r.rankText = QStringLiteral("майор");
    r.rankIndex = 11;
    return r;
}

// The workstation's shared parts for one run: the installation, a fixed clock, boxes, printer,
// the register's link.
struct Workstation
{
    explicit Workstation(const Installation& installation,
                         std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        services.installation = installation;
        services.clock = &clock;
        services.boxes = &boxes;
        services.makePrinter = [] { return std::make_unique<AcceptingPrinter>(); };
        link = std::make_unique<RegisterLink>(installation.registerSettings,
                                              installation.registerQueueFolder(), clock, bound);
        services.registerLink = link.get();
    }

    // A new link to the register (as at the program's next start): the queue is sent.
    void reopenRegister(std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        services.registerLink = nullptr;
        link.reset();
        link = std::make_unique<RegisterLink>(services.installation.registerSettings,
                                              services.installation.registerQueueFolder(), clock, bound);
        services.registerLink = link.get();
        link->open();
    }

    SteppingClock clock;
    FakeBoxes boxes;
    FixedRandom random;
    QuietHost host;
    SittingServices services;
    std::unique_ptr<RegisterLink> link;
};

// A sitting on its fake screen.
struct ScreenSitting
{
    explicit ScreenSitting(Workstation& w)
        : view(std::make_unique<FakeTestView>()),
          sitting(std::make_unique<Sitting>(w.services, w.host, w.random, view.get()))
    {
    }
    std::unique_ptr<FakeTestView> view;
    std::unique_ptr<Sitting> sitting;
};

// Names a moment in the disk recorder's trace when the run is recorded (a no-op otherwise).
inline void markInTrace(const QString& text)
{
    using Mark = void (*)(const char*);
    static const auto mark = reinterpret_cast<Mark>(dlsym(RTLD_DEFAULT, "kevo_record_mark"));
    if (mark)
        mark(text.toUtf8().constData());
}

// The mark of an answer the screen took: "answer SURNAME QUESTION SLOT" (question from 0, slot
// 1 to 5).
inline QString answerMark(const QString& surname, int question, int slot)
{
    return QStringLiteral("answer %1 %2 %3").arg(surname).arg(question).arg(slot);
}

// The answer always given to question q: right for two questions in three, else the first wrong one.
inline int slotFor(const QuestionBlock& block, int q)
{
    const bool right = q % 3 != 0;
    for (int k = 1; k <= block.answerCount(); ++k) {
        if ((block.marker(k) == QLatin1Char('+')) == right)
            return k;
    }
    return 1;
}

// Answers until `total` questions are answered (all when -1) or the test ends. A question q with
// q % 7 == 3 is put off the first time this run shows it; every tenth step the clock runs 11
// seconds (its time record).
inline void answerOn(ScreenSitting& s, int total, bool postpone)
{
    QSet<int> putOff;
    int steps = 0;
    ExamSession& session = s.sitting->session();
    while (!session.finished() && (total < 0 || s.sitting->record().answeredCount < total)) {
        if (++steps % 10 == 0) {
            for (int t = 0; t < 11; ++t)
                session.tick();
        }
        const ExamRecord& r = s.sitting->record();
        const int q = r.currentQuestion;
        if (postpone && q % 7 == 3 && !putOff.contains(q) && r.answeredCount + 1 < r.questionTotal()) {
            putOff.insert(q);
            session.postpone();
            continue;
        }
        const int slot = slotFor(r.questions[q], q);
        const int answeredBefore = r.answeredCount;
        s.view->select(slot);
        session.choiceClicked(slot);
        session.answer();
        // The screen took the answer once it shows the next question (or the end): what the
        // examinee was told, which every later state must hold.
        if (r.answeredCount == answeredBefore + 1 && (session.finished() || r.currentQuestion != q))
            markInTrace(answerMark(r.examinee.surname, q, slot));
    }
}

// Whether the examinee's sitting puts questions off (those that end before every question is
// answered do not, so that the answers before the end are the first ones whatever the cut).
inline bool postpones(const Candidate& e)
{
    return e.ending != Candidate::FinishedAsItStood && e.ending != Candidate::ExitButton &&
           e.ending != Candidate::TimeUp;
}

// Answers on to the examinee's end: every question, or the exit button or the clock's end after
// the planned answers.
inline void answerToTheEnd(ScreenSitting& s, const Candidate& e)
{
    if (e.ending == Candidate::ExitButton || e.ending == Candidate::TimeUp) {
        answerOn(s, e.answersBeforeStop, false);
        ExamSession& session = s.sitting->session();
        if (e.ending == Candidate::ExitButton)
            session.exitNow();
        while (!session.finished())
            session.tick();
        return;
    }
    answerOn(s, -1, postpones(e));
}

// The program's start after a stop (startProgram: the register's queue sent, each stopped
// journal held against the register's last heartbeat), then every stopped sitting taken up as
// its examinee's plan says. Unknown names are finished as they stood. Returns the stopped
// sittings found.
inline QVector<StoppedSitting> takeUpStopped(Workstation& w, const QString& workload)
{
    const QVector<StoppedSitting> stopped =
        startProgram(w.services.installation, *w.link, QDateTime::currentDateTime()).stopped;
    for (const StoppedSitting& one : stopped) {
        if (one.resultsPending) {
            Sitting pending(w.services, w.host, w.random);
            pending.makePendingResults(one);
            continue;
        }
        const std::optional<Candidate> plan = examineeNamed(workload, one.examinee.surname);
        if (!one.canResume || !plan) {
            ScreenSitting s(w);
            s.sitting->takeUp(one, {SupervisorDecision::FinishAsItStood, true});
            continue;
        }
        if (plan->ending == Candidate::FinishedAsItStood && one.answered >= plan->answersBeforeStop) {
            ScreenSitting s(w);
            s.sitting->takeUp(one, {SupervisorDecision::FinishAsItStood, true});
            continue;
        }
        ScreenSitting s(w);
        s.sitting->takeUp(one, {SupervisorDecision::Resume, true});
        if (plan->ending == Candidate::FinishedAsItStood) {
            // It stops again where the plan has it stop, and is finished as it stood.
            answerOn(s, plan->answersBeforeStop, false);
            s.sitting.reset();
            for (const StoppedSitting& again :
                 startProgram(w.services.installation, *w.link, QDateTime::currentDateTime()).stopped) {
                if (again.examinee.surname == plan->surname) {
                    ScreenSitting t(w);
                    t.sitting->takeUp(again, {SupervisorDecision::FinishAsItStood, true});
                }
            }
        } else {
            answerToTheEnd(s, *plan);
        }
    }
    w.link->waitUntilIdle(std::chrono::seconds(20));
    return stopped;
}

} // namespace kevo::powercut
