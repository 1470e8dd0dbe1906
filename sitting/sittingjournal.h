#pragma once

#include "core/examrecord.h"
#include "journal/journalreader.h"
#include "journal/journalrecords.h"
#include "register/roomregister.h"
#include "register/sittingregister.h"
#include "sitting/installation.h"
#include "sitting/registerlink.h"

#include <QDateTime>
#include <QVector>
#include <memory>

namespace kevo {

class RegisterLink;

// The supervisor's choice for an interrupted sitting.
struct SupervisorDecision
{
    enum Choice { Later, Resume, FinishAsItStood } choice = Later; // Later: the screen was closed
    bool withPassword = true; // false: no password was set and the choice was confirmed

    SupervisorConsent consent() const
    {
        return withPassword ? SupervisorConsent::Password : SupervisorConsent::ConfirmedNoPassword;
    }
};

// A sitting whose journal has no end (or an end without its results), found at start: what the
// supervisor is shown and decides on, and the journal it is taken up from.
struct StoppedSitting
{
    Examinee examinee;
    QString language;
    QString startTimeText; // as the protocol prints it
    int answered = 0;
    int questions = 0;
    int secondsLeft = 0;
    QDateTime lastRecordTime; // the last record before the stop
    int brokenAtLine = 0;     // where the journal was found altered; 0 when whole
    bool canResume = false;
    bool canFinishAsItStood = false;
    // Nothing to decide: the test was over (ended, or every question answered) and only its
    // results are to be made.
    bool resultsPending = false;
    // The test was over before the stop: finishing it makes its results from the journal.
    bool testOver = false;
    // The register freed the sitting's name while it was stopped (kevo-admin release, the room's
    // button): that release, and whether another sitting took the name since (its workstation in
    // takenByWorkstation). A sitting whose name was taken since is not resumed: it may only be
    // finished as it stood. Nothing of a released sitting goes on without the supervisor.
    std::optional<NameRelease> release;
    bool nameTakenSince = false;
    QString takenByWorkstation;
    std::shared_ptr<const JournalContents> journal;

    static StoppedSitting of(JournalContents journal);
};

// The stopped sittings in the installation's journal folder that may be taken up here, oldest
// first (see sittingHasStopped).
QVector<StoppedSitting> findStoppedSittings(const Installation& installation, const QDateTime& now);
// The same, each journal held against the head the register keeps of it (its sitting's last
// heartbeat): a journal without the line the register vouches for was altered, and may only be
// finished from the lines before the difference; and against the register's releases (see
// StoppedSitting::release). A register that does not answer in time is asked nothing more; the
// journals are then judged by themselves.
QVector<StoppedSitting> findStoppedSittings(const Installation& installation, const QDateTime& now,
                                            RegisterLink* registerLink);

// The program's start before anything is shown: the register's link opened (the rows waiting in
// the queue sent) and the stopped sittings found, each held against the register's head unless
// the register could not be opened.
struct ProgramStart
{
    RegisterProblem registerProblem; // why the register cannot be used; none when it can
    int waiting = 0;                 // rows still in the queue
    QVector<StoppedSitting> stopped;
};
ProgramStart startProgram(const Installation& installation, RegisterLink& registerLink, const QDateTime& now);
// The same with the register's link already opened (the program opens it while the screen is built).
ProgramStart startProgram(const Installation& installation, RegisterLink& registerLink,
                          const RegisterLink::Opened& opened, const QDateTime& now);

// The journal's first record for a composed test that starts at startTime.
// A stopped sitting whose name the register released: shown as released, resumable only while
// the name is free (takenBy: the sitting that took it since, if any), and put to the supervisor
// even when its test was over.
void markReleased(StoppedSitting& stopped, const NameRelease& release,
                  const std::optional<SittingRow>& takenBy);

JournalHeader journalHeaderOf(const ExamRecord& record, const QDateTime& startTime);

// Whether the sitting of an unfinished journal has stopped and may be taken up here. This
// workstation's own sittings stopped with it; another workstation's (an output folder shared by
// several) only once its journal has been silent longer than a running test ever is: a running
// test records the time left at least every ten seconds.
bool sittingHasStopped(const JournalContents& journal, const QDateTime& now);

// The examination as its journal left it: the examinee, the drawn questions, the answers given
// (counted per subject), the question on screen, the time that was left, the interruptions it
// went through before and where its chain broke. Not graded.
ExamRecord recordFromJournal(const JournalContents& journal);

} // namespace kevo
