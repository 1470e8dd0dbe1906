#pragma once

// An X server (Xvfb) of the tests' own, optionally with openbox on it, and the processes started
// on it; everything started is ended when the session goes. For the tests that run the screens in
// a child process on a real display (the locked session, the accessibility bus).

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kevo::testing {

// Polls until the condition holds or seconds pass, handling this process's events meanwhile.
bool waitFor(const std::function<bool()>& condition, int seconds = 30);

// Makes an empty file: the signal between a test and its child process.
void touch(const QString& path);

class XSession
{
public:
    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();

    // Starts Xvfb on a free display, and openbox on it when asked; false with the reason when it
    // cannot.
    bool start(QString* reason, bool windowManager = true);

    // Starts a program on the display, with the session's environment and the extra variables.
    QProcess* spawn(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& extra = QProcessEnvironment());

    // Runs an X tool on the display and returns its output.
    QByteArray x(const QString& program, const QStringList& arguments) const;

    // The process id of the active window, 0 when none.
    qint64 activePid() const;
    // The window on top of the window manager's stacking order.
    QByteArray topWindow() const;
    QByteArray activeWindow() const;
    QByteArray desktop() const;
    void key(const char* keys) const;
    // Runs a chain of xdotool commands ("keydown alt click 4 keyup alt").
    void xdotool(const char* commands) const;
    void xdotool(const QString& commands) const;
    // What another client could grab at this moment ("pointer", "keyboard", both, or none), tried
    // from a connection of its own and let go at once; "no display" when it cannot connect.
    QStringList freeToOthers() const;

    // A D-Bus session and the accessibility bus on it (at-spi-bus-launcher), for programs that a
    // test reads as a screen reader does; *env gets the session's environment with the bus.
    bool startAccessibilityBus(QProcessEnvironment* env, QString* reason);

    const QProcessEnvironment& environment() const { return m_env; }

private:
    QString m_display;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace kevo::testing
