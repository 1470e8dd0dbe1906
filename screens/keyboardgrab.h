#pragma once

#include <QObject>

class QTimer;
class QWidget;

namespace kevo {

// Keeps the keyboard with a window while it is shown: on X11 the window grabs the keyboard, so
// the window manager's switching keys (Alt+Tab, the Super key, workspace keys) reach nothing
// else; hiding the window releases it. A grab refused at first (the window not yet mapped,
// another client holding the keyboard) is tried again until it holds. Key events still go to the
// program's focused window, so its message boxes take keys as before. Elsewhere it does nothing.
// Made as a child of the window.
class KeyboardGrab : public QObject
{
    Q_OBJECT
public:
    explicit KeyboardGrab(QWidget* window);
    ~KeyboardGrab() override;

    // The keyboard is grabbed for the window at this moment.
    bool holds() const { return m_holds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tryGrab();
    void release();

    QWidget* m_window;
    QTimer* m_retry;
    bool m_holds = false;
};

} // namespace kevo
