/*
 * Turns bank lines into questions with Bank::parse and checks that questions, subjects and answers
 * come out right and that lines() returns the input unchanged, even for broken banks. The last
 * test writes generated banks to a scratch folder and also keeps them in memory, then composes a
 * test from each with the same random seed. Equal draws show that both sources serve ExamSession
 * alike.
 */
#include "core/bank.h"
#include "core/category.h"
#include "core/examsession.h"
#include "core/failure.h"
#include "fakes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

// Keeps empty pieces, so blank lines of a bank survive. An empty text would give one empty line,
// which is why the "empty" row uses {} instead.
QStringList split(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// Banks as they are found, sound and broken: each parses into the questions named and gives back
// exactly its lines.
TEST(BankModel, ParsesAnyBankIntoQuestionsAndGivesBackItsLines)
{
    struct Row
    {
        const char* name;
        QStringList lines;
        int questions;
        QList<const Category*> subjects;
    };
    // Subjects are compared by address, so these must be the very objects that category() hands
    // out.
    const Category* konst = &category(CategoryId::konst);
    const Category* ovd = &category(CategoryId::ovd);
    const Row rows[] = {
        {"empty", {}, 0, {}},
        {"two questions with a blank line",
         split("[konst]\nQ1\n+a\n-b\n\\/\n\n[ovd]\nQ2\n-a\n+b\n\\/"),
         2,
         {konst, ovd}},
        {"text before, between and after",
         split("intro\n[konst]\nQ\n+a\n\\/ trailing\nstray\n[konst]\nQ2\n\\/\nend"),
         2,
         {konst, konst}},
        {"no question line", split("[konst]\n\\/"), 1, {konst}},
        {"tag line is the last line", split("[konst]\nQ\n+a\n\\/\n[konst]"), 2, {konst, konst}},
        {"no terminator", split("[konst]\nQ\n+a\n-b"), 1, {konst}},
        {"six answers", split("[konst]\nQ\n+1\n-2\n-3\n-4\n-5\n-6\n\\/"), 1, {konst}},
        {"tag line beginning with the terminator", split("\\/[konst]\nQ\n\\/"), 0, {}},
        {"tag inside an answer stays an answer", split("[konst]\nQ\n-[ovd]\n+b\n\\/"), 1, {konst}},
        {"two tags: the one tried first",
         split("[ovd] [korrup]\nQ\n+a\n\\/"),
         1,
         {&category(CategoryId::korrup)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bank bank = Bank::parse(row.lines);
        // Must stop the test on a mismatch, because the loops below index by the expected count.
        ASSERT_EQ(bank.questions.size(), row.questions);
        for (int i = 0; i < row.questions; ++i)
            EXPECT_EQ(bank.questions[i].subject(), row.subjects[i]);
        EXPECT_EQ(bank.lines(), row.lines);
        const QList<int> tagLines = bank.tagLines();
        for (int i = 0; i < row.questions; ++i)
            EXPECT_EQ(row.lines[tagLines[i] - 1], bank.questions[i].tagLine);
    }
}

TEST(BankModel, QuestionKnowsItsAnswersAndWhichAreRight)
{
    // The third answer is a bare "+": its text is empty, yet it counts as an answer and as a right
    // one.
    const Bank bank = Bank::parse(split("[logic]\nQ\n-один\n+два\n+\n\\/"));
    const Bank::Question& q = bank.questions[0];
    EXPECT_EQ(q.question, "Q");
    ASSERT_EQ(q.answerCount(), 3);
    EXPECT_EQ(q.answerText(1), "два");
    EXPECT_FALSE(q.isRight(0));
    EXPECT_TRUE(q.isRight(2));
    EXPECT_EQ(q.rightCount(), 2);
    EXPECT_EQ(Bank::Question::make(category(CategoryId::logic), "Q", {"один", "два"}, 1).answers,
              QStringList({"-один", "+два"}));
}

// A test drawn from banks in memory is the test drawn from the same banks on disk.
TEST(BankModel, CompositionFromBanksInMemoryDrawsAsFromTheInstalledBanks)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    BanksInMemory memory;
    for (const Category& c : categories()) {
        // Seven questions more than the test takes, so the draw has a real choice to make.
        const QStringList lines = bankLines(subjectQuestions(c.tag, c.key, c.count + 7));
        ASSERT_TRUE(writeBank(folder, QStringLiteral("ru"), c.key, lines));
        memory.set(QStringLiteral("ru"), c, Bank::parse(lines));
    }
    Registration registration;
    registration.kazakh = false;
    // Builds a new session with the same seed for each call, so the source of the banks is the one
    // difference between the two draws.
    const auto drawn = [&](auto&& compose) {
        FakeTestView view;
        FakeBoxes boxes;
        FixedRandom random(99);
        ExamSession session(view, boxes, random);
        compose(session);
        return session.record().questions;
    };
    const auto fromDisk = drawn([&](ExamSession& s) { s.compose(registration, folder); });
    const auto fromMemory = drawn([&](ExamSession& s) { s.compose(registration, memory); });
    EXPECT_EQ(fromDisk, fromMemory);
    EXPECT_EQ(fromDisk.size(), 70);

    // A bank missing in memory is refused as an empty bank file is.
    BanksInMemory partial;
    FakeTestView view;
    FakeBoxes boxes;
    FixedRandom random(1);
    ExamSession session(view, boxes, random);
    EXPECT_THROW(session.compose(registration, partial), Failure);
}

} // namespace
