#pragma once

#include "core/verdicts.h"
#include "localisation/languagefile.h"
#include "screens/screenenvironment.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace kevo {

class BackgroundImage;
class TfrmSecond;
class TfrmTest;

// The results screen: made when a test ends; its creation grades the test, writes and prints the
// result sheet and writes the appeal protocol, then it shows the verdicts. Closing it ends the
// examinee's cycle: the test screen is closed and released, the registration screen comes back
// emptied, and this screen is released.
class TfrmLast : public QWidget
{
    Q_OBJECT
public:
    // Makes the screen (client 545 x 489, no border, centred); it becomes frmLast. Nothing runs yet.
    TfrmLast(ScreenEnvironment environment, TfrmSecond* registration, TfrmTest* test,
             QWidget* parent = nullptr);
    ~TfrmLast() override;

    // The build, in order: flag, language, img folder, logo, copied texts, subject captions,
    // verdicts (pravoohr, konst, ovd, korrup, kodeks), result sheet, appeal protocol. An error in
    // a step is shown in an error box and ends the build there; the screen keeps what was done.
    // A logo that cannot be loaded and the sheet's problems (PDF, printer) are reported in boxes
    // without ending it.
    void FormCreate();
    // Opens the reader and translates the caption (key "frmLast") and the button.
    void ChangeLang(const QString& LangSection);
    // The verdict of a subject (see Grader::SchetResult).
    QString SchetResult(int a, int b);
    // The overall flag: false once a graded subject was not passed.
    bool yesno() const { return m_grader ? m_grader->yesno : true; }
    void btnCloseClick();
    // Releases the reader, closes and releases the test screen, shows the registration screen
    // (which empties itself) and releases this screen.
    void FormClose();

    // Where the files of this test went (empty when the step did not get that far).
    const QString& sheetPath() const { return m_sheetPath; }
    const QString& protocolPath() const { return m_protocolPath; }

    // The controls, by their names.
    BackgroundImage* Img = nullptr;
    QFrame* gbHeader = nullptr;
    QLabel* lblFirst = nullptr;
    QLabel* lblStates = nullptr;
    QFrame* gbFirst = nullptr;
    QLabel* lblSerName = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblLastName = nullptr;
    QFrame* gbSecond = nullptr;
    QLabel* lblDolzhnost = nullptr;
    QLabel* lblZvanie = nullptr;
    QFrame* gbResult = nullptr;
    QLabel* lblKonst = nullptr;
    QLabel* lblResultKonst = nullptr;
    QLabel* lblPravoohr = nullptr;
    QLabel* lblResultPravoohr = nullptr;
    QLabel* lblOvd = nullptr;
    QLabel* lblResultOvd = nullptr;
    QLabel* lblKorrup = nullptr;
    QLabel* lblResultKorrup = nullptr;
    QLabel* lblKodeks = nullptr;
    QLabel* lblResultKodeks = nullptr;
    QLabel* lblLogic = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void makeControls();
    void build();
    void produceSheet();
    void writeProtocol();
    void release();

    ScreenEnvironment m_environment;
    QPointer<TfrmSecond> m_registration;
    QPointer<TfrmTest> m_test;
    std::shared_ptr<LanguageFile> m_langIniFile;
    std::optional<Grader> m_grader;
    QList<QObject*> m_components; // in the order ChangeLang walks them
    QString m_sheetPath;
    QString m_protocolPath;
    bool m_closed = false;
};

} // namespace kevo
