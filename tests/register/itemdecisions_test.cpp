// The item statistics after the office's decisions on questions, on both backends: a corrected
// key is judged as the key (the synthetic office's planted wrong key is no longer flagged), a
// withdrawn question is shown as withdrawn and judged on nothing, and every question's sums are
// those computed here from the sittings' answers scored as the decisions have it.

#include "postgresserver.h"
#include "register/itemanalysis.h"
#include "register/itemwording.h"
#include "register/sittingregister.h"
#include "register/syntheticoffice.h"
#include "scratchinstallation.h"

#include <gtest/gtest.h>

using namespace kevo;
using kevo::test::Backend;
using kevo::test::Installation;
using kevo::test::SuiteServer;

namespace {

// Loads the synthetic office's sittings into a new register on SQLite or PostgreSQL, records
// decisions on three planted questions, and compares the register's item sums and their analysis
// before the decisions, after them and after one is revoked. The fixture keeps the generated rows
// in memory, so expectedSums can score the same answers again and expectSums can set the result
// against the register's, question by question. The PostgreSQL server is shared by the suite and
// stopped at its teardown.
SuiteServer server;

const QDateTime day(QDate(2026, 4, 6), QTime(9, 0));

class ItemDecisions : public ::testing::TestWithParam<Backend>
{
protected:
    static void TearDownTestSuite() { server.stop(); }
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) {
            // A skip here leaves inst and reg null; gtest then does not run the test's body, which
            // dereferences both.
            if (!server.get())
                GTEST_SKIP() << server.problem().toStdString();
            inst = std::make_unique<Installation>(server->registerSection(server->createDatabase()));
        } else {
            inst = std::make_unique<Installation>();
        }
        reg = inst->open();
        ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
        // Enough sittings for the planted key to be found; on the server fewer (its rows go in one
        // by one), where only the sums are compared.
        for (int n = 0; n < (GetParam() == Backend::SQLite ? 1200 : 300); ++n)
            rows << office.sitting(n, day.addSecs(n * 60));
        // A smaller count would mean sittings missing from the register, and every later
        // comparison with rows would be off.
        ASSERT_EQ(reg->insertRows(rows), rows.size());
    }

    // Returns the first question with that fault, as a reference into the office's own list. The
    // search result is dereferenced unchecked, so the office must have planted the fault.
    const SyntheticOffice::Question& planted(SyntheticOffice::Fault fault) const
    {
        return *std::find_if(office.questions().begin(), office.questions().end(),
                             [&](const auto& q) { return q.fault == fault; });
    }

    // rightSlot matters for RightAnswer; the withdrawals leave it 0. A failed assertion ends this
    // helper alone, and the calling test goes on with the failure noted.
    void decide(QuestionDecision::Kind kind, const QString& questionId, int rightSlot = 0)
    {
        QuestionDecision d;
        d.kind = kind;
        d.questions = {{questionId, rightSlot}};
        d.date = QDate(2026, 5, 1);
        d.documentNumber = QStringLiteral("17/к");
        d.reason = QStringLiteral("апелляция");
        d.decidedBy = QStringLiteral("confirmed-no-password");
        ASSERT_TRUE(reg->recordDecision(d));
    }

    // The sums computed here from the rows' answers, each decided answer scored as decided, of
    // the sittings that started in [from, to).
    QMap<QString, ItemSums>
    expectedSums(const QHash<QString, std::pair<QuestionDecision::Kind, int>>& decided,
                 const QDateTime& from = {}, const QDateTime& to = {}) const
    {
        QMap<QString, ItemSums> sums;
        for (const SittingRow& row : rows) {
            // The period is half open and an invalid bound leaves that side open: from minute 100
            // to minute 250 takes sittings 100 to 249.
            if ((from.isValid() && row.start < from) || (to.isValid() && row.start >= to))
                continue;
            // A copy, so that rows keeps the answers as the sittings had them and can be scored
            // again once a decision is revoked.
            QList<SittingAnswer> answers = row.answers;
            for (SittingAnswer& a : answers) {
                const auto d = decided.constFind(a.questionId);
                if (d == decided.cend())
                    continue;
                // RightAnswer compares the chosen slot with the decided one; WithdrawnAsRight
                // makes the answer right whatever was chosen; WithdrawnLeftOut makes it not right,
                // though it stays in the list.
                a.right = d->first == QuestionDecision::Kind::RightAnswer
                              ? a.slot == d->second
                              : d->first == QuestionDecision::Kind::WithdrawnAsRight;
            }
            // The sitting is added whole, after its last answer is rescored: the sums include the
            // score in the rest of the subject, so one changed answer shifts the figures of its
            // neighbours.
            addSittingToItemSums(answers, sums);
        }
        return sums;
    }

    void expectSums(const QList<ItemSums>& got, const QMap<QString, ItemSums>& expected)
    {
        ASSERT_EQ(got.size(), expected.size());
        for (const ItemSums& s : got) {
            ItemSums e = expected.value(s.questionId);
            // Taken over from the register's entry, so that the figures alone decide the
            // comparison.
            e.questionId = s.questionId;
            e.language = s.language;
            EXPECT_TRUE(s.sameSums(e)) << s.questionId.toStdString();
        }
    }

    // Declared before reg, so that the register is destroyed first, while the installation it was
    // opened from still exists.
    std::unique_ptr<Installation> inst;
    std::unique_ptr<SittingRegister> reg;
    SyntheticOffice office{2026, 30};
    QList<SittingRow> rows;
};

TEST_P(ItemDecisions, ACorrectedKeyIsJudgedAsTheKeyAndAWithdrawnQuestionIsNotJudged)
{
    const SyntheticOffice::Question& wrongKey = planted(SyntheticOffice::Fault::WrongKey);
    const SyntheticOffice::Question& easy = planted(SyntheticOffice::Fault::EveryonePasses);
    const SyntheticOffice::Question& flat = planted(SyntheticOffice::Fault::NoDiscrimination);
    const auto find = [](const QList<ItemSums>& list, const QString& id) {
        return *std::find_if(list.begin(), list.end(), [&](const ItemSums& s) { return s.questionId == id; });
    };
    {
        const std::optional<QList<ItemSums>> before = reg->itemSums();
        ASSERT_TRUE(before);
        const ItemAnalysis a = analyseItem(find(*before, wrongKey.id));
        if (GetParam() == Backend::SQLite) {
            ASSERT_TRUE(a.flags.contains(ItemFlag::KeyMayBeWrong)) << "the planted key is found";
        }
        EXPECT_EQ(a.sums.decision, ItemDecision::None);
    }

    // This decision must be recorded first: the revocation below takes the first one the register
    // lists.
    decide(QuestionDecision::Kind::RightAnswer, wrongKey.id, wrongKey.trueSlot);
    decide(QuestionDecision::Kind::WithdrawnLeftOut, flat.id);
    decide(QuestionDecision::Kind::WithdrawnAsRight, easy.id);
    const QHash<QString, std::pair<QuestionDecision::Kind, int>> decided = {
        {wrongKey.id, {QuestionDecision::Kind::RightAnswer, wrongKey.trueSlot}},
        {flat.id, {QuestionDecision::Kind::WithdrawnLeftOut, 0}},
        {easy.id, {QuestionDecision::Kind::WithdrawnAsRight, 0}}};

    // Without a period (what kevo-admin items and the office's page read) and with one.
    const std::optional<QList<ItemSums>> after = reg->itemSums();
    ASSERT_TRUE(after);
    expectSums(*after, expectedSums(decided));
    // Sittings 100 to 249, a range that lies inside the 300 loaded on PostgreSQL too.
    const QDateTime from = day.addSecs(100 * 60), to = day.addSecs(250 * 60);
    const std::optional<QList<ItemSums>> period = reg->itemSums(ItemQuery{from, to, {}, {}, {}});
    ASSERT_TRUE(period);
    expectSums(*period, expectedSums(decided, from, to));

    const ItemAnalysis corrected = analyseItem(find(*after, wrongKey.id));
    EXPECT_EQ(corrected.sums.decision, ItemDecision::KeyCorrected);
    EXPECT_EQ(corrected.sums.keySlot, wrongKey.trueSlot);
    EXPECT_NE(corrected.sums.sittingsKeySlot, wrongKey.trueSlot);
    EXPECT_FALSE(corrected.flags.contains(ItemFlag::KeyMayBeWrong));
    if (GetParam() == Backend::SQLite) {
        EXPECT_GT(corrected.discrimination.value_or(0), 0.15);
    }
    // With the key corrected, the right answers are exactly those that chose trueSlot, so the
    // share of right answers and that slot's share are one number.
    EXPECT_DOUBLE_EQ(corrected.facility, corrected.choiceShare[size_t(wrongKey.trueSlot)]);

    for (const auto& [q, kind, words] :
         {std::tuple{&flat, ItemDecision::WithdrawnLeftOut, "officeStatsWithdrawnOut"},
          std::tuple{&easy, ItemDecision::WithdrawnAsRight, "officeStatsWithdrawnRight"}}) {
        const ItemAnalysis a = analyseItem(find(*after, q->id));
        EXPECT_EQ(a.sums.decision, kind);
        EXPECT_TRUE(a.withdrawn());
        EXPECT_FALSE(a.flagged()) << "withdrawn, not judged";
        EXPECT_FALSE(a.discrimination);
        QString key;
        // The callback stands in for the language file: it notes the key of the text asked for and
        // hands back the Russian wording.
        itemFlagReasons(a,
                        [&](const char* k, const QString& russian) {
                            key = QString::fromLatin1(k);
                            return russian;
                        },
                        QStringLiteral("ru"), {});
        EXPECT_EQ(key, QString::fromLatin1(words));
    }

    // A revoked decision gives the key the sittings had back.
    const std::optional<QList<QuestionDecision>> recorded = reg->decisions();
    ASSERT_TRUE(recorded);
    QuestionDecision revoke;
    revoke.kind = QuestionDecision::Kind::Revoked;
    revoke.revokes = recorded->first().decisionId;
    revoke.date = QDate(2026, 5, 2);
    revoke.documentNumber = QStringLiteral("18/к");
    revoke.reason = QStringLiteral("ошибка");
    revoke.decidedBy = QStringLiteral("confirmed-no-password");
    ASSERT_TRUE(reg->recordDecision(revoke));
    const std::optional<QList<ItemSums>> revoked = reg->itemSums();
    ASSERT_TRUE(revoked);
    // The two withdrawals stay in force; the wrong key alone goes back to the sittings' own
    // scoring.
    QHash<QString, std::pair<QuestionDecision::Kind, int>> left = decided;
    left.remove(wrongKey.id);
    expectSums(*revoked, expectedSums(left));
    if (GetParam() == Backend::SQLite) {
        EXPECT_TRUE(analyseItem(find(*revoked, wrongKey.id)).flags.contains(ItemFlag::KeyMayBeWrong));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ItemDecisions, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) {
                             return info.param == Backend::SQLite ? std::string("SQLite")
                                                                  : std::string("PostgreSQL");
                         });

} // namespace
