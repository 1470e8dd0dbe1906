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
class TfrmSecond;
class TfrmLast;

// The test screen: one examinee's test, full screen and without border. Holds the ExamSession
// (composition, answering, the clock's count) and gives it the screen operations; the clock is
// Timer1, one tick a second. While the test runs it refuses every request to close it.
class TfrmTest : public QWidget, public TestView
{
    Q_OBJECT
public:
    // Makes the screen for the registration screen's entries; it becomes frmTest. Nothing runs yet.
    TfrmTest(ScreenEnvironment environment, TfrmSecond& registration, QWidget* parent = nullptr);
    ~TfrmTest() override;

    // Composition (language, banks, first question) and the start of the clock. A composition
    // that fails is reported in an error box and false is returned: the screen cannot be used and
    // the caller releases it.
    bool FormCreate();
    // Shows the screen over the whole primary screen and gives it the keyboard.
    void showTest();
    // Hides the screen and frees it once control returns to the event loop; frmTest stops
    // designating it at once.
    void release();

    void Timer1Timer();
    void AltF4Execute();
    void BitBtn1Click();
    // Releases the language reader and stops the clock (the screen has been closed).
    void FormClose();

    ExamSession& session() { return m_session; }
    const ExamState& state() const { return m_session.state(); }
    TfrmSecond* registrationScreen() const { return m_registration; }

    // TestView
    std::shared_ptr<const TextSource> ChangeLang(const QString& code) override;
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
    void setExamineeLabels(const QString& serName, const QString& name, const QString& lastName,
                           const QString& zvanie, const QString& dolzhnost) override;
    void setProgressMaximum(int maximum) override;
    int progressPosition() const override;
    void setProgressPosition(int position) override;
    void setNextEnabled(bool enabled) override;
    void setPrevEnabled(bool enabled) override;
    void stopTimer() override;
    bool isTestShown() const override;
    void createResults() override;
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void makeControls();
    ChoiceButton* choice(int number) const;

    ScreenEnvironment m_environment;
    QPointer<TfrmSecond> m_registration;
    QPointer<TfrmLast> m_results;
    std::unique_ptr<RandomSource> m_random;
    ExamSession m_session;
    QList<QObject*> m_components; // in the order ChangeLang walks them
    bool m_resultsShown = false;  // close requests are accepted only from then on
};

} // namespace kevo
