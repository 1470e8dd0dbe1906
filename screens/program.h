#pragma once

#include "core/examrecord.h"
#include "core/examsession.h"
#include "screens/screenenvironment.h"
#include "sitting/registerlink.h"
#include "sitting/sitting.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <future>
#include <memory>

class QProgressDialog;

namespace kevo {

class RegisterLink;
class RegistrationScreen;
class ResultsScreen;
class TestScreen;

// The owner of the screens' flow: the registration screen, made once, and for each examinee a
// test screen and a results screen. The sitting (sitting/) keeps the examination, its journal,
// its register row and its results; this object only shows it and switches screens. Screens
// never reach one another.
class Program : public QObject, private SittingHost
{
    Q_OBJECT
public:
    explicit Program(ScreenEnvironment environment);
    ~Program() override;

    // Starts opening the register of sittings and builds the registration screen's widgets, not
    // shown: what the program may do at start while the workstation check runs. start() does it
    // when it was not done.
    void prepare();
    // Opens the register of sittings (sending the rows that wait in its queue; a register that
    // cannot be used is reported), then makes the registration screen (Kazakh, logo), puts each
    // stopped sitting to the supervisor and shows the registration screen.
    void start();

    RegistrationScreen* registrationScreen() const;
    // The test of the examinee under way, or null.
    TestScreen* testScreen() const;
    // The results on view, or null.
    ResultsScreen* resultsScreen() const;
    // The sitting under way (or whose results are on view), or null.
    Sitting* sitting() const { return m_sitting.get(); }

Q_SIGNALS:
    // The registration screen was closed: the program ends.
    void finished();

private:
    // A test for the entries: the sitting admits and composes it on a new test screen, which is
    // then shown in place of the registration screen; refused, the entries stay.
    void startTest(const Registration& registration);
    // The next stopped sitting goes to the supervisor: resumed on a test screen, finished as it
    // stood, or left; one whose test was over has its results made. With none left the
    // registration screen is shown.
    void superviseNext();
    // A new sitting, on a new test screen unless onScreen is false.
    void newSitting(bool onScreen);
    void showResults();
    // The results screen was closed: the test and results screens are released and the
    // registration screen comes back, emptied.
    void endCycle();

    // SittingHost
    bool allowWithoutJournal(const QString& language, const QString& reason) override;
    // The registration screen says that the register checks the name, and waits on it (the
    // screen painted, its input held) up to the environment's patience; then, or when the
    // register cannot be used, the supervisor decides (askAboutUnvouchedName).
    ClaimWait waitForClaim(RegisterClaim& claim, const QString& language) override;
    void outputProgress(int percent) override;
    void resultsStarting(const ExamRecord& record) override;
    void resultsMade(const QString& sheetPath, const QString& protocolPath) override;

    ScreenEnvironment m_environment;
    std::unique_ptr<RegisterLink> m_register;
    std::future<RegisterLink::Opened> m_opened; // from prepare() until start() takes it
    QVector<StoppedSitting> m_stopped;          // stopped sittings not yet put to the supervisor
    std::unique_ptr<RegistrationScreen> m_registration;
    std::unique_ptr<RandomSource> m_random;
    std::unique_ptr<Sitting> m_sitting;
    QPointer<TestScreen> m_test;
    QPointer<ResultsScreen> m_results;
    std::unique_ptr<QProgressDialog> m_progress; // while the outputs are made
};

// The program: sets the locale (code page and upper-casing follow it), runs the workstation check,
// makes the registration screen once as the main window, and runs the event loop until that
// screen is closed, whatever other screens still exist. whenShown, if given, runs once the
// registration screen's window is first exposed on the display (start-up measurements use it);
// startCheck false leaves the workstation check out (start-up measurements of the screens alone).
int runProgram(int argc, char** argv, const std::function<void()>& whenShown = {}, bool startCheck = true);

} // namespace kevo
