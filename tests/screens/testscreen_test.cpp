/*
 * Drives a running test through its own widgets and checks what the examinee sees, what the record
 * holds and when the results take over. Each case begins with startTest(), which fills in the
 * registration form and presses start. The cases about time put the session's clock just before a
 * boundary and call tick() themselves, so none has to wait for real minutes. Message boxes are
 * collected in m_boxes.shown, and the whileOpen hook runs code while a box is still open, which is
 * how ticks and close requests are made to overlap with a box.
 */
#include "screensfixture.h"

#include "questionpanel/choicebutton.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kevo;
using namespace kevo::testing;

namespace {

class TestScreenTest : public ScreensTest
{
protected:
    // The surname and the post go in with stray spaces and in lower case on purpose: the first
    // case expects them trimmed and in capitals on the test screen. Rank 5 is the one that screen
    // shows as "ПРАПОРЩИК".
    TestScreen& startTest()
    {
        makeRegistration();
        fillIn("  иванов ", "иван", "иванович", 5, " инспектор ");
        pressStart();
        EXPECT_NE(testScreen(), nullptr);
        return *testScreen();
    }

    // Goes through Rb1 to Rb6 by number, so the list says which buttons are in use but nothing
    // about their order on the screen; positions need a check of y(). isVisibleTo() leaves aside
    // whether the test window itself is on view.
    QStringList visibleChoices(TestScreen& test)
    {
        QStringList names;
        for (int i = 1; i <= 6; ++i) {
            auto* rb = child<QAbstractButton>(&test, QStringLiteral("Rb%1").arg(i).toLatin1().constData());
            if (rb->isVisibleTo(&test))
                names << rb->objectName();
        }
        return names;
    }

    // Sets the time left, as seconds: 0, 5, 1 becomes 301, and the next tick brings it to 300,
    // shown as "0:5:0".
    void setClock(TestScreen& test, int hours, int minutes, int seconds)
    {
        test.session().setClock(hours * 3600 + minutes * 60 + seconds);
    }

    // Counts among all top-level windows, because resultsScreen() gives back a single screen and
    // could not show that a second one was opened.
    int resultScreens()
    {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += qobject_cast<ResultsScreen*>(window) != nullptr;
        return count;
    }
};

} // namespace

TEST_F(TestScreenTest, ComposedTestOnAFullScreenWithTheFirstQuestion)
{
    TestScreen& test = startTest();
    EXPECT_TRUE(test.isVisible());
    EXPECT_FALSE(registration().isVisible());
    EXPECT_TRUE(test.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(test.isFullScreen());
    EXPECT_EQ(test.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(child(&test, "pnlRight")->width(), 265);
    // QRect::bottom() is top + height - 1, so a bar flush with the lower edge ends at height() - 1
    // and not at height().
    EXPECT_EQ(child(&test, "ProgBar")->geometry().bottom(), test.height() - 1);
    EXPECT_EQ(child(&test, "ProgBar")->width(), test.width());

    // Translated where the language file has a key, designed otherwise; then filled by composition.
    EXPECT_EQ(child<QGroupBox>(&test, "grpQuestion")->title(), "Сұрақ");
    EXPECT_EQ(child<QPushButton>(&test, "btnNext")->text(), "Жауап беру...");
    EXPECT_EQ(child<QPushButton>(&test, "btnPrev")->text(), "Оставить, ответить позже");
    EXPECT_EQ(child<QGroupBox>(&test, "grpTime")->title(), "Время");
    EXPECT_EQ(child<QGroupBox>(&test, "grpRb")->title(), "ҚР Конституциясы");
    EXPECT_EQ(child<QLabel>(&test, "lblNumberQuestion")->text(), "1");
    // The label keeps this text until the first tick; only then does the time left appear.
    EXPECT_EQ(child<QLabel>(&test, "lblTime")->text(), "00");
    EXPECT_EQ(child<QLabel>(&test, "lblSerName")->text(), "ИВАНОВ");
    EXPECT_EQ(child<QLabel>(&test, "lblDolzhnost")->text(), "ИНСПЕКТОР");
    EXPECT_EQ(child<QLabel>(&test, "lblZvanie")->text(), "ПРАПОРЩИК");
    EXPECT_TRUE(child<QPlainTextEdit>(&test, "mem_vopros")->toPlainText().startsWith("konst question "));
    EXPECT_TRUE(child<QPlainTextEdit>(&test, "mem_vopros")->isReadOnly());
    EXPECT_EQ(child(&test, "mem_vopros")->palette().color(QPalette::Base), QColor(166, 202, 240));
    // This question uses three of the six buttons, and they need not begin at Rb1: here the first
    // answer stands on Rb2.
    EXPECT_EQ(visibleChoices(test), QStringList({"Rb2", "Rb3", "Rb4"}));
    EXPECT_FALSE(child(&test, "BitBtn1")->isVisibleTo(&test));
    // Answering needs a choice, postponing does not, so at the start only the second button is
    // enabled.
    EXPECT_FALSE(child(&test, "btnNext")->isEnabled());
    EXPECT_TRUE(child(&test, "btnPrev")->isEnabled());
    EXPECT_EQ(child<QProgressBar>(&test, "ProgBar")->maximum(), 70);
    EXPECT_EQ(child<QProgressBar>(&test, "ProgBar")->value(), 0);
    auto* timer = test.findChild<QTimer*>("Timer1");
    // An assertion that ends the case here, since the next lines dereference the pointer.
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_EQ(test.findChild<QAction*>("AltF4")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));

    // Choices shown in slot order, top to bottom.
    EXPECT_LT(child(&test, "Rb2")->y(), child(&test, "Rb3")->y());
    EXPECT_LT(child(&test, "Rb3")->y(), child(&test, "Rb4")->y());
}

// The question number and the progress count different things: the number moves on with every
// question left behind, the progress only with an answer. After one postponed and one answered
// question the label reads 3 while the bar stands at 1.
TEST_F(TestScreenTest, ClicksAndDoubleClicksSelectPostponeMovesOn)
{
    TestScreen& test = startTest();
    auto* next = child<QPushButton>(&test, "btnNext");
    auto* rb3 = child<ChoiceButton>(&test, "Rb3");
    QTest::mouseClick(rb3, Qt::LeftButton);
    EXPECT_TRUE(rb3->isChecked());
    EXPECT_TRUE(next->isEnabled());

    // The choice made on Rb3 is dropped by postponing: nothing is recorded, and the same button
    // comes back unchecked for the next question.
    QTest::mouseClick(child<QPushButton>(&test, "btnPrev"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(&test, "lblNumberQuestion")->text(), "2");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(rb3->isChecked());
    EXPECT_EQ(test.record().answeredCount, 0);

    // The spy counts only signals emitted after it is built, so it must stand before the double
    // click.
    QSignalSpy doubleClicks(child<ChoiceButton>(&test, "Rb4"), &ChoiceButton::doubleClicked);
    QTest::mouseDClick(child(&test, "Rb4"), Qt::LeftButton);
    EXPECT_EQ(doubleClicks.count(), 1);
    EXPECT_TRUE(next->isEnabled());
    // A double click only selects. The answer is recorded by this separate click.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(test.record().answeredCount, 1);
    EXPECT_EQ(child<QProgressBar>(&test, "ProgBar")->value(), 1);
    EXPECT_EQ(child<QLabel>(&test, "lblNumberQuestion")->text(), "3");
}

TEST_F(TestScreenTest, KeyboardAnswersAQuestion)
{
    TestScreen& test = startTest();
    // Without an active window there is no focus widget, and the keys below would have no
    // receiver.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&test));
    ASSERT_EQ(QApplication::focusWidget(), child(&test, "Rb2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(child<QAbstractButton>(&test, "Rb2")->isChecked());
    // The arrow key moves the focus and the choice together, so Rb3 is checked without another
    // press of the space bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), child(&test, "Rb3"));
    EXPECT_TRUE(child<QAbstractButton>(&test, "Rb3")->isChecked());
    EXPECT_TRUE(child(&test, "btnNext")->isEnabled());

    // Tabs until the button has the focus, at most eight times, so a broken tab order fails at the
    // assertion below instead of looping forever.
    for (int i = 0; i < 8 && QApplication::focusWidget() != child(&test, "btnNext"); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), child(&test, "btnNext"));
    // Read before Return is pressed: the next question puts its own answers on the same buttons.
    const QString chosen = child<QAbstractButton>(&test, "Rb3")->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(test.record().answeredCount, 1);
    EXPECT_EQ(test.record().answers[0].text, chosen);
    // The next question starts with the keyboard on its first choice again.
    EXPECT_EQ(QApplication::focusWidget(), child(&test, "Rb2"));
}

TEST_F(TestScreenTest, WholeTestByClicksHandsOverToTheResults)
{
    TestScreen& test = startTest();
    // The callback says for each question whether to answer it rightly; always true gives the full
    // 20 in pravoohr and 70 answers in all.
    answerAll([](const QString&, int) { return true; });
    EXPECT_FALSE(test.isVisible());
    ASSERT_NE(resultsScreen(), nullptr);
    EXPECT_TRUE(resultsScreen()->isVisible());
    EXPECT_FALSE(test.findChild<QTimer*>("Timer1")->isActive());
    EXPECT_EQ(child<QProgressBar>(&test, "ProgBar")->value(), 70);
    EXPECT_EQ(test.record().rightCount(CategoryId::pravoohr), 20);
    EXPECT_FALSE(child(&test, "btnPrev")->isEnabled());
    EXPECT_EQ(resultScreens(), 1);
}

TEST_F(TestScreenTest, ClockLabelAfterOneTick)
{
    TestScreen& test = startTest();
    auto* timer = test.findChild<QTimer*>("Timer1");
    // A timeout of Timer1 is one tick, counted from the event loop.
    QMetaObject::invokeMethod(timer, "timeout");
    QCoreApplication::processEvents();
    // One second below the full time of 1:10:00, that is 4199 of 4200 seconds. The parts are
    // written without leading zeros.
    EXPECT_EQ(child<QLabel>(&test, "lblTime")->text(), "1:9:59");
    test.tick();
    EXPECT_EQ(child<QLabel>(&test, "lblTime")->text(), "1:9:58");
}

TEST_F(TestScreenTest, WarningAtFiveMinutesAndTheEndOfTime)
{
    TestScreen& test = startTest();
    setClock(test, 0, 5, 1);
    test.tick();
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown[0].caption, "Выход");
    EXPECT_EQ(m_boxes.shown[0].text, "Осталось 5 минут!!!");
    EXPECT_EQ(child<QLabel>(&test, "lblTime")->text(), "0:5:0");
    EXPECT_TRUE(test.isVisible());

    setClock(test, 0, 0, 1);
    bool shownDuringBox = false;
    // The hook runs inside tick(), so the flag records the state while the box is open: the test
    // must stay on view behind it and give way to the results only afterwards.
    m_boxes.whileOpen = [&](const ShownBox&) { shownDuringBox = test.isVisible(); };
    test.tick();
    ASSERT_EQ(m_boxes.shown.size(), 2);
    EXPECT_EQ(m_boxes.shown[1].caption, "Внимание");
    EXPECT_EQ(m_boxes.shown[1].text, "Ваше время закончилось");
    EXPECT_TRUE(shownDuringBox);
    EXPECT_FALSE(test.isVisible());
    EXPECT_FALSE(test.findChild<QTimer*>("Timer1")->isActive());
    ASSERT_NE(resultsScreen(), nullptr);
    EXPECT_TRUE(resultsScreen()->isVisible());
    // No question was answered, so the subject counts as failed.
    EXPECT_EQ(child<QLabel>(resultsScreen(), "lblResultKonst")->text(), "өтпеді");
}

TEST_F(TestScreenTest, TicksGoOnWhileTheWarningWaitsAndTheEndComesOnce)
{
    TestScreen& test = startTest();
    setClock(test, 0, 5, 1);
    // These ticks run nested inside the tick that opened the warning. The clock stands at 300
    // then, so 302 ticks reach zero and go two beyond it; those two must bring neither another box
    // nor another results screen. The check of the text keeps the hook from ticking again when the
    // time-up box opens.
    m_boxes.whileOpen = [&](const ShownBox& box) {
        if (box.text == "Осталось 5 минут!!!") {
            for (int i = 0; i < 302; ++i)
                test.tick();
        }
    };
    test.tick();
    ASSERT_EQ(m_boxes.shown.size(), 2);
    EXPECT_EQ(m_boxes.shown[1].text, "Ваше время закончилось");
    EXPECT_EQ(resultScreens(), 1);
    EXPECT_FALSE(test.isVisible());
    ASSERT_NE(resultsScreen(), nullptr);
    EXPECT_TRUE(resultsScreen()->isVisible());
}

TEST_F(TestScreenTest, CloseRequestsAreRefusedWhileTheTestRuns)
{
    TestScreen& test = startTest();
    // close() returns false when the widget refuses the close event.
    EXPECT_FALSE(test.close());
    EXPECT_TRUE(test.isVisible());
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown[0].caption, "Alt+F4");
    EXPECT_EQ(m_boxes.shown[0].text, "Alt+F4 not enabled");

    // The key combination itself, where the system passes it to the program.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&test));
    QTest::keyClick(&test, Qt::Key_F4, Qt::AltModifier);
    // Exactly one more box: the key combination must not be answered twice, once as a shortcut and
    // once as a close request.
    ASSERT_EQ(m_boxes.shown.size(), 2);
    EXPECT_EQ(m_boxes.shown[1].text, "Alt+F4 not enabled");
    EXPECT_TRUE(test.isVisible());
    EXPECT_TRUE(test.findChild<QTimer*>("Timer1")->isActive());
    EXPECT_EQ(testScreen(), &test);
}

TEST_F(TestScreenTest, CloseRequestsAreRefusedUntilTheResultsAreOnViewWhateverBoxIsOpen)
{
    TestScreen& test = startTest();
    setClock(test, 0, 0, 1);
    bool refusedDuringTimeUpBox = false;
    // Closing from inside the time-up box opens the refusal box, which calls this hook again;
    // comparing the text stops the recursion. Boxes are listed as they open, so the refusal is
    // found at index 1 although it closes first.
    m_boxes.whileOpen = [&](const ShownBox& box) {
        if (box.text == "Ваше время закончилось")
            refusedDuringTimeUpBox = !test.close() && test.isVisible();
    };
    test.tick();
    EXPECT_TRUE(refusedDuringTimeUpBox);
    ASSERT_GE(m_boxes.shown.size(), 2);
    EXPECT_EQ(m_boxes.shown[1].text, "Alt+F4 not enabled");
    ASSERT_NE(resultsScreen(), nullptr);
    EXPECT_TRUE(resultsScreen()->isVisible());
}

TEST_F(TestScreenTest, LongAnswersWrapAndAreNeverCutOff)
{
    TestScreen& test = startTest();
    // Eight sentences test wrapping between words; the run of 120 letters has no place to break,
    // so it tests wrapping inside a word.
    const QString longAnswer =
        QString("Ответ, который намного длиннее строки экрана и потому переносится. ").repeated(8) +
        QString(120, QChar(0x0416));      // and one overlong word
    test.setChoiceCaption(1, longAnswer); // answer 1 stands on Rb2
    for (QSize size : {QSize(1280, 1024), QSize(800, 600), QSize(640, 480)}) {
        test.resize(size);
        // Recomputes the layout at once, so the sizes read below belong to the new window size.
        test.layout()->activate();
        QCoreApplication::processEvents();
        auto* rb = child<ChoiceButton>(&test, "Rb2");
        // Height for the button's actual width is what all its wrapped lines need. The next check,
        // above 80, makes sure the text did wrap, and the last one that the long word did not push
        // the button wider than its group.
        EXPECT_GE(rb->height(), rb->heightForWidth(rb->width())) << size.width();
        EXPECT_GT(rb->heightForWidth(rb->width()), 80) << size.width();
        EXPECT_LE(rb->width(), child(&test, "grpRb")->width()) << size.width();
    }
    auto* rb = child<ChoiceButton>(&test, "Rb2");
    // Half the width must need more height, which shows that the height is worked out from the
    // width given.
    EXPECT_GT(rb->heightForWidth(300), rb->heightForWidth(600));
}
