#include "banks/bankanalysis.h"
#include "banks/bankwording.h"
#include "check/languagekeys.h"
#include "localisation/languagefile.h"

#include <gtest/gtest.h>

using namespace kevo;

namespace {

// Every finding of the bank rules that has words has them in both sections of the sample language
// file, and the check lists their keys among those it looks for.
TEST(BankWording, EveryWordedFindingIsInBothLanguagesOfTheLanguageFile)
{
    const LanguageFile file(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"));
    int worded = 0;
    for (int k = 0; k <= int(BankProblem::Kind::StrayFile); ++k) {
        const QString key = bankProblemKey(BankProblem::Kind(k));
        if (key.isEmpty())
            continue;
        ++worded;
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(languageKeys().contains(key));
        EXPECT_TRUE(file.ValueExists(QStringLiteral("kz"), key));
        EXPECT_TRUE(file.ValueExists(QStringLiteral("ru"), key));
    }
    EXPECT_EQ(worded, int(BankProblem::Kind::StrayFile) + 1 - 1); // all but Other
}

// Each finding of a bank is worded in the reader's language, its values in place.
TEST(BankWording, FindingsOfABankAreWordedInTheReadersLanguage)
{
    const LanguageFile file(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"));
    const QStringList lines = {"[konst]", "Сұрақ", "-иә", "-иә", "\\/", "[konst]", "Сұрақ", "+иә", "\\/"};
    const BankAnalysis analysis = analyseBank(lines, category(CategoryId::konst));
    QStringList kz;
    QStringList ru;
    for (const BankProblem& p : analysis.problems) {
        kz << bankProblemText(p, &file, QStringLiteral("kz"));
        ru << bankProblemText(p, &file, QStringLiteral("ru"));
    }
    EXPECT_EQ(
        kz, QStringList({"бірде-бір жауап \"+\" белгісімен белгіленбеген: бірде-бір таңдау есептелмейді",
                         "3-жолдағы жауаппен бірдей: тапсырушы оларды ажырата алмайды",
                         "2-жолдағы сұрақпен бірдей: тест олардың біреуін ғана алады"}));
    EXPECT_EQ(ru, QStringList({"ни один ответ не отмечен \"+\": ни один выбор не засчитывается",
                               "тот же ответ, что в строке 3: экзаменуемый не отличит их",
                               "тот же вопрос, что в строке 2: тест возьмёт только один из них"}));
    // Without a language file: the built-in Russian words.
    EXPECT_EQ(bankProblemText(analysis.problems[0], nullptr, QStringLiteral("kz")), ru[0]);
}

} // namespace
