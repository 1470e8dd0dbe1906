#pragma once

#include <QObject>

class QTimer;
class QWidget;

namespace kevo {

// Keeps an examinee in a window while it is shown. On X11 the window grabs the keyboard and the
// pointer, so the window manager's switching keys (Alt+Tab, the Super key, workspace keys) and
// its mouse gestures (Alt with the wheel or a button, clicks on the desktop or on other windows)
// reach nothing else; and when another client is raised or activated anyway, the window (or the
// program's open message box) comes back in front and active. Hiding the window releases all of
// it. A grab refused at first (the window not yet mapped, another client holding the device) is
// tried again until it holds. The program's own windows over it (its message boxes, a menu) still
// take keys and clicks: keys go to the window that has the focus, and the pointer is grabbed so
// that clicks on the program's windows reach them; when one of them closes, the grabs are taken
// again (a menu's own grab ends them). Elsewhere it does nothing. Made as a child of the window.
class InputLock : public QObject
{
    Q_OBJECT
public:
    explicit InputLock(QWidget* window);
    ~InputLock() override;

    // The keyboard and the pointer are grabbed for the window at this moment.
    bool holds() const { return m_keyboard && m_pointer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shown: the grabs are taken, and the program's other windows watched.
    void lock();
    // The grabs taken again now, and retried until they hold.
    void retake();
    void tryGrab();
    void release();
    // Another client took the focus: the window, or the program's modal box, back in front.
    void bringBack();

    QWidget* m_window;
    QTimer* m_retry;
    bool m_keyboard = false;
    bool m_pointer = false;
    bool m_locked = false; // shown and locked; cleared when hidden
};

} // namespace kevo
