/*
 * Drives the registration screen as an examinee would and checks what it shows, what it accepts
 * and when it gives way to the test screen. Each test makes the screen through the shared fixture,
 * finds its controls by object name, types, clicks or tabs through them, and then reads back
 * widget state, the recorded message boxes and the current test screen. The scratch installation
 * belongs to the fixture, so a test that needs another language file, question bank or result
 * folder changes it before makeRegistration().
 */
#include "screensfixture.h"

#include "platform/textrules.h"
#include "screens/registrationscreen.h"
#include "screens/testscreen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kevo;
using namespace kevo::testing;

namespace {

// Makes an empty file, with its parent folders, by opening it for writing and letting it close at
// the end of the scope. The ASSERT needs a void function and leaves only this one: on a failed
// open the caller goes on, with the failure recorded.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

using RegistrationScreenTest = ScreensTest;

TEST_F(RegistrationScreenTest, MadeWithTheDesignedWindowControlsAndKazakhRanks)
{
    RegistrationScreen& screen = makeRegistration();
    EXPECT_EQ(program().registrationScreen(), &screen);
    EXPECT_EQ(screen.size(), QSize(523, 453));
    EXPECT_TRUE(screen.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(screen.windowTitle(), "KEVO");

    struct Place
    {
        const char* name;
        QRect rect;
    };
    // geometry() counts from the parent widget, so the position of a control inside a group box is
    // relative to that box and not to the window.
    for (const Place& p : {Place{"GroupBox1", {255, 8, 258, 59}}, Place{"gbFio", {8, 8, 241, 177}},
                           Place{"EdSerName", {8, 28, 225, 27}}, Place{"EdName", {8, 87, 225, 27}},
                           Place{"EdLastName", {8, 139, 225, 27}}, Place{"GroupBox2", {8, 191, 505, 122}},
                           Place{"cbbZvanie", {3, 24, 281, 27}}, Place{"EdDolzhnost", {3, 82, 486, 27}},
                           Place{"btnStart", {103, 366, 321, 33}}, Place{"btnClose", {345, 417, 168, 28}},
                           Place{"grpLang", {255, 80, 258, 74}}, Place{"Image1", {0, 0, 523, 453}}}) {
        EXPECT_EQ(child(&screen, p.name)->geometry(), p.rect) << p.name;
    }

    // Texts from the scratch language file where it has a key, else the designed ones.
    EXPECT_EQ(child<QLabel>(&screen, "lblSerName")->text(), "Тегі:");
    EXPECT_EQ(child<QLabel>(&screen, "lblLastName")->text(), "Очество:");
    EXPECT_EQ(child<QPushButton>(&screen, "btnStart")->text(), "Тестті бастау");
    EXPECT_EQ(child<QPushButton>(&screen, "btnClose")->text(), "Шығу / Выход");
    EXPECT_EQ(child<QLabel>(&screen, "lblFirst")->text(), "ЗАРМ");
    EXPECT_EQ(child<QLabel>(&screen, "lblStates")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    // The font has to be set in pixels: pixelSize() returns -1 for a font sized in points.
    EXPECT_EQ(child<QLabel>(&screen, "lblSerName")->font().pixelSize(), 16);
    EXPECT_TRUE(child<QLabel>(&screen, "lblSerName")->font().bold());

    auto* ranks = child<QComboBox>(&screen, "cbbZvanie");
    ASSERT_EQ(ranks->count(), 15);
    EXPECT_EQ(ranks->itemText(0),
              QString::fromUtf8("\u049A\u0410\u0422\u0410\u0420\u0414\u0410\u0492\u042B"));
    EXPECT_EQ(ranks->itemText(1), QString::fromUtf8("\u041A\u0406\u0428\u0406 СЕРЖАНТ"));
    EXPECT_EQ(ranks->itemText(4), "СТАРШИНА");
    EXPECT_EQ(ranks->itemText(5), "ПРАПОРЩИК");
    EXPECT_EQ(ranks->itemText(14), "ГЕНЕРАЛ-МАЙОР");
    // No rank is preselected. That alone is enough to keep the start button disabled, as the
    // checks below expect on a fresh screen.
    EXPECT_EQ(ranks->currentIndex(), -1);
    EXPECT_TRUE(child<QRadioButton>(&screen, "kz")->isChecked());
    EXPECT_FALSE(child<QPushButton>(&screen, "btnStart")->isEnabled());

    // The folders the rest of the system expects.
    EXPECT_TRUE(QFileInfo(m_install.outputDir() + "result").isDir());
    EXPECT_TRUE(QFileInfo(m_install.outputDir() + "appel").isDir());
    EXPECT_TRUE(QFileInfo(m_install.path("subdivision/kz")).isDir());
    EXPECT_TRUE(QFileInfo(m_install.path("img")).isDir());
    // Making the screen and its folders must go through without a message to the user.
    EXPECT_TRUE(m_boxes.shown.isEmpty());
}

TEST_F(RegistrationScreenTest, TypedLettersBecomeCapitalsWithTheCursorInPlace)
{
    RegistrationScreen& screen = makeRegistration();
    for (const char* name : {"EdSerName", "EdName", "EdLastName", "EdDolzhnost"}) {
        auto* edit = child<QLineEdit>(&screen, name);
        // The sample mixes Russian letters with the additional Kazakh ones, so a conversion that
        // knows only the Russian alphabet fails here.
        typeText(edit, QString::fromUtf8("иванов әғқңөұүһі"));
        EXPECT_EQ(edit->text(), QString::fromUtf8("ИВАНОВ ӘҒҚҢӨҰҮҺІ")) << name;
        EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << name;

        // A letter typed in the middle stays where it was typed, the cursor behind it.
        edit->setCursorPosition(3);
        // Position 3 lies behind ИВА, so the letter gives ИВАЖНОВ and the cursor belongs at 4.
        // Replacing the whole text with setText() would throw the cursor to the end, so a
        // conversion done that way has to put it back.
        typeText(edit, QString::fromUtf8("ж"));
        EXPECT_EQ(edit->text(), QString::fromUtf8("ИВАЖНОВ ӘҒҚҢӨҰҮҺІ")) << name;
        EXPECT_EQ(edit->cursorPosition(), 4) << name;
    }

    // Pasted text too.
    auto* edit = child<QLineEdit>(&screen, "EdName");
    // The loop left text in this field with the cursor in its middle; without clearing it the
    // pasted name would land inside the old one.
    edit->clear();
    QApplication::clipboard()->setText(QString::fromUtf8("пётр-әлі"));
    edit->paste();
    EXPECT_EQ(edit->text(), QString::fromUtf8("ПЁТР-ӘЛІ"));
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
}

// An entry counts as soon as it holds a character, even a blank, and a rank as soon as its index
// is not -1. The rows empty one entry at a time, then try fields of blanks only; ranks 0 and 14
// are both ends of the list of 15.
TEST_F(RegistrationScreenTest, StartButtonNeedsAllFiveEntriesUntrimmed)
{
    RegistrationScreen& screen = makeRegistration();
    struct Row
    {
        const char* serName;
        const char* name;
        const char* lastName;
        int rank;
        const char* position;
        bool enabled;
    };
    const Row rows[] = {
        {"А", "Б", "В", 0, "Г", true},    {"", "Б", "В", 0, "Г", false},   {"А", "", "В", 0, "Г", false},
        {"А", "Б", "", 0, "Г", false},    {"А", "Б", "В", -1, "Г", false}, {"А", "Б", "В", 0, "", false},
        {"   ", "Б", "В", 14, "Г", true}, {"А", " ", " ", 3, " ", true},
    };
    for (const Row& row : rows) {
        // The rows share one screen, so each has to start from empty entries; otherwise what an
        // earlier row typed could stand in for the entry this row leaves out.
        screen.clearEntries();
        fillIn(QString::fromUtf8(row.serName), QString::fromUtf8(row.name), QString::fromUtf8(row.lastName),
               row.rank, QString::fromUtf8(row.position));
        EXPECT_EQ(child<QPushButton>(&screen, "btnStart")->isEnabled(), row.enabled)
            << row.serName << "|" << row.name << "|" << row.lastName << "|" << row.rank << "|"
            << row.position;
    }

    // Emptying a field again disables it; clearEntries empties everything.
    child<QLineEdit>(&screen, "EdName")->clear();
    // The last row left the button enabled, so this shows the change back to disabled and not just
    // a state it already had.
    EXPECT_FALSE(child<QPushButton>(&screen, "btnStart")->isEnabled());
    screen.clearEntries();
    EXPECT_TRUE(child<QLineEdit>(&screen, "EdSerName")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>(&screen, "cbbZvanie")->currentIndex(), -1);
}

// Names are the same in both languages and survive the switch. Rank and position are worded in one
// language, so they are emptied, which disables the start button until they are entered again.
TEST_F(RegistrationScreenTest, LanguageSwitchKeepsNamesAndEmptiesRankAndPosition)
{
    RegistrationScreen& screen = makeRegistration();
    fillIn("иванов", "иван", "иванович", 5, "инспектор");
    // The button must be enabled before the switch, or finding it disabled afterwards would prove
    // nothing.
    ASSERT_TRUE(child<QPushButton>(&screen, "btnStart")->isEnabled());

    QTest::mouseClick(child<QRadioButton>(&screen, "ru"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(&screen, "EdSerName")->text(), "ИВАНОВ");
    EXPECT_EQ(child<QLineEdit>(&screen, "EdName")->text(), "ИВАН");
    EXPECT_EQ(child<QLineEdit>(&screen, "EdLastName")->text(), "ИВАНОВИЧ");
    auto* ranks = child<QComboBox>(&screen, "cbbZvanie");
    // The list is refilled with the ranks of the new language, 15 as before, and the selection at
    // index 5 is dropped instead of carried over.
    EXPECT_EQ(ranks->currentIndex(), -1);
    EXPECT_EQ(ranks->itemText(0), "РЯДОВОЙ");
    EXPECT_EQ(ranks->itemText(6), "СТАРШИЙ ПРАПОРЩИК");
    EXPECT_EQ(ranks->count(), 15);
    EXPECT_TRUE(child<QLineEdit>(&screen, "EdDolzhnost")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>(&screen, "btnStart")->isEnabled());

    // Russian texts where "ru" has them; the Kazakh caption stays where it has none.
    EXPECT_EQ(child<QLabel>(&screen, "lblSerName")->text(), "Фамилия:");
    EXPECT_EQ(child<QPushButton>(&screen, "btnStart")->text(), "Тестті бастау");
    // The field is named by its label for assistive tools.
    EXPECT_EQ(child<QLabel>(&screen, "lblSerName")->buddy(), child(&screen, "EdSerName"));
    EXPECT_EQ(child(&screen, "EdSerName")->accessibleName(), "Фамилия:");
    EXPECT_TRUE(QFileInfo(m_install.path("subdivision/ru")).isDir());

    QTest::mouseClick(child<QRadioButton>(&screen, "kz"), Qt::LeftButton);
    EXPECT_EQ(ranks->itemText(0), QString::fromUtf8("ҚАТАРДАҒЫ"));
    // The accessible name follows the label's text at each switch, not only when the screen is
    // made.
    EXPECT_EQ(child(&screen, "EdSerName")->accessibleName(), "Тегі:");
}

TEST_F(RegistrationScreenTest, WithoutLanguageFileTheDesignedTextsStay)
{
    // The file has to go before the screen is made, because the texts are checked straight after
    // that with no language switch between.
    QFile::remove(m_install.path("lang/lang.ini"));
    RegistrationScreen& screen = makeRegistration();
    EXPECT_EQ(child<QPushButton>(&screen, "btnStart")->text(), "Тестті бастау / Начать тестирование");
    EXPECT_EQ(child<QPushButton>(&screen, "btnClose")->text(), "Шығу / Выход");
    // The label is Russian although the screen starts in Kazakh: with no file to translate it, it
    // keeps its designed text. With the file it reads "Тегі:" from the start.
    EXPECT_EQ(child<QLabel>(&screen, "lblSerName")->text(), "Фамилия:");
    EXPECT_EQ(child<QLabel>(&screen, "lblStates")->text(), "Нелдорская область");
    EXPECT_EQ(child<QRadioButton>(&screen, "kz")->text(), "Қазақша");
}

// An examinee is refused when the result folder itself has an entry named surname_name, then the
// third name, and ".pdf". Upper and lower case and blanks around the typed names make no
// difference, and a folder counts like a file. Other folders, deeper levels, other joining
// characters and another order of the parts do not match.
TEST_F(RegistrationScreenTest, RepeatCheckSearchesTheResultFolderByTheSheetName)
{
    struct Row
    {
        const char* what;
        const char* serName; // typed
        const char* entry;   // made below OutputDir; a trailing "/" makes a folder
        bool refused;
    };
    // The sheet name as the program itself builds it for a surname with a separator in it. The row
    // without an entry uses it, so the search and the naming of sheets must agree on how the
    // separator is replaced.
    const QString sheet = examineeFileName("ИВА/НОВ", "ИВАН", "ИВАНОВИЧ", ".pdf");
    const Row rows[] = {
        {"lower-case file, names typed with blanks", "  иванов  ", "result/иванов_иван_иванович.pdf", true},
        {"the sheet as written, in capitals", "иванов", "result/ИВАНОВ_ИВАН_ИВАНОВИЧ.PDF", true},
        {"a folder of that name", "иванов", "result/ИВАНОВ_ИВАН_ИВАНОВИЧ.PDF/", true},
        {"the sheet in another folder", "иванов", "appel/ИВАНОВ_ИВАН_ИВАНОВИЧ.PDF", false},
        {"the sheet one level deeper", "иванов", "result/old/ИВАНОВ_ИВАН_ИВАНОВИЧ.PDF", false},
        {"parts joined by blanks", "иванов", "result/ИВАНОВ ИВАН ИВАНОВИЧ.PDF", false},
        {"parts in another order", "иванов", "result/ИВАН_ИВАНОВ_ИВАНОВИЧ.PDF", false},
        {"a separator in the name gives the safe sheet name", "ива/нов", nullptr, true},
        {"a separator in the name never reaches a subfolder", "ива/нов", "result/ИВА/НОВ_ИВАН_ИВАНОВИЧ.PDF",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from an empty output folder, so that only its own entry can cause a
        // refusal.
        QDir(m_install.outputDir()).removeRecursively();
        const QString entry = row.entry ? QString::fromUtf8(row.entry) : "result/" + sheet;
        if (entry.endsWith('/'))
            QDir().mkpath(m_install.outputDir() + entry);
        else
            touch(m_install.outputDir() + entry);

        // The screen is made after the entry, so the row also covers a sheet that was there before
        // the program opened the screen.
        RegistrationScreen& screen = makeRegistration();
        // A refused row leaves its message box in the list; without clearing it the counts below
        // would include boxes of earlier rows.
        m_boxes.shown.clear();
        fillIn(QString::fromUtf8(row.serName), "иван", "  иванович", 2, "инспектор");
        pressStart();
        if (row.refused) {
            ASSERT_EQ(m_boxes.shown.size(), 1);
            EXPECT_EQ(m_boxes.shown[0].caption, "Внимание");
            EXPECT_EQ(m_boxes.shown[0].text, "Вы уже сдавали экзамен!!!");
            EXPECT_EQ(testScreen(), nullptr);
            EXPECT_TRUE(screen.isVisible());
            // A refusal leaves the entries in place, so the examinee can correct a name without
            // typing everything again.
            EXPECT_EQ(child<QLineEdit>(&screen, "EdName")->text(), "ИВАН");
        } else {
            EXPECT_TRUE(m_boxes.shown.isEmpty());
            ASSERT_NE(testScreen(), nullptr);
            EXPECT_TRUE(testScreen()->isVisible());
            EXPECT_FALSE(screen.isVisible());
            // The test screen must be gone before the next row, whose check for a null
            // testScreen() would otherwise find this one.
            testScreen()->release();
            flushReleases();
        }
    }
}

TEST_F(RegistrationScreenTest, CompositionFailureReturnsWithEntriesKept)
{
    // The bank is made too small before the start, so the names and the repeat check pass and the
    // failure comes only when the questions are put together.
    m_install.writeBank("kz", "ovd", 4); // 10 needed
    RegistrationScreen& screen = makeRegistration();
    fillIn("иванов", "иван", "иванович", 5, "инспектор");
    pressStart();

    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown[0].kind, ShownBox::Error);
    // The message has to name the bank that fell short, so that whoever looks after the
    // installation knows which one to fill.
    EXPECT_TRUE(m_boxes.shown[0].text.contains("ovd")) << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(testScreen(), nullptr);
    flushReleases();
    // testScreen() being null only tells that the program holds none. A half-made window left
    // behind would still be among the top-level widgets, so these are searched once the pending
    // releases have run.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TestScreen*>(window), nullptr);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(child<QLineEdit>(&screen, "EdSerName")->text(), "ИВАНОВ");
    EXPECT_EQ(child<QComboBox>(&screen, "cbbZvanie")->currentIndex(), 5);
    EXPECT_EQ(child<QLineEdit>(&screen, "EdDolzhnost")->text(), "ИНСПЕКТОР");
    EXPECT_TRUE(child<QPushButton>(&screen, "btnStart")->isEnabled());
}

TEST_F(RegistrationScreenTest, KeyboardAloneFillsInAndStarts)
{
    RegistrationScreen& screen = makeRegistration();
    screen.activateWindow();
    // focusWidget() is null while no window of the application is active, and the steps below use
    // it unchecked, so the test stops here if the window does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    auto* surname = child<QLineEdit>(&screen, "EdSerName");
    surname->setFocus();
    typeText(surname, "а");
    QStringList order{QApplication::focusWidget()->objectName()};
    // Four tabs lead from the surname to the position, and each stop is filled in on the way:
    // letters in the line edits, Down in the rank list.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            typeText(edit, "б");
        if (auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget()))
            QTest::keyClick(combo, Qt::Key_Down);
        order << QApplication::focusWidget()->objectName();
    }
    // Tab skips disabled widgets, so btnStart is reached only because all five entries are filled
    // by now. The next two stops are btnClose and the language choice.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, QStringList({"EdSerName", "EdName", "EdLastName", "cbbZvanie", "EdDolzhnost", "btnStart",
                                  "btnClose", "ru"}));
    // Focus alone does not change the language.
    EXPECT_TRUE(child<QRadioButton>(&screen, "kz")->isChecked());
    // Down moved the list from no selection, -1, to its first rank.
    EXPECT_EQ(child<QComboBox>(&screen, "cbbZvanie")->currentIndex(), 0);

    // Back to the start button; Enter presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Two steps back from "ru": first btnClose, then btnStart.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "btnStart");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_NE(testScreen(), nullptr);
    EXPECT_TRUE(testScreen()->isVisible());
}

TEST_F(RegistrationScreenTest, OnlyLabelsButtonsAndTheCaptionAreTranslated)
{
    // A key is the form's name followed by the object name; the form's name alone gives the window
    // caption. The keys for the radio button, the list, the line edit and the image are there to
    // be ignored: X, Y, Z and W must not show up anywhere.
    m_install.writeLanguageFile("[kz]\n"
                                "frmSecond=KEVO тест\n"
                                "frmSecondlblZvanie=Атағы:\n"
                                "frmSecondbtnClose=Шығу\n"
                                "frmSecondkz=X\n"
                                "frmSecondcbbZvanie=Y\n"
                                "frmSecondEdSerName=Z\n"
                                "frmSecondImage1=W\n");
    RegistrationScreen& screen = makeRegistration();
    EXPECT_EQ(screen.windowTitle(), "KEVO тест");
    EXPECT_EQ(child<QLabel>(&screen, "lblZvanie")->text(), "Атағы:");
    EXPECT_EQ(child<QPushButton>(&screen, "btnClose")->text(), "Шығу");
    EXPECT_EQ(child<QRadioButton>(&screen, "kz")->text(), "Қазақша");
    // Still no rank selected and no text from the file: the content of an input belongs to the
    // examinee.
    EXPECT_EQ(child<QComboBox>(&screen, "cbbZvanie")->currentText(), "");
    EXPECT_TRUE(child<QLineEdit>(&screen, "EdSerName")->text().isEmpty());
    // The list takes its accessible name from its translated label, not from its own key, which
    // holds Y.
    EXPECT_EQ(child(&screen, "cbbZvanie")->accessibleName(), "Атағы:");
}

TEST_F(RegistrationScreenTest, CloseButtonClosesTheMainWindow)
{
    RegistrationScreen& screen = makeRegistration();
    bool closed = false;
    QObject::connect(&screen, &RegistrationScreen::closed, [&] { closed = true; });
    QTest::mouseClick(child<QPushButton>(&screen, "btnClose"), Qt::LeftButton);
    // The signal tells the rest of the program that the window was closed; hiding the window
    // without it would not be enough.
    EXPECT_TRUE(closed);
    EXPECT_FALSE(screen.isVisible());
}
