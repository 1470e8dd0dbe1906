// The answers and item statistics of the register, on both backends: the answers and running sums
// arrive with the finished row and only once (from the queue too), an older register is upgraded
// in place, two workstations writing at once lose no update, and the synthetic office's planted
// questions are the ones flagged.

#include "localisation/languagefile.h"
#include "postgresserver.h"
#include "register/itemanalysis.h"
#include "register/registerqueue.h"
#include "register/sittingregister.h"
#include "register/syntheticoffice.h"
#include "scratchinstallation.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kevo;
using kevo::test::Backend;
using kevo::test::Installation;
using kevo::test::PostgresServer;
using kevo::test::SuiteServer;

namespace {

qint64 totalAnswers(const QList<ItemSums>& sums)
{
    qint64 n = 0;
    for (const ItemSums& s : sums)
        n += s.answers;
    return n;
}

// The running sums and the recomputation name the same questions with the same sums.
void expectSameSums(const QList<ItemSums>& running, const QList<ItemSums>& recomputed)
{
    ASSERT_EQ(running.size(), recomputed.size());
    for (qsizetype i = 0; i < running.size(); ++i)
        EXPECT_TRUE(running[i].sameSums(recomputed[i])) << running[i].questionId.toStdString();
}

SuiteServer server;

class ItemStatistics : public ::testing::TestWithParam<Backend>
{
protected:
    static void TearDownTestSuite() { server.stop(); }
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) {
            if (!server.get())
                GTEST_SKIP() << server.problem().toStdString();
            inst = std::make_unique<Installation>(server->registerSection(server->createDatabase()));
        } else {
            inst = std::make_unique<Installation>();
        }
    }
    std::unique_ptr<Installation> inst;
};

const QDateTime day(QDate(2026, 4, 6), QTime(9, 0));

TEST_P(ItemStatistics, AnswersAndSumsArriveWithTheRowOnceAlsoFromTheQueue)
{
    SyntheticOffice office(11, 24, true);
    auto reg = inst->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    for (int n = 0; n < 15; ++n)
        ASSERT_EQ(reg->finishSitting(office.sitting(n, day.addSecs(n * 600))).result,
                  SittingRegister::FinishResult::Written);

    // A row waiting in the queue keeps its answers; one of them was already sent before a crash.
    const SittingRow queued = office.sitting(100, day.addDays(1));
    const SittingRow sentTwice = office.sitting(101, day.addDays(1));
    EXPECT_EQ(sittingRowFromJson(sittingRowToJson(queued)), queued);
    ASSERT_EQ(queued.answers.size(), 70);
    RegisterQueue queue(inst->queueFolder());
    ASSERT_TRUE(queue.save(queued));
    ASSERT_TRUE(queue.save(sentTwice));
    ASSERT_EQ(reg->finishSitting(sentTwice).result,
              SittingRegister::FinishResult::Written); // sends the queue
    EXPECT_EQ(reg->queuedCount(), 0);
    EXPECT_EQ(reg->finishSitting(sentTwice).result, SittingRegister::FinishResult::Written); // once more

    const auto running = reg->itemSums();
    const auto recomputed = reg->recomputedItemSums();
    ASSERT_TRUE(running && recomputed);
    EXPECT_EQ(totalAnswers(*running), 17 * 70);
    expectSameSums(*running, *recomputed);
    // The question's own facts come along: its subject, bank, key and text.
    const SittingAnswer& first = queued.answers.first();
    const auto it = std::find_if(running->begin(), running->end(), [&](const ItemSums& s) {
        return s.questionId == first.questionId && s.language == queued.language;
    });
    ASSERT_NE(it, running->end());
    EXPECT_EQ(it->subject, "konst");
    EXPECT_EQ(it->bank, "subdivision/" + queued.language + "/konst.tst");
    EXPECT_EQ(it->keySlot, first.keySlot);
    EXPECT_EQ(it->choiceCount, 4);
    EXPECT_EQ(it->questionStart, first.questionStart);

    // Filters: a language, a subject, a period (recomputed from the answers).
    const auto kz = reg->itemSums(ItemQuery{{}, {}, "kz", "pravoohr"});
    ASSERT_TRUE(kz);
    for (const ItemSums& s : *kz)
        EXPECT_TRUE(s.language == "kz" && s.subject == "pravoohr");
    const auto secondDay = reg->itemSums(ItemQuery{day.addDays(1), day.addDays(2), {}, {}});
    ASSERT_TRUE(secondDay);
    EXPECT_EQ(totalAnswers(*secondDay), 2 * 70);

    // The first and the last sitting the statistics rest on, of all and of a period.
    const auto span = reg->itemSittingSpan();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, day);
    EXPECT_EQ(span->second, day.addDays(1));
    const auto firstDay = reg->itemSittingSpan(ItemQuery{{}, day.addDays(1), {}, {}});
    ASSERT_TRUE(firstDay);
    EXPECT_EQ(firstDay->second, day.addSecs(14 * 600));
}

// A question's text and bank arrive as written whatever characters they hold: quotes, backslashes,
// control characters and letters beyond ASCII.
TEST_P(ItemStatistics, QuestionTextsArriveWithEveryCharacterAsWritten)
{
    SyntheticOffice office(5, 24, true);
    auto reg = inst->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    SittingRow row = office.sitting(0, day);
    ASSERT_FALSE(row.answers.isEmpty());
    SittingAnswer& odd = row.answers.first();
    odd.questionStart = QStringLiteral("«Кодекс» \"кавычки\" и \\ обратная\tчерта\nдалее \u0001 Қ ә");
    odd.bank = QStringLiteral("subdivision/ru/\"konst\\.tst");
    ASSERT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Written);
    const auto sums = reg->itemSums();
    ASSERT_TRUE(sums);
    const auto it = std::find_if(sums->begin(), sums->end(),
                                 [&](const ItemSums& s) { return s.questionId == odd.questionId; });
    ASSERT_NE(it, sums->end());
    EXPECT_EQ(it->questionStart, odd.questionStart);
    EXPECT_EQ(it->bank, odd.bank);
    EXPECT_EQ(totalAnswers(*sums), 70);
}

// The statistics of one version of the office's signed bank set: only its sittings, recomputed
// from their answers; the version goes through the queue with its row.
TEST_P(ItemStatistics, EachBankSetVersionHasItsOwnStatistics)
{
    SyntheticOffice office(11, 24, true);
    auto reg = inst->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    for (int n = 0; n < 8; ++n) {
        SittingRow row = office.sitting(n, day.addSecs(n * 600));
        row.bankSet = n < 5 ? QStringLiteral("1") : QStringLiteral("2");
        if (n == 7) {
            EXPECT_EQ(sittingRowFromJson(sittingRowToJson(row))->bankSet, "2");
            ASSERT_TRUE(RegisterQueue(inst->queueFolder()).save(row));
            continue;
        }
        ASSERT_EQ(reg->finishSitting(row).result, SittingRegister::FinishResult::Written);
    }
    ASSERT_EQ(reg->finishSitting(office.sitting(20, day.addDays(1))).result,
              SittingRegister::FinishResult::Written); // no set; sends the queue
    EXPECT_EQ(reg->queuedCount(), 0);
    for (const auto& [version, sittings] : {std::pair{"1", 5}, std::pair{"2", 3}, std::pair{"3", 0}}) {
        const auto sums = reg->itemSums(ItemQuery{{}, {}, {}, {}, QString::fromLatin1(version)});
        ASSERT_TRUE(sums);
        EXPECT_EQ(totalAnswers(*sums), sittings * 70) << version;
    }
    const auto span = reg->itemSittingSpan(ItemQuery{{}, {}, {}, {}, QStringLiteral("2")});
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, day.addSecs(5 * 600));
    EXPECT_EQ(span->second, day.addSecs(7 * 600));
}

TEST_P(ItemStatistics, AnEarlierRegisterGetsTheAnswerTablesInPlace)
{
    SyntheticOffice office(12, 24);
    {
        auto reg = inst->open();
        ASSERT_TRUE(reg->isAvailable());
        SittingRow old = office.sitting(1, day);
        old.answers.clear();
        ASSERT_EQ(reg->finishSitting(old).result, SittingRegister::FinishResult::Written);
    }
    // Back to version 2, without the answers and their sums.
    ASSERT_NO_FATAL_FAILURE(kevo::test::downgradeRegister(inst->settings(), 2));

    auto reg = inst->open();
    ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
    ASSERT_EQ(reg->finishSitting(office.sitting(2, day.addSecs(600))).result,
              SittingRegister::FinishResult::Written);
    const auto rows = reg->sittings();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 2);
    const auto sums = reg->itemSums();
    ASSERT_TRUE(sums);
    EXPECT_EQ(totalAnswers(*sums), 70);
}

// Two workstations finish random sittings at the same moments on one register; no update of the
// running sums is lost: they equal the recomputation, and a rebuild gives the same figures.
TEST_P(ItemStatistics, TwoProcessesWritingAtOnceLoseNoUpdate)
{
    // scripts/items-stress runs it with 5,000 each (10,000 sittings); here a few hundred.
    const int perProcess = qEnvironmentVariableIsSet("KEVO_ITEMS_PER_PROCESS")
                               ? qEnvironmentVariableIntValue("KEVO_ITEMS_PER_PROCESS")
                               : 150;
    ASSERT_TRUE(inst->open()->isAvailable());
    QTemporaryDir sync;
    const QString go = sync.filePath("go");
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < 2; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KEVO_ITEMS_LANG", inst->langPath);
        env.insert("KEVO_ITEMS_OUTPUT", inst->outputDir);
        env.insert("KEVO_ITEMS_COUNT", QString::number(perProcess));
        env.insert("KEVO_ITEMS_WRITER", QString::number(w));
        env.insert("KEVO_ITEMS_GO", go);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ItemStatisticsWriter.Run"});
        ASSERT_TRUE(p->waitForStarted());
        writers.push_back(std::move(p));
    }
    QThread::msleep(300);
    QFile(go).open(QIODevice::WriteOnly);
    for (auto& p : writers) {
        ASSERT_TRUE(p->waitForFinished(-1));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }

    auto reg = inst->open(); // sends whatever had to wait in the queue
    EXPECT_EQ(reg->queuedCount(), 0);
    const auto running = reg->itemSums();
    const auto recomputed = reg->recomputedItemSums();
    ASSERT_TRUE(running && recomputed);
    EXPECT_EQ(totalAnswers(*running), 2 * perProcess * 70);
    expectSameSums(*running, *recomputed);
    ASSERT_TRUE(reg->rebuildItemSums()) << reg->problem().detail.toStdString();
    const auto rebuilt = reg->itemSums();
    ASSERT_TRUE(rebuilt);
    expectSameSums(*running, *rebuilt);
}

INSTANTIATE_TEST_SUITE_P(Backends, ItemStatistics, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) {
                             return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
                         });

// One writer of the test above; runs only when started by it.
TEST(ItemStatisticsWriter, Run)
{
    if (qEnvironmentVariableIsEmpty("KEVO_ITEMS_LANG"))
        GTEST_SKIP() << "started only by TwoProcessesWritingAtOnceLoseNoUpdate";
    auto reg = SittingRegister::open(LanguageFile(qEnvironmentVariable("KEVO_ITEMS_LANG")),
                                     qEnvironmentVariable("KEVO_ITEMS_OUTPUT"));
    ASSERT_TRUE(reg->isAvailable());
    const int count = qEnvironmentVariableIntValue("KEVO_ITEMS_COUNT");
    const int writer = qEnvironmentVariableIntValue("KEVO_ITEMS_WRITER");
    // The same banks (a question's identity is its text), examinees of their own.
    SyntheticOffice office(quint32(1000 + writer), 24, true);
    while (!QFile::exists(qEnvironmentVariable("KEVO_ITEMS_GO")))
        QThread::msleep(1);
    for (int i = 0; i < count; ++i) {
        SittingRow row = office.sitting(writer * 100000 + i, day.addSecs(i * 60));
        const auto outcome = reg->finishSitting(row);
        ASSERT_NE(outcome.result, SittingRegister::FinishResult::Lost);
    }
}

// The key's tests on hand-made questions of 400 answers whose choosers score 4 or 6 in the rest of
// their subject (the key is answer 3). Four one-sided tests at a season-wise false alarm of 1 %
// together: each must pass 2.81 standard errors.
struct Choosers
{
    int slot;
    int rest;
    int count;
};

struct KeyCase
{
    const char* name;
    std::vector<Choosers> choosers;
    QList<ItemFlag> flags;
    int suspect;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyTest, FlagsTheKeyOnlyBeyondChance)
{
    ItemSums s;
    s.keySlot = 3;
    s.choiceCount = 4;
    for (const Choosers& c : GetParam().choosers) {
        const qint64 right = c.slot == s.keySlot ? 1 : 0;
        s.answers += c.count;
        s.rights += right * c.count;
        s.restSum += qint64(c.rest) * c.count;
        s.restSquares += qint64(c.rest) * c.rest * c.count;
        s.rightRestSum += right * c.rest * c.count;
        s.chosen[size_t(c.slot)] += c.count;
        s.chosenRest[size_t(c.slot)] += qint64(c.rest) * c.count;
    }
    const ItemAnalysis a = analyseItem(s);
    EXPECT_EQ(a.flags, GetParam().flags);
    EXPECT_EQ(a.suspectSlot, GetParam().suspect);
    // The key's choosers are shown by the same rest score as the others'.
    EXPECT_DOUBLE_EQ(*a.choiceMeanRest[3], double(s.chosenRest[3]) / double(s.chosen[3]));
}

INSTANTIATE_TEST_SUITE_P(
    ItemAnalysis, KeyTest,
    ::testing::Values(
        // Answer 2's choosers ahead by 2.56 standard errors: chance among four tests.
        KeyCase{
            "DistractorAheadByChance",
            {{3, 4, 80}, {3, 6, 80}, {1, 4, 40}, {1, 6, 40}, {2, 4, 26}, {2, 6, 54}, {4, 4, 40}, {4, 6, 40}},
            {ItemFlag::DoesNotDiscriminate},
            0},
        // ... by 4.6: the key may be wrong, and the question does not discriminate either.
        KeyCase{
            "DistractorFarAhead",
            {{3, 4, 80}, {3, 6, 80}, {1, 4, 40}, {1, 6, 40}, {2, 4, 15}, {2, 6, 65}, {4, 4, 40}, {4, 6, 40}},
            {ItemFlag::KeyMayBeWrong, ItemFlag::DoesNotDiscriminate},
            2},
        // The key's choosers behind every distractor's by 2.2 (none beyond chance alone), the
        // discrimination −0.147, 2.95 standard errors below zero.
        KeyCase{
            "NegativeDiscrimination",
            {{3, 4, 100}, {3, 6, 60}, {1, 4, 38}, {1, 6, 42}, {2, 4, 38}, {2, 6, 42}, {4, 4, 38}, {4, 6, 42}},
            {ItemFlag::KeyMayBeWrong, ItemFlag::DoesNotDiscriminate},
            0},
        KeyCase{
            "SoundQuestion",
            {{3, 4, 40}, {3, 6, 120}, {1, 4, 60}, {1, 6, 20}, {2, 4, 60}, {2, 6, 20}, {4, 4, 60}, {4, 6, 20}},
            {},
            0}),
    [](const auto& info) { return std::string(info.param.name); });

// A few thousand sittings of the synthetic office: the questions flagged are the planted ones,
// each for its fault, and no other.
TEST(SyntheticOfficeItems, PlantedQuestionsAndNoOtherAreFlagged)
{
    constexpr int sittings = 2000;
    Installation inst;
    auto reg = inst.open();
    ASSERT_TRUE(reg->isAvailable());
    SyntheticOffice office(2026, 30);
    for (int first = 0; first < sittings; first += 500) {
        QList<SittingRow> batch;
        for (int n = first; n < first + 500; ++n)
            batch << office.sitting(n, day.addSecs(n * 60));
        ASSERT_EQ(reg->insertRows(batch), batch.size());
    }
    const auto sums = reg->itemSums();
    ASSERT_TRUE(sums);
    ASSERT_EQ(sums->size(), office.questions().size());
    QHash<QString, SyntheticOffice::Fault> faults;
    for (const SyntheticOffice::Question& q : office.questions())
        faults.insert(q.id, q.fault);
    QStringList flagged;
    for (const ItemSums& s : *sums) {
        const ItemAnalysis a = analyseItem(s);
        if (!a.flagged())
            continue;
        flagged << s.questionId;
        const SyntheticOffice::Fault fault = faults.value(s.questionId);
        const ItemFlag expected = fault == SyntheticOffice::Fault::WrongKey ? ItemFlag::KeyMayBeWrong
                                  : fault == SyntheticOffice::Fault::EveryonePasses
                                      ? ItemFlag::TooEasy
                                      : ItemFlag::DoesNotDiscriminate;
        EXPECT_TRUE(a.flags.contains(expected))
            << s.questionStart.toStdString() << ": facility " << a.facility << ", discrimination "
            << a.discrimination.value_or(-9) << ", flag " << int(a.flags.first()) << ", suspect "
            << a.suspectSlot;
        if (fault == SyntheticOffice::Fault::WrongKey) {
            const auto& q = *std::find_if(office.questions().begin(), office.questions().end(),
                                          [&](const auto& q) { return q.id == s.questionId; });
            EXPECT_EQ(a.suspectSlot, q.trueSlot);
        }
    }
    QStringList planted = office.planted();
    flagged.sort();
    planted.sort();
    EXPECT_EQ(flagged, planted);
}

} // namespace
