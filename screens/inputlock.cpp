#include "screens/inputlock.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef KEVO_X11_GRABS
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace kevo {

namespace {

#ifdef KEVO_X11_GRABS
xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

// Grabs the pointer for the window against every other client. The program's own windows (its
// message boxes, menus, dialogs over the window) still get the clicks made on them: X reports
// pointer events to the grabbing client as usual, and only those that would go to other clients'
// windows (or to none) go to the window. Qt's own grab reports every event to the window, so a
// modal box over it would never see a click.
bool grabPointer(QWindow* window)
{
#ifdef KEVO_X11_GRABS
    xcb_connection_t* connection = xConnection();
    if (!connection)
        return false;
    const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                            XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                            XCB_EVENT_MASK_POINTER_MOTION;
    const xcb_grab_pointer_cookie_t cookie =
        xcb_grab_pointer(connection, /*owner_events=*/1, xcb_window_t(window->winId()), events,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(connection, cookie, nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return held;
#else
    return window->setMouseGrabEnabled(true);
#endif
}

void releasePointer(QWindow* window)
{
#ifdef KEVO_X11_GRABS
    (void)window;
    if (xcb_connection_t* connection = xConnection()) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
#else
    window->setMouseGrabEnabled(false);
#endif
}

} // namespace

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
        if (window->isVisible())
            lock();
    }
}

InputLock::~InputLock()
{
    release();
}

bool InputLock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == m_window) {
        lock();
    } else if (event->type() == QEvent::Hide) {
        if (watched == m_window) {
            release();
        } else if (m_locked) {
            // A menu or a box of the program closing over the window: Qt ends a menu's grab
            // outright when the menu closes, so the grabs are taken again at once. With no window
            // manager, a box closed by a key leaves the input focus with no window (the program
            // is not told, the focus having been its own), and the test screen's keys would go
            // nowhere: the window in front takes it back.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow()) {
                retake();
                QTimer::singleShot(0, this, &InputLock::bringBack);
            }
        }
    }
    return false;
}

void InputLock::lock()
{
    if (!m_locked)
        qApp->installEventFilter(this); // the program's other windows hiding
    m_locked = true;
    retake();
    // A window manager may not give the focus to a window no user event raised (its rule against
    // windows that steal the focus): the window takes it, once it is shown, if it has not got it.
    QTimer::singleShot(100, this, &InputLock::bringBack);
}

void InputLock::retake()
{
    m_keyboard = m_pointer = false;
    tryGrab();
    if (!holds())
        m_retry->start();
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
    if (!m_keyboard)
        m_keyboard = handle->setKeyboardGrabEnabled(true);
    if (!m_pointer)
        m_pointer = grabPointer(handle);
    if (m_keyboard && m_pointer)
        m_retry->stop();
}

void InputLock::bringBack()
{
    if (!m_locked || !m_window->isVisible() || QGuiApplication::focusWindow())
        return;
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = m_window;
    if (front != m_window) {
        m_window->raise();
    }
    front->raise();
    front->activateWindow();
#ifdef KEVO_X11_GRABS
    // The window holds the keyboard; a window manager that keeps the activation from it (its rule
    // against windows that steal the focus) does not keep the input focus from the grabbing client.
    if (xcb_connection_t* connection = xConnection()) {
        if (QWindow* handle = front->windowHandle(); handle && handle->isExposed()) {
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(handle->winId()),
                                XCB_CURRENT_TIME);
            xcb_flush(connection);
        }
    }
#endif
    // A grab lost to another client is taken again.
    retake();
}

void InputLock::release()
{
    m_retry->stop();
    const bool wasLocked = m_locked;
    if (m_locked && qApp)
        qApp->removeEventFilter(this);
    m_locked = false;
    // Let go whatever may still be held: the flags say what the last attempt won, and a grab won
    // before stays on the server while a new attempt waits for the window to be mapped.
    QWindow* handle = m_window->windowHandle();
    if ((wasLocked || m_keyboard) && handle)
        handle->setKeyboardGrabEnabled(false);
    if ((wasLocked || m_pointer) && handle)
        releasePointer(handle);
    m_keyboard = m_pointer = false;
}

} // namespace kevo
