/*
 * Opens the supervisor's two dialogs, one for a stopped sitting and one for a name not vouched
 * for, and checks their texts, their buttons and the decision they return. Both calls block until
 * their dialog closes, so the steps are queued on a zero timer beforehand and run inside the
 * dialog's own event loop. The returned decision is checked once the call is over. Expected texts
 * come from the scratch language file or the installed one, and passwords and entries must be in
 * the scratch file before environment() reads it.
 */
#include "screensfixture.h"

#include "localisation/languagefile.h"
#include "localisation/supervisorpassword.h"
#include "screens/supervisorscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kevo;
using namespace kevo::testing;

namespace {

// A sitting stopped after five answers, as its journal tells it.
StoppedSitting stoppedSitting(const QString& language, const QString& surname, int chainBreakLine = 0)
{
    // Only the values the tests look at matter here: five answers to 70 questions are shown as "5
    // из 70", and 3000 seconds left as 0:50:00. The questions themselves stay default-made.
    JournalContents journal;
    journal.hasHeader = true;
    journal.header.examinee = {surname, "ПЁТР", "ПЕТРОВИЧ", "ИНСПЕКТОР", "сержант", 3};
    journal.header.language = language;
    journal.header.startTimeText = "09:00:00";
    journal.header.questions.resize(70);
    for (int q = 0; q < 5; ++q)
        journal.answers.append({q, 1, "right", "+", QDateTime::currentDateTime()});
    journal.secondsLeft = 3000;
    journal.lastRecordTime = QDateTime::currentDateTime();
    journal.chainBreakLine = chainBreakLine;
    journal.validRecords = chainBreakLine > 0 ? chainBreakLine - 1 : 7;
    return StoppedSitting::of(journal);
}

// Gives both languages a title of their own, so a test can tell from the window title which
// section the dialog read. The base fixture has already written a language file; the constructor
// replaces it.
class SupervisorScreen : public ScreensTest
{
protected:
    SupervisorScreen()
    {
        m_install.writeLanguageFile(
            standardSections()
                .replace("[kz]\n", "[kz]\nsupervisorTitle=Үзілген емтихан\n")
                .replace("[ru]\n", "[ru]\nsupervisorTitle=Прерванный экзамен (рус)\n"));
    }

    // Shows the real screen for journal and lets steps work on it like a supervisor; whatever the
    // steps leave open is closed, so a failing step cannot hang the test.
    SupervisorDecision ask(const StoppedSitting& journal, const std::function<void(QDialog&)>& steps)
    {
        ScreenEnvironment env = environment();
        env.superviseSitting = nullptr; // the screen itself, not the tests' stand-in
        bool ran = false;
        // Queued before the blocking call, so it fires once the dialog's event loop runs. The
        // captured locals stay valid because ask() does not return before the dialog has closed.
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return;
            EXPECT_EQ(dialog->objectName(), "frmSupervisor");
            steps(*dialog);
            // Only a dialog still open is rejected, so a choice already made by the steps is left
            // as it is.
            if (dialog->isVisible())
                dialog->reject();
        });
        const SupervisorDecision decision = askSupervisor(env, journal);
        // Without this, a call that returned without opening a dialog would skip every check in
        // the steps unnoticed.
        EXPECT_TRUE(ran);
        return decision;
    }

    QString languageFile() const { return m_install.path("lang/lang.ini"); }
};

} // namespace

TEST_F(SupervisorScreen, WithAPasswordSetOnlyTheRightPasswordLetsTheChoiceThrough)
{
    // An empty result means the password was stored. It has to be stored before ask(), whose
    // environment() reads the installation.
    ASSERT_EQ(setSupervisorPassword(languageFile(), "секрет-1", 1000), "");
    const SupervisorDecision decision = ask(stoppedSitting("ru", "<b>ПЕТРОВ"), [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Прерванный экзамен (рус)"); // the sitting's language
        auto* info = child<QLabel>(&dialog, "lblSitting");
        // The surname carries a "<b>" on purpose: as rich text the label would swallow the tag, as
        // plain text it shows it as typed.
        EXPECT_EQ(info->textFormat(), Qt::PlainText);
        EXPECT_TRUE(info->text().startsWith("<b>ПЕТРОВ ПЁТР ПЕТРОВИЧ\n")) << info->text().toStdString();
        EXPECT_TRUE(info->text().contains("Отвечено: 5 из 70")) << info->text().toStdString();
        EXPECT_TRUE(info->text().contains("Осталось времени: 0:50:00")) << info->text().toStdString();
        auto* password = child<QLineEdit>(&dialog, "EdPassword");
        EXPECT_TRUE(password->isVisibleTo(&dialog));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // The password field and the confirmation box are alternatives: with a password set only
        // the field is offered, without one only the box.
        EXPECT_FALSE(child<QCheckBox>(&dialog, "chkConfirm")->isVisibleTo(&dialog));

        typeText(password, "секрет-2");
        QTest::mouseClick(child<QPushButton>(&dialog, "btnResume"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(child<QLabel>(&dialog, "lblProblem")->text(), "Неверный пароль");
        // The emptied field matters for the next step too, since typeText() adds to what is there:
        // otherwise the second try would read "секрет-2секрет-1".
        EXPECT_EQ(password->text(), "");

        typeText(password, "секрет-1");
        QTest::mouseClick(child<QPushButton>(&dialog, "btnResume"), Qt::LeftButton);
    });
    EXPECT_EQ(decision.choice, SupervisorDecision::Resume);
    EXPECT_TRUE(decision.withPassword);
}

TEST_F(SupervisorScreen, AnAlteredJournalOffersOnlyFinishAndWithoutPasswordAsksForConfirmation)
{
    const SupervisorDecision decision = ask(stoppedSitting("kz", "ПЕТРОВ", 4), [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Үзілген емтихан");
        EXPECT_TRUE(child<QLabel>(&dialog, "lblSitting")->text().contains("4"));
        EXPECT_FALSE(child<QPushButton>(&dialog, "btnResume")->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(&dialog, "EdPassword")->isVisibleTo(&dialog));
        auto* finish = child<QPushButton>(&dialog, "btnFinish");
        EXPECT_TRUE(finish->isEnabled());

        QTest::mouseClick(finish, Qt::LeftButton); // not confirmed yet
        EXPECT_TRUE(dialog.isVisible());
        child<QCheckBox>(&dialog, "chkConfirm")->setChecked(true);
        QTest::mouseClick(finish, Qt::LeftButton);
    });
    EXPECT_EQ(decision.choice, SupervisorDecision::FinishAsItStood);
    EXPECT_FALSE(decision.withPassword);
}

TEST_F(SupervisorScreen, LaterLeavesTheSittingForTheNextStart)
{
    // Later closes the dialog at once, with neither a password nor a confirmation.
    const SupervisorDecision decision = ask(stoppedSitting("kz", "ПЕТРОВ"), [&](QDialog& dialog) {
        QTest::mouseClick(child<QPushButton>(&dialog, "btnLater"), Qt::LeftButton);
    });
    EXPECT_EQ(decision.choice, SupervisorDecision::Later);
}

// Guards against filling the text with chained QString::arg() calls, which also replace markers
// inside values already inserted: "%1 %2" given "%2" and then "ПЁТР" becomes "ПЁТР ПЁТР". The name
// must come out exactly as typed.
TEST_F(SupervisorScreen, TypedPlaceholdersInANameStayAsTypedAndTakeNoOtherValuesPlace)
{
    struct Row
    {
        const char* surname;
        const char* name;
        const char* patronymic;
    };
    // The rows put markers after ordinary text, in the middle of the name, and as the whole name
    // in reverse order, where any swap of values would show.
    for (const Row& row :
         {Row{"СИДОРОВ %1 %2", "ПЁТР", "ПЕТРОВИЧ"}, Row{"СИДОРОВ", "%2%1", "%3 %1"}, Row{"%3", "%2", "%1"}}) {
        StoppedSitting stopped = stoppedSitting("ru", row.surname);
        stopped.examinee.name = row.name;
        stopped.examinee.patronymic = row.patronymic;
        // The second row gives "СИДОРОВ %2%1 %3 %1", which the label must open with unchanged.
        const QString typed = QString::fromUtf8(row.surname) + ' ' + row.name + ' ' + row.patronymic;
        SCOPED_TRACE(typed.toStdString());
        ask(stopped, [&](QDialog& dialog) {
            const QString shown = child<QLabel>(&dialog, "lblSitting")->text();
            EXPECT_TRUE(shown.startsWith(typed + "\nНачало: 09:00:00\n")) << shown.toStdString();
            // The values filled in after the name are checked as well, because a marker typed in
            // the name could have taken their place.
            EXPECT_TRUE(shown.contains("5 из 70")) << shown.toStdString();
            EXPECT_TRUE(shown.contains("0:50:00")) << shown.toStdString();
            QTest::mouseClick(child<QPushButton>(&dialog, "btnLater"), Qt::LeftButton);
        });
    }
}

TEST_F(SupervisorScreen, AReleasedSittingSaysSoAndWhetherItsNameIsStillFree)
{
    // The installed texts of both languages.
    const LanguageFile installed(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"));
    // The order is used below: index 0 is the text shown for every released sitting, 1 is added
    // when the name is free, 2 when it is taken.
    const char* keys[] = {"supervisorReleased", "supervisorReleasedFree", "supervisorReleasedTaken"};
    QString sections = standardSections();
    for (const char* language : {"kz", "ru"}) {
        QString lines;
        for (const char* key : keys)
            lines += QLatin1String(key) + '=' + installed.ReadString(language, key, {}) + '\n';
        // The lines are joined on after arg() has filled in the heading, because they contain %1
        // markers of their own that arg() must not touch.
        sections.replace(QStringLiteral("[%1]\n").arg(language),
                         QStringLiteral("[%1]\n").arg(language) + lines);
    }
    // This replaces the file written by the constructor, so the titles added there are gone in
    // this test.
    m_install.writeLanguageFile(sections);

    struct Case
    {
        const char* language;
        bool takenSince;
    };
    for (const Case& c : {Case{"kz", false}, Case{"ru", true}, Case{"kz", true}}) {
        SCOPED_TRACE(std::string(c.language) + (c.takenSince ? ", taken since" : ", free"));
        const QString language = QString::fromLatin1(c.language);
        StoppedSitting stopped = stoppedSitting(language, "ПЕТРОВ");
        const QDateTime releasedAt(QDate(2026, 12, 16), QTime(11, 5, 7));
        // An empty row is enough: its presence alone says that the name has been taken since.
        const std::optional<SittingRow> takenBy =
            c.takenSince ? std::optional<SittingRow>(SittingRow{}) : std::nullopt;
        markReleased(stopped, {"id", "ПЕТРОВ_ПЁТР_ПЕТРОВИЧ", releasedAt, "сбой %1 питания", "password"},
                     takenBy);
        // Assigned after markReleased(), so this is the workstation name the dialog is given.
        stopped.takenByWorkstation = c.takenSince ? QStringLiteral("room-2-desk-9") : QString();
        ask(stopped, [&](QDialog& dialog) {
            const QString shown = child<QLabel>(&dialog, "lblSitting")->text();
            // The two-value form of arg() fills both markers in one pass, so the "%1" inside the
            // reason survives in the expected text as it must on screen.
            const QString said = installed.ReadString(language, keys[0], {})
                                     .arg(releasedAt.toString("dd.MM.yyyy HH:mm:ss"), "сбой %1 питания");
            EXPECT_TRUE(shown.contains(said)) << shown.toStdString();
            const QString then = c.takenSince
                                     ? installed.ReadString(language, keys[2], {}).arg("room-2-desk-9")
                                     : installed.ReadString(language, keys[1], {});
            // Any string contains an empty one, so a text absent from the language file would
            // otherwise pass the next check.
            EXPECT_FALSE(then.isEmpty());
            EXPECT_TRUE(shown.contains(then)) << shown.toStdString();
            // A sitting can be resumed only while its name is free; finishing it stays possible
            // either way.
            EXPECT_EQ(child<QPushButton>(&dialog, "btnResume")->isEnabled(), !c.takenSince);
            EXPECT_TRUE(child<QPushButton>(&dialog, "btnFinish")->isEnabled());
            QTest::mouseClick(child<QPushButton>(&dialog, "btnLater"), Qt::LeftButton);
        });
    }
}

// The supervisor's screen for a name the register has not vouched for, in the test's language
// from the installation's texts: the test goes on alone only with the right password; waiting
// on, going back, and the register's answer that comes while it is open each close it as such.
TEST_F(SupervisorScreen, ANameTheRegisterHasNotVouchedForGoesOnOnlyWithTheSupervisorsPassword)
{
    using Choice = ScreenEnvironment::UnvouchedName;
    // The copy has to come first: it replaces lang.ini, and a password stored earlier would be
    // lost with the old file.
    ASSERT_TRUE(m_install.copyFromBuild("lang")) << "build the sample installation first (kevo_data)";
    ASSERT_EQ(setSupervisorPassword(languageFile(), "секрет-1", 1000), "");
    // Read from the same copied file the dialog uses, so the expected texts follow any change of
    // wording.
    const LanguageFile texts(languageFile());
    struct Case
    {
        const char* language;
        const char* button; // none: the register answers while the screen is open
        Choice expected;
    };
    // An answer from the register is reported as Wait, the same result the btnWait button gives.
    // Only btnAlone needs the password.
    const Case cases[] = {{"kz", "btnAlone", Choice::GoOnAlone},
                          {"ru", "btnWait", Choice::Wait},
                          {"ru", "btnBack", Choice::Back},
                          {"kz", nullptr, Choice::Wait}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + (c.button ? c.button : "answered"));
        ScreenEnvironment env = environment();
        env.superviseUnvouchedName = nullptr; // the screen itself
        bool answered = false;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "frmUnvouchedName");
            EXPECT_EQ(dialog->windowTitle(), texts.ReadString(c.language, "claimTitle", {}));
            const QString reason = child<QLabel>(dialog, "lblReason")->text();
            // "why" is the reason handed to askAboutUnvouchedName() below; the dialog puts it on
            // the first line and its own question at the end.
            EXPECT_TRUE(reason.startsWith("why\n")) << reason.toStdString();
            EXPECT_TRUE(reason.endsWith(texts.ReadString(c.language, "claimQuestion", {})));
            if (!c.button) {
                // Set only once the dialog is open, so the case shows that it notices an answer
                // arriving later and closes by itself.
                answered = true; // the screen sees it within its next look
                return;
            }
            auto* button = child<QPushButton>(dialog, c.button);
            // The wrong password must leave the dialog open. The right one is then typed without
            // clearing the field, which relies on the dialog having emptied it after the refusal.
            if (c.expected == Choice::GoOnAlone) {
                auto* password = child<QLineEdit>(dialog, "EdPassword");
                typeText(password, "секрет-2");
                QTest::mouseClick(button, Qt::LeftButton);
                EXPECT_TRUE(dialog->isVisible());
                typeText(password, "секрет-1");
            }
            QTest::mouseClick(button, Qt::LeftButton);
            if (dialog->isVisible()) {
                // The failure is recorded before the dialog is closed, as the blocked call below
                // returns only after that.
                ADD_FAILURE() << "still open";
                dialog->reject();
            }
        });
        QTimer guard; // a failing step cannot hang the test
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* open = QApplication::activeModalWidget())
                open->close();
        });
        // The case without a button leaves its dialog open on purpose, so the steps cannot close
        // it themselves. The guard is local to the loop body and stops with each case.
        guard.start(10000);
        // The dialog asks the lambda whether the register has answered; it reads the flag that the
        // queued steps set by reference.
        EXPECT_EQ(askAboutUnvouchedName(env, c.language, "why", [&] { return answered; }), c.expected);
        EXPECT_TRUE(ran);
    }
}
