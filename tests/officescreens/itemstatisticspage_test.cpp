// The item statistics page over a scratch register of the synthetic office (its planted wrong key
// among the questions): the flagged questions first, the filters, the chosen question's answers
// with their shares, the way to the bank editor and to a decision, the office's decision taken
// into the figures, the period chosen (a reversed one refused), and a register that cannot be read.

#include "../register/scratchinstallation.h"
#include "localisation/languagefile.h"
#include "office/bankdocument.h"
#include "office/statisticsreader.h"
#include "officescreens/bankspage.h"
#include "officescreens/barchart.h"
#include "officescreens/itemstatisticspage.h"
#include "officescreens/officedialogs.h"
#include "officescreens/officewindow.h"
#include "register/itemwording.h"
#include "register/syntheticoffice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace kevo;

namespace {

// Stands in for the dialogs a person would answer, so no test stops at a modal box. Unsaved work
// is discarded, a source changed on disk gives Cancel, and the choosers answer as if nothing was
// picked: an empty path, or -1 for an item.
class QuietDialogs : public OfficeDialogs
{
public:
    // Texts handed to tell(), in the order they came; their titles are not kept.
    QStringList told;
    Unsaved askUnsaved(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return Unsaved::Discard;
    }
    ChangedOnDisk askChangedOnDisk(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return ChangedOnDisk::Cancel;
    }
    void tell(QWidget*, const QString&, const QString& text) override { told << text; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseSource(QWidget*, const QString&, const QString&) override { return {}; }
    QString choosePdf(QWidget*, const QString&, const QString&) override { return {}; }
    int chooseItem(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
};

const QDateTime day(QDate(2026, 4, 6), QTime(9, 0));
// Enough sittings to run past midnight, which the period test needs. From 09:00 there are 900
// minutes left of 6 April, so sittings 0 to 899 start on that day and 900 to 1199, the other 300,
// on 7 April.
constexpr int kSittings = 1200;

// The synthetic office's sittings in a scratch register (one a minute from day), its first
// subject's Russian bank open as a source in the office's window with the page added.
class StatisticsPageTest : public ::testing::Test
{
protected:
    // Order matters: the register is filled before the page can read it, and the bank file is
    // written before the document opens it. A failed ASSERT here keeps gtest from running the test
    // body, so the tests use page, reg and doc without checking them again.
    void SetUp() override
    {
        reg = inst.open();
        ASSERT_TRUE(reg->isAvailable());
        // The rows are kept as well as inserted: the tests count their expected figures from them,
        // independently of the register's own reckoning.
        for (int n = 0; n < kSittings; ++n)
            rows << office.sitting(n, day.addSecs(n * 60));
        ASSERT_EQ(reg->insertRows(rows), rows.size());
        for (const SyntheticOffice::Question& q : office.questions()) {
            if (q.fault == SyntheticOffice::Fault::WrongKey)
                wrongKey = q;
        }
        QStringList lines;
        for (const SyntheticOffice::Question& q : office.questions()) {
            if (q.subject != wrongKey.subject)
                continue;
            // Empty lines inside a block are dropped and one is added after it, so in the file a
            // blank line stands only between questions.
            for (const QString& line : q.block.lines) {
                if (!line.isEmpty())
                    lines << line;
            }
            lines << QString();
        }
        const QString source =
            banks.filePath(QStringLiteral("ru/") + wrongKey.subject + QStringLiteral(".txt"));
        // QTemporaryDir makes only its own folder; the "ru" folder under it has to be made before
        // the file can be opened for writing.
        QDir().mkpath(QFileInfo(source).absolutePath());
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
        // Closed before openSource so that the buffered text is on disk when the document reads
        // it.
        file.close();
        ASSERT_TRUE(doc.openSource(source)) << doc.errorText().toStdString();

        window = std::make_unique<OfficeWindow>(doc, dialogs, banks.path());
        page = new ItemStatisticsPage(doc, window.get());
        window->addPage(page);
        // The page only signals which bank and row it means; the fixture does the moving. Without
        // this connection a click on the page's button would leave the statistics in front. The
        // window is the context object, so the connection ends with it.
        QObject::connect(page, &ItemStatisticsPage::openInBankEditor, window.get(),
                         [this](int bank, int row) {
                             window->showPage(window->banksPage());
                             window->banksPage()->showQuestion(bank, row);
                         });
        // A widget counts as visible only when its window is shown, which the later isVisible()
        // check on the banks' page rests on.
        window->show();
        window->showPage(page);
    }

    // Gives the page a reader that opens the scratch register anew for each query and closes it on
    // return, so a decision recorded through reg is seen at the next reading. On failure it
    // returns nothing and puts the register's own wording in *problem. It holds this, so it must
    // not be called after the fixture is gone.
    StatisticsReader::Source scratchRegister() const
    {
        return [this](const ItemQuery& query, const QString&,
                      QString* problem) -> std::optional<StatisticsReport> {
            auto own = inst.open();
            std::optional<StatisticsReport> report = readStatisticsReport(*own, query);
            if (!report)
                *problem = own->problem().detail;
            return report;
        };
    }
    // Waits for the page's reading to end.
    void waitForReading()
    {
        // The end of reading is told by the state text no longer being the Russian "reading" one.
        // It therefore works only while the window is in Russian, and only if that text is already
        // set when the wait begins; in Kazakh the tests compare with the Kazakh text themselves.
        const QString reading = texts.ReadString("ru", "officeStatsReading", "?");
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->stateText() != reading; }, 30000));
    }
    QString ru(const char* key) const { return texts.ReadString("ru", key, "?"); }
    template <typename T> T* child(const char* name) const
    {
        T* found = page->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Gives the question's row in the filtered view, the numbering chooseRow() takes, or -1 when
    // the filters hide it. The model has its own numbering, so each view row is mapped to its
    // source row before its id is read.
    int rowOf(const QString& questionId) const
    {
        for (int r = 0; r < page->filter()->rowCount(); ++r) {
            const int source = page->filter()->mapToSource(page->filter()->index(r, 0)).row();
            if (page->model()->at(source).item.sums.questionId == questionId)
                return r;
        }
        return -1;
    }

    // Members are destroyed from the last to the first, and the order here relies on it: the
    // window goes before the dialogs and the document it was given, the document before the texts
    // it points to, and the register is closed before its installation goes.
    kevo::test::Installation inst;
    std::unique_ptr<SittingRegister> reg;
    SyntheticOffice office{2026, 30};
    QList<SittingRow> rows;
    SyntheticOffice::Question wrongKey;
    QTemporaryDir banks;
    LanguageFile texts{QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")};
    BankDocument doc{&texts, QStringLiteral("ru")};
    QuietDialogs dialogs;
    std::unique_ptr<OfficeWindow> window;
    ItemStatisticsPage* page = nullptr;
};

TEST_F(StatisticsPageTest, FlaggedFirstFilteredChosenAnswersAndTheWaysOn)
{
    page->setSource(scratchRegister());
    waitForReading();
    // The last sitting starts 1199 minutes after the first, at 04:59 the next morning, so the text
    // must name 06.04.2026 and 07.04.2026.
    EXPECT_EQ(page->stateText(),
              fillIn(ru("officeStatsRestsOn"), {QString::number(kSittings), day.toString("dd.MM.yyyy"),
                                                day.addSecs((kSittings - 1) * 60).toString("dd.MM.yyyy")}));
    StatisticsFilter* filter = page->filter();
    ASSERT_EQ(filter->rowCount(), office.questions().size());

    // Flagged first: exactly the planted questions, then the others.
    const auto flaggedAt = [&](int r) {
        return page->model()->at(filter->mapToSource(filter->index(r, 0)).row()).item.flagged();
    };
    const qsizetype planted = office.planted().size();
    for (int r = 0; r < filter->rowCount(); ++r)
        EXPECT_EQ(flaggedAt(r), r < planted) << r;

    // The filters, alone and together.
    child<QCheckBox>("statsFlaggedOnly")->setChecked(true);
    EXPECT_EQ(filter->rowCount(), planted);
    auto* language = child<QComboBox>("statsLanguage");
    // "Flagged only" is still ticked, so the 0 expected below says that no flagged question is
    // Kazakh, not that the register has no Kazakh ones.
    language->setCurrentIndex(language->findData(QStringLiteral("kz")));
    EXPECT_EQ(filter->rowCount(), 0);
    language->setCurrentIndex(0);
    child<QCheckBox>("statsFlaggedOnly")->setChecked(false);
    auto* subject = child<QComboBox>("statsSubject");
    subject->setCurrentIndex(subject->findData(wrongKey.subject));
    // The same 30 the synthetic office was built with.
    EXPECT_EQ(filter->rowCount(), 30);
    // Searched in capitals to show that case does not matter. The subject filter stays on, so the
    // search narrows its 30 rows to one.
    child<QLineEdit>("statsSearch")->setText(wrongKey.block.question().toUpper());
    ASSERT_EQ(filter->rowCount(), 1);

    // The chosen question: its answers from the open bank, each share and count as the rows have
    // them, the key marked; the chart the same shares.
    page->chooseRow(0);
    ASSERT_GE(page->chosen(), 0);
    // chooseRow() took a row of the filtered view, while chosen() gives a row of the model; it
    // goes to the model without mapping.
    EXPECT_EQ(page->model()->at(page->chosen()).item.sums.questionId, wrongKey.id);
    // Indexed by slot, 0 to 5. Slot 0 is counted in asked too, so the shares of all the slots add
    // up to one.
    std::array<int, 6> chosen{};
    int asked = 0;
    for (const SittingRow& row : rows) {
        for (const SittingAnswer& a : row.answers) {
            if (a.questionId == wrongKey.id) {
                ++chosen[size_t(a.slot)];
                ++asked;
            }
        }
    }
    auto* answers = child<QTreeWidget>("statsAnswers");
    const int choices = wrongKey.block.answerCount();
    ASSERT_EQ(answers->topLevelItemCount(), choices + 1);
    const QList<BarChart::Bar>& bars = child<BarChart>("statsChoices")->bars();
    ASSERT_EQ(bars.size(), choices + 1);
    for (int i = 0; i <= choices; ++i) {
        QTreeWidgetItem* item = answers->topLevelItem(i);
        const int slot = item->data(0, Qt::UserRole).toInt();
        // Answers come in slot order with slot 0 last: with four answers, items 0 to 3 carry slots
        // 1 to 4 and item 4 carries slot 0.
        EXPECT_EQ(slot, i < choices ? i + 1 : 0);
        if (slot > 0)
            EXPECT_TRUE(item->text(1).contains(wrongKey.block.answerText(slot)))
                << item->text(1).toStdString();
        EXPECT_EQ(item->text(2), itemPercent("ru", double(chosen[size_t(slot)]) / asked));
        EXPECT_EQ(item->text(3), QString::number(chosen[size_t(slot)]));
        // The second user role holds the key mark. Slot 0 is ruled out first, since it is not one
        // of the question's answers and can never be the key.
        EXPECT_EQ(item->data(0, Qt::UserRole + 1).toBool(), slot > 0 && wrongKey.block.isCorrect(slot));
        EXPECT_DOUBLE_EQ(bars[i].value, double(chosen[size_t(slot)]) / asked);
        EXPECT_EQ(bars[i].marked, slot > 0 && wrongKey.block.isCorrect(slot));
    }

    // A decision on it: the register's identity of the question.
    QSignalSpy decisions(page, &ItemStatisticsPage::decisionRequested);
    QTest::mouseClick(child<QPushButton>("statsDecide"), Qt::LeftButton);
    ASSERT_EQ(decisions.size(), 1);
    EXPECT_EQ(decisions[0][0].toString(), wrongKey.id);

    // In the bank editor: the banks' page in front, the question chosen.
    QTest::mouseClick(child<QPushButton>("statsOpen"), Qt::LeftButton);
    BanksPage* editor = window->banksPage();
    EXPECT_TRUE(editor->isVisible());
    ASSERT_GE(editor->currentRow(), 0);
    // The bank document works out the identity from the question it loaded from the text file, so
    // this also shows that bank and register agree on who a question is.
    EXPECT_EQ(BankDocument::identityOf(doc.question(editor->currentBank(), editor->currentRow())),
              wrongKey.id);

    // Each subject's reliability and spread as the register gives them.
    const std::optional<QList<SubjectReliability>> figures = reg->subjectReliability();
    ASSERT_TRUE(figures);
    auto* subjects = child<QTableWidget>("statsSubjects");
    ASSERT_EQ(subjects->rowCount(), figures->size());
    // Compared row by row, so the table must keep the order in which the register gives the
    // subjects.
    for (int i = 0; i < subjects->rowCount(); ++i) {
        EXPECT_EQ(subjects->item(i, 1)->text(), QString::number(figures->at(i).sittings));
        EXPECT_EQ(subjects->item(i, 4)->text(), itemDecimal("ru", figures->at(i).reliability));
    }
    subjects->setCurrentCell(0, 0);
    double histogram = 0;
    for (const BarChart::Bar& b : child<BarChart>("statsHistogram")->bars())
        histogram += b.value;
    // Each sitting of the subject must fall into exactly one bar. The bars hold whole counts, so
    // their sum as a double is exact and can be compared with EXPECT_EQ.
    EXPECT_EQ(histogram, figures->at(0).sittings);
    EXPECT_EQ(child<QLabel>("statsMethod")->text(), ru("reliabilityMethod"));

    // The office decides the right answer: read again, the question is judged by it.
    QuestionDecision d;
    d.kind = QuestionDecision::Kind::RightAnswer;
    d.questions = {{wrongKey.id, wrongKey.trueSlot}};
    d.date = QDate(2026, 5, 1);
    d.documentNumber = QStringLiteral("17/к");
    d.reason = QStringLiteral("апелляция");
    d.decidedBy = QStringLiteral("confirmed-no-password");
    // Recorded past the page, directly in the register; the page keeps its old figures until
    // refresh() reads again.
    ASSERT_TRUE(reg->recordDecision(d));
    window->showPage(page);
    ASSERT_TRUE(page->refresh());
    waitForReading();
    // The row is looked up afresh because the reading may have moved it: a question no longer
    // flagged loses its place at the top. Nothing in the test has lifted the subject and search
    // filters, which it still has to pass.
    const int at = rowOf(wrongKey.id);
    ASSERT_GE(at, 0);
    page->chooseRow(at);
    const StatisticsRow& decided = page->model()->at(page->chosen());
    EXPECT_FALSE(decided.item.flags.contains(ItemFlag::KeyMayBeWrong));
    // Only the start is compared, as other reasons may follow. The decided slot fills the first
    // placeholder and the key slot the sittings were marked by fills the second.
    EXPECT_TRUE(decided.reasons.startsWith(
        ru("officeStatsDecidedKey").arg(wrongKey.trueSlot).arg(decided.item.sums.sittingsKeySlot)))
        << decided.reasons.toStdString();
    // Slots count from 1 and items from 0, so slot 3 would be item 2. The mark now stands on the
    // decided answer instead of the bank's key.
    EXPECT_TRUE(answers->topLevelItem(wrongKey.trueSlot - 1)->data(0, Qt::UserRole + 1).toBool());
}

TEST_F(StatisticsPageTest, APeriodIsChosenAndAReversedOneRefused)
{
    page->setSource(scratchRegister());
    waitForReading();
    const QString whole = page->stateText();

    // Reversed: refused with both dates named, nothing read, the figures as they were.
    page->setPeriod(true, QDate(2026, 4, 7), QDate(2026, 4, 6));
    // A refused period starts no reading, so there is nothing to wait for and the old figures can
    // be checked straight away.
    EXPECT_FALSE(page->refresh());
    EXPECT_EQ(page->periodProblem(), fillIn(ru("officeStatsReversed"), {"07.04.2026", "06.04.2026"}));
    EXPECT_EQ(page->stateText(), whole);
    EXPECT_EQ(page->filter()->rowCount(), office.questions().size());

    // The second day alone (dates inclusive): the sittings started on it.
    page->setPeriod(true, QDate(2026, 4, 7), QDate(2026, 4, 7));
    QTest::mouseClick(child<QPushButton>("statsRefresh"), Qt::LeftButton);
    // Checked before the wait: the earlier refusal must be gone as soon as the new period is
    // accepted, not when its figures arrive.
    EXPECT_TRUE(page->periodProblem().isEmpty());
    waitForReading();
    int onDay = 0;
    qint64 answersOnDay = 0;
    for (const SittingRow& row : rows) {
        if (row.start.date() == QDate(2026, 4, 7)) {
            ++onDay;
            answersOnDay += row.answers.size();
        }
    }
    ASSERT_GT(onDay, 0);
    // Together with the check above it makes sure that the period really divides the sittings; if
    // all of them fell on the day, a page that ignored the period would pass too.
    ASSERT_LT(onDay, kSittings);
    EXPECT_EQ(page->stateText(),
              fillIn(ru("officeStatsRestsOn"), {QString::number(onDay), "07.04.2026", "07.04.2026"}));
    qint64 answers = 0;
    // Summed over the model, not the filtered view, so the total covers every question read. Each
    // answer given on the day must be counted once, under its own question.
    for (int r = 0; r < page->model()->rowCount(); ++r)
        answers += page->model()->at(r).item.sums.answers;
    EXPECT_EQ(answers, answersOnDay);
}

TEST_F(StatisticsPageTest, ARegisterThatCannotBeReadIsSaidSoAndWhatToDo)
{
    // The installation's register lies in an output folder under a file: it cannot be made.
    QTemporaryDir program;
    // A plain file where the path needs a folder makes creation fail whatever rights the tests run
    // with, which a write-protected folder would not do for root.
    QFile blocker(program.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(program.filePath(QStringLiteral("lang")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"),
                            program.filePath(QStringLiteral("lang/lang.ini"))));
    QFile site(program.filePath(QStringLiteral("kevo.ini")));
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.write(("[dir]\ndir=" + program.filePath(QStringLiteral("blocker/out/")) + "\n").toUtf8());
    site.close();
    page->setSource(StatisticsReader::installationRegister(program.path()));
    waitForReading();
    const QString said = page->stateText();
    // The part of the message after the placeholder, which is the advice; the register's own
    // problem takes the place of %1 in front of it.
    const QString advice = ru("officeStatsUnreadable").section(QStringLiteral("%1"), 1).trimmed();
    EXPECT_TRUE(said.endsWith(advice)) << said.toStdString();
    // More than ten characters must stand before the advice, so an empty or token problem text
    // does not pass.
    EXPECT_GT(said.size(), advice.size() + 10) << "the register's own problem first";
    EXPECT_EQ(page->model()->rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>("statsDecide")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("statsOpen")->isEnabled());

    // In Kazakh too, and the page goes on: the right source read anew.
    window->setLanguage(QStringLiteral("kz"));
    // The language change makes the page read again. The wait compares with the Kazakh text
    // because waitForReading() knows only the Russian one.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return page->stateText() != texts.ReadString("kz", "officeStatsReading", "?"); }, 30000));
    const QString kazakh = page->stateText();
    EXPECT_TRUE(kazakh.endsWith(
        texts.ReadString("kz", "officeStatsUnreadable", "?").section(QStringLiteral("%1"), 1).trimmed()))
        << kazakh.toStdString();
    const QString problemRu = said.left(said.size() - advice.size()).trimmed();
    // Cut at the opening words of the Kazakh advice, which must stay in step with the language
    // file for the problem to be separated from it.
    const QString problemKz = kazakh.section(QStringLiteral("Статистика әзірге жоқ"), 0, 0).trimmed();
    EXPECT_FALSE(problemKz.isEmpty());
    EXPECT_NE(problemKz, problemRu) << "the register's problem in Kazakh too: " << problemKz.toStdString();
    EXPECT_EQ(page->title(), texts.ReadString("kz", "officeStatsTitle", "?"));
    // The same page gets a source that works, with no restart: the earlier failure must not stay
    // with it.
    page->setSource(scratchRegister());
    const QString reading = texts.ReadString("kz", "officeStatsReading", "?");
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->stateText() != reading; }, 30000));
    EXPECT_EQ(page->filter()->rowCount(), office.questions().size());
}

} // namespace

namespace {

// Pictures of the page for the README, in both languages (scripts/screenshots runs it).
TEST_F(StatisticsPageTest, DISABLED_Screenshots)
{
    // The DISABLED_ prefix keeps this out of ordinary runs; when it is run on request without a
    // folder named, it skips instead of failing.
    const QByteArray out = qgetenv("KEVO_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "KEVO_SCREENSHOT_DIR names no folder";
    window->resize(1400, 820);
    page->setSource(scratchRegister());
    waitForReading();
    page->chooseRow(0);
    for (const char* language : {"kz", "ru"}) {
        window->setLanguage(QLatin1String(language));
        QApplication::processEvents();
        // arg() applies to the file name alone, before the folder is put in front, so a percent
        // sign in the folder's path is left as it is. The pictures end in -kz.png and -ru.png.
        ASSERT_TRUE(window->grab().save(QString::fromLocal8Bit(out) +
                                        QStringLiteral("/office-statistics-%1.png").arg(QLatin1String(language))));
    }
}

} // namespace
