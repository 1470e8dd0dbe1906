/*
 * Exercises the path from raw counts to a pass word: the exact percentage, the pass mark of 50 or
 * 70 chosen by rank, and a grader that words each subject's verdict while keeping one overall
 * flag. That flag starts true and is shared by successive verdict calls, so their order matters.
 */
#include "core/verdicts.h"
#include "fakes.h"

#include <gtest/gtest.h>

using namespace kevo;
using namespace kevo::testing;

TEST(Verdicts, PercentageIsNeverRounded)
{
    EXPECT_DOUBLE_EQ(percentage(10, 5), 50.0);
    EXPECT_DOUBLE_EQ(percentage(20, 13), 65.0);
    EXPECT_DOUBLE_EQ(percentage(3, 2), 200.0 / 3.0);
    EXPECT_DOUBLE_EQ(percentage(7, 0), 0.0);
}

TEST(Verdicts, PassMarkBoundariesByRank)
{
    struct Case
    {
        int rank, count, correct;
        bool passed;
    };
    // Reaching the mark exactly is a pass: at rank 5, 13 of 20 is 65 and fails, 14 of 20 is 70 and
    // passes.
    const Case cases[] = {
        {4, 10, 5, true},   {4, 10, 4, false}, {5, 10, 6, false},  {5, 10, 7, true},
        {5, 20, 13, false}, {5, 20, 14, true}, {14, 20, 14, true}, {-1, 10, 5, true},
        {-1, 10, 4, false}, {0, 20, 10, true}, {15, 10, 6, false}, {4, 3, 2, true},
    };
    const MapTextSource none;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rank " << c.rank << ", " << c.correct << " of " << c.count);
        EXPECT_EQ(passMark(c.rank), c.rank <= 4 ? 50 : 70);
        // A fresh grader for each row, since one failure would keep the flag down for the rows
        // after it.
        Grader g(none, "kz", c.rank);
        EXPECT_EQ(g.verdict(c.count, c.correct), c.passed ? "пройден" : "не пройден");
        EXPECT_EQ(g.passed, c.passed);
        EXPECT_EQ(g.overallText(), c.passed ? "пройден" : "не пройден");
    }
}

TEST(Verdicts, OverallFlagFallsOnceAndBlankSubjectsLeaveIt)
{
    MapTextSource texts;
    texts.set("kz", "yes", "өтті");
    texts.set("kz", "no", "өтпеді");
    texts.set("ru", "yes", "сдал");

    Grader g(texts, "kz", 5);
    EXPECT_EQ(g.verdict(0, 0), " ");
    EXPECT_TRUE(g.passed);
    EXPECT_EQ(g.verdict(10, 7), "өтті");
    EXPECT_EQ(g.overallText(), "өтті");
    EXPECT_EQ(g.verdict(10, 6), "өтпеді");
    EXPECT_FALSE(g.passed);
    EXPECT_EQ(g.verdict(0, 0), " ");
    EXPECT_EQ(g.verdict(20, 20), "өтті");
    EXPECT_FALSE(g.passed) << "nothing sets the flag back";
    EXPECT_EQ(g.overallText(), "өтпеді");

    // An empty value is an empty verdict; the decision follows the pass test alone.
    texts.set("ru", "no", "");
    Grader r(texts, "ru", -1);
    EXPECT_EQ(r.verdict(10, 4), "");
    EXPECT_FALSE(r.passed);
}
