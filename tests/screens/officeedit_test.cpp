// A question written in the office's program and saved is the question the examinee's program
// asks, shown as the office's preview showed it.

#include "localisation/languagefile.h"
#include "office/bankdocument.h"
#include "officescreens/questionpreview.h"
#include "questionpanel/choicebutton.h"
#include "questionpanel/questionpanel.h"
#include "screens/testscreen.h"
#include "screensfixture.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kevo;
using namespace kevo::testing;

namespace {

class OfficeEditTest : public ScreensTest
{
};

TEST_F(OfficeEditTest, AQuestionSavedInTheOfficeIsAskedAsThePreviewShowedIt)
{
    // The banks must be on disk before openFolder, and the edits below must be saved before the
    // registration is made: the folder is all that the office side and the examinee's side share
    // here.
    m_install.writeBanks(QStringLiteral("kz"));
    m_install.writeBanks(QStringLiteral("ru"));
    const LanguageFile texts(m_install.path(QStringLiteral("lang/lang.ini")));
    BankDocument office(&texts, QStringLiteral("kz"));
    ASSERT_TRUE(office.openFolder(m_install.programFolder()));
    const int bank = office.bankIndex(QStringLiteral("kz"), CategoryId::konst);
    const QString edited = QStringLiteral("Кеңседе жазылған сұрақ: Ата Заң қашан қабылданды?");
    // Answer index 1 counts from 0 while the panel's slots count from 1, so this answer belongs in
    // slot 2, which is Rb3 on the test screen.
    office.setQuestionText(bank, 4, edited);
    office.setAnswerText(bank, 4, 1, QStringLiteral("1995 жылы 30 тамызда"));
    office.setRightAnswer(bank, 4, 1);
    ASSERT_EQ(office.save(bank), BankDocument::SaveResult::Ok) << office.errorText().toStdString();
    QuestionPreview preview(&texts, QSize(1024, 768));
    preview.showQuestion(office.question(bank, 4), QStringLiteral("kz"));

    makeRegistration();
    fillIn("сериков", "серік", "серікұлы", 2, "инспектор");
    pressStart();
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);
    auto* shown = child<QPlainTextEdit>(test, "mem_vopros");
    // Every konst question is drawn (the bank holds just its quota): put questions off until it shows.
    for (int step = 0; step < 70 && shown->toPlainText() != edited; ++step)
        child<QPushButton>(test, "btnPrev")->click();
    // The loop also ends after 70 clicks without a match. This tells the two endings apart, since
    // the comparisons below mean something only with the edited question on the screen.
    ASSERT_EQ(shown->toPlainText(), edited);

    QuestionPanel* panel = preview.panel();
    EXPECT_EQ(panel->questionText()->toPlainText(), shown->toPlainText());
    EXPECT_EQ(panel->answersCaption(), child<QGroupBox>(test, "grpRb")->title());
    for (int slot = 1; slot <= 5; ++slot) {
        SCOPED_TRACE(slot);
        // The button names run one ahead of the slots: slot 1 is Rb2, slot 5 is Rb6.
        auto* asked = child<ChoiceButton>(test, qPrintable(QStringLiteral("Rb%1").arg(slot + 1)));
        // The preview is not shown in this test, so isVisibleTo asks whether each button would
        // appear if its parent did.
        EXPECT_EQ(panel->choices()[slot]->isVisibleTo(panel), asked->isVisibleTo(test));
        EXPECT_EQ(panel->choices()[slot]->text(), asked->text());
    }
    // The loop proves only that preview and test screen agree; this pins the answer to the text
    // that was saved.
    EXPECT_EQ(child<ChoiceButton>(test, "Rb3")->text(), "1995 жылы 30 тамызда");
}

} // namespace
