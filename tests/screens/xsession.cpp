/*
 * Starts the programs of a private X session and asks the display about its state. start() comes
 * first: it learns the display's number from Xvfb and fills m_env, which later programs and tools
 * run with. Long-running programs go through spawn() and stay in m_processes until the destructor
 * ends them, while short queries go through x(), whose text the small methods cut down to one
 * value. freeToOthers() bypasses the tools and speaks to the server over xcb, because it has to
 * act as a client itself.
 */
#include "xsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <xcb/xcb.h>

namespace kevo::testing {

// The condition is tested before the clock, so it runs at least once even with a limit of 0. The
// limit is checked only between rounds: a condition that blocks can overrun it by its own
// duration.
bool waitFor(const std::function<bool()>& condition, int seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        // QProcess learns of new output and of a program's end through the event loop, so
        // conditions on them could stay false without this. The sleep after it keeps the loop from
        // spinning when no events are waiting.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Opening for writing also truncates, so a file already there loses its contents. It is closed
// when f goes out of scope.
void touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

XSession::~XSession()
{
    // The last started first: the programs before the servers they use.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        (*it)->terminate();
        // A program that ignores the polite request for 3 seconds is killed, and the wait after
        // that lets it be gone before the next one, perhaps its server, is ended.
        if (!(*it)->waitForFinished(3000)) {
            (*it)->kill();
            (*it)->waitForFinished(5000);
        }
    }
}

// On false, *reason says why, and programs already started stay with the session until its
// destructor. Without a window manager only Xvfb is looked for, so the methods that use xdotool or
// xprop then rest on tools not checked here.
bool XSession::start(QString* reason, bool windowManager)
{
    QStringList tools{QStringLiteral("Xvfb")};
    if (windowManager)
        tools << QStringLiteral("openbox") << QStringLiteral("xdotool") << QStringLiteral("xprop")
              << QStringLiteral("xmessage");
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            *reason =
                QStringLiteral("%1 is not installed (packages xvfb, openbox, xdotool, x11-utils)").arg(tool);
            return false;
        }
    }
    // With -displayfd Xvfb picks a free display number itself and writes it to the given
    // descriptor, here standard output, once it is ready. Sessions running side by side thus do
    // not collide, and the line doubles as the sign of readiness.
    QProcess* xvfb = spawn(QStringLiteral("Xvfb"),
                           {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    // The wait also ends when Xvfb exits, so a failed start does not use up the 30 seconds; the
    // second canReadLine() then tells the two outcomes apart.
    if (!waitFor([&] { return xvfb->canReadLine() || xvfb->state() != QProcess::Running; }) ||
        !xvfb->canReadLine()) {
        *reason = QStringLiteral("Xvfb did not start");
        return false;
    }
    // The line "99\n" becomes ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(xvfb->readLine().trimmed());
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DISPLAY"), m_display);
    if (!windowManager)
        return true;
    spawn(QStringLiteral("openbox"), {});
    // A started process is not yet a working window manager. This root property is set by the
    // manager once it has taken over, and until then xprop reports it as not found.
    if (!waitFor([&] {
            return !x(QStringLiteral("xprop"),
                      {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                        .contains("not found");
        })) {
        *reason = QStringLiteral("openbox did not start");
        return false;
    }
    return true;
}

// The session keeps ownership: the pointer stays valid until the session is destroyed, also when
// m_processes grows, since only the unique_ptrs move. A program that could not start is kept and
// returned too; callers see that from its state().
QProcess* XSession::spawn(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& extra)
{
    auto process = std::make_unique<QProcess>();
    // m_env is still empty while start() launches Xvfb, so that one gets the system's environment.
    QProcessEnvironment env = m_env.isEmpty() ? QProcessEnvironment::systemEnvironment() : m_env;
    // Extra variables replace those of the same name; a variable missing from extra is not
    // removed.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    process->setProcessEnvironment(env);
    process->start(program, arguments);
    process->waitForStarted(10000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

// Standard error is appended to the output, so callers also see a tool's complaints as text. A
// tool still running after 10 seconds is killed when p is destroyed.
QByteArray XSession::x(const QString& program, const QStringList& arguments) const
{
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start(program, arguments);
    p.waitForFinished(10000);
    return p.readAllStandardOutput() + p.readAllStandardError();
}

// toLongLong() gives 0 for text that is no number, so an error message from xdotool also ends up
// as 0.
qint64 XSession::activePid() const
{
    return x(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")})
        .trimmed()
        .toLongLong();
}

QByteArray XSession::topWindow() const
{
    // The property lists windows from bottom to top, so the last entry is the topmost: "# 0x1,
    // 0x2" gives "0x2".
    const QByteArray list =
        x(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    return list.mid(list.lastIndexOf(' ') + 1).trimmed();
}

QByteArray XSession::activeWindow() const
{
    const QByteArray active =
        x(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    return active.mid(active.lastIndexOf(' ') + 1).trimmed();
}

// Returns the whole line of xprop, name included, so it suits comparing two moments rather than
// reading a number.
QByteArray XSession::desktop() const
{
    return x(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CURRENT_DESKTOP")})
        .trimmed();
}

void XSession::key(const char* keys) const
{
    x(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)});
}

void XSession::xdotool(const char* commands) const
{
    xdotool(QString::fromLatin1(commands));
}

// Splits at each single space without any quoting: "keydown alt click 4 keyup alt" becomes six
// arguments, and no argument can itself contain a space.
void XSession::xdotool(const QString& commands) const
{
    x(QStringLiteral("xdotool"), commands.split(QLatin1Char(' ')));
}

// An X grab belongs to one client, and a grab by another is refused while it lasts. Trying both
// grabs from a fresh connection therefore shows whether some client holds them.
QStringList XSession::freeToOthers() const
{
    xcb_connection_t* connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
    // xcb_connect() returns an object even on failure, and that object must be disconnected as
    // well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {QStringLiteral("no display")};
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    QStringList free;
    xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    if (pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS)
        free << QStringLiteral("pointer");
    // xcb hands out replies that the caller frees; a null reply, counted as not free, is fine for
    // free().
    std::free(pointer);
    xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    if (keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS)
        free << QStringLiteral("keyboard");
    std::free(keyboard);
    xcb_disconnect(connection); // lets go of whatever it took
    return free;
}

// The D-Bus session and the accessibility bus on it, for the programs of an X session.
bool XSession::startAccessibilityBus(QProcessEnvironment* env, QString* reason)
{
    // With --nofork the daemon stays this session's child, so the destructor can end it. The
    // address it prints also shows that it is ready.
    QProcess* daemon =
        spawn(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!waitFor([&] { return daemon->canReadLine() || daemon->state() != QProcess::Running; }, 10) ||
        !daemon->canReadLine()) {
        *reason = QStringLiteral("the D-Bus session daemon did not start: ") +
                  QString::fromUtf8(daemon->readAllStandardError());
        return false;
    }
    *env = m_env;
    env->insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(daemon->readLine().trimmed()));
    // An address inherited from the surrounding desktop would lead programs to that desktop's
    // accessibility bus.
    env->remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    QProcess* launcher = spawn(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                               {QStringLiteral("--launch-immediately")}, *env);
    // The accessibility bus is up when the launcher gives its address on the session bus.
    const bool up = waitFor(
        [&] {
            // Each round asks with a new dbus-send, which may take up to 5 seconds. Success needs
            // both exit code 0 and a socket address in the reply.
            QProcess ask;
            ask.setProcessEnvironment(*env);
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.a11y.Bus.GetAddress")});
            ask.waitForFinished(5000);
            return ask.exitCode() == 0 && ask.readAllStandardOutput().contains("unix:");
        },
        20);
    if (!up) {
        *reason = QStringLiteral("the accessibility bus did not come up: ") +
                  QString::fromUtf8(launcher->readAllStandardError());
        return false;
    }
    return true;
}

} // namespace kevo::testing
