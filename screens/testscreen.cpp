/*
 * Puts one examinee's test on a borderless full-screen window and joins it to an exam session
 * owned elsewhere. Button clicks, choice clicks and one-second ticks go to the session through
 * m_session; the TestView functions work the other way, writing question, answers, number, time
 * and progress into the controls. m_session is null before attach and after release, and the
 * session is then not called, so attach must come before startClock for any tick to count. Close
 * requests are refused until showResults sets m_resultsShown, and release is the last call, since
 * it schedules the screen's deletion.
 */
#include "screens/testscreen.h"

#include "core/failure.h"
#include "localisation/languagefile.h"
#include "platform/paths.h"
#include "questionpanel/choicebutton.h"
#include "questionpanel/questionpanel.h"
#include "questionpanel/screenstyle.h"
#include "screens/controls.h"
#include "screens/inputlock.h"
#include "screens/screentranslation.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

namespace kevo {

namespace {

// Adds a font size to the shared four-argument makeButton. The kevo:: qualification names that
// outer function, not this overload.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, Glyph glyph, int pixelSize)
{
    QPushButton* button = kevo::makeButton(parent, name, text, glyph);
    button->setFont(serifPixelFont(pixelSize, true));
    return button;
}

} // namespace

TestScreen::TestScreen(ScreenEnvironment environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("frmTest"));
    setWindowTitle(QStringLiteral("KEVO"));
    // Only the registration screen's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont form = font();
    form.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    form.setPixelSize(11);
    setFont(form);
    resize(794, 575);
    makeControls();
    new InputLock(this); // while shown, the window manager's keys and mouse gestures reach nothing else
}

TestScreen::~TestScreen() = default;

// Builds the controls from the outside in: question panel and right column side by side, the
// progress bar below them. The tab order and m_components come last because they copy pointers
// that must already be set.
void TestScreen::makeControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* regions = new QHBoxLayout;
    regions->setContentsMargins(0, 0, 0, 0);
    regions->setSpacing(0);
    root->addLayout(regions, 1);

    // Left: the question and its answers.
    m_panel = new QuestionPanel(this);
    pnlClient = m_panel;
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    regions->addWidget(pnlClient, 1);
    grpQuestion = m_panel->questionBox();
    mem_vopros = m_panel->questionText();
    grpRb = m_panel->answersBox();
    // The panel makes the six choice buttons; this is a copy of its pointers, used here for focus,
    // tab order and translation.
    Rb = m_panel->choices();
    connect(m_panel, &QuestionPanel::choiceClicked, this, [this](int slot) {
        // The connection exists from construction on, so a click can arrive with no session
        // attached; the same check guards the three buttons below.
        if (m_session)
            m_session->choiceClicked(slot);
    });

    // Right: the examinee, the number, the clock and the two buttons.
    pnlRight = new QWidget(this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    pnlRight->setFixedWidth(265);
    regions->addWidget(pnlRight);
    auto* right = new QVBoxLayout(pnlRight);
    right->setContentsMargins(4, 4, 4, 4);
    right->setSpacing(6);

    grpInfo = makeScreenGroup(pnlRight, "grpInfo", QStringLiteral("Информация о сотруднике"));
    grpInfo->setMinimumHeight(230);
    right->addWidget(grpInfo);
    auto* info = new QVBoxLayout(grpInfo);
    info->setContentsMargins(5, 3, 3, 3);
    info->setSpacing(6);
    // The texts given here are placeholders; showExaminee writes the real ones.
    lblSerName = makeLabel(grpInfo, "lblSerName", QStringLiteral("lbSerName"));
    lblName = makeLabel(grpInfo, "lblName", QStringLiteral("lblName"));
    lblLastName = makeLabel(grpInfo, "lblLastName", QStringLiteral("lblLastName"));
    lblZvanie = makeLabel(grpInfo, "lblZvanie", QStringLiteral("lblZvanie"));
    lblDolzhnost = makeLabel(grpInfo, "lblDolzhnost", QStringLiteral("lblDolzhnost"));
    for (QLabel* label : {lblSerName, lblName, lblLastName, lblZvanie, lblDolzhnost}) {
        // The column is fixed at 265 pixels. Less the margins of the column (4 + 4) and of the
        // group (5 + 3), a label has at most 249, so a long name or position has to wrap.
        label->setWordWrap(true);
        info->addWidget(label);
    }
    info->addStretch(1);

    grpKolvoQuestion = makeScreenGroup(pnlRight, "grpKolvoQuestion", QStringLiteral("Номер текущего вопроса"));
    grpKolvoQuestion->setMinimumHeight(47);
    right->addWidget(grpKolvoQuestion);
    auto* number = new QVBoxLayout(grpKolvoQuestion);
    number->setContentsMargins(21, 0, 3, 3);
    lblNumberQuestion = makeLabel(grpKolvoQuestion, "lblNumberQuestion", QStringLiteral("lblNumberQuestion"));
    lblNumberQuestion->setFont(serifPixelFont(21, true));
    number->addWidget(lblNumberQuestion);

    grpTime = makeScreenGroup(pnlRight, "grpTime", QStringLiteral("Время"));
    grpTime->setMinimumSize(64, 47);
    auto* time = new QVBoxLayout(grpTime);
    time->setContentsMargins(11, 0, 6, 3);
    lblTime = makeLabel(grpTime, "lblTime", QStringLiteral("00"));
    time->addWidget(lblTime);
    auto* timeRow = new QHBoxLayout;
    timeRow->addStretch(1);
    timeRow->addWidget(grpTime);
    right->addSpacing(2);
    right->addLayout(timeRow);

    btnNext = makeButton(pnlRight, "btnNext", QStringLiteral("Ответить..."), Glyph::Answer, 16);
    btnNext->setMinimumSize(186, 33);
    // Disabled until the session calls setNextEnabled.
    btnNext->setEnabled(false);
    auto* nextRow = new QHBoxLayout;
    nextRow->addStretch(1);
    nextRow->addWidget(btnNext);
    right->addSpacing(6);
    right->addLayout(nextRow);

    btnPrev =
        makeButton(pnlRight, "btnPrev", QStringLiteral("Оставить, ответить позже"), Glyph::Postpone, 15);
    btnPrev->setMinimumHeight(29);
    right->addSpacing(12);
    right->addWidget(btnPrev);

    BitBtn1 = makeButton(pnlRight, "BitBtn1", QStringLiteral("Выход"), Glyph::Postpone, 16);
    BitBtn1->setIcon(glyphIcon(Glyph::Close));
    BitBtn1->hide();
    right->addStretch(1);

    ProgBar = new QProgressBar(this);
    ProgBar->setObjectName(QStringLiteral("ProgBar"));
    ProgBar->setFixedHeight(17);
    ProgBar->setTextVisible(false);
    ProgBar->setRange(0, 100);
    ProgBar->setValue(0);
    root->addWidget(ProgBar);

    AL = new QActionGroup(this);
    AL->setObjectName(QStringLiteral("AL"));
    AL->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    AltF4 = new QAction(AL);
    AltF4->setObjectName(QStringLiteral("AltF4"));
    AltF4->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    AltF4->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only for an action that has been added to a widget; belonging to the group
    // AL is not enough. Without this line Alt+F4 would not trigger refuseClose through the action.
    addAction(AltF4);
    connect(AltF4, &QAction::triggered, this, &TestScreen::refuseClose);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Queued: each tick runs from the event loop, not inside the timer's own event, so ticks go
    // on arriving while a box opened by an earlier tick waits for its OK.
    connect(Timer1, &QTimer::timeout, this, &TestScreen::tick, Qt::QueuedConnection);

    // Moves the keyboard to the first choice on view after a click on btnNext or btnPrev, so the
    // examinee can go on without the mouse. With no choice visible it falls back to btnPrev, if
    // that is enabled. It runs after the session's call, and so sees the visibility and enabled
    // states that call left behind.
    auto focusFirstChoice = [this] {
        for (ChoiceButton* rb : Rb) {
            if (rb->isVisibleTo(this)) {
                rb->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        if (btnPrev->isEnabled())
            btnPrev->setFocus(Qt::OtherFocusReason);
    };
    connect(btnNext, &QPushButton::clicked, this, [this, focusFirstChoice] {
        if (m_session)
            m_session->answer();
        // Still valid if the session's call led to release, because release defers the deletion to
        // the event loop.
        focusFirstChoice();
    });
    connect(btnPrev, &QPushButton::clicked, this, [this, focusFirstChoice] {
        if (m_session)
            m_session->postpone();
        focusFirstChoice();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (m_session)
            m_session->exitNow();
    });

    setTabOrder(mem_vopros, Rb[0]);
    // Links neighbours into one chain: i = 1 joins Rb[0] to Rb[1], and i = 5 joins Rb[4] to Rb[5],
    // from where the next line carries on to btnNext.
    for (size_t i = 1; i < Rb.size(); ++i)
        setTabOrder(Rb[i - 1], Rb[i]);
    setTabOrder(Rb[5], btnNext);
    setTabOrder(btnNext, btnPrev);
    setTabOrder(btnPrev, BitBtn1);

    // A control added to the screen must also be added here, at its place in the order, or
    // applyLanguage will not pass it to the translation.
    m_components = {pnlClient, grpQuestion, mem_vopros, grpRb};
    for (ChoiceButton* rb : Rb)
        m_components << rb;
    m_components << pnlRight << grpInfo << lblSerName << lblName << lblLastName << lblZvanie << lblDolzhnost
                 << grpKolvoQuestion << lblNumberQuestion << grpTime << lblTime << btnNext << btnPrev
                 << BitBtn1 << ProgBar << AL << AltF4 << Timer1;
    // Screen readers get the group title as the name of the question text. It is a copy, so
    // applyLanguage sets it again once the title is translated.
    mem_vopros->setAccessibleName(grpQuestion->title());
    m_panel->choiceColumn()->setAccessibleName(grpRb->title());
}

// The first tick comes a full second after this call. Calling it while the clock runs starts that
// second afresh.
void TestScreen::startClock()
{
    Timer1->start();
}

// The choices of the first question should have been made visible before this call, since the
// focus goes to the first of them and stays where it was if there is none.
void TestScreen::showTest()
{
    // Placing the window on the primary screen first makes full screen apply to that one when
    // there are several monitors.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    for (ChoiceButton* rb : Rb) {
        // isVisibleTo asks whether the button itself is hidden within this screen, so the answer
        // does not depend on the window already being on view.
        if (rb->isVisibleTo(this)) {
            rb->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// The order matters: with the timer stopped and m_session null, a tick or click still to be
// delivered before the deletion does not reach a session its owner may have freed. session() and
// record() must not be called afterwards, as both dereference m_session.
void TestScreen::release()
{
    Timer1->stop();
    m_session = nullptr;
    hide();
    deleteLater();
}

void TestScreen::tick()
{
    // A tick queued just before the clock stopped is not counted.
    if (!Timer1->isActive() || !m_session)
        return;
    // This can be entered again before an earlier call has returned, if that call is waiting on a
    // box.
    m_session->tick();
}

// Reached both from the AltF4 action and from closeEvent, so each kind of close request gets the
// same answer. The clock is not stopped for the box.
void TestScreen::refuseClose()
{
    m_environment.boxes->information(QStringLiteral("Alt+F4"), QStringLiteral("Alt+F4 not enabled"));
}

void TestScreen::closeEvent(QCloseEvent* event)
{
    // From composition until the results screen is on view, whatever box is open: the time-up box
    // is open after the last tick has finished the session, and the screen must stay.
    if (!m_resultsShown) {
        event->ignore();
        refuseClose();
        return;
    }
    Timer1->stop();
    event->accept();
}

// Each call opens a new reader on the language file, translates the controls from the section
// frmTest and returns the same reader, which lives as long as someone holds the pointer.
std::shared_ptr<const TextSource> TestScreen::applyLanguage(const QString& code)
{
    auto reader = std::make_shared<LanguageFile>(m_environment.installation.languageFilePath);
    translateScreen(*this, QStringLiteral("frmTest"), m_components,
                    TranslatedKind::Button | TranslatedKind::Label | TranslatedKind::GroupBox, *reader, code);
    // Must follow translateScreen, or the old title would be copied.
    mem_vopros->setAccessibleName(grpQuestion->title());
    return reader;
}

void TestScreen::clearQuestion()
{
    m_panel->clearQuestion();
}

void TestScreen::addQuestionLine(const QString& line)
{
    m_panel->addQuestionLine(line);
}

void TestScreen::setChoiceCaption(int slot, const QString& caption)
{
    m_panel->setChoiceCaption(slot, caption);
}

void TestScreen::setChoiceVisible(int slot, bool visible)
{
    m_panel->setChoiceVisible(slot, visible);
}

int TestScreen::chosenAnswer() const
{
    return m_panel->chosenAnswer();
}

void TestScreen::clearChoiceSelection()
{
    m_panel->clearChoiceSelection();
}

QString TestScreen::answersCaption() const
{
    return m_panel->answersCaption();
}

void TestScreen::setAnswersCaption(const QString& caption)
{
    m_panel->setAnswersCaption(caption);
}

void TestScreen::setNumberLabel(const QString& text)
{
    lblNumberQuestion->setText(text);
}

void TestScreen::setTimeLabel(const QString& text)
{
    lblTime->setText(text);
}

void TestScreen::showExaminee(const Examinee& examinee)
{
    lblSerName->setText(examinee.surname);
    lblName->setText(examinee.name);
    lblLastName->setText(examinee.patronymic);
    lblZvanie->setText(examinee.rankText);
    lblDolzhnost->setText(examinee.position);
}

// Set this before the position: QProgressBar ignores a value outside its range, so with the
// initial maximum of 100 a position of 120 would have no effect. A maximum below the current value
// resets the bar, and a maximum of 0 turns it into a busy indicator.
void TestScreen::setProgressMaximum(int maximum)
{
    ProgBar->setMaximum(maximum);
}

int TestScreen::progressPosition() const
{
    return ProgBar->value();
}

void TestScreen::setProgressPosition(int position)
{
    ProgBar->setValue(position);
}

void TestScreen::setNextEnabled(bool enabled)
{
    btnNext->setEnabled(enabled);
}

// Also decides whether btnPrev can take the focus when no choice is visible.
void TestScreen::setPrevEnabled(bool enabled)
{
    btnPrev->setEnabled(enabled);
}

// A tick already queued is dropped by the isActive check in tick.
void TestScreen::stopClock()
{
    Timer1->stop();
}

// Stays true while another window or a box covers the screen; it turns false after hideTest or
// release.
bool TestScreen::isTestShown() const
{
    return isVisible();
}

// Hiding sends no close event, so this works while closing is still refused. The clock and the
// session are left as they are.
void TestScreen::hideTest()
{
    hide();
}

void TestScreen::showResults()
{
    // Set before the signal: a directly connected slot runs inside the emit, and if it closes this
    // screen closeEvent must already accept.
    m_resultsShown = true;
    Q_EMIT resultsShowRequested();
}

} // namespace kevo
