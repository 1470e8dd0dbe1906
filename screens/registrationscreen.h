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

// The registration screen, the program's main window: the examinee's entries and the language.
// The start button asks for a test (startRequested); the program has the sitting admit the
// examinee and makes the test screen. The entries stay until the screen is shown again.
class RegistrationScreen : public QWidget
{
    Q_OBJECT
public:
    // Makes the screen (client 523 x 453, no border, centred); create() is the caller's next step.
    explicit RegistrationScreen(ScreenEnvironment environment, QWidget* parent = nullptr);
    ~RegistrationScreen() override;

    // Applies "kz", makes program folder + img (one level), loads img/logo.jpg over the built-in
    // emblem; a logo that cannot be loaded is reported in an error box and the screen is made.
    void create();
    // Empties the four edits, unselects the rank, disables the start button.
    void clearEntries();
    // Translation by the key scheme, the output folders and program folder + subdivision/<code>,
    // the rank list of the code (none selected), position emptied, start disabled.
    void applyLanguage(const QString& code);
    // Enables the start button exactly when surname, name, patronymic (untrimmed), rank and
    // position are all given.
    void updateStartButton();
    // The start button: asks for a test with the entries (startRequested); the sitting decides
    // whether the examinee may sit.
    void start();

    // While the register checks the name (text: what the screen says): the text above the start
    // button, the start button disabled; hidden again, the start button follows the entries.
    void showClaimWaiting(const QString& text);
    void hideClaimWaiting();

    // The entries as they stand.
    Registration registration() const;

    // The two rank lists (15 entries each, same order of seniority).
    static QStringList rankList(const QString& code);

private:
    // The controls, by their object names (the language file's keys; tests find them by those).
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
    QLabel* lblClaim = nullptr; // the register's check of the name, while it waits

Q_SIGNALS:
    // The entries passed the repeat check: a test is to be made for them.
    void startRequested(const kevo::Registration& registration);
    // The screen has closed: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void makeControls();

    ScreenEnvironment m_environment;
    std::unique_ptr<LanguageFile> m_langIniFile;
    QList<QObject*> m_components; // in the order the translation walks them
};

} // namespace kevo
