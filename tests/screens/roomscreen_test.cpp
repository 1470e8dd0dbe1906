// The room window read through its widgets, over a real register: SQLite in a scratch folder and
// a private PostgreSQL server (which also announces each heartbeat to the window); and the release
// of a held name from it, as the supervisor does it.

#include "localisation/languagefile.h"
#include "localisation/supervisorpassword.h"
#include "register/postgresserver.h"
#include "register/roomregister.h"
#include "register/scratchinstallation.h"
#include "screens/roomscreen.h"
#include "screensfixture.h"
#include "sitting/registerlink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

using namespace kevo;

namespace {

// Time stands still at noon until a test assigns moment. Time of day and date both come from that
// one value, so they cannot disagree, and expected times can be written out as literals.
class FixedClock : public Clock
{
public:
    QTime timeOfDay() const override { return moment.time(); }
    QDate today() const override { return moment.date(); }
    QDateTime moment{QDate(2026, 3, 10), QTime(12, 0)};
};

// Shared by the tests of the suite, because a new fixture object is made for each test; it
// therefore cannot be a plain member of the fixture.
test::SuiteServer server;

// The parameter chooses the register: true runs the test on PostgreSQL, false on SQLite. The two
// runs share the test bodies, with extra steps for the server's announcements and for a server
// that stops.
class RoomWindow : public ::testing::TestWithParam<bool>
{
protected:
    // Runs once after the last test of the suite, not after each, so the server stays up between
    // tests.
    static void TearDownTestSuite()
    {
        server.stop();
    }

    void SetUp() override
    {
        // Without a usable server the PostgreSQL runs are skipped with the reason, while the
        // SQLite runs go on. A skip here also keeps the test body from running, where reg would
        // still be null.
        if (GetParam()) {
            if (!server.get())
                GTEST_SKIP() << server.problem().toStdString();
            settings.postgres = true;
            settings.host = server->socketDir();
            // Asked for anew in each SetUp, since the tests expect exact lists of workstations and
            // releases that rows from another test would upset.
            settings.database = server->createDatabase();
            settings.user = QStringLiteral("postgres");
        } else {
            settings.sqliteFile = dir.filePath(QStringLiteral("register.sqlite"));
        }
        // The register and each RegisterLink in the tests are given this same queue folder along
        // with the same settings.
        queue = dir.filePath(QStringLiteral("queue"));
        reg = std::make_unique<SittingRegister>(settings, queue);
        // A fatal failure in SetUp keeps the test body from running, so the tests use reg without
        // checking it again.
        ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    }

    // A sitting begun at a workstation, last heard heardSecondsAgo (-1: finished and passed).
    SittingRow sit(const QString& workstation, const QString& surname, int heardSecondsAgo, int answered)
    {
        SittingRow row;
        // Only the surname varies between sittings, so it is what tells one examinee's name from
        // another's.
        row.examinee = {surname,
                        QStringLiteral("АСАН"),
                        QStringLiteral("ЕРЛАНҰЛЫ"),
                        QStringLiteral("ИНСПЕКТОР"),
                        QStringLiteral("майор"),
                        11};
        row.language = QStringLiteral("kz");
        row.workstation = workstation;
        // The first sitting starts at 11:00:00, the second at 11:01:00 and so on. Where two
        // workstations are in a like state, the expected table order follows these starts.
        row.start = clock.moment.addSecs(-3600 + 60 * begun++); // in the order they are made
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(reg->beginSitting(row).result, SittingRegister::BeginResult::Started);
        if (heardSecondsAgo < 0) {
            // Every question is answered correctly: five groups of 10 and one of 20 make 70. The
            // answered argument is not read on this path.
            for (int i = 0; i < 6; ++i)
                row.questions[i] = row.correct[i] = i == 1 ? 20 : 10;
            row.passed = true;
            EXPECT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Written);
        } else {
            hear(row, heardSecondsAgo, answered);
        }
        // Callers keep the row for its sittingId and sittingKey, with which they send later
        // heartbeats and look the sitting up again.
        return row;
    }

    void hear(const SittingRow& row, int secondsAgo, int answered)
    {
        // The time left falls by 50 seconds for each answer from 4200: 35 answers leave 2450
        // seconds, shown as 0:40:50, and 12 leave 3600, shown as 1:00:00. The heartbeat is stamped
        // secondsAgo before the fixed clock, and the call below ages the register's own stamp to
        // match.
        EXPECT_TRUE(RoomRegister(*reg).recordProgress({row.sittingId, answered, 70, 4200 - 50 * answered,
                                                       clock.moment.addSecs(-secondsAgo), 100 + answered,
                                                       QString(64, QLatin1Char('b'))}));
        // As long ago by the register's clock (the server's; for SQLite the reading program's).
        test::heardByRegisterAgo(settings, row.sittingId, secondsAgo, clock.moment);
    }

    // The window's reader holds link by reference, so the link must outlive the window. The tests
    // declare the link first, which destroys it last.
    std::unique_ptr<RoomScreen> window(RegisterLink& link, const QString& section,
                                       const QString& languagePath = KEVO_SOURCE_DIR "/data/lang/lang.ini")
    {
        return std::make_unique<RoomScreen>(
            RoomTexts::read(LanguageFile(languagePath), section),
            [&link](const QDateTime& now, QString& problem) {
                // Reads from the start of the room's day up to now. A missing result means the
                // register did not answer, which differs from an empty list, and only then is the
                // problem filled with the register's location.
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
        // A cell without an item gives an empty string instead of being left out, so that an index
        // in the list is still the table's row number. The release test relies on this to find a
        // workstation's row.
        for (int r = 0; r < table.rowCount(); ++r)
            cells << (table.item(r, c) ? table.item(r, c)->text() : QString());
        return cells;
    }

    // Declared before reg, so it is destroyed after it: the folder holding the SQLite file and the
    // queue is removed only once the register is closed.
    QTemporaryDir dir;
    RegisterSettings settings;
    QString queue;
    FixedClock clock;
    std::unique_ptr<SittingRegister> reg;
    // Counts the sittings made so far in this test, which gives each one a start a minute after
    // the one before.
    int begun = 0;
};

TEST_P(RoomWindow, ShowsEachWorkstationTheSilentFirstAndFollowsTheHeartbeats)
{
    // The silences are picked to give one line in each state: 4 seconds is still testing, 150 is
    // over a minute, two hours is gone, and -1 is finished.
    const SittingRow answering = sit(QStringLiteral("WS-A"), QStringLiteral("АЛИЕВ"), 4, 35);
    const SittingRow paused = sit(QStringLiteral("WS-B"), QStringLiteral("БЕКОВА"), 150, 12);
    sit(QStringLiteral("WS-C"), QStringLiteral("СЕЙТОВ"), 2 * 3600, 3); // killed
    sit(QStringLiteral("WS-D"), QStringLiteral("ДӘУЛЕТОВ"), -1, 70);
    RegisterLink link(settings, queue, clock);
    std::unique_ptr<RoomScreen> room = window(link, QStringLiteral("kz"));
    const QTableWidget& table = *room->tblRoom;

    EXPECT_EQ(room->windowTitle(), QStringLiteral("Сынып: жұмыс орындары"));
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), QStringLiteral("Жұмыс орны"));
    // No refresh() comes before this, so the window must have read the register while it was being
    // made. The silent WS-B and the interrupted WS-C come first, then WS-A, and the finished WS-D
    // last.
    EXPECT_EQ(column(table, 0), (QStringList{"WS-B", "WS-C", "WS-A", "WS-D"}));
    EXPECT_EQ(column(table, 6),
              (QStringList{"бір минуттан астам үнсіз", "үзілген", "тест жүріп жатыр", "аяқталды: өтті"}));
    // These follow from the answers given to sit: 12, 3 and 35 answers leave 3600, 4050 and 2450
    // seconds. A finished sitting has no time left to show.
    EXPECT_EQ(column(table, 5), (QStringList{"1:00:00", "1:07:30", "0:40:50", ""}));
    // Row 2 is WS-A in the order checked above. Its 35 of 70 answers are 50 percent, while the
    // bar's text keeps the counts.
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
    // Only the SQLite run takes pictures, as both runs would write the same file names.
    if (!folder.isEmpty() && !GetParam()) {
        QDir().mkpath(folder);
        for (RoomScreen* screen : {room.get(), ru.get()}) {
            // With the release button, for the killed workstation's line.
            screen->offerRelease([](auto&&...) { return std::optional<RoomRegister::ReleaseOutcome>(); },
                                 QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"),
                                 screen == room.get() ? QStringLiteral("kz") : QStringLiteral("ru"));
            // Row 1 is WS-C, the interrupted sitting, so the release button is pictured enabled.
            screen->tblRoom->selectRow(1);
            screen->resize(900, 290);
            screen->show();
            // Lets the pending show and layout events be handled before the window is grabbed.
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
        // The spy is attached before the heartbeat is sent, so the announcement cannot pass
        // unseen. wait() then runs the event loop for up to five seconds, in which the listener
        // can deliver it.
        QSignalSpy announced(&listener, &RoomListener::changed);
        hear(answering, 0, 36);
        EXPECT_TRUE(announced.wait(5000));
    }
    // The listener above is not connected to this window, so both runs read the table again by
    // hand.
    room->refresh();
    // WS-B has been heard from and leaves the silent group. It now stands after WS-A, which began
    // a minute earlier, and WS-C is the only one left in front.
    EXPECT_EQ(column(table, 0), (QStringList{"WS-C", "WS-A", "WS-B", "WS-D"}));
    EXPECT_EQ(table.item(2, 6)->text(), QStringLiteral("тест жүріп жатыр"));
}

// The release button frees only a name whose workstation is gone, and only with the supervisor's
// consent: a confirmation while no password is set, else the password. The register decides again
// at the moment of the release, and a register that does not answer is said to.
TEST_P(RoomWindow, ReleasesOnlyTheGoneWithTheSupervisorsConsent)
{
    // The test later sets a supervisor password in this file, so it works on a copy and leaves the
    // source tree's lang.ini as it is.
    const QString langPath = dir.filePath(QStringLiteral("lang/lang.ini"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lang"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"), langPath));
    sit(QStringLiteral("WS-A"), QStringLiteral("АЛИЕВ"), 4, 35);
    sit(QStringLiteral("WS-B"), QStringLiteral("БЕКОВА"), 150, 12);
    QHash<QString, SittingRow> gone;
    // One gone sitting for each case: WS-E is released without a password, WS-F comes back, WS-C
    // needs the password, and WS-G meets a stopped server. Separate surnames keep one release from
    // freeing another's name.
    for (const char* ws : {"WS-C", "WS-E", "WS-F", "WS-G"})
        gone.insert(ws, sit(ws, QStringLiteral("СЕЙТОВ-") + ws, 2 * 3600, 3));
    RegisterLink link(settings, queue, clock);
    std::unique_ptr<RoomScreen> room = window(link, QStringLiteral("ru"), langPath);
    room->offerRelease(
        [&link](const QString& key, const QString& reason, const QString& consent, const QDateTime& now,
                QString& problem) {
            auto outcome = link.release(key, reason, consent, now);
            // Both a missing outcome and Unavailable mean that the register could not decide, so
            // both name its location. A refusal is an answer and leaves problem alone.
            if (!outcome || outcome->result == RoomRegister::ReleaseResult::Unavailable)
                problem = link.settings().location();
            return outcome;
        },
        langPath, QStringLiteral("ru"));
    room->show();
    // Looked up afresh on each use, because rows move when a state changes. The result is -1 for a
    // workstation that is not in the table.
    const auto rowOf = [&](const QString& workstation) {
        return int(column(*room->tblRoom, 0).indexOf(workstation));
    };
    const auto choose = [&](const QString& workstation) {
        // A fatal assertion inside a lambda leaves only the lambda; the test itself goes on.
        ASSERT_GE(rowOf(workstation), 0) << workstation.toStdString();
        room->tblRoom->selectRow(rowOf(workstation));
    };
    // Asks the register directly instead of reading the window, so a release is checked apart from
    // what the table says.
    const auto held = [&](const char* workstation) {
        return reg->sittingOfKey(gone[workstation].sittingKey).has_value();
    };
    const auto stateOf = [&](const QString& workstation) {
        return room->tblRoom->item(rowOf(workstation), 6)->text();
    };
    // Clicks the release button and lets steps work on the dialog like a supervisor; whatever
    // they leave open is cancelled, so a failing step cannot hang the test.
    const auto release = [&](const std::function<void(QDialog&)>& steps) {
        bool ran = false;
        // The timer must be set before the click: a modal dialog holds up the click's caller until
        // it closes, and its own event loop is what runs these steps. If no dialog opens, ran is
        // still false after the click.
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Освобождение имени"));
            steps(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseClick(room->btnRelease, Qt::LeftButton);
        EXPECT_TRUE(ran);
    };
    const auto click = [](QDialog& dialog, const char* button) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    };

    // Nothing chosen, a line still testing, one silent for minutes: no release, and why not.
    EXPECT_FALSE(room->btnRelease->isEnabled());
    EXPECT_EQ(room->lblRelease->text(),
              QStringLiteral("Выберите в таблице прерванную сдачу, чтобы освободить занятое ею имя."));
    for (const auto& [workstation, heard] : {std::pair{"WS-A", 4}, std::pair{"WS-B", 150}}) {
        choose(workstation);
        EXPECT_FALSE(room->btnRelease->isEnabled()) << workstation;
        // The sitting can be continued until roomGoneSeconds() after its last heartbeat, not after
        // now. WS-B, silent for 150 seconds, was last heard at 11:57:30, and the label must name
        // the moment counted from there.
        const QString until = clock.moment.addSecs(roomGoneSeconds() - heard).toString("yyyy-MM-dd HH:mm:ss");
        EXPECT_TRUE(room->lblRelease->text().contains("сдачу ещё можно продолжить") &&
                    room->lblRelease->text().contains(workstation) &&
                    room->lblRelease->text().contains(until))
            << room->lblRelease->text().toStdString();
    }
    choose("WS-E");
    EXPECT_TRUE(room->btnRelease->isEnabled());
    EXPECT_EQ(room->lblRelease->text(), QString());

    // No password set: a confirmation box; unchecked, nothing is released.
    release([&](QDialog& dialog) {
        // The password field exists even when no password is set, so the test checks that it is
        // hidden, not that it is absent.
        EXPECT_FALSE(dialog.findChild<QLineEdit*>("EdPassword")->isVisibleTo(&dialog));
        auto* confirm = dialog.findChild<QCheckBox*>("chkConfirm");
        ASSERT_TRUE(confirm->isVisibleTo(&dialog));
        // The first click comes with the box unchecked and must leave the dialog open; the same
        // click closes it once the box is checked.
        click(dialog, "btnReleaseName");
        EXPECT_TRUE(dialog.isVisible());
        confirm->setChecked(true);
        click(dialog, "btnReleaseName");
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(held("WS-E"));
    // The test does not call refresh() after a release, so the window must have read the table
    // again by itself.
    EXPECT_EQ(stateOf("WS-E"), QStringLiteral("прервана, имя освобождено"));
    EXPECT_TRUE(room->lblReleaseOutcome->text().startsWith("Имя " + gone["WS-E"].sittingKey + " освобождено"))
        << room->lblReleaseOutcome->text().toStdString();

    // A workstation heard from while the dialog is open may come back: the register refuses.
    choose("WS-F");
    release([&](QDialog& dialog) {
        // The heartbeat arrives after the line was chosen as gone and the dialog opened. The
        // window's table is out of date at this point, so only a new decision by the register can
        // refuse the release.
        hear(gone["WS-F"], 0, 4);
        dialog.findChild<QCheckBox*>("chkConfirm")->setChecked(true);
        click(dialog, "btnReleaseName");
    });
    EXPECT_TRUE(held("WS-F"));
    EXPECT_TRUE(room->lblReleaseOutcome->text().contains("сдачу ещё можно продолжить"))
        << room->lblReleaseOutcome->text().toStdString();
    EXPECT_EQ(stateOf("WS-F"), QStringLiteral("идёт тестирование"));

    // With a password: a wrong one changes nothing; the right one releases, for the reason given.
    ASSERT_EQ(setSupervisorPassword(langPath, QStringLiteral("тайна-7"), 1000), QString());
    choose("WS-C");
    release([&](QDialog& dialog) {
        auto* password = dialog.findChild<QLineEdit*>("EdPassword");
        ASSERT_TRUE(password->isVisibleTo(&dialog));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        kevo::testing::typeText(password, QStringLiteral("тайна-8"));
        click(dialog, "btnReleaseName");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.findChild<QLabel*>("lblProblem")->text(), QStringLiteral("Неверный пароль"));
        // A wrong password leaves the dialog open, so the supervisor's way out is to cancel; the
        // sitting must then still be held and shown as interrupted.
        click(dialog, "btnCancel");
    });
    EXPECT_TRUE(held("WS-C"));
    EXPECT_EQ(stateOf("WS-C"), QStringLiteral("прервана"));
    release([&](QDialog& dialog) {
        auto* reason = dialog.findChild<QLineEdit*>("EdReason");
        EXPECT_EQ(reason->text(), QStringLiteral("рабочее место молчит дольше, чем может длиться тест"));
        // The field comes filled with a standard reason, which has to be cleared or the typed text
        // would be added to it.
        reason->clear();
        kevo::testing::typeText(reason, QStringLiteral("диск вышел из строя"));
        kevo::testing::typeText(dialog.findChild<QLineEdit*>("EdPassword"), QStringLiteral("тайна-7"));
        click(dialog, "btnReleaseName");
    });
    EXPECT_FALSE(held("WS-C"));
    EXPECT_EQ(stateOf("WS-C"), QStringLiteral("прервана, имя освобождено"));
    const std::optional<QList<NameRelease>> releases = RoomRegister(*reg).releases();
    ASSERT_TRUE(releases);
    // Two records only, for WS-E and WS-C: neither the refusal for WS-F nor the wrong password
    // left one.
    ASSERT_EQ(releases->size(), 2);
    for (const NameRelease& r : *releases) {
        const bool withPassword = r.sittingId == gone["WS-C"].sittingId;
        EXPECT_EQ(r.consent, withPassword ? "password" : "confirmed-no-password");
        EXPECT_EQ(r.reason, withPassword ? "диск вышел из строя"
                                         : "рабочее место молчит дольше, чем может длиться тест");
        // The release carries the time passed in by the window, taken from the fixed clock, so the
        // match is exact on the PostgreSQL server too.
        EXPECT_EQ(r.releasedAt, clock.moment);
    }

    // A server that stops answering: the window says so and goes on.
    if (GetParam()) {
        choose("WS-G");
        release([&](QDialog& dialog) {
            kevo::testing::typeText(dialog.findChild<QLineEdit*>("EdPassword"), QStringLiteral("тайна-7"));
            // Stopped only now, with the dialog open and the password typed, so that the release
            // itself is the request that gets no answer.
            ASSERT_TRUE(server->signalAll(SIGSTOP));
            click(dialog, "btnReleaseName");
        });
        // Placed after the dialog's steps and outside them, so it runs even if one of them fails.
        // The server has to run again before the link and the fixture can finish with it.
        EXPECT_TRUE(server->signalAll(SIGCONT));
        EXPECT_TRUE(room->lblReleaseOutcome->text().startsWith("Реестр не отвечает (" + settings.location()))
            << room->lblReleaseOutcome->text().toStdString();
        // Gives the link up to 30 seconds to finish what the stopped server held up, before the
        // objects it works with are destroyed.
        EXPECT_TRUE(link.waitUntilIdle(std::chrono::seconds(30)));
    }
}

// Needs no register at all: the reader is a lambda that answers with one line or fails, as the
// answers flag says.
TEST(RoomWindowWithoutRegister, KeepsTheLastTableAndSaysSince)
{
    FixedClock clock;
    RoomLine line;
    line.row.workstation = QStringLiteral("WS-A");
    line.row.start = clock.moment.addSecs(-600);
    line.state = RoomLine::State::Testing;
    // Captured by reference, so changing it later makes the reader the window already holds start
    // to fail.
    bool answers = true;
    RoomScreen room(
        RoomTexts::read(LanguageFile(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")),
                        QStringLiteral("ru")),
        [&](const QDateTime&, QString& problem) -> std::optional<QList<RoomLine>> {
            if (answers)
                return QList<RoomLine>{line};
            // The text given here is what the status line must quote as the place that does not
            // answer.
            problem = QStringLiteral("postgresql://room-server:5432/kevo");
            return std::nullopt;
        },
        clock);
    // The first reading happens in the constructor, at 12:00:00, while the reader still answers.
    ASSERT_EQ(room.tblRoom->rowCount(), 1);
    answers = false;
    // Moves the clock to 12:00:30 before the failed reading. The status must still say 12:00:00,
    // the time of the last reading that succeeded, so the two times have to differ.
    clock.moment = clock.moment.addSecs(30);
    room.refresh();
    EXPECT_EQ(room.tblRoom->rowCount(), 1);
    EXPECT_EQ(room.tblRoom->item(0, 0)->text(), QStringLiteral("WS-A"));
    EXPECT_EQ(room.lblStatus->text(),
              QStringLiteral(
                  "Реестр не отвечает: postgresql://room-server:5432/kevo. Таблица показывает состояние на "
                  "12:00:00 и обновится сама, когда реестр станет доступен."));
}

// Runs each RoomWindow test twice, and the lambda puts the register's name in the test's name in
// place of a bare index.
INSTANTIATE_TEST_SUITE_P(Registers, RoomWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

} // namespace
