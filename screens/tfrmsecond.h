#pragma once

#include "core/examsession.h"
#include "localisation/languagefile.h"
#include "screens/screenenvironment.h"

#include <QList>
#include <QWidget>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kevo {

class BackgroundImage;

// The registration screen, the program's main window: the examinee's entries, the language, the
// repeat check and the hand-over to a new test screen. The entries stay in its controls until it
// is shown again; the test and results screens read them there.
class TfrmSecond : public QWidget
{
    Q_OBJECT
public:
    // Makes the screen (client 523 x 453, no border, centred); FormCreate is the caller's next step.
    explicit TfrmSecond(ScreenEnvironment environment, QWidget* parent = nullptr);
    ~TfrmSecond() override;

    // Applies "kz", makes program folder + img (one level), loads img/logo.jpg over the built-in
    // emblem; a logo that cannot be loaded is reported in an error box and the screen is made.
    void FormCreate();
    // Empties the four edits, unselects the rank, disables the start button.
    void FormShow();
    // Translation by the key scheme, the output folders and program folder + subdivision/<code>,
    // the rank list of the code (none selected), position emptied, start disabled.
    void ChangeLang(const QString& LangSection);
    // Enables the start button exactly when surname, name, patronymic (untrimmed), rank and
    // position are all given.
    void CheckFullWrite();
    void kzClick();
    void ruClick();
    // Refuses a second test for a name whose result sheet lies in OutputDir + "result"; else makes
    // a new test screen and shows it in place of this one. A test that cannot be composed is
    // reported, released, and this screen stays with its entries.
    void btnStartClick();
    // Closes the screen, which ends the program.
    void btnCloseClick();

    // Whether OutputDir + "result" holds an entry (file or folder, hidden ones included) whose
    // name is the sheet name of the trimmed surname, name and patronymic, compared in capitals.
    bool hasEarlierSheet() const;

    // What composition reads from this screen.
    Registration registration() const;
    const ScreenEnvironment& environment() const { return m_environment; }
    // The reader of the language applied last.
    const LanguageFile& LangIniFile() const { return *m_langIniFile; }

    // The two rank lists (15 entries each, same order of seniority).
    static QStringList rankList(const QString& code);

    // The controls, by their names; the other screens read them.
    BackgroundImage* Image1 = nullptr;
    QFrame* GroupBox1 = nullptr;
    QLabel* lblFirst = nullptr;
    QLabel* lblStates = nullptr;
    QFrame* gbFio = nullptr;
    QLabel* lblSerName = nullptr;
    QLineEdit* EdSerName = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* EdName = nullptr;
    QLabel* lblLastName = nullptr;
    QLineEdit* EdLastName = nullptr;
    QFrame* GroupBox2 = nullptr;
    QLabel* lblZvanie = nullptr;
    QComboBox* cbbZvanie = nullptr;
    QLabel* lblDolzhnost = nullptr;
    QLineEdit* EdDolzhnost = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnClose = nullptr;
    QFrame* grpLang = nullptr;
    QRadioButton* kz = nullptr;
    QRadioButton* ru = nullptr;

Q_SIGNALS:
    // The screen has closed: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void makeControls();

    ScreenEnvironment m_environment;
    std::unique_ptr<LanguageFile> m_langIniFile;
    QList<QObject*> m_components; // in the order ChangeLang walks them
};

} // namespace kevo
