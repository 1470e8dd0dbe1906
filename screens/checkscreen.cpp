/*
 * Runs the workstation check at start and, unless the report is clean, shows it in a modal dialog
 * until the supervisor decides. The first run can go on in a background thread while the caller
 * does other work; passStartCheck() collects it through the future and hands it to the dialog as
 * its first report. Later runs come from the dialog's own button. The dialog's result, accepted or
 * rejected, becomes the answer to whether the program goes on.
 */
#include "screens/checkscreen.h"

#include "localisation/languagefile.h"
#include "platform/paths.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace kevo {

// Calls runCheck once before returning, so report() is filled in before the dialog is ever shown.
CheckScreen::CheckScreen(std::function<CheckReport()> runCheck, QWidget* parent)
    : QDialog(parent), m_runCheck(std::move(runCheck))
{
    setObjectName(QStringLiteral("frmCheck"));
    setModal(true);
    lblItems = new QLabel(this);
    lblItems->setObjectName(QStringLiteral("lblItems"));
    lblItems->setWordWrap(true);
    lblItems->setTextFormat(Qt::PlainText);
    lblItems->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(lblItems);
    scroll->setWidgetResizable(true);

    btnContinue = new QPushButton(this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnAgain = new QPushButton(this);
    btnAgain->setObjectName(QStringLiteral("btnAgain"));
    btnQuit = new QPushButton(this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    // No key ends the program from here: Enter presses no button (none is a default one), Escape
    // is taken by keyPressEvent, and Exit takes no focus, so neither Space nor Enter reaches it.
    for (QPushButton* button : {btnContinue, btnAgain, btnQuit}) {
        // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would
        // then press one.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    btnQuit->setFocusPolicy(Qt::NoFocus);
    connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAgain, &QPushButton::clicked, this, &CheckScreen::checkAgain);
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnContinue);
    buttons->addWidget(btnAgain);
    buttons->addWidget(btnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    resize(760, 480);
    // Comes last because showReport() writes to the label and buttons made above.
    checkAgain();
}

void CheckScreen::checkAgain()
{
    // The check runs on the calling thread, so the window does not respond until it returns. The
    // visibility test below keeps the constructor's call from accepting a dialog not yet open.
    showReport(m_runCheck());
    // Everything mended: nothing left to show.
    if (m_report.clean() && isVisible())
        accept();
}

void CheckScreen::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape (ending the program) and press a default button on Enter.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CheckScreen::showReport(const CheckReport& report)
{
    m_report = report;
    lblItems->setText(report.text());
    // While the report is not ready, the dialog can be accepted only through a new check that
    // comes out clean.
    btnContinue->setEnabled(report.ready());
    // Button texts in the check's language; the built-in ones when the file lacks them.
    if (!report.titleText.isEmpty())
        setWindowTitle(report.titleText);
    btnContinue->setText(report.buttonTexts.value(0, QStringLiteral("Всё равно продолжить")));
    btnAgain->setText(report.buttonTexts.value(1, QStringLiteral("Проверить снова")));
    btnQuit->setText(report.buttonTexts.value(2, QStringLiteral("Выход")));
}

namespace {

// Also runs on the background thread, so it must not touch widgets.
CheckReport runStartCheck(const QString& programFolder)
{
    CheckSetup setup;
    setup.programFolder = programFolder;
    setup.section = defaultCheckSection();
    return checkWorkstation(setup);
}

} // namespace

std::future<CheckReport> startCheckInBackground(const QString& programFolder)
{
    // The async policy starts the thread at once instead of deferring the work to get(). The
    // folder is copied for the thread; dropping the returned future waits for the check to finish.
    return std::async(std::launch::async, runStartCheck, programFolder);
}

bool passStartCheck(const QString& programFolder)
{
    return passStartCheck(programFolder, startCheckInBackground(programFolder));
}

bool passStartCheck(const QString& programFolder, std::future<CheckReport> pending)
{
    const auto run = [programFolder] { return runStartCheck(programFolder); };
    // Waits for the background run and uses up the future; an exception thrown by the check would
    // come out here.
    const CheckReport first = pending.get();
    if (first.clean())
        return true;
    // The constructor's call receives the report already at hand, so the check is not repeated
    // just to open the dialog; each later call runs it anew. The lambda refers to the locals first
    // and run, which outlive the screen because they are declared before it.
    CheckScreen screen([&first, &run, firstRun = true]() mutable {
        if (firstRun) {
            firstRun = false;
            return first;
        }
        return run();
    });
    if (screen.report().clean())
        return true;
    // Accepted means a click on continue or a repeated check that came out clean; a rejected
    // dialog gives false.
    return screen.exec() == QDialog::Accepted;
}

} // namespace kevo
