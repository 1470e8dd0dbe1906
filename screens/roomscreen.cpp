#include "screens/roomscreen.h"

#include "localisation/languagefile.h"
#include "platform/paths.h"
#include "sitting/installation.h"
#include "sitting/registerlink.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>

#include <clocale>
#include <cstring>

namespace kevo {

namespace {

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

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

RoomScreen::RoomScreen(RoomTexts texts, Fetch fetch, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_texts(std::move(texts)), m_fetch(std::move(fetch)), m_clock(&clock)
{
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
    tblRoom->setSelectionMode(QAbstractItemView::NoSelection);
    tblRoom->setFocusPolicy(Qt::NoFocus);
    tblRoom->verticalHeader()->setVisible(false);
    tblRoom->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblRoom->horizontalHeader()->setSectionResizeMode(ExamineeColumn, QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(tblRoom, 1);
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

void RoomScreen::changedElsewhere()
{
    if (!m_soon->isActive())
        m_soon->start();
}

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
        lblStatus->setText(QString(m_texts.unavailable)
                               .replace(QLatin1String("%2"), shown)
                               .replace(QLatin1String("%1"), problem));
        return;
    }
    m_timer->setInterval(refreshMilliseconds);
    m_shownAt = now;
    lblStatus->setText(lines->isEmpty() ? m_texts.empty
                                        : m_texts.title + QStringLiteral(" — ") +
                                              now.toString(QStringLiteral("HH:mm:ss")));
    tblRoom->setRowCount(int(lines->size()));
    for (int r = 0; r < lines->size(); ++r) {
        const RoomCells c = roomCells(lines->at(r), m_texts);
        tblRoom->setItem(r, WorkstationColumn, cell(c.workstation));
        tblRoom->setItem(r, ExamineeColumn, cell(c.examinee));
        tblRoom->setItem(r, LanguageColumn, cell(c.language));
        tblRoom->setItem(r, StartedColumn, cell(c.started));
        tblRoom->setItem(r, AnsweredColumn, cell(c.answered));
        auto* bar = qobject_cast<QProgressBar*>(tblRoom->cellWidget(r, AnsweredColumn));
        if (!bar) {
            bar = new QProgressBar;
            bar->setRange(0, 100);
            bar->setTextVisible(true);
            tblRoom->setCellWidget(r, AnsweredColumn, bar);
        }
        bar->setValue(c.percent);
        bar->setFormat(c.answered);
        tblRoom->setItem(r, TimeLeftColumn, cell(c.timeLeft));
        tblRoom->setItem(r, StateColumn, cell(c.state));
    }
}

int runRoomWindow(int argc, char** argv)
{
    QString section = QStringLiteral("kz");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--lang") == 0 && std::strcmp(argv[i + 1], "ru") == 0)
            section = QStringLiteral("ru");
    }
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KEVO"));
    const Installation installation = Installation::read(programFolder());
    const LanguageFile texts(installation.languageFilePath);
    RegisterLink link(installation.registerSettings, installation.registerQueueFolder());
    RoomScreen screen(RoomTexts::read(texts, section), [&link](const QDateTime& now, QString& problem) {
        std::optional<QList<RoomLine>> lines = link.room(roomDayStart(now), now);
        if (!lines)
            problem = link.settings().location();
        return lines;
    });
    // A PostgreSQL register announces each heartbeat: the room follows it at once.
    RoomListener listener(installation.registerSettings);
    QObject::connect(&listener, &RoomListener::changed, &screen, &RoomScreen::changedElsewhere);
    listener.listen();
    screen.show();
    return app.exec();
}

} // namespace kevo
