#include "screens/program.h"

#include "core/verdicts.h"
#include "journal/journalreader.h"
#include "journal/journalrecords.h"
#include "journal/journalwriter.h"
#include "localisation/languagefile.h"
#include "output/interruptions.h"
#include "output/outputdir.h"
#include "platform/paths.h"
#include "platform/textrules.h"
#include "register/sittingregister.h"
#include "screens/checkscreen.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/screenenvironment.h"
#include "screens/sittingjournal.h"
#include "screens/supervisorscreen.h"
#include "screens/testscreen.h"
#include "screens/widgetmessageboxes.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QUuid>
#include <QWindow>
#include <clocale>

namespace kevo {

namespace {

// The register's row of a sitting as it starts: who, in which language, on which workstation,
// since when.
SittingRow startingSitting(const ExamRecord& record, const QString& workstation, const QDateTime& start)
{
    SittingRow row;
    row.surname = record.examinee.surname;
    row.name = record.examinee.name;
    row.patronymic = record.examinee.patronymic;
    row.position = record.examinee.position;
    row.rankText = record.examinee.rankText;
    row.rankIndex = record.examinee.rankIndex;
    row.sittingKey = sittingKey(record.examinee.surname, record.examinee.name, record.examinee.patronymic);
    row.language = record.language;
    row.workstation = workstation;
    row.programVersion = programVersion();
    row.start = start;
    return row;
}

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
                auto action = std::move(m_action);
                m_action = nullptr;
                action();
            }
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

Program::Program(ScreenEnvironment environment) : m_environment(std::move(environment)) {}

Program::~Program()
{
    // Screens of a cycle still under way go first.
    delete m_results.data();
    if (TestScreen* test = m_test)
        test->session().setEvents(nullptr);
    delete m_test.data();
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

void Program::start()
{
    const LanguageFile texts(joinPath(m_environment.programFolder, QStringLiteral("lang/lang.ini")));
    m_register = SittingRegister::open(texts, OutputDir(texts));
    if (!m_register->isAvailable())
        m_environment.boxes->error(m_register->problem().message(texts, QStringLiteral("kz")));
    else if (m_register->queuedCount() > 0)
        m_environment.boxes->error(
            registerWaitingText(texts, QStringLiteral("kz"), m_register->queuedCount()));

    m_registration = std::make_unique<RegistrationScreen>(m_environment);
    connect(m_registration.get(), &RegistrationScreen::startRequested, this, &Program::startTest);
    connect(m_registration.get(), &RegistrationScreen::closed, this, &Program::finished);
    m_registration->create();
    const QDateTime now = QDateTime::currentDateTime();
    for (const JournalContents& journal : findUnfinishedJournals(journalFolder(OutputDir(texts)))) {
        if (sittingHasStopped(journal, now))
            m_interrupted.append(journal);
    }
    superviseNext();
}

void Program::superviseNext()
{
    while (!m_interrupted.isEmpty()) {
        const JournalContents journal = m_interrupted.takeFirst();
        if (journal.resultsPending() || (journal.canResume() && journal.allAnswered())) {
            makePendingResults(journal);
            return;
        }
        const SupervisorDecision decision = askSupervisor(m_environment, journal);
        if (decision.choice == SupervisorDecision::Later)
            continue;
        if (decision.choice == SupervisorDecision::Resume && !journal.canResume())
            continue;
        TestScreen* test = takeUpSitting(journal, decision);
        if (decision.choice == SupervisorDecision::Resume) {
            m_journal->recordResume(m_interruptedAt, m_consent, journal.secondsLeft);
            test->showTest();
            m_registration->hide();
        } else {
            test->session().endAsItStood(); // results made and shown; closing them comes back here
        }
        return;
    }
    m_registration->show();
    m_registration->raise();
    m_registration->activateWindow();
}

void Program::makePendingResults(const JournalContents& journal)
{
    ExamRecord record = recordFromJournal(journal);
    // The end's day, and its time as the end record has it; when the program stopped right after
    // the last answer, before the end record, the test ended with that answer.
    const QDateTime end = journal.lastRecordTime.toLocalTime();
    record.date = end.date();
    record.endTime = journal.finished ? journal.endTimeText : longTimeText(end.time(), record.language);
    const LanguageFile texts(joinPath(m_environment.programFolder, QStringLiteral("lang/lang.ini")));
    gradeRecord(record, texts);
    m_journal = std::make_unique<JournalWriter>();
    m_journal->resumeFile(journal);
    if (!journal.finished)
        m_journal->recordEnd(EndReason::LastAnswer, journal.secondsLeft, record.endTime);
    m_sitting = startingSitting(record, journal.header.workstation, journal.header.startTime);
    m_sitting.sittingId = journal.header.sittingId;
    m_sitting.journalLastHash = QString::fromLatin1(m_journal->lastLineHash());
    makeResults(record);
    showResults();
}

TestScreen* Program::takeUpSitting(const JournalContents& journal, const SupervisorDecision& decision)
{
    m_interruptedAt = journal.lastRecordTime;
    m_consent = decision.withPassword ? SupervisorConsent::Password : SupervisorConsent::ConfirmedNoPassword;
    ExamRecord record = recordFromJournal(journal);
    record.interruptions.append({m_interruptedAt, QDateTime::currentDateTime(),
                                 decision.choice == SupervisorDecision::Resume, !decision.withPassword});
    auto* test = new TestScreen(m_environment);
    adoptTest(test);
    test->resume(record);
    m_journal = std::make_unique<JournalWriter>();
    m_journal->resumeFile(journal);
    m_sitting = startingSitting(record, journal.header.workstation, journal.header.startTime);
    m_sitting.sittingId = journal.header.sittingId; // its own register row is finished
    test->session().setEvents(this);
    return test;
}

void Program::adoptTest(TestScreen* test)
{
    m_test = test;
    connect(
        test, &TestScreen::resultsRequested, this,
        [this](const ExamRecord& record, const std::shared_ptr<const TextSource>&) { makeResults(record); });
    connect(test, &TestScreen::resultsShowRequested, this, &Program::showResults);
}

bool Program::hasUnfinishedJournal(const Registration& registration) const
{
    const Examinee examinee =
        Examinee::fromEntries(registration.surname, registration.name, registration.patronymic,
                              registration.position, registration.rankText, registration.rankIndex);
    const QString key = localeUpper(sittingKey(examinee.surname, examinee.name, examinee.patronymic));
    const LanguageFile texts(joinPath(m_environment.programFolder, QStringLiteral("lang/lang.ini")));
    for (const JournalContents& journal : findUnfinishedJournals(journalFolder(OutputDir(texts)))) {
        const JournalExaminee& other = journal.header.examinee;
        if (localeUpper(sittingKey(other.serName, other.name, other.lastName)) == key)
            return true;
    }
    return false;
}

void Program::startTest(const Registration& registration)
{
    // A name whose sitting was interrupted gets no fresh draw: the supervisor resumes or finishes
    // that sitting.
    if (hasUnfinishedJournal(registration)) {
        m_environment.boxes->information(QStringLiteral("Внимание"),
                                         QStringLiteral("Вы уже сдавали экзамен!!!"));
        return;
    }
    auto* test = new TestScreen(m_environment);
    adoptTest(test);
    if (!test->compose(registration)) {
        test->release();
        m_test = nullptr;
        return;
    }
    const ExamRecord& record = test->record();
    const LanguageFile texts(joinPath(m_environment.programFolder, QStringLiteral("lang/lang.ini")));
    m_sitting = startingSitting(record, workstationName(), QDateTime::currentDateTime());
    // The journal comes first and carries the register's id of the sitting: whenever the program
    // stops from here on, the sitting is taken up from its journal and finishes its own register row.
    m_sitting.sittingId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    JournalHeader header = journalHeaderOf(record, m_sitting.start);
    header.sittingId = m_sitting.sittingId;
    m_journal = std::make_unique<JournalWriter>();
    m_journal->start(journalFolder(OutputDir(texts)), header);
    const SittingRegister::BeginOutcome begun = m_register->beginSitting(m_sitting);
    if (begun.result == SittingRegister::BeginResult::AlreadyThere) {
        m_journal->discard();
        m_journal.reset();
        test->release();
        m_test = nullptr;
        m_environment.boxes->information(QStringLiteral("Внимание"),
                                         QStringLiteral("Вы уже сдавали экзамен!!!"));
        return;
    }
    if (begun.result == SittingRegister::BeginResult::Unavailable)
        m_environment.boxes->error(begun.problem.message(texts, record.language));
    test->session().setEvents(this);
    test->showTest();
    m_registration->hide();
}

void Program::makeResults(const ExamRecord& record)
{
    auto* results = new ResultsScreen(m_environment, record);
    m_results = results;
    connect(results, &ResultsScreen::closed, this, &Program::endCycle);
    results->build();
    recordFinishedSitting(record, results->sheetPath(), results->protocolPath());
    if (m_journal)
        m_journal->recordResultsMade(QFileInfo(results->sheetPath()).fileName(),
                                     QFileInfo(results->protocolPath()).fileName());
    reportIncompleteJournal(record.language);
}

void Program::onAnswered(int question, int slot, const QString& text, QChar marker, int secondsLeft)
{
    if (m_journal)
        m_journal->recordAnswer(question, slot + 1, text, marker.isNull() ? QString() : QString(marker),
                                secondsLeft);
}

void Program::onPostponed(int question, int secondsLeft)
{
    if (m_journal)
        m_journal->recordPostponement(question, secondsLeft);
}

void Program::onTimeLeft(int secondsLeft)
{
    if (m_journal)
        m_journal->recordTimeLeft(secondsLeft);
}

void Program::onEnded(ExamEnd reason, int secondsLeft, const QString& endTime)
{
    if (!m_journal)
        return;
    if (reason == ExamEnd::AsItStood) {
        m_journal->recordFinishedAsItStood(m_interruptedAt, m_consent, secondsLeft, endTime);
    } else {
        const EndReason ended = reason == ExamEnd::TimeUp       ? EndReason::TimeUp
                                : reason == ExamEnd::ExitButton ? EndReason::ExitButton
                                                                : EndReason::LastAnswer;
        m_journal->recordEnd(ended, secondsLeft, endTime);
    }
    m_sitting.journalLastHash = QString::fromLatin1(m_journal->lastLineHash());
}

void Program::reportIncompleteJournal(const QString& language)
{
    if (!m_journal || m_journal->isComplete())
        return;
    const LanguageFile texts(joinPath(m_environment.programFolder, QStringLiteral("lang/lang.ini")));
    m_environment.boxes->error(texts
                                   .ReadString(language, QStringLiteral("journalIncomplete"),
                                               QStringLiteral("Журнал экзамена неполон: %1"))
                                   .arg(m_journal->problem()));
}

void Program::recordFinishedSitting(const ExamRecord& record, const QString& sheetPath,
                                    const QString& protocolPath)
{
    const LanguageFile texts(joinPath(m_environment.programFolder, QStringLiteral("lang/lang.ini")));
    SittingRow& row = m_sitting;
    row.end = QDateTime::currentDateTime();
    for (size_t i = 0; i < row.questions.size(); ++i) {
        row.questions[i] = record.questionCounts[i];
        row.correct[i] = record.rightCounts[i];
        row.percent[i] = record.percentages[i];
        row.verdict[i] = record.verdicts[i];
    }
    row.passed = record.passed;
    row.interruptions = interruptionLines(record, texts).join(QLatin1Char('\n'));
    if (!sheetPath.isEmpty()) {
        row.sheetFile = QFileInfo(sheetPath).fileName();
        row.sheetSha256 = fileSha256(sheetPath);
    }
    if (!protocolPath.isEmpty()) {
        row.protocolFile = QFileInfo(protocolPath).fileName();
        row.protocolSha256 = fileSha256(protocolPath);
    }
    const SittingRegister::FinishOutcome finished = m_register->finishSitting(row);
    if (finished.result == SittingRegister::FinishResult::Written)
        return;
    QString message = finished.problem.message(texts, record.language);
    if (finished.result == SittingRegister::FinishResult::Queued)
        message = registerQueuedText(texts, record.language, m_register->queue().folder()) +
                  QLatin1Char('\n') + message;
    else
        message += QLatin1Char('\n') + finished.queueError;
    m_environment.boxes->error(message);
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
    m_journal.reset();
    if (ResultsScreen* results = m_results)
        results->deleteLater();
    m_results = nullptr;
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
    if (startCheck && !passStartCheck(programFolder()))
        return 1;

    WidgetMessageBoxes boxes;
    Program program(ScreenEnvironment::system(boxes));
    QObject::connect(&program, &Program::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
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
