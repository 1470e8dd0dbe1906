// The test screen keeps the keyboard and the mouse under a real window manager: an X server
// (Xvfb), openbox and a second window; the window manager's switching keys and mouse gestures,
// sent through the X server, and the second window activated from outside, leave the test screen
// active, in front and on its workspace; at the results screen the keys reach the window manager
// again. The screens run in a child process on the X server (this program, running
// only LockedSessionChild); the keys are sent with xdotool.
#include "screens/inputlock.h"
#include "screens/registrationscreen.h"
#include "screens/testscreen.h"
#include "screensfixture.h"
#include "xsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

const char kChildDir[] = "KEVO_LOCKED_SESSION_DIR";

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
