#pragma once

#include "core/clock.h"
#include "core/examevents.h"
#include "core/examsession.h"
#include "core/messageboxes.h"
#include "core/randomsource.h"
#include "core/testview.h"
#include "output/examinationoutputs.h"
#include "platform/printer.h"
#include "register/sittingrow.h"
#include "sitting/installation.h"
#include "sitting/sittingjournal.h"

#include <QString>
#include <functional>
#include <memory>

namespace kevo {

class JournalWriter;
class RegisterClaim;
class RegisterLink;

// What every sitting of a workstation shares: the installation, the time of day, the boxes, the
// printer and the register.
struct SittingServices
{
    Installation installation;
    const Clock* clock = &Clock::system();
    MessageBoxes* boxes = nullptr; // never null; outlives the sittings
    std::function<std::unique_ptr<Printer>()> makePrinter;
    RegisterLink* registerLink = nullptr; // null: no register (the folder check alone)
};

// How a wait on a claim the register had not answered ended.
enum class ClaimWait {
    Answered,  // the register answered: the name is granted or held (RegisterClaim::answer)
    GoOnAlone, // the supervisor let the test start on this workstation's check alone
    Back       // the examinee goes back to registration: the test does not start
};

// What a sitting needs of the program around it.
class SittingHost
{
public:
    virtual ~SittingHost() = default;
    // The register has not vouched for the examinee's name: its claim waits for an answer, or the
    // register could not be used (an Unavailable answer; RegisterClaim::retry sends it again).
    // The host says so and waits on the claim as the supervisor decides (texts in `language`):
    // to wait on, to go on with this workstation's own check alone (the supervisor's password or,
    // when none is set, a confirmation), or to go back. Never GoOnAlone without the supervisor.
    virtual ClaimWait waitForClaim(RegisterClaim& claim, const QString& language) = 0;
    // The journal could not be started (reason in the test's language): whether the supervisor
    // lets this test run without one.
    virtual bool allowWithoutJournal(const QString& language, const QString& reason) = 0;
    // The outputs are being made: 0 to 100 as they go, then -1 once they are done.
    virtual void outputProgress(int percent) = 0;
    // The results of the finished, graded record are about to be made: what shows them may be
    // made now (its own messages come before those of the outputs).
    virtual void resultsStarting(const ExamRecord& record) = 0;
    // The results are made (sheet, print, protocol, register row, the journal's last record):
    // where the files went (empty: not written).
    virtual void resultsMade(const QString& sheetPath, const QString& protocolPath) = 0;
};

// One examinee's sitting, kept as a unit without widgets: it owns the exam session, the sitting's
// journal and its register row. It admits the examinee and composes the test (begin), keeps every
// answer, postponement and clock reading on disk before the screen goes on, and at the end makes
// the results: the sheet and its print, the protocol, the register row (or its place in the
// queue), the journal's last record. An interrupted sitting is taken up from its journal: resumed,
// finished as it stood, or, when the test was over, its results made.
//
// The screen shows the session (session()) and passes on what the examinee did; every message
// goes through the boxes, every decision through the host.
class Sitting : private ExamEvents
{
public:
    // view: the test screen; null for a sitting whose results alone are made.
    Sitting(const SittingServices& services, SittingHost& host, RandomSource& random,
            TestView* view = nullptr);
    ~Sitting() override;
    Sitting(const Sitting&) = delete;
    Sitting& operator=(const Sitting&) = delete;

    ExamSession& session() { return *m_session; }
    const ExamRecord& record() const { return m_session->record(); }

    // Admission, composition, the journal, the register's claim. False (after telling why in a
    // box) when the test does not go ahead: the name has sat or is held, a bank is short, the
    // journal cannot be started and the supervisor does not let the test run without it, or the
    // register has not vouched for the name and the supervisor sends the examinee back. True:
    // the test is composed and may be shown.
    bool begin(const Registration& registration);

    // Takes up a stopped sitting as the supervisor decided: resumed where it stood (the clock
    // then runs from the screen), or finished as it stood (its results are made at once). A
    // released sitting is resumed only once it holds its name again: when another sitting took
    // the name meanwhile, or the register cannot say, nothing is done and a box says why.
    struct TakenUp
    {
        enum Result { Done, NameTaken, Unconfirmed } result = Done;
        QString takenByWorkstation; // NameTaken: where the name's sitting is
    };
    TakenUp takeUp(const StoppedSitting& stopped, const SupervisorDecision& decision);
    // A stopped sitting whose test was over: its record rebuilt, graded and its results made.
    void makePendingResults(const StoppedSitting& stopped);

    // Whether the sitting's journal holds every record so far.
    bool journalComplete() const;

private:
    // ExamEvents: the journal, and the results at the end.
    void onAnswered(int question, const GivenAnswer& answer, int secondsLeft) override;
    void onPostponed(int question, int secondsLeft) override;
    void onTimeLeft(int secondsLeft) override;
    void onEnded(EndReason reason, int secondsLeft, const QString& endTime) override;
    void onGraded() override;

    // Sheet, print and protocol; the register row; the journal's results record; the host told.
    void makeResults(const ExamRecord& record);
    void recordFinishedRow(const ExamRecord& record, const TextSource& texts, const QString& sheetPath,
                           const QString& protocolPath);
    // The sitting's progress to the register, without waiting for it.
    void sendProgress(int secondsLeft);
    // The register's starting row of a composed sitting.
    SittingRow startingRow(const ExamRecord& record, const QString& workstation,
                           const QDateTime& start) const;

    SittingServices m_services;
    SittingHost& m_host;
    std::unique_ptr<TestView> m_noView;
    std::unique_ptr<ExamSession> m_session;
    std::unique_ptr<JournalWriter> m_journal;
    SittingRow m_row;          // the sitting as the register has it
    QDateTime m_interruptedAt; // a sitting taken up: its interruption's start
    SupervisorConsent m_consent = SupervisorConsent::Password;
};

} // namespace kevo
