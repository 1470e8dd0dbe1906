/*
 * Shows the sittings of an examination room in a table that is read again on a timer, and lets a
 * supervisor release a chosen one with a reason and consent. RoomScreen reaches the register
 * through two callbacks: refresh() reads with m_fetch, and releaseChosen() asks through
 * askRelease() before it calls m_release. A table row serves as index into m_lines, so refresh()
 * has to replace both together. runRoomWindow() ties the callbacks to a RegisterLink and lets a
 * RoomListener ask for early readings through changedElsewhere().
 */
#include "screens/roomscreen.h"

#include "localisation/languagefile.h"
#include "platform/paths.h"
#include "screens/consentcontrols.h"
#include "sitting/installation.h"
#include "sitting/registerlink.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstring>

namespace kevo {

namespace {

// The columns from left to right. RoomTexts has to list its headers in this order, since they are
// set and looked up by these indexes; ColumnCount comes last and so equals 7.
enum Column {
    WorkstationColumn,
    ExamineeColumn,
    LanguageColumn,
    StartedColumn,
    AnsweredColumn,
    TimeLeftColumn,
    StateColumn,
    ColumnCount
};

// The item lacks the editable flag. The table owns it once setItem() is called and deletes the
// item it replaces.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// What a screen reader finds in the room window: its own widgets, then each line's progress bar.
// A table's accessible children are its cells alone, so the bars drawn in them would not be read;
// listed here they are, each with its name (what it counts and the count) and its value.
class RoomAccessible : public QAccessibleWidget
{
public:
    explicit RoomAccessible(QWidget* room) : QAccessibleWidget(room, QAccessible::Window) {}

    // The window's own children are numbered first and the bars after them: with 4 own children
    // and 3 bars, indexes 4 to 6 are the bars. child() and indexOfChild() must keep to the same
    // numbering.
    int childCount() const override { return QAccessibleWidget::childCount() + int(bars().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        // Collected anew at each call, because lines come and go between readings; an index past
        // the last bar gives null.
        const QList<QProgressBar*> shown = bars();
        return index - own < shown.size() ? QAccessible::queryAccessibleInterface(shown[index - own])
                                          : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child) {
            // For a child that is not a progress bar the cast gives null, which is not in the
            // list, so the index is -1 and the base class answers.
            const int at = int(bars().indexOf(qobject_cast<QProgressBar*>(child->object())));
            if (at >= 0)
                return QAccessibleWidget::childCount() + at;
        }
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // Goes down the rows in order and skips one without a bar, so a place in the list need not
    // equal the row number. Without the table the list is empty.
    QList<QProgressBar*> bars() const
    {
        QList<QProgressBar*> found;
        const auto* table = widget()->findChild<QTableWidget*>(QStringLiteral("tblRoom"));
        for (int r = 0; table && r < table->rowCount(); ++r) {
            if (auto* bar = qobject_cast<QProgressBar*>(table->cellWidget(r, AnsweredColumn)))
                found << bar;
        }
        return found;
    }
};

// Qt hands the factory a class name and an object; null leaves the object to other factories. The
// name is compared as text with its namespace, so renaming RoomScreen has to be followed here.
QAccessibleInterface* roomAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("kevo::RoomScreen") && object && object->isWidgetType())
        return new RoomAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

// The first reading is made before the constructor returns, so whatever fetch uses must be ready
// by then. The clock is kept as a pointer and has to outlive the screen.
RoomScreen::RoomScreen(RoomTexts texts, Fetch fetch, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_texts(std::move(texts)), m_fetch(std::move(fetch)), m_clock(&clock)
{
    // A static initialiser runs once, so a second room window does not install the factory again.
    static const bool accessible = [] {
        QAccessible::installFactory(roomAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("frmRoom"));
    setWindowTitle(m_texts.title);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);
    tblRoom = new QTableWidget(0, ColumnCount, this);
    tblRoom->setObjectName(QStringLiteral("tblRoom"));
    tblRoom->setHorizontalHeaderLabels(m_texts.headers);
    tblRoom->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A line is chosen for the release button; nothing in it can be changed.
    tblRoom->setSelectionMode(QAbstractItemView::SingleSelection);
    tblRoom->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblRoom->verticalHeader()->setVisible(false);
    tblRoom->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for the whole header, which would otherwise overwrite this column's
    // mode.
    tblRoom->horizontalHeader()->setSectionResizeMode(ExamineeColumn, QHeaderView::Stretch);
    btnRelease = new QPushButton(m_texts.release, this);
    btnRelease->setObjectName(QStringLiteral("btnRelease"));
    btnRelease->setEnabled(false);
    // Hidden until offerRelease() supplies the callback; without it the window just shows the
    // room.
    btnRelease->setVisible(false);
    lblRelease = new QLabel(this);
    lblRelease->setObjectName(QStringLiteral("lblRelease"));
    lblRelease->setTextFormat(Qt::PlainText);
    lblRelease->setWordWrap(true);
    lblRelease->setVisible(false);
    lblReleaseOutcome = new QLabel(this);
    lblReleaseOutcome->setObjectName(QStringLiteral("lblReleaseOutcome"));
    lblReleaseOutcome->setTextFormat(Qt::PlainText);
    lblReleaseOutcome->setWordWrap(true);
    lblReleaseOutcome->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(tblRoom, 1);
    auto* releaseRow = new QHBoxLayout;
    releaseRow->addWidget(btnRelease);
    releaseRow->addWidget(lblRelease, 1);
    layout->addLayout(releaseRow);
    layout->addWidget(lblReleaseOutcome);
    // Selection changes made by refresh() come through here too, not just those made by the user.
    connect(tblRoom->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RoomScreen::updateRelease);
    connect(btnRelease, &QPushButton::clicked, this, &RoomScreen::releaseChosen);
    resize(1000, 420);

    m_timer = new QTimer(this);
    m_timer->setInterval(refreshMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &RoomScreen::refresh);
    m_timer->start();
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    m_soon->setInterval(200);
    connect(m_soon, &QTimer::timeout, this, &RoomScreen::refresh);
    refresh();
}

// The first notice starts the 200 ms timer and later ones are absorbed while it runs: ten notices
// within 150 ms lead to one reading, 200 ms after the first. Restarting the timer at each notice
// would let a steady stream put the reading off again and again.
void RoomScreen::changedElsewhere()
{
    if (!m_soon->isActive())
        m_soon->start();
}

// After a failed reading the old lines stay in the table and the status says when they were read.
// After a good one the cells are made anew, while the progress bars are kept and refilled.
void RoomScreen::refresh()
{
    const QDateTime now = m_clock->now();
    QString problem;
    const std::optional<QList<RoomLine>> lines = m_fetch(now, problem);
    if (!lines) {
        // A register that does not answer holds the window for up to 2 seconds at each reading:
        // it is asked again less often until it answers.
        m_timer->setInterval(5 * refreshMilliseconds);
        const QString shown =
            m_shownAt.isValid() ? m_shownAt.toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("-");
        // The problem text goes in last, so a "%2" inside it is not replaced in turn. replace()
        // changes the string in place, hence the copy.
        lblStatus->setText(QString(m_texts.unavailable)
                               .replace(QLatin1String("%2"), shown)
                               .replace(QLatin1String("%1"), problem));
        return;
    }
    m_timer->setInterval(refreshMilliseconds);
    m_shownAt = now;
    // chosen points into m_lines, which is overwritten two lines on, so the sitting's id is copied
    // out first.
    const RoomLine* chosen = chosenLine();
    const QString chosenId = chosen ? chosen->row.sittingId : QString();
    m_lines = *lines;
    lblStatus->setText(lines->isEmpty() ? m_texts.empty
                                        : m_texts.title + QStringLiteral(" — ") +
                                              now.toString(QStringLiteral("HH:mm:ss")));
    // Shrinking removes the last rows with their items and bars; the rows that remain are
    // overwritten below.
    tblRoom->setRowCount(int(lines->size()));
    for (int r = 0; r < lines->size(); ++r) {
        const RoomCells c = roomCells(lines->at(r), m_texts);
        tblRoom->setItem(r, WorkstationColumn, cell(c.workstation));
        tblRoom->setItem(r, ExamineeColumn, cell(c.examinee));
        tblRoom->setItem(r, LanguageColumn, cell(c.language));
        tblRoom->setItem(r, StartedColumn, cell(c.started));
        tblRoom->setItem(r, AnsweredColumn, cell(c.answered));
        // A bar belongs to the row and not to the sitting. After a new order it may show another
        // examinee, so its value, text and accessible names are set at each reading.
        auto* bar = qobject_cast<QProgressBar*>(tblRoom->cellWidget(r, AnsweredColumn));
        if (!bar) {
            bar = new QProgressBar;
            bar->setRange(0, 100);
            bar->setTextVisible(true);
            tblRoom->setCellWidget(r, AnsweredColumn, bar);
        }
        // QProgressBar ignores a value outside its range, so the percent has to lie between 0 and
        // 100.
        bar->setValue(c.percent);
        bar->setFormat(c.answered);
        // Read aloud as what it counts and the count, of whom: the bar's value is the share alone.
        bar->setAccessibleName(m_texts.headers.value(AnsweredColumn) + QStringLiteral(": ") + c.answered);
        bar->setAccessibleDescription(c.examinee + QStringLiteral(", ") + c.workstation);
        tblRoom->setItem(r, TimeLeftColumn, cell(c.timeLeft));
        tblRoom->setItem(r, StateColumn, cell(c.state));
    }
    // The chosen sitting stays chosen wherever the new order puts it.
    const auto again = std::find_if(m_lines.cbegin(), m_lines.cend(), [&](const RoomLine& line) {
        // Without the test for an empty id, having no choice could match a line whose id is empty.
        return !chosenId.isEmpty() && line.row.sittingId == chosenId;
    });
    if (again != m_lines.cend())
        tblRoom->selectRow(int(again - m_lines.cbegin()));
    else
        tblRoom->clearSelection();
    // Called directly as well: the same row may stay selected while its line or the time has
    // changed, and then no selection signal comes.
    updateRelease();
}

// The path and the section are kept for askRelease(), which opens the language file itself when
// the dialog is needed.
void RoomScreen::offerRelease(Release release, const QString& languageFilePath, const QString& section)
{
    m_release = std::move(release);
    m_languagePath = languageFilePath;
    m_section = section;
    btnRelease->setVisible(true);
    lblRelease->setVisible(true);
    updateRelease();
}

// The pointer is good until m_lines is assigned again. refresh() assigns m_lines before it shrinks
// the table, so a selected row can lie past the end for a moment: row 4 with three lines gives
// null.
const RoomLine* RoomScreen::chosenLine() const
{
    const QModelIndexList rows = tblRoom->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= m_lines.size())
        return nullptr;
    return &m_lines[rows.first().row()];
}

void RoomScreen::updateRelease()
{
    const RoomLine* line = chosenLine();
    // Stands as the reason while no line is chosen: the condition below then stops before
    // roomReleasable(), which is given the string to put its own reason in.
    QString whyNot = m_texts.releaseChoose;
    const bool releasable = m_release && line && roomReleasable(*line, m_clock->now(), m_texts, &whyNot);
    btnRelease->setEnabled(releasable);
    lblRelease->setText(releasable ? QString() : whyNot);
}

void RoomScreen::releaseChosen()
{
    if (!m_release || !chosenLine())
        return;
    const RoomLine line = *chosenLine(); // the table may be read again while the dialog is open
    // An empty result means the supervisor cancelled: nothing is sent, and an earlier outcome
    // stays on the screen.
    const std::optional<Consent> consent = askRelease(line);
    if (!consent)
        return;
    // The register checks again at this moment: a workstation heard from meanwhile is refused.
    const QDateTime now = m_clock->now();
    QString problem;
    const std::optional<RoomRegister::ReleaseOutcome> outcome =
        m_release(line.row.sittingKey, consent->reason, consent->consent, now, problem);
    const QString key = line.row.sittingKey;
    QString said;
    // No outcome and an Unavailable one read the same to the supervisor: both name the problem
    // that the callback filled in.
    if (!outcome || outcome->result == RoomRegister::ReleaseResult::Unavailable) {
        said = QString(m_texts.releaseNoAnswer).replace(QLatin1String("%1"), problem);
    } else {
        // The line that came back with the outcome goes first, as it can be newer than the copy
        // shown in the dialog; that copy fills in where the line or its time is missing.
        const RoomLine& held = outcome->line ? *outcome->line : line;
        const QDateTime heard = held.lastHeard.isValid() ? held.lastHeard : line.lastHeard;
        switch (outcome->result) {
        case RoomRegister::ReleaseResult::Released:
            // arg() with several strings fills the places in one pass, so a "%1" typed into the
            // reason stays as typed.
            said = m_texts.releaseDone.arg(key, held.row.workstation, roomMoment(heard), consent->reason);
            // With nothing selected, the refresh() below does not look for the released sitting
            // again.
            tblRoom->clearSelection();
            break;
        case RoomRegister::ReleaseResult::StillThere:
            // The last value is the time last heard plus roomGoneSeconds(): were that 120, a
            // workstation heard at 10:00:00 would give 10:02:00.
            said = m_texts.releaseStillThere.arg(key, held.row.workstation, roomMoment(heard),
                                                 roomMoment(heard.addSecs(roomGoneSeconds())));
            break;
        case RoomRegister::ReleaseResult::NotHeld:
        // Dealt with before the switch, and listed here so that the switch names it.
        case RoomRegister::ReleaseResult::Unavailable:
            said = QString(m_texts.releaseNotHeld).replace(QLatin1String("%1"), key);
            break;
        }
    }
    lblReleaseOutcome->setText(said);
    lblReleaseOutcome->setVisible(true);
    // A register that did not answer is busy with the release still: the table waits for the
    // next reading rather than hold the window another 2 seconds now.
    if (outcome)
        refresh();
}

// Returns the reason and the kind of consent, or nothing when the dialog is cancelled. exec() runs
// its own event loop, so the timers go on and refresh() can replace m_lines meanwhile; line must
// therefore not refer into m_lines.
std::optional<RoomScreen::Consent> RoomScreen::askRelease(const RoomLine& line)
{
    const LanguageFile file(m_languagePath);
    // Looks a key up in the chosen section and falls back to the given UTF-8 text. It refers to
    // file, which has to live as long as the dialog.
    const SupervisorText text = [&](const char* key, const char* fallback) {
        return file.ReadString(m_section, QLatin1String(key), QString::fromUtf8(fallback));
    };
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmRelease"));
    dialog.setWindowTitle(m_texts.releaseTitle);
    auto* layout = new QVBoxLayout(&dialog);
    auto* ask = new QLabel(
        m_texts.releaseAsk.arg(line.row.sittingKey, line.row.workstation, roomMoment(line.lastHeard)),
        &dialog);
    ask->setObjectName(QStringLiteral("lblAsk"));
    ask->setTextFormat(Qt::PlainText); // typed names are never markup
    ask->setWordWrap(true);
    layout->addWidget(ask);
    auto* reasonLabel = new QLabel(m_texts.releaseReasonLabel, &dialog);
    layout->addWidget(reasonLabel);
    auto* reason = new QLineEdit(m_texts.releaseReason, &dialog);
    reason->setObjectName(QStringLiteral("EdReason"));
    reasonLabel->setBuddy(reason);
    layout->addWidget(reason);
    // Made at this point because it is given the layout: its controls belong after the reason and
    // before the buttons.
    const ConsentControls consent(dialog, layout, text, m_languagePath);
    auto* buttons = new QHBoxLayout;
    auto* release = new QPushButton(m_texts.release, &dialog);
    release->setObjectName(QStringLiteral("btnReleaseName"));
    auto* cancel = new QPushButton(m_texts.releaseCancel, &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter in the reason field then presses Cancel, so a release takes a deliberate step.
    cancel->setDefault(true);
    buttons->addWidget(release);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    std::optional<Consent> given;
    // Capturing by reference works because exec() returns before these locals end. given is filled
    // just before accept(), so Cancel or Escape leaves it empty.
    connect(release, &QPushButton::clicked, &dialog, [&] {
        // A reason of blanks counts as none: the message is shown and the dialog stays open.
        const QString why = reason->text().trimmed();
        if (why.isEmpty()) {
            consent.tell(m_texts.releaseNoReason);
            return;
        }
        if (!consent.given(text))
            return;
        // The second value goes to the release callback and records whether a password was set or
        // the supervisor merely confirmed.
        given = Consent{why, consent.passwordSet() ? QStringLiteral("password")
                                                   : QStringLiteral("confirmed-no-password")};
        dialog.accept();
    });
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
    return given;
}

int runRoomWindow(int argc, char** argv)
{
    QString section = QStringLiteral("kz");
    // Stops one short of the end, so that argv[i + 1] exists. "--lang ru" selects Russian; another
    // value or a missing one leaves "kz".
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--lang") == 0 && std::strcmp(argv[i + 1], "ru") == 0)
            section = QStringLiteral("ru");
    }
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KEVO"));
    const Installation installation = Installation::read(programFolder());
    const LanguageFile texts(installation.languageFilePath);
    // Declared before the screen, whose callbacks hold a reference to it: the screen reads through
    // it while being constructed and is destroyed before it.
    RegisterLink link(installation.registerSettings, installation.registerQueueFolder());
    RoomScreen screen(RoomTexts::read(texts, section), [&link](const QDateTime& now, QString& problem) {
        // Asks for the sittings from the start of the room's day up to now. On failure the
        // register's location becomes the problem text in the status line.
        std::optional<QList<RoomLine>> lines = link.room(roomDayStart(now), now);
        if (!lines)
            problem = link.settings().location();
        return lines;
    });
    screen.offerRelease(
        [&link](const QString& key, const QString& reason, const QString& consent, const QDateTime& now,
                QString& problem) {
            std::optional<RoomRegister::ReleaseOutcome> outcome = link.release(key, reason, consent, now);
            if (!outcome || outcome->result == RoomRegister::ReleaseResult::Unavailable)
                problem = link.settings().location();
            return outcome;
        },
        installation.languageFilePath, section);
    // A PostgreSQL register announces each heartbeat: the room follows it at once.
    RoomListener listener(installation.registerSettings);
    QObject::connect(&listener, &RoomListener::changed, &screen, &RoomScreen::changedElsewhere);
    // Started after the connection is made, so that no announcement arrives without a receiver.
    listener.listen();
    screen.show();
    return app.exec();
}

} // namespace kevo
