// Banks that share questions: what `kevo-bank check` says of a bank whose questions also stand in
// the banks of earlier subjects, held against many real compositions of a test by the core.

#include "toolrunner.h"

#include "core/category.h"
#include "core/examsession.h"
#include "core/failure.h"
#include "core/fakes.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace kevo;
using namespace kevo::test;

namespace {

// Questions prefix + first .. prefix + (first + count - 1).
struct Run
{
    QString prefix;
    int first;
    int count;
};

struct Layout
{
    const char* name;
    std::map<QString, std::vector<Run>> banks; // by subject key; a subject not named has its own ten
                                               // (twenty for pravoohr) questions
    const char* later;                         // the bank judged against the earlier ones
    int mostTaken;                             // the most of its questions the earlier draws can take
    bool canMakeATest;
    bool worstCaseDrawn; // the worst case is likely enough to turn up in the compositions below
};

void PrintTo(const Layout& layout, std::ostream* os)
{
    *os << layout.name;
}

std::vector<Layout> layouts()
{
    return {
        // konst 30 questions; ovd 25, of which 20 are konst's: konst draws 10, 15 are left.
        {"TwentyOfTwentyFiveSharedWithABankOfThirty",
         {{"konst", {{"K", 0, 30}}}, {"ovd", {{"K", 0, 20}, {"O", 0, 5}}}},
         "ovd",
         10,
         true,
         false},
        // konst draws 10 of its 12 and so always at least one of the three it shares with ovd.
        {"ThreeOfTenShared",
         {{"konst", {{"K", 0, 12}}}, {"ovd", {{"K", 0, 3}, {"O", 0, 7}}}},
         "ovd",
         3,
         false,
         true},
        // Eleven shared of twenty: konst takes ten of them at most, ten are left.
        {"ElevenOfTwentyShared",
         {{"konst", {{"K", 0, 12}}}, {"ovd", {{"K", 0, 11}, {"O", 0, 9}}}},
         "ovd",
         10,
         true,
         true},
        {"ElevenOfNineteenShared",
         {{"konst", {{"K", 0, 12}}}, {"ovd", {{"K", 0, 11}, {"O", 0, 8}}}},
         "ovd",
         10,
         false,
         true},
        // konst and ovd share the same five with korrup, pravoohr 29 of its 30: the draws take
        // 5 + 20, not 5 + 5 + 20.
        {"ThreeEarlierSubjectsTwoOfThemWithTheSameFive",
         {{"konst", {{"A", 0, 5}, {"K", 0, 6}}},
          {"pravoohr", {{"B", 0, 30}}},
          {"ovd", {{"A", 0, 5}, {"O", 0, 10}}},
          {"korrup", {{"A", 0, 5}, {"B", 0, 29}, {"C", 0, 1}}}},
         "korrup",
         25,
         true,
         true},
        {"ThreeEarlierSubjectsOneShort",
         {{"konst", {{"A", 0, 5}, {"K", 0, 6}}},
          {"pravoohr", {{"B", 0, 30}}},
          {"ovd", {{"A", 0, 5}, {"O", 0, 10}}},
          {"korrup", {{"A", 0, 5}, {"B", 0, 29}}}},
         "korrup",
         25,
         false,
         true},
        {"NothingShared", {}, "logic", 0, true, true},
    };
}

QStringList questionsOf(const std::vector<Run>& runs)
{
    QStringList questions;
    for (const Run& run : runs) {
        for (int i = run.first; i < run.first + run.count; ++i)
            questions << QStringLiteral("%1%2?").arg(run.prefix).arg(i);
    }
    return questions;
}

std::map<QString, QStringList> bankQuestions(const Layout& layout)
{
    std::map<QString, QStringList> banks;
    for (const Category& c : categories()) {
        const auto named = layout.banks.find(c.key);
        banks[c.key] =
            named != layout.banks.end() ? questionsOf(named->second) : questionsOf({{c.key, 0, c.count}});
    }
    return banks;
}

class SharedQuestions : public ::testing::TestWithParam<Layout>
{
};

TEST_P(SharedQuestions, CheckFindsTheWorstCaseThatCompositionsMeet)
{
    const Layout& layout = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programFolder = dir.path() + QLatin1Char('/');
    const std::map<QString, QStringList> banks = bankQuestions(layout);
    for (const Category& c : categories()) {
        QStringList lines;
        for (const QString& question : banks.at(c.key))
            lines << c.tag << question << QStringLiteral("+right") << QStringLiteral("-wrong")
                  << QStringLiteral("\\/");
        ASSERT_TRUE(kevo::testing::writeBank(programFolder, QStringLiteral("kz"), c.key, lines));
    }

    // What check says.
    const ToolRun run = runTool({QStringLiteral("check"), programFolder + QStringLiteral("subdivision/kz")});
    EXPECT_EQ(run.code, layout.canMakeATest ? 0 : 1) << run.out.toStdString();
    const QString later = QLatin1String(layout.later);
    const QRegularExpression summary(
        QStringLiteral("/%1\\.tst: .*whose draws take at most (\\d+): at least (\\d+) left\\n").arg(later));
    const QRegularExpressionMatch found = summary.match(run.outText());
    if (layout.mostTaken > 0) {
        ASSERT_TRUE(found.hasMatch()) << run.out.toStdString();
        EXPECT_EQ(found.captured(1).toInt(), layout.mostTaken);
    } else {
        EXPECT_FALSE(found.hasMatch()) << run.out.toStdString();
    }
    EXPECT_EQ(run.outText().contains(QStringLiteral("/%1.tst: error: only ").arg(later)),
              !layout.canMakeATest)
        << run.out.toStdString();

    // What compositions meet: how many of the later bank's questions the earlier subjects drew,
    // and whether the later subject still found its quota.
    const Category& laterSubject = *categoryByKey(later);
    const QStringList laterBank = banks.at(later);
    const QSet<QString> laterQuestions(laterBank.cbegin(), laterBank.cend());
    int firstSlot = 0;
    for (const Category& c : categories()) {
        if (&c == &laterSubject)
            break;
        firstSlot += c.count;
    }
    constexpr int compositions = 100;
    int mostTaken = 0;
    int shortTests = 0;
    for (int i = 0; i < compositions; ++i) {
        kevo::testing::FakeTestView view;
        kevo::testing::FakeBoxes boxes;
        kevo::testing::FixedRandom random(quint32(1000 * (i + 1)));
        ExamSession session(view, boxes, random);
        QString failure;
        try {
            session.compose(Registration{}, programFolder);
        } catch (const Failure& f) {
            failure = f.message();
        }
        int taken = 0;
        for (int s = 0; s < firstSlot; ++s) {
            if (laterQuestions.contains(session.record().questions[s].question()))
                ++taken;
        }
        mostTaken = std::max(mostTaken, taken);
        const bool isShort = int(laterQuestions.size()) - taken < laterSubject.count;
        if (isShort) {
            ++shortTests;
            EXPECT_TRUE(failure.contains(laterSubject.bankFile)) << failure.toStdString();
        } else {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        }
    }
    std::printf("%s: %d of %d compositions short; earlier subjects drew at most %d of %s's questions\n",
                layout.name, shortTests, compositions, mostTaken, layout.later);
    EXPECT_LE(mostTaken, layout.mostTaken) << "a draw took more than check allows for";
    if (layout.worstCaseDrawn) {
        EXPECT_EQ(mostTaken, layout.mostTaken);
    }
    EXPECT_EQ(shortTests == 0, layout.canMakeATest);
}

INSTANTIATE_TEST_SUITE_P(KevoBank, SharedQuestions, ::testing::ValuesIn(layouts()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
