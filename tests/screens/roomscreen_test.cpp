// The room window read through its widgets, over a real register: SQLite in a scratch folder and
// a private PostgreSQL server (which also announces each heartbeat to the window).

#include "localisation/languagefile.h"
#include "register/postgresserver.h"
#include "register/roomregister.h"
#include "screens/roomscreen.h"
#include "sitting/registerlink.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

class FixedClock : public Clock
{
public:
    QTime timeOfDay() const override { return moment.time(); }
    QDate today() const override { return moment.date(); }
    QDateTime moment{QDate(2026, 3, 10), QTime(12, 0)};
};

test::PostgresServer* server = nullptr;
QString serverProblem;

class RoomWindow : public ::testing::TestWithParam<bool>
{
protected:
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        if (GetParam()) {
            if (!server && serverProblem.isEmpty()) {
                server = new test::PostgresServer;
                serverProblem = server->start();
            }
            if (!serverProblem.isEmpty())
                GTEST_SKIP() << serverProblem.toStdString();
            settings.postgres = true;
            settings.host = server->socketDir();
            settings.database = server->createDatabase();
            settings.user = QStringLiteral("postgres");
        } else {
            settings.sqliteFile = dir.filePath(QStringLiteral("register.sqlite"));
        }
        queue = dir.filePath(QStringLiteral("queue"));
        reg = std::make_unique<SittingRegister>(settings, queue);
        ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    }

    // A sitting begun at a workstation, last heard heardSecondsAgo (-1: finished and passed).
    SittingRow sit(const QString& workstation, const QString& surname, int heardSecondsAgo, int answered)
    {
        SittingRow row;
        row.examinee = {surname,
                        QStringLiteral("АСАН"),
                        QStringLiteral("ЕРЛАНҰЛЫ"),
                        QStringLiteral("ИНСПЕКТОР"),
                        QStringLiteral("майор"),
                        11};
        row.language = QStringLiteral("kz");
        row.workstation = workstation;
        row.start = clock.moment.addSecs(-3600 + 60 * begun++); // in the order they are made
        EXPECT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Started);
        if (heardSecondsAgo < 0) {
            for (int i = 0; i < 6; ++i)
                row.questions[i] = row.correct[i] = i == 1 ? 20 : 10;
            row.passed = true;
            EXPECT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Written);
        } else {
            hear(row, heardSecondsAgo, answered);
        }
        return row;
    }

    void hear(const SittingRow& row, int secondsAgo, int answered)
    {
        EXPECT_TRUE(RoomRegister(*reg).recordProgress({row.sittingId, answered, 70, 4200 - 50 * answered,
                                                       clock.moment.addSecs(-secondsAgo), 100 + answered,
                                                       QString(64, QLatin1Char('b'))}));
    }

    std::unique_ptr<RoomScreen> window(RegisterLink& link, const QString& section)
    {
        return std::make_unique<RoomScreen>(
            RoomTexts::read(LanguageFile(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")), section),
            [&link](const QDateTime& now, QString& problem) {
                auto lines = link.room(roomDayStart(now), now);
                if (!lines)
                    problem = link.settings().location();
                return lines;
            },
            clock);
    }

    static QStringList column(const QTableWidget& table, int c)
    {
        QStringList cells;
        for (int r = 0; r < table.rowCount(); ++r)
            cells << (table.item(r, c) ? table.item(r, c)->text() : QString());
        return cells;
    }

    QTemporaryDir dir;
    RegisterSettings settings;
    QString queue;
    FixedClock clock;
    std::unique_ptr<SittingRegister> reg;
    int begun = 0;
};

TEST_P(RoomWindow, ShowsEachWorkstationTheSilentFirstAndFollowsTheHeartbeats)
{
    const SittingRow answering = sit(QStringLiteral("WS-A"), QStringLiteral("АЛИЕВ"), 4, 35);
    const SittingRow paused = sit(QStringLiteral("WS-B"), QStringLiteral("БЕКОВА"), 150, 12);
    sit(QStringLiteral("WS-C"), QStringLiteral("СЕЙТОВ"), 2 * 3600, 3); // killed
    sit(QStringLiteral("WS-D"), QStringLiteral("ДӘУЛЕТОВ"), -1, 70);
    RegisterLink link(settings, queue, clock);
    std::unique_ptr<RoomScreen> room = window(link, QStringLiteral("kz"));
    const QTableWidget& table = *room->tblRoom;

    EXPECT_EQ(room->windowTitle(), QStringLiteral("Сынып: жұмыс орындары"));
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), QStringLiteral("Жұмыс орны"));
    EXPECT_EQ(column(table, 0), (QStringList{"WS-B", "WS-C", "WS-A", "WS-D"}));
    EXPECT_EQ(column(table, 6),
              (QStringList{"бір минуттан астам үнсіз", "үзілген", "тест жүріп жатыр", "аяқталды: өтті"}));
    EXPECT_EQ(column(table, 5), (QStringList{"1:00:00", "1:07:30", "0:40:50", ""}));
    const auto* bar = qobject_cast<const QProgressBar*>(table.cellWidget(2, 4));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(bar->text(), QStringLiteral("35 / 70"));
    // Read-only: nothing to edit or select.
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(table.item(0, 1)->flags() & Qt::ItemIsEditable);

    // In Russian, from the same file.
    std::unique_ptr<RoomScreen> ru = window(link, QStringLiteral("ru"));
    EXPECT_EQ(ru->tblRoom->horizontalHeaderItem(0)->text(), QStringLiteral("Рабочее место"));
    EXPECT_EQ(column(*ru->tblRoom, 6),
              (QStringList{"молчит больше минуты", "прервана", "идёт тестирование", "завершена: прошёл"}));

    // Pictures for the README (scripts/screenshots names the folder).
    const QString folder = qEnvironmentVariable("KEVO_SCREENSHOT_DIR");
    if (!folder.isEmpty() && !GetParam()) {
        QDir().mkpath(folder);
        for (RoomScreen* screen : {room.get(), ru.get()}) {
            screen->resize(900, 230);
            screen->show();
            QCoreApplication::processEvents();
            const QString name =
                screen == room.get() ? QStringLiteral("room-kz.png") : QStringLiteral("room-ru.png");
            EXPECT_TRUE(screen->grab().save(QDir(folder).filePath(name)));
        }
    }

    // The paused workstation goes on: at the next reading it is testing again.
    hear(paused, 1, 13);
    if (GetParam()) {
        // The server announces the heartbeat to a listener in the window's thread.
        RoomListener listener(settings);
        ASSERT_TRUE(listener.listen());
        QSignalSpy announced(&listener, &RoomListener::changed);
        hear(answering, 0, 36);
        EXPECT_TRUE(announced.wait(5000));
    }
    room->refresh();
    EXPECT_EQ(column(table, 0), (QStringList{"WS-C", "WS-A", "WS-B", "WS-D"}));
    EXPECT_EQ(table.item(2, 6)->text(), QStringLiteral("тест жүріп жатыр"));
}

TEST(RoomWindowWithoutRegister, KeepsTheLastTableAndSaysSince)
{
    FixedClock clock;
    RoomLine line;
    line.row.workstation = QStringLiteral("WS-A");
    line.row.start = clock.moment.addSecs(-600);
    line.state = RoomLine::State::Testing;
    bool answers = true;
    RoomScreen room(
        RoomTexts::read(LanguageFile(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")),
                        QStringLiteral("ru")),
        [&](const QDateTime&, QString& problem) -> std::optional<QList<RoomLine>> {
            if (answers)
                return QList<RoomLine>{line};
            problem = QStringLiteral("postgresql://room-server:5432/kevo");
            return std::nullopt;
        },
        clock);
    ASSERT_EQ(room.tblRoom->rowCount(), 1);
    answers = false;
    clock.moment = clock.moment.addSecs(30);
    room.refresh();
    EXPECT_EQ(room.tblRoom->rowCount(), 1);
    EXPECT_EQ(room.tblRoom->item(0, 0)->text(), QStringLiteral("WS-A"));
    EXPECT_EQ(room.lblStatus->text(),
              QStringLiteral(
                  "Реестр не отвечает: postgresql://room-server:5432/kevo. Таблица показывает состояние на "
                  "12:00:00 и обновится сама, когда реестр станет доступен."));
}

INSTANTIATE_TEST_SUITE_P(Registers, RoomWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

} // namespace
