#pragma once

// A scratch installation (program folder with lang/lang.ini and encoded banks, output folder
// inside it), boxes that answer themselves and a printer that records, and a fixture that makes
// the registration screen on them. Widgets are found by object name, as a user finds them by
// their place.

#include "core/messageboxes.h"
#include "core/randomsource.h"
#include "journal/journalreader.h"
#include "platform/printer.h"
#include "screens/program.h"
#include "screens/screenenvironment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

#include <QWidget>

namespace kevo {
class RegistrationScreen;
class TestScreen;
class ResultsScreen;
} // namespace kevo

namespace kevo::testing {

// A generator with a fixed seed: the same draws on every run.
class SeededRandom : public RandomSource
{
public:
    void reseed() override { m_engine.seed(20261216u + ++m_reseeds); }
    quint32 below(quint32 n) override { return std::uniform_int_distribution<quint32>(0, n - 1)(m_engine); }

private:
    quint32 m_reseeds = 0;
    std::mt19937 m_engine{20261216u};
};

struct ShownBox
{
    enum Kind { Information, Error } kind;
    QString caption;
    QString text;
};

// Message boxes answered at once. whileOpen runs inside the call, as events run while a real box
// waits for its OK (a test delivers clock ticks from there).
class RecordingBoxes : public MessageBoxes
{
public:
    void information(const QString& caption, const QString& text) override;
    void error(const QString& text) override;

    QList<ShownBox> shown;
    std::function<void(const ShownBox&)> whileOpen;
};

// Accepts every job and records it.
class RecordingPrinter : public Printer
{
public:
    struct Job
    {
        QString path;
        int copies;
    };
    explicit RecordingPrinter(std::shared_ptr<QList<Job>> jobs) : m_jobs(std::move(jobs)) {}
    PrintOutcome printPdf(const QString& pdfPath, int copies, const QString& title) override;

private:
    std::shared_ptr<QList<Job>> m_jobs;
};

// Types text into a widget key by key, as the keyboard does (letters outside ASCII included).
void typeText(QWidget* widget, const QString& text);

// One question block per line group: tag line, question, answers with markers, terminator.
// Question i of key k reads "<k> question i"; its right answer "right <k> i", the wrong ones
// "wrong <k> i a" and "wrong <k> i b".
QString bankText(const QString& key, int questions);
// Encodes decoded bank text the way bank files hold it (six characters per UTF-16 code unit).
QByteArray encodeBank(const QString& text);

class ScratchInstallation
{
public:
    ScratchInstallation();

    // Ends in a separator.
    QString programFolder() const;
    // The output folder named in the language file's section "dir"; ends in a separator.
    QString outputDir() const;
    QString path(const QString& relative) const;

    // Writes lang/lang.ini: the given sections' text, then the "dir" section.
    void writeLanguageFile(const QString& sections);
    // Complete banks of both languages (the quota of each subject, a few more for pravoohr).
    void writeBanks(const QString& lang);
    void writeBank(const QString& lang, const QString& key, int questions);
    // Copies a folder of the built installation (lang, subdivision) into the program folder.
    bool copyFromBuild(const QString& relative);

private:
    QTemporaryDir m_dir;
};

// The texts of the scratch language file used by most tests.
QString standardSections();

class ScreensTest : public ::testing::Test
{
protected:
    ScreensTest();
    ~ScreensTest() override;

    ScreenEnvironment environment();
    // Makes the program's flow on the scratch installation and starts it: the registration screen
    // is made and shown.
    RegistrationScreen& makeRegistration();
    RegistrationScreen& registration() { return *m_program->registrationScreen(); }
    Program& program() { return *m_program; }
    // The test and results screens of the examinee under way, or null.
    TestScreen* testScreen() const { return m_program ? m_program->testScreen() : nullptr; }
    ResultsScreen* resultsScreen() const { return m_program ? m_program->resultsScreen() : nullptr; }

    template <typename T = QWidget> T* child(QWidget* screen, const char* name) const
    {
        T* found = screen ? screen->findChild<T*>(QLatin1String(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Types the entries with the keyboard and picks the rank by its index.
    void fillIn(const QString& serName, const QString& name, const QString& lastName, int rank,
                const QString& position);
    // Presses the start button with the mouse.
    void pressStart();
    // Answers every question by clicks: right when rightAnswer(key, questionNumberInBank) says so.
    // Stops when the test screen has handed over (or after too many steps).
    void answerAll(const std::function<bool(const QString& key, int question)>& rightAnswer);
    // The question on screen as the fixture's banks write it: its bank's key and its number
    // there (0 when the text is not one of theirs).
    struct ShownQuestion
    {
        QString key;
        int number = 0;
    };
    ShownQuestion shownQuestion(TestScreen* test) const;
    // The banks' text of the right answer, or of a wrong one, to question `number` of bank `key`.
    static QString answerText(const QString& key, int number, bool right);
    // Chooses the answer shown with `text` and presses Next.
    void giveAnswer(TestScreen* test, const QString& text);
    // Runs the deferred deletions of released screens.
    static void flushReleases();

    ScratchInstallation m_install;
    RecordingBoxes m_boxes;
    std::shared_ptr<QList<RecordingPrinter::Job>> m_jobs = std::make_shared<QList<RecordingPrinter::Job>>();
    std::unique_ptr<Program> m_program;
    // Decides for the supervisor on interrupted sittings at start; unset, they are left.
    std::function<SupervisorDecision(const StoppedSitting&)> m_supervisor;
    // Decides for the supervisor when a test's journal cannot be started (reason given); unset,
    // the test runs without one.
    std::function<bool(const QString&)> m_withoutJournal;
    // Decides for the supervisor when the register has not vouched for a name (why given);
    // unset, the test starts on the workstation's own check. The screen asks at once unless a
    // test gives the register time.
    std::function<ScreenEnvironment::UnvouchedName(const QString&)> m_unvouchedName;
    std::chrono::milliseconds m_claimPatience{0};
};

} // namespace kevo::testing
