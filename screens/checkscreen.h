#pragma once

#include "check/workstationcheck.h"

#include <QDialog>
#include <functional>
#include <future>

class QLabel;
class QPushButton;

namespace kevo {

// The workstation check's list before the first examinee: one line per item, marked as kevo --check
// marks it (✔, ⚠, ✗), with what to do. "Continue anyway" is offered only when every item that did
// not pass is a warning; "Check again" runs the check once more; only a click on "Exit" ends the
// program (no key does).
class CheckScreen : public QDialog
{
    Q_OBJECT
public:
    explicit CheckScreen(std::function<CheckReport()> runCheck, QWidget* parent = nullptr);

    // The list shown now.
    const CheckReport& report() const { return m_report; }
    void checkAgain();

    QLabel* lblItems = nullptr;
    QPushButton* btnContinue = nullptr;
    QPushButton* btnAgain = nullptr;
    QPushButton* btnQuit = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showReport(const CheckReport& report);

    std::function<CheckReport()> m_runCheck;
    CheckReport m_report;
};

// Runs the check over the installation in programFolder at start. True when the registration
// screen may take input: every item passed, or the supervisor continued past warnings; false
// when the supervisor chose to exit.
bool passStartCheck(const QString& programFolder);
// The same, its first run already started by startCheckInBackground: waits for it.
bool passStartCheck(const QString& programFolder, std::future<CheckReport> first);
// The check's first run at start, on a thread of its own (the program's language and folder).
std::future<CheckReport> startCheckInBackground(const QString& programFolder);

} // namespace kevo
