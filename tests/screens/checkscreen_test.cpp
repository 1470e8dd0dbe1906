// The check's list at start: "Continue anyway" only past warnings; "Check again" closes the list
// once everything passes; only a click on "Exit" ends the program, no key does.
#include "screens/checkscreen.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// Builds a report with one passed item and, for a status other than Passed, a second item in that
// status. Passed therefore yields a list with nothing to complain about, which is what lets "Check
// again" close the screen further down.
CheckReport reportWith(CheckItem::Status status)
{
    CheckReport report;
    report.warningWord = QStringLiteral("предупреждение");
    report.items << CheckItem{CheckItem::Passed, QStringLiteral("Шрифты"), QStringLiteral("есть"), {}};
    if (status != CheckItem::Passed)
        report.items << CheckItem{status, QStringLiteral("Принтер"), QStringLiteral("нет принтера по умолчанию"),
                                  QStringLiteral("Назначьте принтер")};
    return report;
}

} // namespace

TEST(CheckScreen, ContinueAnywayOnlyPastWarnings)
{
    const struct
    {
        CheckItem::Status status;
        bool canContinue;
        const char* line;
    } cases[] = {
        {CheckItem::Failed, false, "✗ Принтер: нет принтера по умолчанию. Назначьте принтер"},
        {CheckItem::Warning, true, "⚠ (предупреждение) Принтер: нет принтера по умолчанию. Назначьте принтер"},
    };
    for (const auto& c : cases) {
        // The screen gets a callable instead of a finished report, so it can ask for a new one
        // later. Its labels and buttons are read here without show(), so the first check has to
        // run during construction.
        CheckScreen screen([&] { return reportWith(c.status); });
        EXPECT_EQ(screen.btnContinue->isEnabled(), c.canContinue);
        EXPECT_EQ(screen.btnContinue->text(), QStringLiteral("Всё равно продолжить"));
        EXPECT_EQ(screen.lblItems->text(), reportWith(c.status).text()) << "marked as kevo --check marks it";
        EXPECT_TRUE(screen.lblItems->text().contains(QString::fromUtf8(c.line))) << screen.lblItems->text().toStdString();
        EXPECT_TRUE(screen.lblItems->text().startsWith(QStringLiteral("✔ Шрифты: есть\n")));
    }
}

TEST(CheckScreen, ButtonsDecideAndCheckAgainClosesOnceEverythingPasses)
{
    // The lambdas below capture this variable by reference: changing it between clicks changes
    // what the next check finds on a screen that is already open.
    CheckItem::Status now = CheckItem::Warning;
    {
        CheckScreen screen([&] { return reportWith(now); });
        screen.show();
        screen.btnContinue->click();
        EXPECT_EQ(screen.result(), QDialog::Accepted);
    }
    {
        CheckScreen screen([&] { return reportWith(now); });
        screen.show();
        screen.btnQuit->click();
        EXPECT_EQ(screen.result(), QDialog::Rejected);
    }
    now = CheckItem::Failed;
    CheckScreen screen([&] { return reportWith(now); });
    screen.show();
    screen.btnAgain->click();
    EXPECT_TRUE(screen.isVisible()) << "still failing: the list stays";
    EXPECT_FALSE(screen.btnContinue->isEnabled());
    now = CheckItem::Passed;
    // The rerun now finds just the passed item, so the dialog closes itself with Accepted, the
    // same result that "Continue anyway" gives.
    screen.btnAgain->click();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(screen.result(), QDialog::Accepted);
}

TEST(CheckScreen, NoStrayKeyEndsTheProgram)
{
    for (const CheckItem::Status status : {CheckItem::Failed, CheckItem::Warning}) {
        CheckScreen screen([&] { return reportWith(status); });
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        screen.activateWindow();
        // focusWidget() may be null, hence the test inside the loop.
        QWidget* const targets[] = {&screen, screen.btnContinue, screen.btnAgain, screen.btnQuit,
                                    screen.lblItems, screen.focusWidget()};
        for (QWidget* target : targets) {
            if (!target)
                continue;
            for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(target, key);
                ASSERT_TRUE(screen.isVisible()) << target->objectName().toStdString() << " key " << key;
                // QDialog::Rejected is 0 as well, so this line catches an accepting key while the
                // visibility check above catches a rejecting one.
                EXPECT_EQ(screen.result(), 0) << target->objectName().toStdString() << " key " << key;
            }
        }
        // Exit takes no focus, so a key meant for another button never presses it.
        EXPECT_EQ(screen.btnQuit->focusPolicy(), Qt::NoFocus);
        EXPECT_NE(screen.focusWidget(), screen.btnQuit);
        // click() needs no focus, so the button still works although the keyboard cannot reach it.
        screen.btnQuit->click();
        EXPECT_FALSE(screen.isVisible());
        EXPECT_EQ(screen.result(), QDialog::Rejected);
    }
}
