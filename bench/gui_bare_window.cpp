// The yardstick of bench_gui_startup: a bare Qt window of the registration screen's size that
// quits as soon as it is first exposed.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class QuitWhenExposed : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed())
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(523, 453);
    window.winId();
    QuitWhenExposed filter;
    window.windowHandle()->installEventFilter(&filter);
    window.show();
    return app.exec();
}
