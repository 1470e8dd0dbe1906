/*
 * Drives a keyboard and pointer grab from the window's show and hide events. Showing starts a 50
 * ms timer whose ticks call tryGrab until both devices are held; hiding or destruction goes
 * through release. Lost focus leads to bringBack, which raises the window and starts the timer
 * again. Off xcb nothing is connected that could start it.
 */
#include "screens/inputlock.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace kevo {

InputLock::InputLock(QWidget* window) : QObject(window), m_window(window), m_retry(new QTimer(this))
{
    m_retry->setInterval(50);
    connect(m_retry, &QTimer::timeout, this, &InputLock::tryGrab);
    // Only X11 grabs the devices for a window; other platforms refuse every attempt.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        window->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            // None of the program's windows has the focus: another client took it.
            if (m_locked && !focus)
                QTimer::singleShot(100, this, &InputLock::bringBack);
        });
        if (window->isVisible()) {
            m_locked = true;
            m_retry->start();
        }
    }
}

InputLock::~InputLock()
{
    release();
}

bool InputLock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // X drops a grab when its window is unmapped, so flags from an earlier showing no
            // longer count.
            m_keyboard = m_pointer = false;
            m_locked = true;
            m_retry->start();
            break;
        case QEvent::Hide:
            release();
            break;
        default:
            break;
        }
    }
    return false;
}

void InputLock::tryGrab()
{
    QWindow* handle = m_window->windowHandle();
    if (!m_window->isVisible() || !handle) {
        m_retry->stop();
        return;
    }
    if (!handle->isExposed())
        return; // not mapped yet: X refuses a grab for an unviewable window
    // The devices are tried apart: with the keyboard held and the pointer refused, the next tick
    // asks for the pointer alone.
    if (!m_keyboard)
        m_keyboard = handle->setKeyboardGrabEnabled(true);
    if (!m_pointer)
        m_pointer = handle->setMouseGrabEnabled(true);
    if (m_keyboard && m_pointer)
        m_retry->stop();
}

void InputLock::bringBack()
{
    // The call comes 100 ms after the focus went; by then the window may be hidden or another
    // window of the program may have the focus.
    if (!m_locked || !m_window->isVisible() || QGuiApplication::focusWindow())
        return;
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = m_window;
    // The window is raised first, so that the modal box ends up above it.
    if (front != m_window) {
        m_window->raise();
    }
    front->raise();
    front->activateWindow();
    // A grab lost to another client is taken again.
    m_keyboard = m_pointer = false;
    m_retry->start();
}

void InputLock::release()
{
    m_retry->stop();
    m_locked = false;
    QWindow* handle = m_window->windowHandle();
    if (m_keyboard && handle)
        handle->setKeyboardGrabEnabled(false);
    if (m_pointer && handle)
        handle->setMouseGrabEnabled(false);
    m_keyboard = m_pointer = false;
}

} // namespace kevo
