/*
 * Leads the program from start-up through one examinee after another, deciding which screen is up
 * and when a sitting is made and dropped. runProgram calls prepare() and then start(), which hands
 * the stopped sittings to superviseNext(); that shows the registration screen once none is left.
 * From there startTest() makes a sitting, which reaches back through the SittingHost methods, and
 * closing the results leads through endCycle() to superviseNext() again. The test screen, results
 * screen and sitting live in shared members, one of each at a time, so they are cleared before the
 * next sitting is made.
 */
#include "screens/program.h"

#include "localisation/languagefile.h"
#include "platform/paths.h"
#include "screens/checkscreen.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/screenenvironment.h"
#include "screens/supervisorscreen.h"
#include "screens/testscreen.h"
#include "screens/widgetmessageboxes.h"
#include "sitting/registerlink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLocale>
#include <QProgressDialog>
#include <QWindow>
#include <clocale>

namespace kevo {

namespace {

// Runs an action once, at the first expose event of a window.
class FirstExpose : public QObject
{
public:
    explicit FirstExpose(std::function<void()> action) : m_action(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_action) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                // The member is emptied before the call, so an expose event delivered while the
                // action runs finds nothing to run a second time.
                auto action = std::move(m_action);
                m_action = nullptr;
                action();
            }
        }
        // The event is passed on even after the action has run: the window still needs it to
        // paint.
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

Program::Program(ScreenEnvironment environment) : m_environment(std::move(environment)) {}

Program::~Program()
{
    // Screens of a cycle still under way go first, then their sitting.
    delete m_results.data();
    delete m_test.data();
    m_sitting.reset();
}

RegistrationScreen* Program::registrationScreen() const
{
    return m_registration.get();
}

TestScreen* Program::testScreen() const
{
    return m_test.data();
}

ResultsScreen* Program::resultsScreen() const
{
    return m_results.data();
}

void Program::prepare()
{
    if (m_registration)
        return;
    // The register opens on its own thread while the screen is built.
    const Installation& installation = m_environment.installation;
    m_register = std::make_unique<RegisterLink>(installation.registerSettings,
                                                installation.registerQueueFolder(), *m_environment.clock);
    // The task works on a bare pointer to the link. A future from std::async waits for its task
    // when destroyed, and m_opened is declared after m_register, so even a program that ends
    // without start() keeps the link alive until open() returns.
    m_opened = std::async(std::launch::async, [link = m_register.get()] { return link->open(); });
    m_registration = std::make_unique<RegistrationScreen>(m_environment);
    connect(m_registration.get(), &RegistrationScreen::startRequested, this, &Program::startTest);
    connect(m_registration.get(), &RegistrationScreen::closed, this, &Program::finished);
}

void Program::start()
{
    prepare();
    const Installation& installation = m_environment.installation;
    // Blocks until the register's opening is over. get() empties the future and prepare() fills it
    // only once, so start() can run only once for each Program.
    const RegisterLink::Opened opened = m_opened.get();
    // Each stopped journal is held against the register's head, unless the register just failed.
    ProgramStart start = startProgram(installation, *m_register, opened, m_environment.clock->now());
    const LanguageFile texts(installation.languageFilePath);
    if (start.registerProblem)
        m_environment.boxes->error(start.registerProblem.message(texts, QStringLiteral("kz")));
    else if (start.waiting > 0)
        m_environment.boxes->error(registerWaitingText(texts, QStringLiteral("kz"), start.waiting));

    m_registration->create();
    m_stopped = std::move(start.stopped);
    superviseNext();
}

void Program::newSitting(bool onScreen)
{
    SittingServices services;
    services.installation = m_environment.installation;
    services.clock = m_environment.clock;
    services.boxes = m_environment.boxes;
    services.makePrinter = m_environment.makePrinter;
    services.registerLink = m_register.get();
    // The sitting is given a reference to this generator, so the previous sitting must be gone
    // before the generator is replaced; endCycle() and the refusal paths reset m_sitting for that.
    // At destruction the order of the members has the same effect.
    m_random = m_environment.makeRandom();
    TestScreen* test = nullptr;
    if (onScreen) {
        test = new TestScreen(m_environment);
        connect(test, &TestScreen::resultsShowRequested, this, &Program::showResults);
    }
    m_test = test;
    // SittingHost is a private base, so the conversion has to be made here, inside a member;
    // make_unique could not do it.
    m_sitting = std::make_unique<Sitting>(services, static_cast<SittingHost&>(*this), *m_random, test);
    // The two need each other: the sitting's constructor takes the screen, and the screen can get
    // its session only once the sitting exists.
    if (test)
        test->attach(m_sitting->session());
}

// Handles the queue until one sitting needs a screen, then returns with the rest still queued;
// endCycle() calls it again. With A, B and C stopped, A left for later and B resumed, C is put to
// the supervisor only when B's results are closed.
void Program::superviseNext()
{
    while (!m_stopped.isEmpty()) {
        const StoppedSitting stopped = m_stopped.takeFirst();
        if (stopped.resultsPending) {
            newSitting(false);
            m_sitting->makePendingResults(stopped);
            showResults();
            return;
        }
        const SupervisorDecision decision = askSupervisor(m_environment, stopped);
        // The sitting has already left the queue, so it is not asked about again in this run.
        if (decision.choice == SupervisorDecision::Later)
            continue;
        if (decision.choice == SupervisorDecision::Resume && !stopped.canResume)
            continue;
        if (stopped.testOver) {
            // A released sitting whose test was over, finished by the supervisor.
            newSitting(false);
            m_sitting->makePendingResults(stopped);
            showResults();
            return;
        }
        newSitting(true);
        // Finished as it stood: results made and shown.
        const Sitting::TakenUp taken = m_sitting->takeUp(stopped, decision);
        if (taken.result != Sitting::TakenUp::Done) {
            // Not resumed under a released name (a box said why): put to the supervisor again as
            // it stands now.
            if (TestScreen* test = m_test)
                test->release();
            m_test = nullptr;
            m_sitting.reset();
            StoppedSitting again = stopped;
            // With the name taken, canResume goes false, so choosing to resume the second time is
            // passed over above instead of failing here again. After another refusal the sitting
            // comes back unchanged.
            if (taken.result == Sitting::TakenUp::NameTaken) {
                again.nameTakenSince = true;
                again.takenByWorkstation = taken.takenByWorkstation;
                again.canResume = false;
            }
            m_stopped.prepend(again);
            continue;
        }
        if (decision.choice == SupervisorDecision::Resume) {
            m_test->startClock();
            m_test->showTest();
            m_registration->hide();
        }
        return;
    }
    m_registration->show();
    m_registration->raise();
    m_registration->activateWindow();
}

void Program::startTest(const Registration& registration)
{
    newSitting(true);
    // The registration screen is hidden only after the test is shown, so a refusal leaves it
    // standing as it was.
    if (!m_sitting->begin(registration)) {
        if (TestScreen* test = m_test)
            test->release();
        // A QPointer turns null only when its object is destroyed; clearing it here makes
        // testScreen() answer null at once.
        m_test = nullptr;
        m_sitting.reset();
        return;
    }
    m_test->startClock();
    m_test->showTest();
    m_registration->hide();
}

bool Program::allowWithoutJournal(const QString& language, const QString& reason)
{
    return askToRunWithoutJournal(m_environment, language, reason);
}

ClaimWait Program::waitForClaim(RegisterClaim& claim, const QString& language)
{
    using Answer = std::optional<SittingRegister::BeginOutcome>;
    // Three cases: no answer yet, an answer that the register is unavailable, and a real outcome.
    // Only the last ends the waiting; the second is kept to explain the problem to the supervisor.
    const auto settled = [](const Answer& answer) {
        return answer && answer->result != SittingRegister::BeginResult::Unavailable;
    };
    const LanguageFile texts(m_environment.installation.languageFilePath);
    const QString section = language == QLatin1String("ru") ? QStringLiteral("ru") : QStringLiteral("kz");
    m_registration->showClaimWaiting(texts.ReadString(
        section, QStringLiteral("claimWaiting"),
        QStringLiteral("Реестр сдач проверяет, не начат ли тест на эти фамилию, имя и отчество на другом "
                       "рабочем месте. Подождите…")));
    // A destructor does the hiding, so every return below takes the waiting notice away.
    struct HideWhenDone
    {
        RegistrationScreen* screen;
        ~HideWhenDone() { screen->hideClaimWaiting(); }
    } hide{m_registration.get()};

    constexpr std::chrono::milliseconds slice{20};
    constexpr std::chrono::milliseconds retryAfter{1000};
    for (;;) {
        // The register's answer, up to the patience: the screen goes on painting; an answer that
        // the register cannot be used is asked again now and then.
        QElapsedTimer waited;
        waited.start();
        QElapsedTimer sinceTry;
        sinceTry.start();
        Answer answer = claim.answer();
        while (!settled(answer) && waited.elapsed() < m_environment.claimPatience.count()) {
            // User input is held back in Qt's queue, not dropped. Delivered here, a second press
            // of start could enter startTest() while the first is still under way.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, int(slice.count()));
            answer = claim.answer(slice);
            // Only an unusable answer is asked again, at most once a second; a request still
            // unanswered is left to run. With a patience of 3500 ms and a register that stays
            // unavailable, the retries fall at about 1000, 2000 and 3000 ms.
            if (answer && !settled(answer) && sinceTry.elapsed() >= retryAfter.count()) {
                claim.retry();
                sinceTry.restart();
                answer = claim.answer(slice);
            }
        }
        if (settled(answer))
            return ClaimWait::Answered;

        const QString location = m_environment.installation.registerSettings.location();
        // The seconds are whole ones, rounded down: 10400 ms reads as 10. The two-argument arg()
        // fills both marks in one pass, so a "%2" inside the location would stay as it is.
        const QString why = answer ? answer->problem.problemText(texts, section)
                                   : texts
                                         .ReadString(section, QStringLiteral("claimNoAnswer"),
                                                     QStringLiteral("Реестр сдач %1 не ответил за %2 с."))
                                         .arg(location, QString::number(waited.elapsed() / 1000));
        const auto choice = askAboutUnvouchedName(m_environment, section, why,
                                                  [&claim, settled] { return settled(claim.answer()); });
        switch (choice) {
        case ScreenEnvironment::UnvouchedName::GoOnAlone:
            return ClaimWait::GoOnAlone;
        case ScreenEnvironment::UnvouchedName::Back:
            return ClaimWait::Back;
        case ScreenEnvironment::UnvouchedName::Wait:
            // The timers are made inside the loop, so waiting on grants the full patience anew.
            claim.retry(); // after an answer that the register could not be used
            break;
        }
    }
}

void Program::outputProgress(int percent)
{
    if (percent < 0) {
        // Override cursors form a stack, so one is taken off only if this dialog put it there; an
        // end without a start changes nothing.
        if (m_progress)
            QApplication::restoreOverrideCursor();
        m_progress.reset();
        return;
    }
    if (!m_progress) {
        m_progress = std::make_unique<QProgressDialog>();
        m_progress->setWindowTitle(QStringLiteral("KEVO"));
        m_progress->setWindowFlag(Qt::WindowCloseButtonHint, false);
        m_progress->setCancelButton(nullptr);
        m_progress->setRange(0, 100);
        m_progress->setMinimumDuration(0);
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setAttribute(Qt::WA_QuitOnClose, false);
        // Otherwise the dialog would hide itself on reaching 100; it stays until a negative
        // percent arrives.
        m_progress->setAutoClose(false);
        m_progress->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // For a modal dialog setValue() also processes events, which keeps it painted, but other slots
    // may run before it returns.
    m_progress->setValue(percent);
}

void Program::resultsStarting(const ExamRecord& record)
{
    auto* results = new ResultsScreen(m_environment, record);
    m_results = results;
    connect(results, &ResultsScreen::closed, this, &Program::endCycle);
    results->build();
}

void Program::resultsMade(const QString& sheetPath, const QString& protocolPath)
{
    if (ResultsScreen* results = m_results)
        results->setOutputFiles(sheetPath, protocolPath);
}

void Program::showResults()
{
    if (ResultsScreen* results = m_results) {
        results->show();
        results->raise();
        results->activateWindow();
    }
}

void Program::endCycle()
{
    if (TestScreen* test = m_test) {
        test->close();
        test->release();
    }
    m_test = nullptr;
    // This runs inside the results screen's own closed signal, so deleting it outright would
    // destroy an object still in use.
    if (ResultsScreen* results = m_results)
        results->deleteLater();
    m_results = nullptr;
    m_sitting.reset();
    superviseNext();
}

int runProgram(int argc, char** argv, const std::function<void()>& whenShown, bool startCheck)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KEVO"));
    // The registration screen alone ends the program (message boxes and hidden screens do not).
    app.setQuitOnLastWindowClosed(false);
    // The workstation check: what is not ready is shown before the registration screen takes input.
    // It runs on threads of its own while the registration screen is built.
    std::future<CheckReport> check;
    if (startCheck)
        check = startCheckInBackground(programFolder());

    // Declared before the program, so the boxes outlive the environment made from them.
    WidgetMessageBoxes boxes;
    Program program(ScreenEnvironment::system(boxes));
    // Queued, because a quit() called before exec() has no effect, and start() may already run
    // boxes of its own.
    QObject::connect(&program, &Program::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    program.prepare();
    if (startCheck && !passStartCheck(programFolder(), std::move(check)))
        return 1;
    program.start();
    RegistrationScreen& registration = *program.registrationScreen();

    FirstExpose firstExpose([whenShown] { whenShown(); });
    if (whenShown) {
        registration.winId(); // the native window, to watch it from its first expose on
        registration.windowHandle()->installEventFilter(&firstExpose);
    }
    return app.exec();
}

} // namespace kevo
