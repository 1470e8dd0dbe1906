#pragma once

#include "core/examsession.h"
#include "core/testview.h"
#include "screens/screenenvironment.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kevo {

class ChoiceButton;
class QuestionPanel;

// The test screen: one examinee's test, full screen and without border. Shows the exam session it
// is handed (the sitting owns it), gives it the screen operations and passes on the examinee's
// clicks; the clock is Timer1, one tick a second. It refuses every request to close it until the
// results are on view (resultsShowRequested).
class TestScreen : public QWidget, public TestView
{
    Q_OBJECT
public:
    // Makes the screen. Nothing runs yet.
    explicit TestScreen(ScreenEnvironment environment, QWidget* parent = nullptr);
    ~TestScreen() override;

    // The session this screen shows; it must outlive the screen's use of it.
    void attach(ExamSession& session) { m_session = &session; }
    // Starts the exam clock.
    void startClock();
    // Shows the screen over the whole primary screen and gives it the keyboard.
    void showTest();
    // Hides the screen and frees it once control returns to the event loop.
    void release();

    // One tick of the clock.
    void tick();
    // A close request while the test runs: refused with "Alt+F4 not enabled".
    void refuseClose();

    ExamSession& session() { return *m_session; }
    const ExamRecord& record() const { return m_session->record(); }

    // TestView
    std::shared_ptr<const TextSource> applyLanguage(const QString& code) override;
    void clearQuestion() override;
    void addQuestionLine(const QString& line) override;
    void setChoiceCaption(int choice, const QString& caption) override;
    void setChoiceVisible(int choice, bool visible) override;
    int chosenAnswer() const override;
    void clearChoiceSelection() override;
    QString answersCaption() const override;
    void setAnswersCaption(const QString& caption) override;
    void setNumberLabel(const QString& text) override;
    void setTimeLabel(const QString& text) override;
    void showExaminee(const Examinee& examinee) override;
    void setProgressMaximum(int maximum) override;
    int progressPosition() const override;
    void setProgressPosition(int position) override;
    void setNextEnabled(bool enabled) override;
    void setPrevEnabled(bool enabled) override;
    void stopClock() override;
    bool isTestShown() const override;
    void hideTest() override;
    void showResults() override;

private:
    // The controls, by their object names (the language file's keys; tests find them by those).
    // The question and its answers are the question panel's.
    QuestionPanel* m_panel = nullptr;
    QWidget* pnlClient = nullptr;
    QGroupBox* grpQuestion = nullptr;
    QPlainTextEdit* mem_vopros = nullptr;
    QGroupBox* grpRb = nullptr;
    std::array<ChoiceButton*, 6> Rb{}; // Rb1 .. Rb6; Rb1 is never shown, Rb2 .. Rb6 hold answers 1 .. 5
    QWidget* pnlRight = nullptr;
    QGroupBox* grpInfo = nullptr;
    QLabel* lblSerName = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblLastName = nullptr;
    QLabel* lblZvanie = nullptr;
    QLabel* lblDolzhnost = nullptr;
    QGroupBox* grpKolvoQuestion = nullptr;
    QLabel* lblNumberQuestion = nullptr;
    QGroupBox* grpTime = nullptr;
    QLabel* lblTime = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QProgressBar* ProgBar = nullptr;
    QActionGroup* AL = nullptr;
    QAction* AltF4 = nullptr;
    QTimer* Timer1 = nullptr;

Q_SIGNALS:
    // The test has ended and its results are made: they are to be shown.
    void resultsShowRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void makeControls();

    ScreenEnvironment m_environment;
    ExamSession* m_session = nullptr;
    QList<QObject*> m_components; // in the order the translation walks them
    bool m_resultsShown = false;  // close requests are accepted only from then on
};

} // namespace kevo
