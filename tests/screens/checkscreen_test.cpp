// The check's list at start: "Continue anyway" only past warnings; "Check again" closes the list
// once everything passes.
#include "screens/checkscreen.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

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
        {CheckItem::Warning, true, "✗ (предупреждение) Принтер: нет принтера по умолчанию. Назначьте принтер"},
    };
    for (const auto& c : cases) {
        CheckScreen screen([&] { return reportWith(c.status); });
        EXPECT_EQ(screen.btnContinue->isEnabled(), c.canContinue);
        EXPECT_EQ(screen.btnContinue->text(), QStringLiteral("Continue anyway"));
        EXPECT_TRUE(screen.lblItems->text().contains(QString::fromUtf8(c.line))) << screen.lblItems->text().toStdString();
        EXPECT_TRUE(screen.lblItems->text().startsWith(QStringLiteral("✔ Шрифты: есть\n")));
    }
}

TEST(CheckScreen, ButtonsDecideAndCheckAgainClosesOnceEverythingPasses)
{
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
    screen.btnAgain->click();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(screen.result(), QDialog::Accepted);
}
