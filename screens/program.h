#pragma once

#include "core/examevents.h"
#include "core/examrecord.h"
#include "core/examsession.h"
#include "core/textsource.h"
#include "journal/journalreader.h"
#include "journal/journalrecords.h"
#include "register/sittingrow.h"
#include "screens/screenenvironment.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace kevo {

class JournalWriter;
class RegistrationScreen;
class SittingRegister;
class ResultsScreen;
class TestScreen;

// The owner of the examination's flow: the registration screen, made once, and for each examinee
// a test screen and a results screen, each handed the record by this object alone. Screens never
// reach one another.
//
// It keeps the journal of the sitting under way (OutputDir/journal): every answer, postponement,
// the clock every ten seconds and the end are on the disk before the test screen goes on. A
// journal that cannot be written does not stop the test; the results tell why it is incomplete.
class Program : public QObject, private ExamEvents
{
    Q_OBJECT
public:
    explicit Program(ScreenEnvironment environment);
    ~Program() override;

    // Opens the register of sittings (sending the rows that wait in its queue; a register that
    // cannot be used is reported), then makes the registration screen (Kazakh, logo) and shows it.
    void start();

    RegistrationScreen* registrationScreen() const;
    // The test of the examinee under way, or null.
    TestScreen* testScreen() const;
    // The results on view, or null.
    ResultsScreen* resultsScreen() const;

Q_SIGNALS:
    // The registration screen was closed: the program ends.
    void finished();

private:
    // A test for the entries: composed on a new test screen and entered in the register as
    // running, then shown in place of the registration screen. A test that cannot be composed is
    // reported and released, and so is one whose name the register finds already taken (the
    // repeat box); the entries stay. A register that cannot be used is reported and the test runs.
    void startTest(const Registration& registration);
    // The next interrupted sitting goes to the supervisor: resumed on a test screen, finished as
    // it stood (results made from its answers), or left; with none left the registration screen
    // is shown.
    void superviseNext();
    // A test that ended but whose results were not made (the program stopped in between, also
    // after the last answer and before the end record, which is then written): the record rebuilt
    // from its journal and graded, its results made and shown.
    void makePendingResults(const JournalContents& journal);
    // Makes a test screen for a sitting rebuilt from its journal, its journal taken up.
    TestScreen* takeUpSitting(const JournalContents& journal, const SupervisorDecision& decision);
    // Connects a new test screen's hand-overs and makes it the test under way.
    void adoptTest(TestScreen* test);
    // Whether the entries name an examinee whose sitting has a journal without an end.
    bool hasUnfinishedJournal(const Registration& registration) const;
    // The test has ended: its results screen is made from the finished record and built, the
    // sitting's row is written to the register (or waits in its queue, which is told), and last
    // the journal records that the results were made.
    void makeResults(const ExamRecord& record);
    void showResults();
    // The results screen was closed: the test and results screens are released and the
    // registration screen comes back, emptied.
    void endCycle();

    // ExamEvents: the sitting's journal.
    void onAnswered(int question, int slot, const QString& text, QChar marker, int secondsLeft) override;
    void onPostponed(int question, int secondsLeft) override;
    void onTimeLeft(int secondsLeft) override;
    void onEnded(ExamEnd reason, int secondsLeft, const QString& endTime) override;
    // Tells, in the record's language, that the sitting's journal is incomplete and why; nothing
    // when it is complete.
    void reportIncompleteJournal(const QString& language);

    void recordFinishedSitting(const ExamRecord& record, const QString& sheetPath,
                               const QString& protocolPath);

    ScreenEnvironment m_environment;
    std::unique_ptr<SittingRegister> m_register;
    SittingRow m_sitting; // the sitting under way, as the register has it
    std::unique_ptr<JournalWriter> m_journal; // the journal of the sitting under way
    QVector<JournalContents> m_interrupted;   // interrupted sittings not yet put to the supervisor
    QDateTime m_interruptedAt;                // the sitting under way: its interruption's start
    SupervisorConsent m_consent = SupervisorConsent::Password;
    std::unique_ptr<RegistrationScreen> m_registration;
    QPointer<TestScreen> m_test;
    QPointer<ResultsScreen> m_results;
};

// The program: sets the locale (code page and upper-casing follow it), runs the workstation check,
// makes the registration screen once as the main window, and runs the event loop until that
// screen is closed, whatever other screens still exist. whenShown, if given, runs once the
// registration screen's window is first exposed on the display (start-up measurements use it);
// startCheck false leaves the workstation check out (start-up measurements of the screens alone).
int runProgram(int argc, char** argv, const std::function<void()>& whenShown = {}, bool startCheck = true);

} // namespace kevo
