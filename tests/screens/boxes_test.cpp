#include "screensfixture.h"

#include "screens/registrationscreen.h"
#include "screens/testscreen.h"
#include "screens/widgetmessageboxes.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kevo;
using namespace kevo::testing;

namespace {

// Watches for the application's modal message box; once `ready` says so (or after a generous
// limit, so a fault cannot hang the run), records the box and presses its OK button.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(std::function<bool()> ready) : m_ready(std::move(ready))
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_poll.start();
        m_limit = QDeadlineTimer(10000);
    }

    QString caption;
    QString text;
    int buttons = 0;
    bool readyInTime = false;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        const bool ready = m_ready();
        if (!ready && !m_limit.hasExpired())
            return;
        readyInTime = ready;
        caption = box->windowTitle();
        text = box->text();
        buttons = int(box->buttons().size());
        m_poll.stop();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }

    std::function<bool()> m_ready;
    QTimer m_poll;
    QDeadlineTimer m_limit;
};

} // namespace

TEST(WidgetMessageBoxes, ModalBoxWithOneOkKeepsTimersRunning)
{
    int ticks = 0;
    QTimer other;
    other.setInterval(1);
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start();
    BoxAnswerer answerer([&] { return ticks >= 5; });

    WidgetMessageBoxes boxes;
    boxes.information("Внимание", "Вы уже сдавали экзамен!!!");
    EXPECT_TRUE(answerer.readyInTime);
    EXPECT_EQ(answerer.caption, "Внимание");
    EXPECT_EQ(answerer.text, "Вы уже сдавали экзамен!!!");
    EXPECT_EQ(answerer.buttons, 1);

    BoxAnswerer errorAnswerer([] { return true; });
    boxes.error("Cannot open file");
    EXPECT_EQ(errorAnswerer.caption, "KEVO");
    EXPECT_EQ(errorAnswerer.text, "Cannot open file");
}

using RealBoxes = ScreensTest;

TEST_F(RealBoxes, TheExamClockTicksOnWhileTheWarningBoxIsOpen)
{
    WidgetMessageBoxes realBoxes;
    ScreenEnvironment env = environment();
    env.boxes = &realBoxes;
    m_program = std::make_unique<Program>(env);
    m_program->start();
    fillIn("иванов", "иван", "иванович", 0, "инспектор");
    pressStart();
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);

    auto* clock = child<QLabel>(test, "lblTime");
    auto* timer = test->findChild<QTimer*>("Timer1");
    test->session().setClock(5 * 60 + 2);
    // Ticks come fast here; the warning opens at 0:5:0 and waits for OK. The box is answered only
    // once later ticks have moved the clock on, and the clock is stopped before OK.
    timer->setInterval(1);
    bool answered = false;
    BoxAnswerer answerer([&] {
        if (clock->text() == "0:5:0" || clock->text() == "0:5:1")
            return false;
        timer->stop();
        answered = true;
        return true;
    });
    QDeadlineTimer limit(15000);
    while (answerer.caption.isEmpty() && !limit.hasExpired())
        QTest::qWait(10);
    timer->stop();
    EXPECT_TRUE(answerer.readyInTime) << clock->text().toStdString();
    EXPECT_TRUE(answered);
    EXPECT_EQ(answerer.caption, "Выход");
    EXPECT_EQ(answerer.text, "Осталось 5 минут!!!");
    EXPECT_TRUE(test->isVisible());
}
