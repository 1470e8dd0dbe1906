// The program as bench_gui_startup starts it: linked as kevo is (the screens and the check, no
// benchmark or test library), quitting at the registration screen's first expose.
// Usage: bench_gui_startup_program --check | --screens
// --check: the workstation check at start; its list, when shown, is continued at once, as the
// supervisor does, and its items go to standard output after the word "list". --screens: the
// screens alone.
#include "screens/checkscreen.h"
#include "screens/program.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class ContinueCheckList : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* list = qobject_cast<kevo::CheckScreen*>(watched);
        if (list && event->type() == QEvent::Show) {
            QTimer::singleShot(0, list, [list] {
                std::printf("list\n%s\n", qPrintable(list->report().text()));
                std::fflush(stdout);
                if (!list->btnContinue->isEnabled()) {
                    std::fprintf(stderr, "the check failed at start: the room is not ready\n");
                    std::exit(2);
                }
                list->btnContinue->click();
            });
        }
        return false;
    }
};

void continueCheckLists()
{
    qApp->installEventFilter(new ContinueCheckList);
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    if (!check && !(argc > 1 && std::strcmp(argv[1], "--screens") == 0)) {
        std::fprintf(stderr, "usage: %s --check | --screens\n", argv[0]);
        return 2;
    }
    if (check)
        qAddPreRoutine(continueCheckLists);
    return kevo::runProgram(
        argc, argv, [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }, check);
}
