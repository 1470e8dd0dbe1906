// The bank analysis read directly: which answers of a block it names as reading the same as an
// earlier one, compared as the test screen shows them (the marker stripped, nothing else changed).

#include "banks/bankanalysis.h"
#include "core/category.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kevo;

namespace {

struct SameAnswerCase
{
    const char* name;
    QString block;                         // the block, before ten good ones
    std::vector<std::pair<int, int>> same; // (line, the earlier line it repeats), in line order
};

void PrintTo(const SameAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

QString tenGoodBlocks()
{
    QString text;
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("[konst]\nQuestion %1?\n-wrong\n+right\n\\/\n").arg(i);
    return text;
}

std::vector<SameAnswerCase> sameAnswerCases()
{
    return {
        {"AllDifferent", QStringLiteral("[konst]\nQ?\n+a\n-b\n-c\n\\/\n"), {}},
        {"SameTextDifferentMarkers", QStringLiteral("[konst]\nQ?\n+a\n-a\n\\/\n"), {{4, 3}}},
        {"SameTextSameMarkers", QStringLiteral("[konst]\nQ?\n-b\n+a\n-b\n\\/\n"), {{5, 3}}},
        {"ThreeTimesNamesTheFirstEachTime", QStringLiteral("[konst]\nQ?\n+x\n-x\n-x\n\\/\n"), {{4, 3}, {5, 3}}},
        {"TwoPairs", QStringLiteral("[konst]\nQ?\n+a\n-b\n-a\n-b\n\\/\n"), {{5, 3}, {6, 4}}},
        {"TwoEmptyAnswers", QStringLiteral("[konst]\nQ?\n+\n-\n-c\n\\/\n"), {{4, 3}}},
        // The screen shows blanks and case as they are: these read differently.
        {"TrailingBlank", QStringLiteral("[konst]\nQ?\n+a\n-a \n\\/\n"), {}},
        {"LeadingBlank", QStringLiteral("[konst]\nQ?\n+a\n- a\n\\/\n"), {}},
        {"Case", QStringLiteral("[konst]\nQ?\n+Yes\n-yes\n\\/\n"), {}},
        // The question line is no answer.
        {"AnswerLikeTheQuestion", QStringLiteral("[konst]\nx\n+x\n-y\n\\/\n"), {}},
        // Answers of different blocks are never compared.
        {"SameAnswersInTwoBlocks", QStringLiteral("[konst]\nQ?\n+a\n-b\n\\/\n[konst]\nR?\n+a\n-b\n\\/\n"), {}},
        // A question of another subject is never drawn from this bank.
        {"QuestionOfAnotherSubject", QStringLiteral("[ovd]\nQ?\n+a\n-a\n\\/\n"), {}},
    };
}

class SameAnswers : public ::testing::TestWithParam<SameAnswerCase>
{
};

TEST_P(SameAnswers, AreNamedWithTheLineTheyRepeat)
{
    const SameAnswerCase& c = GetParam();
    const QStringList lines = (c.block + tenGoodBlocks()).split(QLatin1Char('\n'));
    const BankAnalysis analysis = analyseBank(lines, category(CategoryId::konst));

    std::vector<std::pair<int, int>> found;
    for (const BankProblem& p : analysis.problems) {
        if (p.kind != BankProblem::Kind::SameAnswer)
            continue;
        found.emplace_back(p.line, p.firstLine);
        EXPECT_FALSE(p.error) << "a warning: the bank still makes a test";
        EXPECT_EQ(p.text, QStringLiteral("the same answer as line %1: the examinee cannot tell the two apart")
                              .arg(p.firstLine));
    }
    EXPECT_EQ(found, c.same);
    EXPECT_FALSE(analysis.hasErrors());
}

INSTANTIATE_TEST_SUITE_P(BankAnalysis, SameAnswers, ::testing::ValuesIn(sameAnswerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
