// The test screen keeps the keyboard and the mouse under a real window manager: an X server
// (Xvfb), openbox and a second window; the window manager's switching keys and mouse gestures,
// sent through the X server, and the second window activated from outside, leave the test screen
// active, in front and on its workspace; at the results screen the keys reach the window manager
// again. Every window the program shows over the running test (the refused Alt+F4, the
// five-minute warning, the time-up box, the failed print and the queued result at the end, the
// question's menu) takes the real mouse, and each box its keys (Return and Space on its OK
// button), with openbox and with no window manager, while no other client can take the keyboard
// or the pointer. The screens run in a child process on the X server
// (this program, running only a LockedSession*Child case); keys and clicks are sent with xdotool.
#include "screens/inputlock.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"
#include "screens/widgetmessageboxes.h"
#include "screensfixture.h"
#include "xsession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstring>
#include <gtest/gtest.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

const char kChildDir[] = "KEVO_LOCKED_SESSION_DIR";
const char kBoxesDir[] = "KEVO_LOCKED_BOXES_DIR";
const char kBoxesEnding[] = "KEVO_LOCKED_BOXES_ENDING";

// Writes a signal file whole, so that the other side never reads it half written.
void signalWith(const QString& dir, const QString& name, const QString& text = QString())
{
    QSaveFile file(QDir(dir).filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

QString centreOf(const QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return QStringLiteral("%1 %2").arg(centre.x()).arg(centre.y());
}

} // namespace

// The window manager's own keys for switching windows and workspaces (openbox's defaults).
const char* const kSwitchingKeys[] = {"alt+Tab",       "alt+shift+Tab", "super+d", "ctrl+alt+Right",
                                      "ctrl+alt+Left", "super+F2",      "alt+F4"};

// The window manager's mouse gestures (openbox's defaults): Alt with the wheel switches the
// workspace, Alt with the middle button lowers the window, Alt with the right button resizes it,
// a right or middle click on the desktop opens its menus; and clicks where another window lies.
const char* const kMouseGestures[] = {"mousemove 512 384 keydown alt click 4 click 4 click 5 keyup alt",
                                      "mousemove 512 384 keydown alt click 5 click 5 keyup alt",
                                      "mousemove 512 384 keydown alt click 2 keyup alt",
                                      "mousemove 512 384 keydown alt click 3 keyup alt",
                                      "mousemove 2 2 click 3",
                                      "mousemove 2 2 click 2",
                                      "mousemove 1000 750 click 1"};

TEST(LockedSession, SwitchingKeysLeaveTheTestScreenActiveAndInFront)
{
    XSession session;
    QString reason;
    if (!session.start(&reason))
        GTEST_SKIP() << reason.toStdString();
    QTemporaryDir signalDir;
    ASSERT_TRUE(signalDir.isValid());

    const auto secondWindow = [&] {
        session.spawn(QStringLiteral("xmessage"),
                      {QStringLiteral("-name"), QStringLiteral("other"), QStringLiteral("another window")});
        return waitFor(
            [&] {
                return session
                    .x(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
                    .contains("0x");
            },
            10);
    };
    // A window mapped while openbox is still taking over the screen may go unmanaged: one more.
    ASSERT_TRUE(secondWindow() || secondWindow()) << "the second window never appeared";

    QProcessEnvironment childEnv;
    childEnv.insert(QLatin1String(kChildDir), signalDir.path());
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess* child = session.spawn(QCoreApplication::applicationFilePath(),
                                    {QStringLiteral("--gtest_filter=LockedSessionChild.*")}, childEnv);
    const auto signalled = [&](const char* name) {
        return QFile::exists(QDir(signalDir.path()).filePath(QLatin1String(name)));
    };
    ASSERT_TRUE(waitFor([&] { return signalled("test-shown") || child->state() != QProcess::Running; }, 60) &&
                signalled("test-shown"))
        << child->readAll().toStdString();
    const qint64 childPid = child->processId();
    ASSERT_TRUE(waitFor([&] { return session.activePid() == childPid; }))
        << "the test screen never became active";
    const QByteArray testWindow = session.activeWindow();
    const QByteArray desktop = session.desktop();

    for (const char* keys : kSwitchingKeys) {
        session.key(keys);
        QThread::msleep(300);
        EXPECT_EQ(session.activeWindow(), testWindow) << keys;
        EXPECT_EQ(session.topWindow(), testWindow) << keys;
        EXPECT_EQ(session.desktop(), desktop) << keys;
    }
    for (const char* gesture : kMouseGestures) {
        session.xdotool(gesture);
        QThread::msleep(300);
        EXPECT_EQ(session.activeWindow(), testWindow) << gesture;
        EXPECT_EQ(session.topWindow(), testWindow) << gesture;
        EXPECT_EQ(session.desktop(), desktop) << gesture;
    }
    // Another client activates the second window: the test screen comes back in front, active.
    const QByteArray other =
        session
            .x(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("other")})
            .trimmed()
            .split('\n')
            .value(0);
    ASSERT_FALSE(other.isEmpty());
    for (int attempt = 0; attempt < 3; ++attempt) {
        session.x(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::fromLatin1(other)});
        EXPECT_TRUE(waitFor(
            [&] { return session.activeWindow() == testWindow && session.topWindow() == testWindow; }, 5))
            << "the second window stayed in front";
    }
    EXPECT_EQ(session.desktop(), desktop);
    EXPECT_EQ(child->state(), QProcess::Running) << "the test screen was closed";

    // At the results screen the keyboard is free again: Alt+Tab reaches the window manager.
    touch(QDir(signalDir.path()).filePath(QStringLiteral("finish")));
    ASSERT_TRUE(
        waitFor([&] { return signalled("results-shown") || child->state() != QProcess::Running; }, 60) &&
        signalled("results-shown"))
        << child->readAll().toStdString();
    ASSERT_TRUE(
        waitFor([&] { return session.activePid() == childPid && session.activeWindow() != testWindow; }));
    const QByteArray resultsWindow = session.activeWindow();
    session.key("alt+Tab");
    EXPECT_TRUE(waitFor([&] { return session.activeWindow() != resultsWindow; }, 10))
        << "Alt+Tab did not switch after the test";

    touch(QDir(signalDir.path()).filePath(QStringLiteral("quit")));
    EXPECT_TRUE(child->waitForFinished(30000));
}

// The screens' side, run by the test above in a child process on the X server.
class LockedSessionChild : public ScreensTest
{
};

TEST_F(LockedSessionChild, RunsATestUntilTold)
{
    const QString dir = qEnvironmentVariable(kChildDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by LockedSession";
    const auto told = [&](const char* name) {
        return QFile::exists(QDir(dir).filePath(QLatin1String(name)));
    };
    makeRegistration();
    fillIn(QStringLiteral("ӘБІЛҚАЙЫРОВ"), QStringLiteral("ҮМІТ"), QStringLiteral("ҒАЛЫМҰЛЫ"), 2,
           QStringLiteral("инспектор"));
    pressStart();
    ASSERT_NE(testScreen(), nullptr);
    auto* grab = testScreen()->findChild<InputLock*>();
    ASSERT_NE(grab, nullptr);
    ASSERT_TRUE(waitFor([&] { return grab->holds(); })) << "the keyboard and the pointer were never grabbed";
    touch(QDir(dir).filePath(QStringLiteral("test-shown")));

    ASSERT_TRUE(waitFor([&] { return told("finish"); }, 120));
    EXPECT_TRUE(grab->holds());
    answerAll([](const QString&, int) { return true; });
    ASSERT_TRUE(waitFor([&] { return !testScreen() || !testScreen()->isVisible(); }));
    touch(QDir(dir).filePath(QStringLiteral("results-shown")));
    ASSERT_TRUE(waitFor([&] { return told("quit"); }, 120));
}

// How a test with boxes over it ends: the clock runs out, or the last answer is given (the sheet
// then fails to print and the register, held by another connection, makes the result wait in the
// queue).
struct BoxesEnding
{
    const char* name;
    // What the boxes at the end say, a part of each.
    QStringList endBoxes;
};

const BoxesEnding kBoxesEndings[] = {
    {"time", {QStringLiteral("Ваше время закончилось")}},
    {"last", {QStringLiteral("остановлен"), QStringLiteral("register-queue")}},
};

// How the examinee answers every box of a run: a click on its OK button, or a key as one who
// uses the keyboard presses it (Return, which presses the box's default button, and Space, which
// presses the button with the focus, by turns: the run's first box with `firstKey`, and a second
// refused Alt+F4 answered with the other key).
enum class Answer { Mouse, Keys };

struct LockedBoxesCase
{
    bool windowManager;
    const BoxesEnding* ending;
    Answer answer;
    // With Answer::Keys: the key of the run's first box. The two runs by keys under each window
    // manager begin with different keys, so the refused Alt+F4 and the five-minute warning are
    // answered with both under each, and every box at the end (the time-up box, the failed print,
    // the queued result) with Return under one window manager and Space under the other.
    const char* firstKey;
};

const LockedBoxesCase kLockedBoxesCases[] = {
    {false, &kBoxesEndings[0], Answer::Mouse, nullptr},
    {false, &kBoxesEndings[1], Answer::Mouse, nullptr},
    {false, &kBoxesEndings[0], Answer::Keys, "Return"},
    {false, &kBoxesEndings[1], Answer::Keys, "space"},
    {true, &kBoxesEndings[0], Answer::Mouse, nullptr},
    {true, &kBoxesEndings[1], Answer::Mouse, nullptr},
    {true, &kBoxesEndings[0], Answer::Keys, "space"},
    {true, &kBoxesEndings[1], Answer::Keys, "Return"},
};

TEST(LockedSession, EveryBoxOverTheTestTakesTheMouseAndTheKeysAndTheLockHolds)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "under openbox" : "with no window manager");
        XSession session;
        QString reason;
        if (!session.start(&reason, windowManager))
            GTEST_SKIP() << reason.toStdString();
        for (const LockedBoxesCase& row : kLockedBoxesCases) {
            if (row.windowManager != windowManager)
                continue;
            const BoxesEnding& ending = *row.ending;
            const bool byKeys = row.answer == Answer::Keys;
            SCOPED_TRACE(std::string(ending.name) + (byKeys ? ", boxes answered by keys from " : ", boxes clicked") +
                         (byKeys ? row.firstKey : ""));
            QTemporaryDir signalDir;
            ASSERT_TRUE(signalDir.isValid());
            const QDir dir(signalDir.path());
            QProcessEnvironment childEnv;
            childEnv.insert(QLatin1String(kBoxesDir), signalDir.path());
            childEnv.insert(QLatin1String(kBoxesEnding), QLatin1String(ending.name));
            childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            QProcess* child =
                session.spawn(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_filter=LockedSessionBoxesChild.*")}, childEnv);
            const auto signalled = [&](const QString& name) { return dir.exists(name); };
            const auto read = [&](const QString& name) {
                QFile file(dir.filePath(name));
                return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            };
            const auto waitSignal = [&](const QString& name, int seconds) {
                return waitFor([&] { return signalled(name) || child->state() != QProcess::Running; },
                               seconds) &&
                       signalled(name);
            };
            ASSERT_TRUE(waitSignal(QStringLiteral("test-shown"), 60)) << child->readAll().toStdString();
            const QStringList places = read(QStringLiteral("test-shown")).split(QLatin1Char(' '));
            ASSERT_EQ(places.size(), 4);
            EXPECT_EQ(session.freeToOthers(), QStringList()) << "the test screen does not hold the devices";

            int boxes = 0;
            bool returnNext = byKeys && std::strcmp(row.firstKey, "Return") == 0;
            // The next box says `text`: it is answered as the row says and must close, the
            // devices held against other clients while it is open and (the test screen still on
            // view) after.
            const auto answerBox = [&](const QString& text, bool testGoesOn) {
                const QString shown = QStringLiteral("box-%1").arg(++boxes);
                ASSERT_TRUE(waitSignal(shown, 30)) << "no box " << boxes << " saying " << text.toStdString();
                const QStringList lines = read(shown).split(QLatin1Char('\n'));
                EXPECT_TRUE(lines.value(2).contains(text)) << lines.value(2).toStdString();
                EXPECT_EQ(session.freeToOthers(), QStringList()) << "while the box is open";
                const char* key = returnNext ? "Return" : "space";
                if (!byKeys) {
                    session.xdotool(QStringLiteral("mousemove %1 click 1").arg(lines.value(0)));
                } else {
                    // Space presses the button with the focus: the box's OK button has it.
                    if (!returnNext) {
                        EXPECT_EQ(lines.value(1), QStringLiteral("ok-focused"));
                    }
                    session.key(key);
                    returnNext = !returnNext;
                }
                ASSERT_TRUE(waitSignal(QStringLiteral("closed-%1").arg(boxes), 5))
                    << "the box saying " << text.toStdString() << " did not take "
                    << (byKeys ? key : "the click");
                if (testGoesOn) {
                    EXPECT_EQ(session.freeToOthers(), QStringList()) << "after the box";
                }
            };

            session.key("alt+F4");
            answerBox(QStringLiteral("Alt+F4 not enabled"), true);
            if (HasFatalFailure())
                return;
            if (byKeys) {
                // The refused Alt+F4 once more, answered with the other key.
                session.key("alt+F4");
                answerBox(QStringLiteral("Alt+F4 not enabled"), true);
                if (HasFatalFailure())
                    return;
            }
            // The question's menu, opened with the right button and closed with Escape.
            session.xdotool(QStringLiteral("mousemove %1 %2 click 3").arg(places[0], places[1]));
            ASSERT_TRUE(waitSignal(QStringLiteral("menu-1"), 10)) << "the question's menu did not open";
            session.key("Escape");
            ASSERT_TRUE(waitSignal(QStringLiteral("menu-closed-1"), 10));
            EXPECT_EQ(session.freeToOthers(), QStringList()) << "after the question's menu";

            touch(dir.filePath(QStringLiteral("five")));
            answerBox(QStringLiteral("Осталось 5 минут!!!"), true);
            if (HasFatalFailure())
                return;
            // The test screen itself takes the mouse again.
            session.xdotool(QStringLiteral("mousemove %1 %2 click 1").arg(places[2], places[3]));
            EXPECT_TRUE(waitSignal(QStringLiteral("answer-clicked"), 5))
                << "the answer did not take the click";

            touch(dir.filePath(QStringLiteral("end")));
            for (const QString& text : ending.endBoxes) {
                answerBox(text, false);
                if (HasFatalFailure())
                    return;
            }
            ASSERT_TRUE(waitSignal(QStringLiteral("results-shown"), 30)) << "the results screen never came";
            // With the test screen gone, the devices are free again.
            EXPECT_EQ(session.freeToOthers(),
                      QStringList({QStringLiteral("pointer"), QStringLiteral("keyboard")}));
            touch(dir.filePath(QStringLiteral("quit")));
            EXPECT_TRUE(child->waitForFinished(30000));
            EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
        }
    }
}

// A print service whose printer is stopped.
class StoppedPrinter : public Printer
{
public:
    PrintOutcome printPdf(const QString&, int, const QString&) override
    {
        PrintOutcome outcome;
        outcome.problem = PrintProblem::PrinterStopped;
        outcome.printer = QStringLiteral("kevo-test");
        outcome.message = QStringLiteral("Принтер kevo-test остановлен");
        return outcome;
    }
};

// The screens' side of the test above, in a child process on the X server, with the real boxes.
// It tells which box or menu is open (where its OK button is, whether it has the focus, and the
// box's text) and when it has closed; the boxes are answered from outside only.
class LockedSessionBoxesChild : public ScreensTest
{
};

TEST_F(LockedSessionBoxesChild, RunsATestWithRealBoxes)
{
    const QString dir = qEnvironmentVariable(kBoxesDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by LockedSession";
    const bool lastAnswer = qEnvironmentVariable(kBoxesEnding) == QLatin1String("last");
    const auto told = [&](const char* name) {
        return QFile::exists(QDir(dir).filePath(QLatin1String(name)));
    };

    WidgetMessageBoxes realBoxes;
    ScreenEnvironment env = environment();
    env.boxes = &realBoxes;
    if (lastAnswer)
        env.makePrinter = [] { return std::make_unique<StoppedPrinter>(); };
    m_program = std::make_unique<Program>(env);
    m_program->start();
    fillIn(QStringLiteral("ӘБІЛҚАЙЫРОВ"), QStringLiteral("ҮМІТ"), QStringLiteral("ҒАЛЫМҰЛЫ"), 2,
           QStringLiteral("инспектор"));
    pressStart();
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);
    auto* grab = test->findChild<InputLock*>();
    ASSERT_NE(grab, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return grab->holds() && QGuiApplication::focusWindow() == test->windowHandle();
    })) << "the test screen was never locked and active";

    // Watches the open box and menu from inside their own event loops.
    int boxes = 0;
    int menus = 0;
    QPointer<QWidget> box;
    QPointer<QWidget> menu;
    bool menuOpen = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (box && !box->isVisible())
            box = nullptr;
        // Closed, and the keys go on somewhere: one of the program's windows on view (the test
        // screen, the next box or the results screen) has the input focus again.
        const QWindow* focus = QGuiApplication::focusWindow();
        if (!box && boxes > 0 && focus && focus->isVisible() &&
            !told(qPrintable(QStringLiteral("closed-%1").arg(boxes))))
            signalWith(dir, QStringLiteral("closed-%1").arg(boxes));
        auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (open && open != box && open->windowHandle() && open->windowHandle()->isExposed() &&
            QGuiApplication::focusWindow() == open->windowHandle()) {
            box = open;
            QAbstractButton* ok = open->button(QMessageBox::Ok);
            signalWith(dir, QStringLiteral("box-%1").arg(++boxes),
                       centreOf(ok) + QLatin1Char('\n') +
                           (ok && ok->hasFocus() ? QStringLiteral("ok-focused") : QStringLiteral("ok-unfocused")) +
                           QLatin1Char('\n') + open->text());
        }
        if (menuOpen && (!menu || !menu->isVisible())) {
            menuOpen = false;
            signalWith(dir, QStringLiteral("menu-closed-%1").arg(menus));
        }
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup && popup != menu && popup->windowHandle() && popup->windowHandle()->isExposed()) {
            menu = popup;
            menuOpen = true;
            signalWith(dir, QStringLiteral("menu-%1").arg(++menus));
        }
    });
    watch.start();

    QAbstractButton* answer = nullptr;
    for (QAbstractButton* choice :
         test->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^Rb\\d$")))) {
        if (!answer && choice->isVisibleTo(test))
            answer = choice;
        QObject::connect(choice, &QAbstractButton::clicked,
                         [&] { signalWith(dir, QStringLiteral("answer-clicked")); });
    }
    ASSERT_NE(answer, nullptr);
    signalWith(dir, QStringLiteral("test-shown"),
               centreOf(child<QPlainTextEdit>(test, "mem_vopros")) + QLatin1Char(' ') + centreOf(answer));

    ASSERT_TRUE(waitFor([&] { return told("five"); }, 60));
    test->session().setClock(5 * 60 + 1);
    ASSERT_TRUE(waitFor([&] { return told("end"); }, 60));
    if (!lastAnswer) {
        test->session().setClock(1);
    } else {
        // Another connection holds the register: the finished sitting waits in the queue.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(env.installation.registerSettings.sqliteFile);
        ASSERT_TRUE(other.open() && QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
        answerAll([](const QString&, int) { return true; });
        QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    ASSERT_TRUE(waitFor([&] { return resultsScreen() && resultsScreen()->isVisible(); }, 60));
    signalWith(dir, QStringLiteral("results-shown"));
    ASSERT_TRUE(waitFor([&] { return told("quit"); }, 120));
    watch.stop();
}
