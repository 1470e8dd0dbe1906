/*
 * Drives the examination core through a whole test without widgets: drawing questions from bank
 * files, answering and postponing, and ending by the last answer, the clock or the exit button.
 * The fixture tests write encoded banks into a temporary folder, call compose() and then act as
 * the examinee, by changing the fake screen and calling the session. Outcomes are read from two
 * sides, the session's record and the fields of the fake screen. Banks must be written before
 * compose(), and a choice must be selected on the screen before the session records it. The order
 * of the closing steps depends on how the test ends.
 */
#include "core/category.h"
#include "core/examsession.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "fakes.h"
#include "platform/textrules.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace kevo;
using namespace kevo::testing;

namespace {

const Category& cat(CategoryId id)
{
    return category(id);
}

// A scratch installation with six banks, a fake screen, fake boxes and a repeatable generator.
// A session whose record a test may set up directly (a block placed on screen, an answer undone).
class EditableSession : public ExamSession
{
public:
    using ExamSession::ExamSession;
    // Changes made here bypass the session's own bookkeeping: answeredCount, the subject scores
    // and the progress bar keep their values when an answer or block is replaced.
    ExamRecord& edit() { return mutableRecord(); }
};

class ExamCore : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Ends in a slash because writeBank() appends "subdivision/" to it directly. dir has to be
    // declared first, as members are initialised in declaration order.
    QString folder = dir.path() + QLatin1Char('/');
    FakeTestView view;
    FakeBoxes boxes;
    // Each reseed starts the stream 777 plus the running reseed count, so a second session on the
    // same generator draws differently, yet a test repeats its draws from run to run.
    FixedRandom random{777};
    std::unique_ptr<EditableSession> session;
    Registration registration;
    // Moves on one second per reading and is not restarted by newSession(), so reading(1) is the
    // start time of a test's first session only.
    SteppingClock clock;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        registration.surname = QStringLiteral("  ИВАНОВ\t");
        registration.name = QStringLiteral(" ИВАН ");
        registration.patronymic = QStringLiteral("ИВАНОВИЧ\n");
        registration.position = QStringLiteral("\x01 ИНСПЕКТОР  ");
        registration.rankText = QStringLiteral(" СЕРЖАНТ ");
        registration.rankIndex = 2;
        newSession(random);
    }

    void newSession(RandomSource& source)
    {
        session = std::make_unique<EditableSession>(view, boxes, source, clock);
        // Without this the view would not receive onGraded(), and "makeResults" would be absent
        // from its steps.
        session->setEvents(&view);
    }

    const ExamRecord& st() { return session->record(); }

    void writeSubject(const Category& c, const std::vector<BankQuestion>& questions,
                      const QString& lang = "kz")
    {
        ASSERT_TRUE(writeBank(folder, lang, c.key, bankLines(questions)));
    }

    // Banks with exactly twice the quota of every subject.
    void writeStandardBanks(const QString& lang = "kz")
    {
        for (const Category& c : categories())
            writeSubject(c, subjectQuestions(c.tag, c.key, 2 * c.count), lang);
    }

    void compose() { session->compose(registration, folder); }

    // Selects the shown choice with this text, as a click does, and answers.
    void answerWith(const QString& text)
    {
        // Takes the first visible choice with this caption, so the texts of a block must differ; 0
        // means that it is not shown.
        const int choice = view.choiceWithCaption(text);
        ASSERT_NE(choice, 0) << text.toStdString();
        // The session learns the choice by asking the view, so the selection comes before
        // answer().
        view.select(choice);
        session->choiceClicked(choice);
        session->answer();
    }

    // Postpones until question index `index` is on screen.
    void postponeTo(int index)
    {
        // A full round of the questions is at most 70 steps; the bound ends the loop when the
        // wanted one is already answered and can never come up.
        for (int i = 0; i < 200 && st().currentQuestion != index; ++i)
            session->postpone();
        ASSERT_EQ(st().currentQuestion, index);
    }

    // Puts a crafted block on screen in place of the current question.
    void showBlock(const QStringList& lines)
    {
        QuestionBlock b;
        for (int i = 0; i < lines.size(); ++i)
            b[i] = lines[i];
        // Only the block is exchanged: the slot keeps its answer entry, and its subject now
        // follows from the new tag line.
        session->edit().questions[st().currentQuestion] = b;
        session->showSubjectCaption();
        session->showQuestion();
    }

    void expectInvariants()
    {
        const int answered = static_cast<int>(std::count_if(st().answers.begin(), st().answers.end(),
                                                            [](const GivenAnswer& a) { return a.answered; }));
        EXPECT_EQ(st().answeredCount, answered);
        EXPECT_EQ(view.progressPos, answered);
        if (!session->finished()) {
            EXPECT_EQ(st().answers[st().currentQuestion].answered, false)
                << "the question on screen must be open";
        }
    }
};

// ----------------------------------------------------------------------------------------------
// Composition

TEST_F(ExamCore, CompositionLaysOutSubjectsAndStartsAtQuestionOne)
{
    writeStandardBanks();
    view.texts->set("kz", "str[konst]", "Конституция (kz)");
    view.texts->set("ru", "str[konst]", "Конституция (ru)");
    compose();

    EXPECT_EQ(view.langCodes, QStringList{"kz"});
    EXPECT_EQ(st().language, "kz");
    EXPECT_EQ(st().questionTotal(), 70);
    EXPECT_EQ(view.progressMax, 70);
    EXPECT_EQ(view.progressPos, 0);
    EXPECT_EQ(st().secondsLeft, 70 * 60);

    // First slot of each subject, the running sum of the counts before it: 0, 0 + 10, 10 + 20, 30
    // + 10 and so on.
    const std::pair<int, CategoryId> layout[] = {{0, CategoryId::konst},   {10, CategoryId::pravoohr},
                                                 {30, CategoryId::ovd},    {40, CategoryId::korrup},
                                                 {50, CategoryId::kodeks}, {60, CategoryId::logic}};
    QSet<QString> questions;
    for (int i = 0; i < 70; ++i) {
        CategoryId expected = CategoryId::konst;
        for (const auto& [from, id] : layout) {
            // The last start not above i wins: slot 35 passes 0, 10 and 30 but not 40, so it
            // belongs to ovd.
            if (i >= from)
                expected = id;
        }
        const QuestionBlock& b = st().questions[i];
        ASSERT_NE(categoryOfLine(b.tagLine()), nullptr) << i;
        EXPECT_EQ(categoryOfLine(b.tagLine())->id, expected) << "slot " << i;
        EXPECT_TRUE(b.question().startsWith(cat(expected).key + " вопрос ")) << b.question().toStdString();
        EXPECT_GE(b.answerCount(), 2);
        questions.insert(b.question());
    }
    EXPECT_EQ(questions.size(), 70) << "no question twice";
    // One reseed per question, not per attempt: tag lines are about one line in six, so most
    // attempts miss and the draws far outnumber the reseeds.
    EXPECT_EQ(random.reseeds(), 70u);
    EXPECT_GT(random.draws(), 140u);

    EXPECT_EQ(st().currentQuestion, 0);
    EXPECT_EQ(st().answeredCount, 0);
    EXPECT_EQ(st().answers, QVector<GivenAnswer>(70));
    EXPECT_EQ(view.numberLabel, "1");
    EXPECT_EQ(view.answersCaptionText, "Конституция (kz)");
    EXPECT_EQ(view.question, QStringList{st().questions[0].question()});
    EXPECT_FALSE(view.nextEnabled);
    EXPECT_TRUE(view.prevEnabled);
    // The clock gives 10:00:01 at its first reading, so this also shows that composing reads no
    // time of day before the start time.
    EXPECT_EQ(st().startTime, longTimeText(SteppingClock::reading(1), "kz"));
    EXPECT_TRUE(st().endTime.isEmpty());
    EXPECT_EQ(view.examinee, (QStringList{"ИВАНОВ", "ИВАН", "ИВАНОВИЧ", " СЕРЖАНТ ", "ИНСПЕКТОР"}));
}

TEST_F(ExamCore, RussianTestReadsRussianBanksAndSection)
{
    writeStandardBanks("ru");
    view.texts->set("ru", "str[konst]", "Конституция (ru)");
    registration.kazakh = false;
    compose();
    EXPECT_EQ(view.langCodes, QStringList{"ru"});
    EXPECT_EQ(st().language, "ru");
    EXPECT_EQ(view.answersCaptionText, "Конституция (ru)");
}

TEST_F(ExamCore, BanksOfExactlyTheQuotaYieldEveryQuestionOnce)
{
    // konst: 11 blocks, 10 different questions (one twice). pravoohr: 21 blocks, one of them a
    // question konst has already placed, so exactly its other 20 remain.
    std::vector<BankQuestion> konst = subjectQuestions("[konst]", "konst", 10);
    // A bank may hold a question twice; the second copy must neither be drawn again nor counted
    // towards the ten.
    konst.insert(konst.begin() + 5, konst[2]);
    std::vector<BankQuestion> pravoohr = subjectQuestions("[pravoohr]", "pravoohr", 20);
    // The tag line and answers differ from the konst block, so only the question text can reveal
    // the repetition.
    pravoohr.insert(pravoohr.begin() + 7, {"[pravoohr] shared", konst[0].question, {"+a", "-b"}});
    writeStandardBanks();
    writeSubject(cat(CategoryId::konst), konst);
    writeSubject(cat(CategoryId::pravoohr), pravoohr);

    QSet<QString> expectedKonst, expectedPravoohr;
    for (int i = 0; i < 10; ++i)
        expectedKonst.insert(QStringLiteral("konst вопрос %1").arg(i));
    for (int i = 0; i < 20; ++i)
        expectedPravoohr.insert(QStringLiteral("pravoohr вопрос %1").arg(i));

    for (quint32 seed : {1u, 2u, 3u, 99u}) {
        SCOPED_TRACE(seed);
        FixedRandom r(seed);
        newSession(r);
        compose();
        QSet<QString> gotKonst, gotPravoohr;
        for (int i = 0; i < 10; ++i)
            gotKonst.insert(st().questions[i].question());
        for (int i = 10; i < 30; ++i)
            gotPravoohr.insert(st().questions[i].question());
        EXPECT_EQ(gotKonst, expectedKonst);
        EXPECT_EQ(gotPravoohr, expectedPravoohr);
    }
}

TEST_F(ExamCore, GeneratorThatNeverHitsStillComposesAValidTest)
{
    // Every bank holds exactly its quota; a generator stuck on line 0 finds its first question
    // and then only misses.
    for (const Category& c : categories())
        writeSubject(c, subjectQuestions(c.tag, c.key, c.count));
    // below() returns 0 for every range, so the generator offers each bank's first line alone and
    // the other questions have to be found without a lucky draw.
    ConstantRandom stuck(0);
    newSession(stuck);
    compose();
    QSet<QString> questions;
    for (const QuestionBlock& b : st().questions)
        questions.insert(b.question());
    EXPECT_EQ(questions.size(), 70);
    EXPECT_EQ(view.numberLabel, "1");
}

TEST_F(ExamCore, ShortBankStopsCompositionWithAClearMessage)
{
    struct Case
    {
        const char* name;
        CategoryId id;
        std::vector<BankQuestion> bank;
        int found;
        int needed;
        int placedBefore; // slots filled by the subjects drawn before
    };
    std::vector<BankQuestion> twelveWithDuplicates = subjectQuestions("[konst]", "konst", 9);
    twelveWithDuplicates.push_back(twelveWithDuplicates[0]);
    twelveWithDuplicates.push_back(twelveWithDuplicates[4]);
    twelveWithDuplicates.push_back(twelveWithDuplicates[8]);
    // pravoohr: 20 questions, 3 of which konst (exactly its quota) has already placed.
    std::vector<BankQuestion> pravoohr = subjectQuestions("[pravoohr]", "pravoohr", 17);
    // konst holds exactly its ten questions in this case, so 1, 4 and 7 are certain to be placed
    // before pravoohr is drawn.
    for (int i : {1, 4, 7})
        pravoohr.push_back({"[pravoohr] copy", QStringLiteral("konst вопрос %1").arg(i), {"+x", "-y"}});

    const Case cases[] = {
        {"nine questions", CategoryId::konst, subjectQuestions("[konst]", "konst", 9), 9, 10, 0},
        {"twelve blocks, nine different", CategoryId::konst, twelveWithDuplicates, 9, 10, 0},
        {"no tag of its own", CategoryId::ovd, subjectQuestions("[kodeks]", "ovd", 15), 0, 10, 30},
        {"only questions already drawn remain", CategoryId::pravoohr, pravoohr, 17, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir scratch;
        folder = scratch.path() + QLatin1Char('/');
        for (const Category& k : categories())
            writeSubject(k, subjectQuestions(k.tag, k.key, k.count));
        writeSubject(cat(c.id), c.bank);
        view = FakeTestView();
        newSession(random);
        try {
            compose();
            // ADD_FAILURE() does not return, unlike FAIL(), so the checks below and the remaining
            // cases still run.
            ADD_FAILURE() << "composition went on";
        } catch (const Failure& f) {
            const QString m = f.message();
            EXPECT_TRUE(m.contains(bankRelativePath("kz", cat(c.id)))) << f.what();
            EXPECT_TRUE(m.contains("kz")) << f.what();
            EXPECT_TRUE(m.contains(QStringLiteral("найдено %1, нужно %2").arg(c.found).arg(c.needed)))
                << f.what();
        }
        // The steps before keep their effect; the first question and the labels are not set.
        EXPECT_EQ(view.progressMax, 70);
        EXPECT_EQ(st().questions.size(), 70);
        // A short subject places nothing, not even what it did find: with 9 of 10 konst questions
        // all 70 slots stay empty, and with 17 of 20 for pravoohr the slots from 10 on do.
        for (int i = 0; i < 70; ++i)
            EXPECT_EQ(st().questions[i].question().isEmpty(), i >= c.placedBefore) << i;
        EXPECT_TRUE(view.examinee.isEmpty());
        EXPECT_EQ(view.numberLabel, "lblNumberQuestion");
        EXPECT_TRUE(st().startTime.isEmpty());
    }
}

TEST_F(ExamCore, BankThatCannotBeReadStopsCompositionWithItsMessage)
{
    writeStandardBanks();
    ASSERT_TRUE(QFile::remove(folder + "subdivision/kz/ovd.tst"));
    try {
        compose();
        FAIL() << "composition went on";
    } catch (const Failure& f) {
        EXPECT_TRUE(
            f.message().startsWith("Cannot open file \"" + bankRelativePath("kz", cat(CategoryId::ovd))))
            << f.what();
    }
    // 29 is the last slot of pravoohr, 30 the first of ovd: subjects drawn before the failing one
    // stay placed.
    EXPECT_FALSE(st().questions[29].question().isEmpty());
    EXPECT_TRUE(st().questions[30].question().isEmpty());
}

TEST_F(ExamCore, EveryQuestionOfABankIsEquallyLikely)
{
    // 40 konst blocks of 5 to 8 lines with loose lines between them: a draw biased by block
    // length or position shows in the counts. Deterministic: the generator has a fixed seed.
    std::vector<BankQuestion> konst = subjectQuestions("[konst]", "konst", 40);
    QStringList lines;
    for (size_t i = 0; i < konst.size(); ++i) {
        if (i % 3 == 0)
            lines << QStringLiteral("комментарий %1").arg(i);
        lines << bankLines({konst[i]});
    }
    for (const Category& c : categories())
        writeSubject(c, subjectQuestions(c.tag, c.key, c.count));
    ASSERT_TRUE(writeBank(folder, "kz", "konst", lines));

    std::map<QString, int> counts;
    const int runs = 400;
    for (int run = 0; run < runs; ++run) {
        // The generator is carried over between runs; a fresh one with the same seed would repeat
        // the same ten questions 400 times.
        newSession(random);
        compose();
        for (int i = 0; i < 10; ++i)
            ++counts[st().questions[i].question()];
    }
    // A question never drawn has no entry in the map and would add nothing to the sum, so all 40
    // must be present first.
    ASSERT_EQ(counts.size(), 40u);
    // 400 runs of 10 slots over 40 questions: 100 each. A count of 130 adds 30 * 30 / 100 = 9 to
    // the sum.
    const double expected = runs * 10.0 / 40.0;
    // The ten questions of a run differ, so a count's variance is 400 * 0.25 * 0.75 = 75, below
    // the roughly 97 of independent draws; the limit is therefore generous.
    double chi2 = 0;
    for (const auto& [q, n] : counts)
        chi2 += (n - expected) * (n - expected) / expected;
    // 39 degrees of freedom: the 0.9999 quantile is about 80.
    EXPECT_LT(chi2, 80.0);
}

// ----------------------------------------------------------------------------------------------
// Answering and navigation

TEST_F(ExamCore, WholeTestScoresEachSubjectByTheMarkersOfTheChosenAnswers)
{
    writeStandardBanks();
    compose();
    QString timeendAtCreation;
    // Copies the end time while the results are being made; it must be set before that step, not
    // after.
    view.onMakeResults = [&] { timeendAtCreation = st().endTime; };

    std::map<CategoryId, int> expected;
    QSet<int> postponedOnce;
    int steps = 0;
    // 70 answers and 10 postponements (indices 3, 10 and so on to 66) make 80 steps; the bound
    // only stops a session that never finishes.
    while (!session->finished() && ++steps < 500) {
        const int i = st().currentQuestion;
        const QuestionBlock& b = st().questions[i];
        ASSERT_EQ(view.numberLabel, QString::number(i + 1));
        ASSERT_EQ(view.question, QStringList{b.question()});
        if (i % 7 == 3 && !postponedOnce.contains(i)) {
            postponedOnce.insert(i);
            session->postpone();
        } else {
            // Pick an answer by a rule of our own; the bank says "верно" on the right one.
            const int k = 1 + (i * 5) % b.answerCount();
            // k stays between 1 and the answer count: slot 4 with 3 answers gives 1 + 20 % 3 = 3.
            // The text comes back without its marker.
            const QString text = b.answerText(k);
            if (text.startsWith("верно"))
                ++expected[categoryOfLine(b.tagLine())->id];
            answerWith(text);
            EXPECT_EQ(st().answers[i].text, text);
            EXPECT_EQ(int(st().answers[i].right()), text.startsWith("верно") ? 1 : 0);
        }
        expectInvariants();
        // Postponing is switched off once 69 are answered, as there is no other open question to
        // go to.
        EXPECT_EQ(view.prevEnabled, st().answeredCount < 69);
    }
    ASSERT_TRUE(session->finished());

    for (const Category& c : categories())
        EXPECT_EQ(st().rightCount(c.id), expected[c.id]) << c.key.toStdString();
    EXPECT_EQ(st().answeredCount, 70);
    EXPECT_EQ(view.progressPos, view.progressMax);
    // After the last answer the results are made while the test is still shown; on time-out and
    // exit hideTest comes first.
    EXPECT_EQ(view.steps, (QStringList{"stopClock", "makeResults", "hideTest", "showResults"}));
    // The second reading overall: the clock was read once at the start and once at the end.
    EXPECT_EQ(timeendAtCreation, longTimeText(SteppingClock::reading(2), "kz"));
    EXPECT_TRUE(boxes.boxes.empty());
    // The last question stays current; buttons after the end change nothing.
    const int last = st().currentQuestion;
    session->answer();
    session->postpone();
    EXPECT_EQ(st().currentQuestion, last);
    EXPECT_EQ(st().answeredCount, 70);
    EXPECT_EQ(view.steps.size(), 4);
}

TEST_F(ExamCore, PostponingFollowsTheCyclicOrderAndRecordsNothing)
{
    writeStandardBanks();
    compose();

    // Select, then postpone: nothing recorded, selection cleared, answer button disabled.
    view.select(2);
    session->choiceClicked(2);
    EXPECT_TRUE(view.nextEnabled);
    session->postpone();
    EXPECT_EQ(st().currentQuestion, 1);
    EXPECT_FALSE(view.nextEnabled);
    EXPECT_EQ(std::count(view.selected.begin(), view.selected.end(), true), 0);
    EXPECT_EQ(st().answers[0].answered, false);
    EXPECT_EQ(int(st().answers[0].right()), 0);
    EXPECT_TRUE(st().answers[0].text.isEmpty());
    EXPECT_EQ(st().answeredCount, 0);
    EXPECT_EQ(view.progressPos, 0);

    // Questions 5 and 6 answered: postponing question 4 shows question 7.
    postponeTo(4);
    answerWith(st().questions[4].answerText(1));
    answerWith(st().questions[5].answerText(1));
    EXPECT_EQ(st().currentQuestion, 6);
    // Goes round through 69 and 0 to reach 3; from there 4 and 5 are skipped as answered.
    postponeTo(3);
    session->postpone();
    EXPECT_EQ(st().currentQuestion, 6);
    EXPECT_EQ(view.numberLabel, "7");
    EXPECT_EQ(view.question, QStringList{st().questions[6].question()});

    // The last index moves on to the first open question from index 0.
    postponeTo(0);
    answerWith(st().questions[0].answerText(1));
    postponeTo(69);
    session->postpone();
    EXPECT_EQ(st().currentQuestion, 1);
    expectInvariants();
}

TEST_F(ExamCore, TheAnswerIsTheChosenSlotEvenWhenTextsRepeat)
{
    writeStandardBanks();
    compose();
    const auto answered = [&](const QStringList& block, const QString& text, int choice) {
        showBlock(block);
        // Selected by number, since looking up a repeated caption would give the first of the
        // equal choices.
        view.select(choice);
        EXPECT_EQ(view.choiceCaption(choice), text);
        // Records without moving on, so currentQuestion still names the same slot in the lines
        // below.
        session->recordAnswer();
        const std::pair<int, QString> got{int(st().answers[st().currentQuestion].right()),
                                          st().answers[st().currentQuestion].text};
        // Opens the question again for the next block. recordAnswer() changes neither
        // answeredCount nor the subject scores, as the zero scores and expectInvariants() at the
        // end confirm, so clearing the entry undoes it completely.
        session->edit().answers[st().currentQuestion] = GivenAnswer();
        return got;
    };

    // Two answers: only choices 1 and 2, captions without the marker.
    showBlock({"[konst]", "Q", "+да", "-нет", "\\/"});
    EXPECT_EQ(view.shownChoices(), (std::vector<int>{1, 2}));
    EXPECT_EQ(view.caption[1], "да");
    EXPECT_EQ(view.caption[2], "нет");
    // Goes from two choices to five and then to none, so choices left over from the block before
    // would show.
    showBlock({"[konst]", "Q", "-1", "-2", "-3", "-4", "+5", "\\/"});
    EXPECT_EQ(view.shownChoices(), (std::vector<int>{1, 2, 3, 4, 5}));
    showBlock({"[konst]", "Q", "\\/"});
    EXPECT_TRUE(view.shownChoices().empty());

    // Equal texts: the chosen slot decides, never the first answer that reads the same.
    EXPECT_EQ(answered({"[konst]", "Q", "-same", "+same", "\\/"}, "same", 2),
              (std::pair<int, QString>{1, "same"}));
    EXPECT_EQ(answered({"[konst]", "Q", "+same", "-same", "\\/"}, "same", 2),
              (std::pair<int, QString>{0, "same"}));
    EXPECT_EQ(answered({"[konst]", "Q", "+same", "-same", "\\/"}, "same", 1),
              (std::pair<int, QString>{1, "same"}));
    // An empty answer text after "+" is still the right one.
    EXPECT_EQ(answered({"[konst]", "Q", "-x", "+", "\\/"}, "", 2), (std::pair<int, QString>{1, ""}));

    // A right answer on a question without a tag scores the question but no subject.
    showBlock({"no tag here", "Q", "-x", "+y", "\\/"});
    // Still question 0: nothing so far has moved on. This answer does, so the next check names
    // index 0 and i below is 1.
    answerWith("y");
    EXPECT_EQ(int(st().answers[0].right()), 1);
    for (const Category& c : categories())
        EXPECT_EQ(st().rightCount(c.id), 0);

    // No choice selected: answered, wrong, empty answer text.
    const int i = st().currentQuestion;
    // The selection was cleared when this question came up, so chosenAnswer() is 0.
    session->answer();
    EXPECT_EQ(st().answers[i].answered, true);
    EXPECT_EQ(int(st().answers[i].right()), 0);
    EXPECT_TRUE(st().answers[i].text.isEmpty());
    expectInvariants();
}

TEST_F(ExamCore, MissingSubjectKeyKeepsThePreviousCaption)
{
    writeStandardBanks();
    view.texts->set("kz", "str[pravoohr]", "Правоохранительная служба");
    view.texts->set("kz", "str[korrup]", "Коррупция");
    view.texts->set("ru", "str[ovd]", "ОВД (ru)");
    compose();
    EXPECT_EQ(view.answersCaptionText, "Варианты ответов:") << "no str[konst]: the design caption stays";
    postponeTo(29);
    EXPECT_EQ(view.answersCaptionText, "Правоохранительная служба");
    // The subject changes from pravoohr to ovd here, but without a text for it the caption is left
    // alone.
    session->postpone();
    EXPECT_EQ(st().currentQuestion, 30);
    EXPECT_EQ(view.answersCaptionText, "Правоохранительная служба");
    postponeTo(40);
    EXPECT_EQ(view.answersCaptionText, "Коррупция");
}

TEST_F(ExamCore, LastTwoOpenQuestionsDisablePostponeForGood)
{
    writeStandardBanks();
    compose();
    for (int i = 0; i < 68; ++i)
        answerWith(st().questions[st().currentQuestion].answerText(1));
    EXPECT_EQ(st().currentQuestion, 68);
    EXPECT_TRUE(view.prevEnabled);
    answerWith(st().questions[68].answerText(1));
    EXPECT_FALSE(view.prevEnabled);
    EXPECT_EQ(st().currentQuestion, 69);
    EXPECT_FALSE(session->finished());
    // The search passes 0 to 68, all answered, and comes back to where it began.
    EXPECT_EQ(session->nextOpenQuestion(), 69) << "the only open question is found last";
}

// ----------------------------------------------------------------------------------------------
// Exam clock and the ends of the test

TEST(ExamClock, LabelText)
{
    EXPECT_EQ(clockText(1 * 3600 + 9 * 60 + 59), "1:9:59");
    EXPECT_EQ(clockText(5 * 60), "0:5:0");
    EXPECT_EQ(clockText(0), "0:0:0");
    EXPECT_EQ(clockText(-1), "-1:59:59"); // ticks below zero borrow as the count always did
    // -3650 seconds is -2 hours plus 3550 seconds, which is 59 minutes and 10 seconds: the hours
    // round down and the rest stays positive.
    EXPECT_EQ(clockText(-3600 - 50), "-2:59:10");
    // Padding applies to minutes and seconds; the hour keeps a single digit.
    EXPECT_EQ(clockText(70 * 60 - 2, ClockDigits::Padded), "1:09:58");
    EXPECT_EQ(clockText(5, ClockDigits::Padded), "0:00:05");
}

TEST_F(ExamCore, ClockWarnsOnceAndEndsTheTestAfter4200Ticks)
{
    struct Case
    {
        const char* name;
        bool titleKey;
        QString warnCaption, endCaption;
    };
    const Case cases[] = {
        {"built-in texts", false, "Выход", "Внимание"},
        {"testendtitle serves both boxes", true, "Заголовок", "Заголовок"},
    };
    writeStandardBanks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = FakeTestView();
        boxes = FakeBoxes();
        if (c.titleKey)
            view.texts->set("kz", "testendtitle", "Заголовок");
        newSession(random);
        compose();
        // Leaves index 1 on screen, so that the checks after time-out can show that it is not
        // recorded as answered.
        answerWith(st().questions[0].answerText(1));

        session->tick();
        EXPECT_EQ(view.timeLabel, "1:9:59");
        // One tick is already spent: 4200 - 3900 leaves 300 seconds, the moment of the warning.
        for (int t = 2; t <= 3900; ++t)
            session->tick();
        EXPECT_EQ(view.timeLabel, "0:5:0");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, c.warnCaption);
        EXPECT_EQ(boxes.boxes[0].text, "Осталось 5 минут!!!");
        EXPECT_TRUE(view.steps.isEmpty());

        for (int t = 3901; t <= 4200; ++t)
            session->tick();
        EXPECT_EQ(view.timeLabel, "0:0:0");
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[1].caption, c.endCaption);
        EXPECT_EQ(boxes.boxes[1].text, "Ваше время закончилось");
        EXPECT_EQ(view.steps, (QStringList{"stopClock", "hideTest", "makeResults", "showResults"}));
        EXPECT_TRUE(session->finished());
        EXPECT_FALSE(st().endTime.isEmpty());
        EXPECT_EQ(st().answeredCount, 1);
        EXPECT_EQ(st().answers[1].answered, false);
        EXPECT_TRUE(st().answers[1].text.isEmpty());

        // Ticks already on their way count on below zero and end nothing a second time.
        session->tick();
        EXPECT_EQ(view.timeLabel, "-1:59:59");
        EXPECT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(view.steps.size(), 4);
    }
}

TEST_F(ExamCore, TimeRunsOutWhileTheWarningIsOpen)
{
    writeStandardBanks();
    compose();
    QStringList stepsWhileEndBoxOpen;
    // Runs inside the outer tick(), so ticks are nested: the 300th one made while box 0 is open
    // reaches zero and opens box 1 before box 0 has returned.
    boxes.whileOpen = [&](size_t index) {
        if (index == 0) {
            for (int t = 0; t < 300; ++t) // the examinee leaves the warning open
                session->tick();
        } else if (index == 1) {
            // tick() must bear being called again while it waits for its own box: the two calls
            // count down to -2 but neither opens another box nor starts the ending.
            session->tick(); // ticks go on while the time-up box is open
            session->tick();
            stepsWhileEndBoxOpen = view.steps;
            EXPECT_EQ(st().secondsLeft, -2);
        }
    };
    for (int t = 1; t <= 3900; ++t)
        session->tick();

    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Осталось 5 минут!!!");
    EXPECT_EQ(boxes.boxes[1].text, "Ваше время закончилось");
    EXPECT_TRUE(stepsWhileEndBoxOpen.isEmpty()) << "the clock stops only after OK";
    EXPECT_EQ(view.steps, (QStringList{"stopClock", "hideTest", "makeResults", "showResults"}));
    EXPECT_EQ(view.timeLabel, "-1:59:58");
    // The warning's own tick resumed only after the test had ended, and later ticks must not end
    // it again.
    for (int t = 0; t < 5000; ++t)
        session->tick();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(view.steps.size(), 4);
}

TEST_F(ExamCore, ClockActsOnlyWhileTheTestIsShown)
{
    writeStandardBanks();
    compose();
    view.shown = false;
    // More than the 4200 ticks of a full test, so both the warning and the end would have come if
    // the hidden screen were ignored.
    for (int t = 0; t < 4300; ++t)
        session->tick();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(view.steps.isEmpty());
    EXPECT_FALSE(session->finished());
}

TEST_F(ExamCore, ExitButtonEndsTheTestOnceAndAFailingResultsScreenIsStillShown)
{
    writeStandardBanks();
    compose();
    // Thrown after the step is recorded. The session has to turn it into an error box and still go
    // on to showResults, because the test screen is already hidden by then.
    view.onMakeResults = [] { throw Failure("Ошибка печати"); };
    session->exitNow();
    EXPECT_EQ(view.steps, (QStringList{"stopClock", "hideTest", "makeResults", "showResults"}));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, "error");
    EXPECT_EQ(boxes.boxes[0].text, "Ошибка печати");
    EXPECT_FALSE(st().endTime.isEmpty());
    session->exitNow();
    EXPECT_EQ(view.steps.size(), 4);
}

} // namespace
