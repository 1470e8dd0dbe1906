/*
 * Holds a keyboard grab for as long as the window is shown. The event filter starts a 50 ms timer
 * on show, tryGrab runs at each tick until X grants the grab, and release gives it up on hide or
 * destruction.
 */
#include "screens/keyboardgrab.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace kevo {

KeyboardGrab::KeyboardGrab(QWidget* window) : QObject(window), m_window(window), m_retry(new QTimer(this))
{
    m_retry->setInterval(50);
    connect(m_retry, &QTimer::timeout, this, &KeyboardGrab::tryGrab);
    // Only X11 grabs the keyboard for a window; other platforms refuse every attempt.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        window->installEventFilter(this);
        // A window already on screen has had its Show event, so the attempts start here.
        if (window->isVisible())
            m_retry->start();
    }
}

KeyboardGrab::~KeyboardGrab()
{
    release();
}

bool KeyboardGrab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_holds = false;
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

void KeyboardGrab::tryGrab()
{
    QWindow* handle = m_window->windowHandle();
    if (!m_window->isVisible() || !handle) {
        m_retry->stop();
        return;
    }
    if (!handle->isExposed())
        return; // not mapped yet: X refuses a grab for an unviewable window
    if (handle->setKeyboardGrabEnabled(true)) {
        m_holds = true;
        m_retry->stop();
    }
}

void KeyboardGrab::release()
{
    m_retry->stop();
    // Hiding and then destroying calls this twice; the flag lets only the first call give up the
    // grab.
    if (!m_holds)
        return;
    m_holds = false;
    if (QWindow* handle = m_window->windowHandle())
        handle->setKeyboardGrabEnabled(false);
}

} // namespace kevo
