#include "screens/program.h"

#include "platform/paths.h"
#include "screens/checkscreen.h"
#include "screens/screenenvironment.h"
#include "screens/screenreferences.h"
#include "screens/tfrmlast.h"
#include "screens/tfrmsecond.h"
#include "screens/tfrmtest.h"
#include "screens/widgetmessageboxes.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <clocale>

namespace kevo {

namespace {

// Runs an action once, at the first expose event of a window.
class FirstExpose : public QObject
{
public:
    explicit FirstExpose(std::function<void()> action) : m_action(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_action) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                auto action = std::move(m_action);
                m_action = nullptr;
                action();
            }
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

int runProgram(int argc, char** argv, const std::function<void()>& whenShown)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KEVO"));
    // The registration screen alone ends the program (message boxes and hidden screens do not).
    app.setQuitOnLastWindowClosed(false);
    // The workstation check: what is not ready is shown before the registration screen takes input.
    if (!passStartCheck(programFolder()))
        return 1;

    WidgetMessageBoxes boxes;
    TfrmSecond registration(ScreenEnvironment::system(boxes));
    QObject::connect(&registration, &TfrmSecond::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    registration.FormCreate();

    FirstExpose firstExpose([whenShown] { whenShown(); });
    if (whenShown) {
        registration.winId(); // the native window, to watch it from its first expose on
        registration.windowHandle()->installEventFilter(&firstExpose);
    }
    registration.show();
    const int code = app.exec();
    // Screens of a cycle still under way are freed before the application object.
    delete frmLast.data();
    delete frmTest.data();
    return code;
}

} // namespace kevo
