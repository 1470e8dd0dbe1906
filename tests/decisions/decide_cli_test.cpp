// kevo-admin decide, decisions, list, verify and reliability run as processes over a register in
// a scratch folder, in the office's language (Kazakh here); the reliability figures against a
// direct computation; an older register taking decisions after its upgrade.

#include "localisation/languagefile.h"
#include "localisation/supervisorpassword.h"
#include "register/scratchinstallation.h"
#include "register/sittingregister.h"
#include "register/syntheticoffice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace kevo;

namespace {

// The command gets this file through --lang and the fixture reads the same file, so the expected
// wording follows the texts and a reworded message needs no change in the tests.
const QString kTexts = QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini");

// What one run of the command left behind. The code stays -1 when the process does not finish in
// time or ends by a crash, so a check for 0 or 1 fails then.
struct AdminRun
{
    int code = -1;
    QString out, err;
};

// Each test gets its own scratch folder with a site file, a register holding 120 sittings and one
// question picked out as planted. The tests start the command as a child process and then look at
// the same register through reg. The rows are kept as they were inserted, so the expected counts
// are worked out from them and not from the register under test.
class DecideCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash matters: the queue's path is made by plain joining, outputDir +
        // "register-queue".
        outputDir = dir.filePath(QStringLiteral("out/"));
        sitePath = dir.filePath(QStringLiteral("kevo.ini"));
        QFile site(sitePath);
        ASSERT_TRUE(site.open(QIODevice::WriteOnly));
        // The language set here is why the tests look for texts in the kz section. The file has to
        // be written and closed before the register's settings are read from it below.
        site.write(("[dir]\ndir=" + outputDir + "\n[office]\nlanguage=kz\n").toUtf8());
        site.close();
        reg = std::make_unique<SittingRegister>(
            RegisterSettings::fromLanguageFile(LanguageFile(sitePath), outputDir),
            outputDir + "register-queue");
        // The sittings fall on 1 to 5 October, 24 on each day: n = 1 gives 2 October and n = 5
        // gives 1 October. All lie within the month the report is asked for later.
        for (int n = 1; n <= 120; ++n)
            rows << office.sitting(n, QDateTime(QDate(2026, 10, 1 + n % 5), QTime(10, 0)));
        ASSERT_EQ(reg->insertRows(rows), std::optional<int>(int(rows.size())));
        // There is no break, so with several wrongly keyed questions the last one is kept.
        for (const SyntheticOffice::Question& q : office.questions()) {
            if (q.fault == SyntheticOffice::Fault::WrongKey)
                planted = q;
        }
    }

    // Runs the command to its end with the input on its standard input. The arguments are taken by
    // value because the language and site files are appended to them.
    AdminRun admin(QStringList args, const QByteArray& input = {})
    {
        args << QStringLiteral("--lang") << kTexts << QStringLiteral("--site") << sitePath;
        QProcess p;
        p.start(QStringLiteral(KEVO_BIN_DIR "/kevo-admin"), args);
        p.write(input);
        // Closing the channel gives the command an end of input after the given bytes. Without it,
        // a command that reads on would wait until the time limit below.
        p.closeWriteChannel();
        AdminRun run;
        // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns a result.
        if (!p.waitForFinished(120000)) {
            ADD_FAILURE() << "kevo-admin did not finish";
            return run;
        }
        // The exit code means something only after a normal exit, so a crash is turned into -1.
        run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    // The text comes back with its placeholders (%1 and so on) still in it; callers fill them with
    // arg or cut the text before the first one.
    QString kz(const char* key) const
    {
        return texts.ReadString(QStringLiteral("kz"), QLatin1String(key), {});
    }

    // Members are destroyed in reverse order, so the register, declared last, is closed before the
    // folder that holds its files is removed. Keep dir first and reg last.
    QTemporaryDir dir;
    QString outputDir, sitePath;
    LanguageFile texts{kTexts};
    SyntheticOffice office{4242};
    SyntheticOffice::Question planted;
    QList<SittingRow> rows;
    std::unique_ptr<SittingRegister> reg;
};

// The steps build on each other. The confirmed run records decision 1, which the list, export,
// report and items checks then read; the withdrawal under a password becomes the second decision.
// Moving a step changes the counts expected after it.
TEST_F(DecideCommand, DryRunChangesNothingAndTheDecisionTakesTheConfirmationOrThePassword)
{
    // hadIt counts the answers to the planted question, change those whose verdict turns over once
    // trueSlot is the right answer. With trueSlot 2, an answer in slot 3 marked right counts,
    // since true differs from (3 == 2), and so does one in slot 2 marked wrong; an answer in slot
    // 2 already marked right does not.
    int hadIt = 0, change = 0;
    for (const SittingRow& row : rows) {
        for (const SittingAnswer& a : row.answers) {
            if (a.questionId == planted.id) {
                ++hadIt;
                change += int(a.right != (a.slot == planted.trueSlot));
            }
        }
    }
    // The first 12 characters of the id are enough to name the question, and the items listing
    // below shows it by the same 12.
    const QStringList decide = {QStringLiteral("decide"),     planted.id.left(12),
                                QStringLiteral("--right"),    QString::number(planted.trueSlot),
                                QStringLiteral("--document"), QStringLiteral("42-ж"),
                                QStringLiteral("--reason"),   QStringLiteral("шағым"),
                                QStringLiteral("--date"),     QStringLiteral("2026-12-01")};
    // Only the label before the first colon is taken from the text; the count is put behind it by
    // hand. With 17 sittings the output must hold the label followed by ": 17;", whatever comes
    // after.
    const QString summary = kz("decideSummary").section(QLatin1Char(':'), 0, 0);

    const AdminRun dry = admin(decide + QStringList{QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(summary + QStringLiteral(": %1;").arg(hadIt))) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(kz("decideDryRun"))) << dry.out.toStdString();
    EXPECT_EQ(reg->decisions()->size(), 0);

    // A line other than the confirmation word ends the run with code 1, and no decision is stored.
    const AdminRun refused = admin(decide, "жоқ\n");
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(kz("decideNotConfirmed"))) << refused.err.toStdString();
    EXPECT_EQ(reg->decisions()->size(), 0);

    // The word to type is itself a text of the office's language. Which way the decision was let
    // through is kept in decidedBy, "password" being the other value checked below.
    const AdminRun done = admin(decide, (kz("decideConfirmWord") + "\n").toUtf8());
    EXPECT_EQ(done.code, 0) << done.err.toStdString() << done.out.toStdString();
    ASSERT_EQ(reg->decisions()->size(), 1);
    EXPECT_EQ(reg->decisions()->first().decidedBy, QStringLiteral("confirmed-no-password"));
    // Only sittings whose verdict turns over get a correction, not every sitting that had the
    // question.
    EXPECT_EQ(reg->corrections()->size(), change);
    // With no change at all, the comparisons that follow would hold without showing anything.
    ASSERT_GT(change, 0);

    // The list names the correction; the corrected files are the register's own to verify.
    const AdminRun list = admin({QStringLiteral("list")});
    EXPECT_EQ(list.out.count(kz("adminCorrected").arg(1)), change) << list.out.toStdString();
    const AdminRun verify = admin({QStringLiteral("verify"), QStringLiteral("--all")});
    EXPECT_EQ(verify.code, 0) << verify.out.toStdString();
    // The export carries the current figures, the decision and the original verdict; the report
    // counts the corrected.
    const QString csv = dir.filePath(QStringLiteral("all.csv"));
    ASSERT_EQ(admin({QStringLiteral("export"), QStringLiteral("--csv"), csv}).code, 0);
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    // Skipping empty parts keeps the line break at the end of the file from counting as one more
    // sitting.
    const QStringList lines =
        QString::fromUtf8(csvFile.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList header = lines.first().split(QLatin1Char(','));
    // The header is in the office's language.
    const qsizetype decisionColumn = header.indexOf(kz("adminCsvCorrectedBy"));
    const qsizetype originalColumn = header.indexOf(kz("adminCsvOriginalPassed"));
    const qsizetype passedColumn = header.indexOf(kz("adminCsvPassed"));
    const qsizetype konstColumn = header.indexOf(kz("adminCsvCorrect").arg(QStringLiteral("konst")));
    // indexOf gives -1 for a missing header, and column 0 holds the sitting's id, so a found
    // column must be above 0.
    ASSERT_GT(decisionColumn, 0);
    ASSERT_GT(originalColumn, 0);
    const std::optional<QHash<QString, CorrectedResult>> current = reg->currentResults();
    ASSERT_TRUE(current);
    int marked = 0;
    for (const QString& line : lines.mid(1)) {
        // Splitting at each comma relies on the exported values holding none themselves.
        const QStringList f = line.split(QLatin1Char(','));
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const SittingRow& r) { return r.sittingId == f[0]; });
        ASSERT_NE(row, rows.end());
        // The current results hold an entry only for a corrected sitting, so its presence decides
        // which figures the line must show.
        const bool corrected = current->contains(row->sittingId);
        marked += int(!f[decisionColumn].isEmpty());
        EXPECT_EQ(f[decisionColumn], corrected ? QStringLiteral("1") : QString());
        EXPECT_EQ(f[originalColumn], *row->passed ? QStringLiteral("1") : QStringLiteral("0"));
        // For an uncorrected sitting this is an empty default whose optional figures must not be
        // read; each use below tests corrected first.
        const CorrectedResult c = current->value(row->sittingId);
        EXPECT_EQ(f[passedColumn],
                  (corrected ? *c.figures.passed : *row->passed) ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(f[konstColumn].toInt(), corrected ? c.figures.correct[0] : row->correct[0]);
    }
    // Together with the check on each line, this shows that the export held every corrected
    // sitting and not just some of them.
    EXPECT_EQ(marked, change);
    const AdminRun report =
        admin({QStringLiteral("report"), QStringLiteral("--from"), QStringLiteral("2026-10-01"),
               QStringLiteral("--to"), QStringLiteral("2026-10-31"), dir.filePath(QStringLiteral("s.pdf"))});
    EXPECT_EQ(report.code, 0) << report.err.toStdString();
    EXPECT_TRUE(report.out.contains(kz("adminReportCorrected").arg(change))) << report.out.toStdString();
    const AdminRun items =
        admin({QStringLiteral("items"), QStringLiteral("--subject"), QStringLiteral("konst")});
    EXPECT_TRUE(
        items.out.contains(kz("adminItemsDecided")
                               .arg(planted.id.left(12), QStringLiteral("1"), QStringLiteral("01.12.2026"),
                                    kz("decisionKindKey").arg(planted.trueSlot))))
        << items.out.toStdString();
    // Applying a decision a second time succeeds and adds no corrections.
    const AdminRun again = admin({QStringLiteral("decide"), QStringLiteral("--apply"), QStringLiteral("1")});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(reg->corrections()->size(), change);

    // With a password set: a wrong one records nothing; the right one records the withdrawal.
    ASSERT_TRUE(setSiteSupervisorPassword(sitePath, QStringLiteral("тайна"), 1000).isEmpty());
    const QStringList withdraw = {QStringLiteral("decide"),     planted.id.left(12),
                                  QStringLiteral("--withdraw"), QStringLiteral("out"),
                                  QStringLiteral("--document"), QStringLiteral("43-ж"),
                                  QStringLiteral("--reason"),   QStringLiteral("шағым")};
    const AdminRun wrong = admin(withdraw, "не то\n");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains(kz("decideWrongPassword"))) << wrong.err.toStdString();
    EXPECT_EQ(reg->decisions()->size(), 1);
    const AdminRun right = admin(withdraw, QStringLiteral("тайна\n").toUtf8());
    EXPECT_EQ(right.code, 0) << right.err.toStdString();
    ASSERT_EQ(reg->decisions()->size(), 2);
    EXPECT_EQ(reg->decisions()->last().decidedBy, QStringLiteral("password"));
    // Corrections add up and earlier ones stay. With change = 5 and hadIt = 20 the register holds
    // 25.
    EXPECT_EQ(reg->corrections()->size(), change + hadIt); // left out: every figure changes

    // An id that matches no question is refused with code 1 even in a dry run.
    const AdminRun unknown =
        admin({QStringLiteral("decide"), QStringLiteral("ffffffffffff"), QStringLiteral("--right"),
               QStringLiteral("1"), QStringLiteral("--document"), QStringLiteral("1"),
               QStringLiteral("--reason"), QStringLiteral("x"), QStringLiteral("--dry-run")});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_TRUE(unknown.err.contains(kz("decideQuestionUnknown").arg(QStringLiteral("ffffffffffff"))));
}

// A decision on a question reaches the same question of the other bank, linked in the register
// or named on the command line; a revoked decision is applied no more.
TEST_F(DecideCommand, LinkedQuestionsAreDecidedTogetherAndARevokedDecisionStaysRevoked)
{
    const SyntheticOffice::Question& other = office.questions().at(5); // another konst question
    ASSERT_EQ(other.subject, planted.subject);
    // A set of sitting ids, so a form holding both questions counts once: 20 sittings with one, 18
    // with the other and 3 with both make 35, not 38.
    QSet<QString> either;
    for (const SittingRow& row : rows) {
        for (const SittingAnswer& a : row.answers) {
            if (a.questionId == planted.id || a.questionId == other.id)
                either.insert(row.sittingId);
        }
    }
    ASSERT_TRUE(reg->linkQuestions(planted.id, other.id));
    ASSERT_TRUE(reg->linkQuestions(other.id, planted.id)); // once is enough; again changes nothing
    // The link reads the same from both sides, and the second call in the opposite order left no
    // duplicate.
    EXPECT_EQ(reg->linkedQuestions(planted.id), std::optional<QStringList>(QStringList{other.id}));
    EXPECT_EQ(reg->linkedQuestions(other.id), std::optional<QStringList>(QStringList{planted.id}));
    const QString summary = kz("decideSummary").section(QLatin1Char(':'), 0, 0);
    // Only the planted question is named here; the count expected from the dry run includes the
    // other one's sittings, which it can reach only through the link.
    const QStringList withdraw = {QStringLiteral("decide"),     planted.id.left(12),
                                  QStringLiteral("--withdraw"), QStringLiteral("right"),
                                  QStringLiteral("--document"), QStringLiteral("1"),
                                  QStringLiteral("--reason"),   QStringLiteral("x")};
    const AdminRun dry = admin(withdraw + QStringList{QStringLiteral("--dry-run")});
    EXPECT_TRUE(dry.out.contains(summary + QStringLiteral(": %1;").arg(either.size())))
        << dry.out.toStdString();

    const AdminRun done = admin(withdraw, (kz("decideConfirmWord") + "\n").toUtf8());
    ASSERT_EQ(done.code, 0) << done.err.toStdString();
    // The revocation is recorded as a decision of its own, number 2, and takes the confirmation
    // word like any other.
    const AdminRun revoke = admin({QStringLiteral("decide"), QStringLiteral("--revoke"), QStringLiteral("1"),
                                   QStringLiteral("--document"), QStringLiteral("2"),
                                   QStringLiteral("--reason"), QStringLiteral("x")},
                                  (kz("decideConfirmWord") + "\n").toUtf8());
    ASSERT_EQ(revoke.code, 0) << revoke.err.toStdString();
    // Counted after the revocation, so the comparison below shows that the refused run wrote
    // nothing.
    const qsizetype corrections = reg->corrections()->size();
    const AdminRun again = admin({QStringLiteral("decide"), QStringLiteral("--apply"), QStringLiteral("1")});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(kz("decideRevokedAlready").arg(2))) << again.err.toStdString();
    EXPECT_EQ(reg->corrections()->size(), corrections);
    const std::optional<QHash<QString, CorrectedResult>> current = reg->currentResults();
    ASSERT_TRUE(current);
    // A revoked decision's corrections are not removed; the revocation's own results take their
    // place as the current ones.
    for (const CorrectedResult& c : *current)
        EXPECT_EQ(c.decisionNumber, 2);
}

// The reliability and the distribution per subject, against the formulas computed here from the
// office's own rows: KR-21 (every form has its subject's count), mean, median, histogram.
TEST_F(DecideCommand, ReliabilityFiguresAreThoseOfTheFormulas)
{
    const std::optional<QList<SubjectReliability>> figures = reg->subjectReliability();
    ASSERT_TRUE(figures);
    ASSERT_EQ(figures->size(), qsizetype(subjectCount));
    for (const Category& c : categories()) {
        // The figures are expected in the order of the subject ids, so the id serves as index both
        // there and in a row's correct counts.
        const size_t s = size_t(c.id);
        const SubjectReliability& r = figures->at(qsizetype(s));
        QList<double> x;
        for (const SittingRow& row : rows)
            x << row.correct[s];
        const double n = c.count, N = double(x.size());
        double m = 0;
        for (double v : x)
            m += v / N;
        // The variance is divided by N, not by N - 1; the formulas below and the expected standard
        // deviation rest on that.
        double var = 0;
        for (double v : x)
            var += (v - m) * (v - m) / N;
        // For example, with n = 10 questions, a mean of 6 and a variance of 4 this is 10/9 * (1 -
        // 24/40), about 0.44. It needs more than one question and sittings that do not all score
        // alike, or it divides by zero.
        const double kr21 = n / (n - 1) * (1 - m * (n - m) / (n * var));
        ASSERT_TRUE(r.reliability) << c.key.toStdString();
        EXPECT_NEAR(*r.reliability, kr21, 1e-9) << c.key.toStdString();
        EXPECT_GT(*r.reliability, 0.3) << "the office's questions discriminate";
        EXPECT_EQ(r.sittings, rows.size());
        EXPECT_EQ(r.questions, c.count);
        // Mean, median and standard deviation are percentages of the subject's questions, so a
        // mean of 6 out of 10 is 60, while the standard error below stays in questions.
        EXPECT_NEAR(r.mean, 100 * m / n, 1e-9);
        EXPECT_NEAR(r.standardDeviation, 100 * std::sqrt(var) / n, 1e-9);
        // Each sitting adds its own error variance and the average is taken before the root. If
        // every sitting had 6 of 10 right, the average would be 24/9 and the error about 1.63
        // questions.
        double error = 0;
        for (double v : x)
            error += v * (n - v) / (n - 1) / N;
        EXPECT_NEAR(r.semQuestions, std::sqrt(error), 1e-9);
        std::sort(x.begin(), x.end());
        // With 120 sittings the median is the mean of the 60th and 61st sorted values. These
        // indexes are tied to the number of sittings made in SetUp and must change with it.
        EXPECT_NEAR(r.median, 100 * (x[59] + x[60]) / 2 / n, 1e-9);
        std::array<int, 10> histogram{};
        // Ten bins of ten percent each: 13 of 20 gives 6.5 and falls into bin 6. A full score
        // gives 10, which min puts into the last bin.
        for (double v : x)
            ++histogram[size_t(std::min(9, int(10 * v / n)))];
        EXPECT_EQ(r.histogram, histogram);
        const auto [first, last] =
            std::minmax_element(rows.begin(), rows.end(),
                                [](const SittingRow& a, const SittingRow& b) { return a.start < b.start; });
        EXPECT_EQ(r.first, first->start);
        EXPECT_EQ(r.last, last->start);
    }
    const AdminRun printed = admin({QStringLiteral("reliability")});
    EXPECT_EQ(printed.code, 0) << printed.err.toStdString();
    EXPECT_TRUE(printed.out.contains(kz("reliabilityMethod"))) << printed.out.toStdString();
    EXPECT_TRUE(printed.out.contains(QStringLiteral("konst: "))) << printed.out.toStdString();
}

// A register of the version before the decisions is upgraded in place and takes them.
TEST_F(DecideCommand, AnOlderRegisterIsUpgradedAndKeepsItsRows)
{
    // The settings are copied first because the next line destroys the register they come from. It
    // has to be closed before its files are taken back to the older form.
    const RegisterSettings settings = reg->settings();
    reg.reset();
    // An ASSERT that fails inside a helper leaves only the helper; this wrapper stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(kevo::test::downgradeRegister(settings, 3));
    // Opening the register is all it takes to upgrade it; no separate step is called.
    SittingRegister upgraded(settings, outputDir + "register-queue");
    ASSERT_TRUE(upgraded.isAvailable()) << upgraded.problem().detail.toStdString();
    EXPECT_EQ(upgraded.sittings()->size(), rows.size());
    QuestionDecision d;
    d.kind = QuestionDecision::Kind::WithdrawnAsRight;
    d.questions = {{planted.id, 0}};
    d.date = QDate(2026, 12, 1);
    const std::optional<QuestionDecision> recorded = upgraded.recordDecision(d);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->number, 1);
    // A preview that finds sittings shows that the answers of the old rows can still be searched
    // by question after the upgrade.
    const std::optional<DecisionPreview> preview = upgraded.previewDecision(*recorded);
    ASSERT_TRUE(preview);
    EXPECT_GT(preview->sittingsWithQuestion, 0);
}

} // namespace

// A long step over many sittings tells how far it has come on the standard error, by tenths, in
// the office's language: the dry run's check against the protocols and the application. A few
// sittings tell nothing.
TEST_F(DecideCommand, ManySittingsTellTheirProgressByTenthsOnTheStandardError)
{
    const QStringList decide = {QStringLiteral("decide"),     planted.id.left(12),
                                QStringLiteral("--withdraw"), QStringLiteral("out"),
                                QStringLiteral("--document"), QStringLiteral("43-ж"),
                                QStringLiteral("--reason"),   QStringLiteral("шағым")};
    // Counts sittings from rows at the time of the call, so it gives a larger number once more
    // rows are appended below.
    const auto hadIt = [&] {
        int n = 0;
        for (const SittingRow& row : rows) {
            n += int(std::any_of(row.answers.cbegin(), row.answers.cend(),
                                 [&](const SittingAnswer& a) { return a.questionId == planted.id; }));
        }
        return n;
    };
    // The lines of one text: "kevo-admin: " and the text with done, total and percent.
    const auto progressLines = [&](const QString& err, const char* key) {
        const QString start = QStringLiteral("kevo-admin: ") + kz(key).section(QLatin1Char(':'), 0, 0);
        QStringList lines;
        for (const QString& line : err.split(QLatin1Char('\n'))) {
            if (line.startsWith(start))
                lines << line;
        }
        return lines;
    };

    const AdminRun few = admin(decide + QStringList{QStringLiteral("--dry-run")});
    EXPECT_EQ(few.code, 0) << few.err.toStdString();
    // Progress is expected only from 200 sittings on. These two guards make sure that the test
    // stands on the intended side of that limit before and after the rows are added.
    ASSERT_LT(hadIt(), 200);
    EXPECT_TRUE(progressLines(few.err, "decideCheckProgress").isEmpty()) << few.err.toStdString();

    QList<SittingRow> more;
    // The numbering goes on from the fixture's 120, which makes 1000 sittings in all without
    // repeating one.
    for (int n = 121; n <= 1000; ++n)
        more << office.sitting(n, QDateTime(QDate(2026, 10, 1 + n % 5), QTime(11, 0)));
    ASSERT_EQ(reg->insertRows(more), std::optional<int>(int(more.size())));
    rows << more;
    const int total = hadIt();
    ASSERT_GE(total, 200);
    // The closing line must show the full count as both done and total, and 100 percent.
    const QString last =
        QStringLiteral("kevo-admin: ") + kz("decideCheckProgress").arg(total).arg(total).arg(100);

    const AdminRun dry = admin(decide + QStringList{QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.code, 0) << dry.err.toStdString();
    const QStringList checked = progressLines(dry.err, "decideCheckProgress");
    ASSERT_FALSE(checked.isEmpty()) << dry.err.toStdString();
    // At most one line for each tenth; there may be fewer, since one step can pass several tenths.
    EXPECT_LE(checked.size(), 10);
    EXPECT_EQ(checked.last(), last);
    EXPECT_TRUE(dry.out.contains(kz("decideDryRun"))) << dry.out.toStdString();

    const AdminRun done = admin(decide, (kz("decideConfirmWord") + "\n").toUtf8());
    EXPECT_EQ(done.code, 0) << done.err.toStdString() << done.out.toStdString();
    // Leaving the question out corrects each sitting that had it, so the count is the full total.
    EXPECT_EQ(reg->corrections()->size(), total);
    // Each tenth told once at most, in order (several sittings may be done at once).
    const QStringList applied = progressLines(done.err, "decideApplyProgress");
    ASSERT_FALSE(applied.isEmpty()) << done.err.toStdString();
    EXPECT_LE(applied.size(), 10);
    int tenths = 0;
    for (const QString& line : applied) {
        // Takes the number between the last opening bracket and the next space: a line ending in
        // "(30 %)" gives 30.
        const int percent =
            line.mid(line.lastIndexOf(QLatin1Char('(')) + 1).section(QLatin1Char(' '), 0, 0).toInt();
        // Tenths must rise strictly, though they may skip: 10 and then 30 pass as 1 and 3, but 35
        // after 30 fails because both are 3. The first line must already be at 10 percent or more.
        EXPECT_GT(percent / 10, tenths) << line.toStdString();
        tenths = percent / 10;
    }
    EXPECT_EQ(applied.last(),
              QStringLiteral("kevo-admin: ") + kz("decideApplyProgress").arg(total).arg(total).arg(100));
}
