// The office's decisions on questions, on both backends: the synthetic office's planted wrong key
// put right regrades exactly the sittings that had the question, to the verdicts the test reads
// from their protocols itself; the corrected sheets and protocols say what changed, the originals
// stay byte for byte, a second application adds nothing, a revocation only adds; workstations
// finishing sittings meanwhile lose nothing and are counted once. Withdrawal at the pass marks.

#include "core/examrecord.h"
#include "core/verdicts.h"
#include "localisation/languagefile.h"
#include "output/appealprotocol.h"
#include "output/correcteddocuments.h"
#include "output/examinationoutputs.h"
#include "output/outputdir.h"
#include "output/reportlayout.h"
#include "output/reportvariables.h"
#include "output/sheetrenderer.h"
#include "platform/codepage.h"
#include "platform/safesave.h"
#include "register/postgresserver.h"
#include "register/scratchinstallation.h"
#include "register/sittingregister.h"
#include "register/syntheticoffice.h"
#include "decisions/sittingfiles.h"
#include "support/pdftools.h"
#include "officework/decisionwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kevo;
using kevo::test::Backend;
using kevo::test::Installation;
using kevo::test::SuiteServer;

namespace {

// The path is joined at compile time from the source directory macro, so the tests find the
// language file whatever folder they are run from.
const QString kTexts = QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini");

// A file that cannot be opened reads as empty bytes, the same as an empty file. In the later byte
// comparison a vanished original therefore shows up as a mismatch, provided it had content before.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the test reads from a protocol by itself: each subject's summary, and for one question
// (by its text) the answer given and its score.
struct ProtocolReading
{
    // Indexed by category id. A subject whose summary line is not found stays at 0 of 0, and
    // passesAll skips it instead of failing it.
    std::array<int, subjectCount> correct{};
    std::array<int, subjectCount> questions{};
    bool hadQuestion = false;
    QString given;
    int score = 0;
};

// One pass over the lines with a single piece of state: the line equal to the question's text
// opens the question, the next answer line is taken as the answer given, and the score line closes
// it. The question text has to stand on one line exactly as passed in; otherwise hadQuestion stays
// false and the answer and score keep their defaults.
ProtocolReading readProtocol(const QString& path, const QString& questionText, const TextSource& texts)
{
    ProtocolReading r;
    // Splitting at CR LF leaves no stray carriage return on the lines, which the whole-line
    // comparison with the question's text and the anchored summary pattern both need.
    const QStringList lines = fromAnsi(bytesOf(path)).split(QStringLiteral("\r\n"));
    // The title is captured greedily up to the last quote before the fixed wording, so a title
    // with quotes inside it still comes out whole. A line ending "ответил на 7 вопрос(а) из 10"
    // gives 7 right of 10.
    static const QRegularExpression summary(
        QStringLiteral("^По предмету \"(.*)\" экзаменуемый ответил на (\\d+) вопрос\\(а\\) из (\\d+)$"));
    const QString answerPrefix = texts.ReadString(QStringLiteral("ru"), QStringLiteral("appelanswer"), {});
    const QString scorePrefix = texts.ReadString(QStringLiteral("ru"), QStringLiteral("appelbal"), {});
    bool inQuestion = false;
    for (const QString& line : lines) {
        if (const auto m = summary.match(line); m.hasMatch()) {
            for (const Category& c : categories()) {
                if (c.summaryTitle == m.captured(1)) {
                    r.correct[size_t(c.id)] = m.captured(2).toInt();
                    r.questions[size_t(c.id)] = m.captured(3).toInt();
                }
            }
        }
        if (line == questionText) {
            inQuestion = r.hadQuestion = true;
        } else if (inQuestion && line.startsWith(answerPrefix)) {
            r.given = line.mid(answerPrefix.size());
        } else if (inQuestion && line.startsWith(scorePrefix)) {
            // toInt gives 0 for text that is not a plain number, so a score line with a remark
            // after the figure also reads as 0.
            r.score = line.mid(scorePrefix.size()).toInt();
            // Without closing the question here, the answer and score lines of the following
            // questions would overwrite the ones just read.
            inQuestion = false;
        }
    }
    return r;
}

// The verdict worked out beside the register: one graded subject below the rank's mark fails the
// sitting, while ungraded subjects and those without questions do not count. percentage takes the
// total first and the right answers second: 4 of 9 is 44.4 %, which fails rank index 2 with its
// mark of 50 %.
bool passesAll(const std::array<int, subjectCount>& correct, const std::array<int, subjectCount>& questions,
               int rankIndex)
{
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        if (c.graded && questions[i] > 0 && percentage(questions[i], correct[i]) < passMark(rankIndex))
            return false;
    }
    return true;
}

// Shared by the PostgreSQL runs of the suite and stopped once after the last of them; a test gets
// its own database on it, not its own server.
SuiteServer server;

// An office whose sittings left their sheets and protocols in the output folder.
class Decisions : public ::testing::TestWithParam<Backend>
{
protected:
    static void TearDownTestSuite() { server.stop(); }
    // A skip or a failed assertion here keeps googletest from running the test body, so the bodies
    // use inst and reg without checking them for null.
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) {
            if (!server.get())
                GTEST_SKIP() << server.problem().toStdString();
            // A new database per test means decisions are numbered from the start again; the tests
            // below rely on their first decision being number 1.
            inst = std::make_unique<Installation>(server->registerSection(server->createDatabase()));
        } else {
            inst = std::make_unique<Installation>();
        }
        reg = inst->open();
        ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
        // Looks for the question whose key the synthetic office has planted wrong. The assertion
        // after the loop stops the test if there is none, since nothing could then be regraded.
        for (const SyntheticOffice::Question& q : office.questions()) {
            if (q.fault == SyntheticOffice::Fault::WrongKey)
                planted = q;
        }
        ASSERT_FALSE(planted.id.isEmpty());
    }

    // Sittings first..first+count-1, each with its sheet and protocol written as the workstation
    // writes them; the rows entered in the register.
    QList<SittingRow> sitWithFiles(int first, int count)
    {
        // The qualified name is needed: inside the class a plain sitWithFiles would find this
        // member and hide the free function.
        return kevo::test::sitWithFiles(office, texts, *inst, *reg, first, count);
    }

    QString protocolOf(const SittingRow& row) const
    {
        return QDir(inst->outputDir).filePath(QStringLiteral("appel/") + row.protocolFile);
    }

    // Built anew on each call with the same content and no id. The id comes with the decision that
    // recordDecision returns, so that returned one is what gets applied and what a revocation
    // names.
    QuestionDecision keyDecision() const
    {
        QuestionDecision d;
        d.kind = QuestionDecision::Kind::RightAnswer;
        d.questions = {{planted.id, planted.trueSlot}};
        d.date = QDate(2026, 12, 1);
        d.documentNumber = QStringLiteral("17/к");
        d.reason = QStringLiteral("апелляция Сынақ");
        d.decidedBy = QStringLiteral("confirmed-no-password");
        return d;
    }

    // The application date is fixed at the day after the decision's own, so the outcome does not
    // hang on the clock.
    ApplyOutcome apply(const QuestionDecision& d)
    {
        return applyDecision(*reg, d, texts, QStringLiteral("ru"), inst->dir.path(), inst->outputDir,
                             QDate(2026, 12, 2));
    }

    LanguageFile texts{kTexts};
    SyntheticOffice office{20261102};
    SyntheticOffice::Question planted;
    std::unique_ptr<Installation> inst;
    // Declared after inst and so destroyed before it: the register goes while the installation it
    // was opened from still exists.
    std::unique_ptr<SittingRegister> reg;
};

// The expected figures come from the protocol files as text, not from the register's rows, so a
// mistake shared by the stored rows and the regrading would still show. The steps build on one
// another: preview, record, apply, apply again, revoke.
TEST_P(Decisions, RightKeyRegradesExactlyTheSittingsThatHadItAsTheirProtocolsSay)
{
    // Asked before any sitting is made, because the corrected sheets can be checked only by
    // reading their PDF text.
    QString reason;
    if (!havePopplerTools(&reason))
        GTEST_SKIP() << reason.toStdString();
    const QList<SittingRow> rows = sitWithFiles(1, 90);

    // The test's own reading of the protocols: who had the question, and what the right key gives.
    const QString trueAnswer = planted.block.answerText(planted.trueSlot);
    QHash<QString, ProtocolReading> expected; // the sittings whose figures change
    QHash<QString, bool> expectedPass;
    int hadIt = 0;
    for (const SittingRow& row : rows) {
        ProtocolReading r = readProtocol(protocolOf(row), planted.block.question(), texts);
        if (!r.hadQuestion)
            continue;
        ++hadIt;
        // The protocol gives the answer as text, so the right key is compared by its text too. If
        // the printed score already agrees with the right key, the sitting is not expected to
        // change.
        const int score = int(r.given == trueAnswer);
        if (score == r.score)
            continue;
        // The difference is +1 or -1: a sitting with 6 right goes to 7 when its answer was wrongly
        // marked wrong, and to 5 when it was wrongly marked right. Index 0 is konst, the planted
        // question's subject. r.score keeps the originally printed score, which the rereading
        // below relies on.
        r.correct[0] += score - r.score;
        expected.insert(row.sittingId, r);
        expectedPass.insert(row.sittingId, passesAll(r.correct, r.questions, row.examinee.rankIndex));
    }
    // With too few changed sittings the loops below would pass while checking next to nothing.
    ASSERT_GT(expected.size(), 5);

    QHash<QString, QByteArray> originals;
    // Read before anything is applied, so the map holds the originals alone and the corrected
    // files written later are not in it. The folder name is appended directly, which needs
    // outputDir to end with a slash.
    for (const QString& folder : {QStringLiteral("result"), QStringLiteral("appel")}) {
        for (const QFileInfo& f : QDir(inst->outputDir + folder).entryInfoList(QDir::Files))
            originals.insert(f.filePath(), bytesOf(f.filePath()));
    }

    const std::optional<DecisionPreview> preview = reg->previewDecision(keyDecision());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->sittingsWithQuestion, hadIt);
    // Equal sizes together with the contains check in the loop mean that no expected sitting is
    // missing, as long as the preview lists none twice.
    ASSERT_EQ(preview->changes.size(), expected.size());
    bool verdictsSeen = false;
    for (const SittingChange& c : preview->changes) {
        ASSERT_TRUE(expected.contains(c.row.sittingId)) << c.row.sittingId.toStdString();
        EXPECT_EQ(c.after.correct, expected[c.row.sittingId].correct);
        // An absent verdict fails here as well, since an empty optional equals neither true nor
        // false.
        EXPECT_EQ(c.after.passed, std::optional<bool>(expectedPass[c.row.sittingId]));
        EXPECT_FALSE(verdictsSeen && c.verdictChanges()) << "the changed verdicts come first";
        // Turns true at the first change that leaves the verdict as it was; a change of verdict
        // after that point breaks the expected order.
        verdictsSeen = verdictsSeen || !c.verdictChanges();
    }
    for (const ProtocolCheck& check : checkAgainstProtocols(*preview, inst->outputDir, texts, "ru"))
        EXPECT_EQ(check.state, ProtocolCheck::State::Agrees) << check.detail.toStdString();

    std::optional<QuestionDecision> d = reg->recordDecision(keyDecision());
    ASSERT_TRUE(d);
    const ApplyOutcome applied = apply(*d);
    ASSERT_TRUE(applied.ok);
    EXPECT_EQ(applied.corrected, expected.size());
    EXPECT_TRUE(applied.disagreeing.isEmpty());

    const std::optional<QHash<QString, CorrectedResult>> current = reg->currentResults();
    ASSERT_TRUE(current);
    // One current result per sitting, whereas corrections() counts each correction ever added. The
    // two part once the decision is revoked.
    EXPECT_EQ(current->size(), expected.size());
    const std::optional<QList<SittingRow>> stored = reg->sittings();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), rows.size()); // the original rows stay, none added
    for (const SittingRow& row : *stored) {
        if (!expected.contains(row.sittingId))
            continue;
        const ProtocolReading& e = expected[row.sittingId];
        const CorrectedResult& c = current->value(row.sittingId);
        EXPECT_EQ(c.decisionId, d->decisionId);
        EXPECT_EQ(c.figures.passed, std::optional<bool>(expectedPass[row.sittingId]));
        // The result of the search is dereferenced unchecked: the ids in expected were taken from
        // rows, so the sitting is found.
        const SittingRow original = *std::find_if(
            rows.begin(), rows.end(), [&](const SittingRow& r) { return r.sittingId == row.sittingId; });
        EXPECT_EQ(row.correct, original.correct) << "the original row is kept";
        EXPECT_EQ(row.passed, original.passed);

        // The corrected documents: beside the originals, saying what changed, by which decision.
        const QString sheet = inst->outputDir + QStringLiteral("result/") + c.sheetFile;
        const QString protocol = inst->outputDir + QStringLiteral("appel/") + c.protocolFile;
        // The register keeps the hash of each corrected file, and it has to match the file as it
        // lies on disk.
        EXPECT_EQ(fileSha256(sheet), c.sheetSha256);
        EXPECT_EQ(fileSha256(protocol), c.protocolSha256);
        // The figure before comes from the register's row and the figure after from the test's own
        // reading, for example "было 6 из 10" and "стало 7 из 10".
        const QString before = QStringLiteral("было %1 из 10").arg(original.correct[0]);
        const QString after = QStringLiteral("стало %1 из 10").arg(e.correct[0]);
        const QString pdf = pdfText(pdfWords(sheet));
        // Besides the figures, the corrected sheet has to carry the decision's document number,
        // its own number 1 and the file name of the sheet it corrects.
        for (const QString& said : {QStringLiteral("ИСПРАВЛЕНО"), QStringLiteral("17/к"),
                                    QStringLiteral("№ 1"), before, after, row.sheetFile})
            EXPECT_TRUE(pdf.contains(said)) << said.toStdString() << " not in " << pdf.toStdString();
        const QString text = fromAnsi(bytesOf(protocol));
        for (const QString& said :
             {QStringLiteral("17/к"), before, after,
              QStringLiteral("экзаменуемый ответил на %1 вопрос(а) из 10").arg(e.correct[0])})
            EXPECT_TRUE(text.contains(said)) << said.toStdString();
        // The same reader has to manage the corrected protocol too, so its question, answer and
        // score lines must keep their form. The score is flipped because expected holds only
        // sittings whose printed score was wrong: a printed 0 becomes 1 and the other way round.
        const ProtocolReading reread = readProtocol(protocol, planted.block.question(), texts);
        EXPECT_EQ(reread.correct, e.correct);
        EXPECT_EQ(reread.score, 1 - e.score);
    }
    for (auto it = originals.cbegin(); it != originals.cend(); ++it)
        EXPECT_EQ(bytesOf(it.key()), it.value()) << it.key().toStdString();

    // Again: nothing added, no file written.
    const ApplyOutcome again = apply(*d);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.corrected, 0);
    EXPECT_TRUE(again.files.isEmpty());
    EXPECT_EQ(again.alreadyCorrected, expected.size());
    // The count of stored corrections is checked as well as the outcome, so a second application
    // that added rows without reporting them would fail.
    EXPECT_EQ(reg->corrections()->size(), expected.size());

    // Revoked: every corrected sitting back to its original figures, by a correction of its own.
    QuestionDecision revoke = keyDecision();
    // A revocation names the decision it takes back by id and carries no questions of its own; the
    // remaining fields are kept from the key decision.
    revoke.kind = QuestionDecision::Kind::Revoked;
    revoke.questions.clear();
    revoke.revokes = d->decisionId;
    revoke.documentNumber = QStringLiteral("18/к");
    const std::optional<QuestionDecision> r = reg->recordDecision(revoke);
    ASSERT_TRUE(r);
    const ApplyOutcome revoked = apply(*r);
    ASSERT_TRUE(revoked.ok);
    EXPECT_EQ(revoked.corrected, expected.size());
    // The first corrections are still stored, with one more per sitting on top: 12 corrected
    // sittings would give 24.
    EXPECT_EQ(reg->corrections()->size(), 2 * expected.size());
    for (const SittingRow& row : rows) {
        if (!expected.contains(row.sittingId))
            continue;
        // The sitting stays among the current results after the revocation. Its latest correction,
        // by decision 2, simply holds the figures of the original row.
        const CorrectedResult now = reg->currentResults()->value(row.sittingId);
        EXPECT_EQ(now.decisionNumber, 2);
        EXPECT_EQ(now.figures, SittingFigures::ofRow(row));
    }
}

TEST_P(Decisions, AProtocolThatDisagreesIsShownAndItsSittingLeftAsItIs)
{
    const QList<SittingRow> rows = sitWithFiles(1, 40);
    const std::optional<DecisionPreview> preview = reg->previewDecision(keyDecision());
    ASSERT_TRUE(preview);
    ASSERT_FALSE(preview->changes.isEmpty());
    // One protocol's konst summary says one more right answer than the register holds.
    const SittingRow& tampered = preview->changes.first().row;
    const QString path = protocolOf(tampered);
    QString text = fromAnsi(bytesOf(path));
    const QString was = QStringLiteral("экзаменуемый ответил на %1 вопрос(а) из 10").arg(tampered.correct[0]);
    // Makes sure the wording is there to be replaced; otherwise the protocol would stay unaltered
    // and the test would look for a disagreement that was never made.
    ASSERT_TRUE(text.contains(was));
    text.replace(was,
                 QStringLiteral("экзаменуемый ответил на %1 вопрос(а) из 10").arg(tampered.correct[0] + 1));
    // An empty return means the file was saved. The text goes back into the code page it was read
    // from, so the altered figure is the only intended difference.
    ASSERT_TRUE(saveFileWhole(path, toAnsi(text)).isEmpty());

    // Keyed by sitting id. The altered protocol alone may disagree, and its check has to say why
    // in detail.
    const QHash<QString, ProtocolCheck> checks =
        checkAgainstProtocols(*preview, inst->outputDir, texts, "ru");
    for (auto it = checks.cbegin(); it != checks.cend(); ++it)
        EXPECT_EQ(it->state, it.key() == tampered.sittingId ? ProtocolCheck::State::Disagrees
                                                            : ProtocolCheck::State::Agrees)
            << it.key().toStdString() << ' ' << it->detail.toStdString();
    EXPECT_FALSE(checks.value(tampered.sittingId).detail.isEmpty());

    const std::optional<QuestionDecision> d = reg->recordDecision(keyDecision());
    ASSERT_TRUE(d);
    const ApplyOutcome applied = apply(*d);
    // A disagreeing sitting is reported and passed over without stopping the others: with 12
    // changes in the preview, 11 are corrected. Having no current result, the sitting keeps the
    // figures of its original row.
    EXPECT_EQ(applied.disagreeing, QStringList{tampered.sittingId});
    EXPECT_EQ(applied.corrected, preview->changes.size() - 1);
    EXPECT_FALSE(reg->currentResults()->contains(tampered.sittingId));
}

TEST_P(Decisions, WorkstationsFinishingMeanwhileAreNeitherLostNorCountedTwice)
{
    const QList<SittingRow> before = sitWithFiles(1, 30);
    // Recorded before the workstations start, so the decision already stands while they finish
    // their sittings.
    const std::optional<QuestionDecision> d = reg->recordDecision(keyDecision());
    ASSERT_TRUE(d);

    // Two workstations finish sittings of their own while the decision is applied.
    constexpr int perWorkstation = 40;
    // Holds both threads back until they exist and the main thread is about to apply, so that
    // finishing and applying overlap as far as possible.
    std::atomic<bool> go{false};
    // Each thread touches only the elements at its own index, and the main thread reads them after
    // the joins, so no lock is needed.
    std::array<QList<SittingRow>, 2> finished;
    std::array<int, 2> written{};
    std::vector<std::thread> workstations;
    for (int w = 0; w < 2; ++w) {
        // w is captured by value because the loop goes on changing it. What is captured by
        // reference outlives the threads, which are joined before the test reads their results.
        workstations.emplace_back([&, w] {
            // Each workstation has its own register object and its own queue folder, named by
            // appending its number, so the two meet only in the shared register.
            SittingRegister own(inst->settings(), inst->queueFolder() + QString::number(w));
            SyntheticOffice itsOffice(100 + w);
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < perWorkstation; ++i) {
                // The numbers run from 1000 to 1039 and from 2000 to 2039, clear of each other and
                // of the first 30. The loop index is also the minute of the time, so
                // perWorkstation cannot go above 60.
                SittingRow row =
                    itsOffice.sitting(1000 * (w + 1) + i, QDateTime(QDate(2026, 11, 5), QTime(9, i)));
                if (own.finishSitting(row).result == SittingRegister::FinishResult::Written)
                    ++written[size_t(w)];
                finished[size_t(w)] << row;
            }
        });
    }
    go = true;
    const ApplyOutcome during = apply(*d);
    for (std::thread& t : workstations)
        t.join();
    ASSERT_TRUE(during.ok);
    EXPECT_EQ(written[0] + written[1], 2 * perWorkstation);
    // How many of the new sittings the first application meets depends on timing. This one runs
    // after the joins, when all sittings are in, and picks up those that were missed.
    const ApplyOutcome after = apply(*d);
    ASSERT_TRUE(after.ok);

    // Every sitting is there once; each whose figures the key changes has one correction by it.
    const std::optional<QList<SittingRow>> all = reg->sittings();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 30 + 2 * perWorkstation);
    QSet<QString> shouldChange;
    const QList<SittingRow> made = before + finished[0] + finished[1];
    for (const SittingRow& row : made) {
        for (const SittingAnswer& a : row.answers) {
            // True in both directions: the right slot was chosen but marked wrong, or another slot
            // was chosen but marked right.
            if (a.questionId == planted.id && a.right != (a.slot == planted.trueSlot))
                shouldChange.insert(row.sittingId);
        }
    }
    const std::optional<QList<CorrectedResult>> corrections = reg->corrections();
    ASSERT_TRUE(corrections);
    QSet<QString> corrected;
    for (const CorrectedResult& c : *corrections) {
        EXPECT_FALSE(corrected.contains(c.sittingId)) << "twice: " << c.sittingId.toStdString();
        corrected.insert(c.sittingId);
    }
    // Corrections are expected to come from the two applications alone, so their reported counts
    // must add up to what is stored.
    EXPECT_EQ(during.corrected + after.corrected, corrections->size());
    EXPECT_EQ(corrected, shouldChange);
    EXPECT_GT(shouldChange.size(), 3);
}

// Runs each test of the fixture once per backend. The last argument puts the backend's name into
// the test name in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Backends, Decisions, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) {
                             return info.param == Backend::SQLite ? std::string("SQLite")
                                                                  : std::string("PostgreSQL");
                         });

// Withdrawal at the pass mark of each rank group: counted as right adds a right answer to the
// subject; left out takes the question out of the count, which can lower a score as well.
TEST(Withdrawal, AtThePassMarkOfEachRankGroup)
{
    struct Case
    {
        int rankIndex; // 2: pass mark 50 %, 7: pass mark 70 %
        int right;     // konst's right answers of 10, the withdrawn one among them when answeredRight
        bool answeredRight;
        QuestionDecision::Kind kind;
        int correctAfter, questionsAfter;
        bool passedAfter;
    };
    using K = QuestionDecision::Kind;
    // Leaving a question out always takes one from the total, but from the right answers only if
    // it had been answered right: 5 of 10 becomes 4 of 9 or 5 of 9.
    const Case cases[] = {
        {2, 4, false, K::WithdrawnAsRight, 5, 10, true}, // 50 %: reaches the mark
        {2, 4, false, K::WithdrawnLeftOut, 4, 9, false}, // 44.4 %
        {2, 5, true, K::WithdrawnAsRight, 5, 10, true},  // stays at 50 %
        {2, 5, true, K::WithdrawnLeftOut, 4, 9, false},  // falls below: 44.4 %
        {2, 5, false, K::WithdrawnLeftOut, 5, 9, true},  // 55.6 %
        {7, 6, false, K::WithdrawnAsRight, 7, 10, true}, // 70 %: reaches the mark
        {7, 6, false, K::WithdrawnLeftOut, 6, 9, false}, // 66.7 %
        {7, 7, true, K::WithdrawnLeftOut, 6, 9, false},  // 66.7 %: falls below
        {7, 7, false, K::WithdrawnLeftOut, 7, 9, true},  // 77.8 %
        {7, 7, true, K::WithdrawnAsRight, 7, 10, true},  // nothing changes
        {7, 6, false, K::RightAnswer, 7, 10, true},      // the chosen answer made the key
    };
    for (const Case& c : cases) {
        SittingRow row;
        row.examinee.rankIndex = c.rankIndex;
        for (const Category& s : categories()) {
            row.questions[size_t(s.id)] = s.count;
            row.correct[size_t(s.id)] = s.count; // the other subjects all right
            row.percent[size_t(s.id)] = 100;
        }
        // Set after the loop, which has filled konst with full marks like the rest. With the other
        // subjects at 100 %, konst alone decides the verdict. Ten times the right answers is the
        // percentage because konst has 10 questions.
        row.correct[0] = c.right;
        row.percent[0] = c.right * 10;
        row.passed = passesAll(row.correct, row.questions, c.rankIndex);
        // One answer is enough, because regrade adjusts the row's figures by the decided question
        // instead of counting the sitting's answers anew.
        SittingAnswer a;
        a.subject = QStringLiteral("konst");
        a.questionId = QStringLiteral("q");
        // The same slot as the one the decision below names. For RightAnswer the chosen answer
        // thus becomes the key, and 6 right turn into 7.
        a.slot = 2;
        a.right = c.answeredRight;
        const SittingFigures after =
            regrade(SittingFigures::ofRow(row), c.rankIndex, true, {a}, {{QStringLiteral("q"), {c.kind, 2}}});
        const std::string name = "rank " + std::to_string(c.rankIndex) + ", " + std::to_string(c.right) +
                                 (c.answeredRight ? " with it right, " : " with it wrong, ") +
                                 decisionKindName(c.kind).toStdString();
        EXPECT_EQ(after.correct[0], c.correctAfter) << name;
        EXPECT_EQ(after.questions[0], c.questionsAfter) << name;
        EXPECT_EQ(after.passed, std::optional<bool>(c.passedAfter)) << name;
        EXPECT_DOUBLE_EQ(after.percent[0], percentage(c.questionsAfter, c.correctAfter)) << name;
    }
}

// The decisions in force: the latest per question, a revocation taking its question back to the
// one before.
TEST(Withdrawal, TheLatestDecisionNotRevokedIsInForce)
{
    // A revocation gets no question, only the id of the decision it takes back; the other kinds
    // all concern the one question "q".
    const auto decision = [](const char* id, QuestionDecision::Kind kind, int slot,
                             const char* revokes = "") {
        QuestionDecision d;
        d.decisionId = QLatin1String(id);
        d.kind = kind;
        if (kind != QuestionDecision::Kind::Revoked)
            d.questions = {{QStringLiteral("q"), slot}};
        d.revokes = QLatin1String(revokes);
        return d;
    };
    using K = QuestionDecision::Kind;
    const QuestionDecision a = decision("a", K::RightAnswer, 3), b = decision("b", K::WithdrawnLeftOut, 0),
                           revokeB = decision("c", K::Revoked, 0, "b"),
                           revokeA = decision("d", K::Revoked, 0, "a");
    EXPECT_EQ(decisionsInForce({a, b}).value("q").kind, K::WithdrawnLeftOut);
    EXPECT_EQ(decisionsInForce({a, b, revokeB}).value("q").kind, K::RightAnswer);
    // The earlier decision comes back whole, with its slot 3, and not just its kind.
    EXPECT_EQ(decisionsInForce({a, b, revokeB}).value("q").rightSlot, 3);
    // With its only decision revoked, the question has no entry at all, so it is graded by its
    // original key again.
    EXPECT_TRUE(decisionsInForce({a, revokeA}).isEmpty());
}

} // namespace

namespace {

// The corrected protocol keeps every group of the original: the decided question's score line
// says what it counts for now (left out: nothing), the summaries give the figures after, and the
// note follows the original's end.
TEST(CorrectedProtocol, TheDecidedScoresAndTheSummariesChangeAndNothingElse)
{
    const LanguageFile texts(kTexts);
    SyntheticOffice office(5);
    ExamRecord record;
    office.sitting(1, QDateTime(QDate(2026, 11, 2), QTime(9, 0)), &record);
    const QStringList original = protocolLines(record, texts);
    CorrectionSide after;
    // Starts from the sitting's own figures, so that the two adjustments below are the only
    // differences from the original.
    for (const Category& c : categories()) {
        after.questions[size_t(c.id)] = record.questionCounts[size_t(c.id)];
        after.correct[size_t(c.id)] = record.rightCounts[size_t(c.id)];
    }
    after.questions[0] -= 1; // position 3 left out
    // Positions count from 1 and the answers from 0, so position 3 is answers[2]. Left out, it
    // takes a right answer away only if it was right: 7 of 10 becomes 6 of 9 or stays 7 of 9.
    after.correct[0] -= int(record.answers[2].right());
    // Added even if the answer was right already. The summary prints the figures handed in, so
    // pravoohr's line changes in either case and the count of changed lines below can rely on it.
    after.correct[1] += 1; // position 12 counted as right
    const QStringList note = {QStringLiteral("ИСПРАВЛЕНО"), QStringLiteral("вторая строка")};
    // The pairs are position and new score, where -1 stands for left out.
    const QStringList corrected = correctedProtocolLines(original, record.examinee, {{3, -1}, {12, 1}}, after,
                                                         note, texts, QStringLiteral("ru"));

    const QString scorePrefix = texts.ReadString("ru", "appelbal", {});
    const QString leftOut = texts.ReadString("ru", "correctionLeftOut", {});
    ASSERT_FALSE(leftOut.isEmpty());
    QList<qsizetype> separators;
    for (qsizetype i = 0; i < original.size(); ++i) {
        if (original[i] == QString(55, QLatin1Char('-')))
            separators << i;
    }
    // The checks below find a question's score line as the line just before its separator, the
    // third separator closing position 3. A different number of separators would mean the layout
    // they index into has changed.
    ASSERT_EQ(separators.size(), 70);
    EXPECT_EQ(corrected[separators[2] - 1], scorePrefix + QStringLiteral("0 (") + leftOut + QLatin1Char(')'));
    EXPECT_EQ(corrected[separators[11] - 1], scorePrefix + QStringLiteral("1"));
    qsizetype changed = 0;
    for (qsizetype i = 0; i < original.size(); ++i)
        changed += int(corrected[i] != original[i]);
    // The two score lines (the second only when it was 0) and the summaries of konst and pravoohr.
    EXPECT_EQ(changed, 1 + int(!record.answers[11].right()) + 2);
    EXPECT_TRUE(
        corrected.contains(QStringLiteral("По предмету \"%1\" экзаменуемый ответил на %2 вопрос(а) из 9")
                               .arg(category(CategoryId::konst).summaryTitle)
                               .arg(after.correct[0])));
    // One line stands between the original's last line and the note, hence the offset of 1.
    EXPECT_EQ(corrected.mid(original.size() + 1, 2), note);
}

} // namespace
