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

// The test screen: one examinee's test, full screen and without border. Holds the ExamSession
// (composition, answering, the clock's count) and gives it the screen operations; the clock is
// Timer1, one tick a second. It refuses every request to close it until the results are on view.
// At the end it hands the finished record over (resultsRequested, then resultsShowRequested).
class TestScreen : public QWidget, public TestView
{
    Q_OBJECT
public:
    // Makes the screen. Nothing runs yet.
    explicit TestScreen(ScreenEnvironment environment, QWidget* parent = nullptr);
    ~TestScreen() override;

    // Composition (language, banks, first question) for the registration's entries and the
    // start of the clock. A composition that fails is reported in an error box and false is
    // returned: the screen cannot be used and the caller releases it.
    bool compose(const Registration& registration);
    // Takes up an interrupted test where its record stood and starts the clock.
    void resume(const ExamRecord& record);
    // Shows the screen over the whole primary screen and gives it the keyboard.
    void showTest();
    // Hides the screen and frees it once control returns to the event loop.
    void release();

    // One tick of the clock.
    void tick();
    // A close request while the test runs: refused with "Alt+F4 not enabled".
    void refuseClose();

    ExamSession& session() { return m_session; }
    const ExamRecord& record() const { return m_session.record(); }

    // TestView
    std::shared_ptr<const TextSource> applyLanguage(const QString& code) override;
    void clearQuestion() override;
    void addQuestionLine(const QString& line) override;
    void setChoiceCaption(int choice, const QString& caption) override;
    QString choiceCaption(int choice) const override;
    void setChoiceVisible(int choice, bool visible) override;
    bool choiceSelected(int choice) const override;
    void clearChoiceSelection(int choice) override;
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
    void makeResults() override;
    void hideTest() override;
    void showResults() override;

    // The controls, by their names.
    QWidget* pnlClient = nullptr;
    QGroupBox* grpQuestion = nullptr;
    QPlainTextEdit* mem_vopros = nullptr;
    QGroupBox* grpRb = nullptr;
    std::array<ChoiceButton*, 6> Rb{}; // Rb1 .. Rb6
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
    // The test has ended and its record is finished and graded: the results are to be made
    // (texts: the test language's reader of the language file).
    void resultsRequested(const kevo::ExamRecord& record, std::shared_ptr<const kevo::TextSource> texts);
    // The results are to be shown.
    void resultsShowRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void makeControls();
    ChoiceButton* choice(int number) const;

    ScreenEnvironment m_environment;
    std::unique_ptr<RandomSource> m_random;
    ExamSession m_session;
    QList<QObject*> m_components; // in the order the translation walks them
    bool m_resultsShown = false;  // close requests are accepted only from then on
};

} // namespace kevo
