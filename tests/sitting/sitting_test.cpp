// A whole sitting without widgets: a fake test screen, the sample installation's banks, real
// journal, sheet, protocol and register files in a scratch folder, and a real PostgreSQL server
// for the register that stops answering.

#include "core/fakes.h"
#include "journal/journalformat.h"
#include "journal/journalreader.h"
#include "register/postgresserver.h"
#include "register/registerqueue.h"
#include "register/roomregister.h"
#include "register/sittingregister.h"
#include "sitting/admission.h"
#include "sitting/registerlink.h"
#include "sitting/sitting.h"
#include "sitting/samplecopy.h"
#include "sitting/sittingfakes.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <numeric>

#include <csignal>

namespace kevo::testing {
namespace {

// A copy of the sample installation (texts, banks) whose output folder is a scratch folder.
class ScratchWorkstation
{
public:
    explicit ScratchWorkstation(const QString& registerSection = {})
    {
        copy(QStringLiteral("lang"));
        copy(QStringLiteral("subdivision"));
        QFile ini(m_dir.filePath(QStringLiteral("lang/lang.ini")));
        EXPECT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\n[dir]\ndir=" + outputDir() + "\n" + registerSection).toUtf8());
    }

    QString programFolder() const { return m_dir.path() + QLatin1Char('/'); }
    QString outputDir() const { return m_dir.filePath(QStringLiteral("out")) + QLatin1Char('/'); }
    Installation installation() const { return Installation::read(programFolder()); }

private:
    void copy(const QString& relative) { copySampleFolder(QDir(m_dir.path()), relative); }

    QTemporaryDir m_dir;
};

// The program around a sitting: records what it is asked and told.
class RecordingHost : public SittingHost
{
public:
    bool allowWithoutJournal(const QString&, const QString& reason) override
    {
        journalReasons << reason;
        return allowRunningWithoutJournal;
    }
    void outputProgress(int) override {}
    void resultsStarting(const ExamRecord& record) override { results = record; }
    void resultsMade(const QString& sheet, const QString& protocol) override
    {
        sheetPath = sheet;
        protocolPath = protocol;
        ++resultsCount;
    }

    bool allowRunningWithoutJournal = false;
    QStringList journalReasons;
    ExamRecord results;
    QString sheetPath;
    QString protocolPath;
    int resultsCount = 0;
};

class SittingTest : public ::testing::Test
{
protected:
    void useWorkstation(const QString& registerSection = {})
    {
        m_workstation = std::make_unique<ScratchWorkstation>(registerSection);
        m_services.installation = m_workstation->installation();
        m_link = std::make_unique<RegisterLink>(m_services.installation.registerSettings,
                                                m_services.installation.registerQueueFolder());
        m_services.registerLink = m_link.get();
    }

    void SetUp() override
    {
        m_services.clock = &m_clock;
        m_services.boxes = &m_boxes;
        m_services.makePrinter = [] { return std::make_unique<AcceptingPrinter>(); };
        useWorkstation();
    }

    std::unique_ptr<Sitting> newSitting()
    {
        m_view = std::make_unique<FakeTestView>();
        return std::make_unique<Sitting>(m_services, m_host, m_random, m_view.get());
    }

    static Registration registrationOf(const QString& surname, bool kazakh = true)
    {
        Registration r;
        r.kazakh = kazakh;
        r.surname = surname;
        r.name = QStringLiteral("АСАН");
        r.patronymic = QStringLiteral("ЕРЛАНҰЛЫ");
        r.position = QStringLiteral("ИНСПЕКТОР");
        r.rankText = QStringLiteral("майор");
        r.rankIndex = 11;
        return r;
    }

    // Answers `count` questions (all when -1): the right answer, by its slot, where `right` says so.
    void answer(Sitting& sitting, int count = -1, const std::function<bool(int)>& right = {})
    {
        for (int n = 0; (count < 0 || n < count) && !sitting.session().finished(); ++n) {
            const ExamRecord& r = sitting.record();
            const QuestionBlock& block = r.questions[r.currentQuestion];
            int slot = 1;
            const bool wantRight = right ? right(r.currentQuestion) : true;
            for (int k = 1; k <= block.answerCount(); ++k) {
                if ((block.marker(k) == QLatin1Char('+')) == wantRight) {
                    slot = k;
                    break;
                }
            }
            m_view->select(slot);
            sitting.session().choiceClicked(slot);
            sitting.session().answer();
        }
    }

    QStringList journalFiles() const
    {
        return QDir(m_services.installation.journalFolder()).entryList({QStringLiteral("*.journal")}, QDir::Files);
    }

    JournalContents onlyJournal() const
    {
        const QStringList files = journalFiles();
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? JournalContents()
                               : readJournal(QDir(m_services.installation.journalFolder()).filePath(files.first()));
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const FakeBoxes::Box& box : m_boxes.boxes)
            texts << box.text;
        return texts;
    }

    SteppingClock m_clock;
    FakeBoxes m_boxes;
    FixedRandom m_random;
    RecordingHost m_host;
    std::unique_ptr<ScratchWorkstation> m_workstation;
    std::unique_ptr<RegisterLink> m_link;
    SittingServices m_services;
    std::unique_ptr<FakeTestView> m_view;
};

TEST_F(SittingTest, AWholeSittingKeepsItsJournalItsRowAndItsResults)
{
    std::unique_ptr<Sitting> sitting = newSitting();
    ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("ӘБІЛОВ"))));
    answer(*sitting, -1, [](int question) { return question % 3 != 0; });
    ASSERT_TRUE(sitting->session().finished());
    EXPECT_TRUE(m_boxes.boxes.empty()) << boxTexts().join('\n').toStdString();

    ASSERT_EQ(m_host.resultsCount, 1);
    EXPECT_TRUE(QFileInfo(m_host.sheetPath).isFile());
    EXPECT_TRUE(QFileInfo(m_host.protocolPath).isFile());
    EXPECT_EQ(m_view->steps, (QStringList{"stopClock", "hideTest", "showResults"}));

    const JournalContents journal = onlyJournal();
    EXPECT_TRUE(journal.finished);
    EXPECT_TRUE(journal.resultsMade);
    EXPECT_EQ(journal.answeredCount(), 70);
    for (const JournalAnswer& given : journal.answers)
        EXPECT_EQ(given.slot, m_host.results.answers[given.question].slot);

    ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(5)));
    SittingRegister reg(m_services.installation.registerSettings, m_services.installation.registerQueueFolder());
    const std::optional<SittingRow> row = reg.sittingOfKey(sittingKey(m_host.results.examinee));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->state, SittingRow::State::Finished);
    EXPECT_EQ(row->sheetSha256, fileSha256(m_host.sheetPath));
    EXPECT_EQ(row->journalLastHash.isEmpty(), false);
    // Its answers came with it: each question once, right as the record has it.
    const auto sums = reg.itemSums();
    ASSERT_TRUE(sums);
    qint64 answers = 0, rights = 0;
    for (const ItemSums& s : *sums) {
        answers += s.answers;
        rights += s.rights;
    }
    EXPECT_EQ(answers, 70);
    EXPECT_EQ(rights,
              std::accumulate(m_host.results.rightCounts.begin(), m_host.results.rightCounts.end(), 0));
    EXPECT_TRUE(std::any_of(sums->begin(), sums->end(), [&](const ItemSums& s) {
        return s.questionId == questionIdentity(m_host.results.questions[0]) && s.subject == "konst";
    }));

    // The same name again: refused with the designed words, before anything is drawn.
    std::unique_ptr<Sitting> again = newSitting();
    EXPECT_FALSE(again->begin(registrationOf(QStringLiteral("әбілов"))));
    EXPECT_EQ(m_boxes.boxes.back().text, "Вы уже сдавали экзамен!!!");
    EXPECT_EQ(journalFiles().size(), 1);
}

TEST_F(SittingTest, StoppedSittingsAreResumedFinishedAsTheyStoodOrHaveTheirResultsMade)
{
    // Three sittings stop at once (the program was killed): after 25 answers, after 40, after 70.
    const QStringList names{QStringLiteral("БІРІНШІ"), QStringLiteral("ЕКІНШІ"), QStringLiteral("ҮШІНШІ")};
    const int answered[] = {25, 40, 70};
    QVector<ExamRecord> before;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<Sitting> sitting = newSitting();
        ASSERT_TRUE(sitting->begin(registrationOf(names[i])));
        // The last answer of the third is given while the journal's end is lost: it stops between.
        answer(*sitting, i == 2 ? 69 : answered[i]);
        before << sitting->record();
    }
    EXPECT_EQ(m_host.resultsCount, 0);

    QVector<StoppedSitting> stopped = findStoppedSittings(m_services.installation, QDateTime::currentDateTime());
    ASSERT_EQ(stopped.size(), 3);
    // A stopped name is refused a fresh draw.
    EXPECT_EQ(admissionOf(m_services.installation, before[0].examinee), Admission::UnfinishedJournal);

    // Resumed: the same questions, the answers given, the rest answered now.
    {
        std::unique_ptr<Sitting> sitting = newSitting();
        sitting->takeUp(stopped[0], {SupervisorDecision::Resume, false});
        EXPECT_EQ(sitting->record().questions, before[0].questions);
        EXPECT_EQ(sitting->record().answeredCount, 25);
        for (int q = 0; q < 70; ++q)
            EXPECT_EQ(sitting->record().answers[q], before[0].answers[q]) << q;
        answer(*sitting);
        ASSERT_EQ(m_host.resultsCount, 1);
        EXPECT_EQ(m_host.results.answeredCount, 70);
        ASSERT_EQ(m_host.results.interruptions.size(), 1);
        EXPECT_TRUE(m_host.results.interruptions[0].resumed);
        EXPECT_EQ(m_host.results.interruptions[0].consent, SupervisorConsent::ConfirmedNoPassword);
    }
    // Finished as it stood: 40 answers count, the rest are not right.
    {
        std::unique_ptr<Sitting> sitting = newSitting();
        sitting->takeUp(stopped[1], {SupervisorDecision::FinishAsItStood, true});
        ASSERT_EQ(m_host.resultsCount, 2);
        EXPECT_EQ(m_host.results.answeredCount, 40);
        EXPECT_FALSE(m_host.results.interruptions[0].resumed);
        EXPECT_TRUE(QFileInfo(m_host.protocolPath).isFile());
    }
    // Over before it stopped: the results alone are made, with nothing to decide.
    {
        // The third stopped after its 69th answer; its 70th comes from a journal written to the end.
        std::unique_ptr<Sitting> sitting = newSitting();
        sitting->takeUp(stopped[2], {SupervisorDecision::Resume, true});
        answer(*sitting, 1);
        ASSERT_EQ(m_host.resultsCount, 3);
    }
    EXPECT_TRUE(findStoppedSittings(m_services.installation, QDateTime::currentDateTime()).isEmpty());
}

TEST_F(SittingTest, ATestOverBeforeTheStopHasItsResultsMadeFromTheJournal)
{
    {
        std::unique_ptr<Sitting> sitting = newSitting();
        ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("ТӨРТІНШІ"))));
        answer(*sitting, 70);
        ASSERT_EQ(m_host.resultsCount, 1);
    }
    // The results record is lost (the program stopped before it reached the disk).
    const QString path = QDir(m_services.installation.journalFolder()).filePath(journalFiles().first());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes.chop(1);
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    file.resize(0);
    file.write(bytes);
    file.close();
    const QString sheet = m_host.sheetPath;
    QFile::remove(sheet);

    QVector<StoppedSitting> stopped = findStoppedSittings(m_services.installation, QDateTime::currentDateTime());
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_TRUE(stopped[0].resultsPending);
    std::unique_ptr<Sitting> pending = std::make_unique<Sitting>(m_services, m_host, m_random);
    pending->makePendingResults(stopped[0]);
    EXPECT_EQ(m_host.resultsCount, 2);
    EXPECT_TRUE(QFileInfo(sheet).isFile());
    EXPECT_TRUE(onlyJournal().resultsMade);
}

TEST_F(SittingTest, AJournalThatCannotBeStartedIsPutToTheSupervisorBeforeTheFirstQuestion)
{
    // A file where the journal folder should be: the folder cannot be made, whoever runs the test.
    QDir().mkpath(m_services.installation.outputDir);
    QFile blocker(m_services.installation.journalFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Refused: back to registration, nothing held, nothing in the register.
    std::unique_ptr<Sitting> refused = newSitting();
    EXPECT_FALSE(refused->begin(registrationOf(QStringLiteral("БЕСІНШІ"))));
    ASSERT_EQ(m_host.journalReasons.size(), 1);
    EXPECT_TRUE(m_host.journalReasons[0].contains(QStringLiteral("журнал"), Qt::CaseInsensitive))
        << m_host.journalReasons[0].toStdString();
    EXPECT_TRUE(m_host.journalReasons[0].contains(m_services.installation.journalFolder()))
        << m_host.journalReasons[0].toStdString();
    // The cause in the test's language, the system's text after it.
    EXPECT_TRUE(m_host.journalReasons[0].contains(
        QStringLiteral(": қалта немесе файл табылмады — жолды тексеріңіз (make folder ")))
        << m_host.journalReasons[0].toStdString();
    ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(5)));
    SittingRegister reg(m_services.installation.registerSettings, m_services.installation.registerQueueFolder());
    Examinee examinee;
    examinee.surname = QStringLiteral("БЕСІНШІ");
    examinee.name = QStringLiteral("АСАН");
    examinee.patronymic = QStringLiteral("ЕРЛАНҰЛЫ");
    EXPECT_FALSE(reg.sittingOfKey(sittingKey(examinee)).has_value());

    // Allowed: the test runs, and its results say that it ran without a journal.
    m_host.allowRunningWithoutJournal = true;
    std::unique_ptr<Sitting> allowed = newSitting();
    ASSERT_TRUE(allowed->begin(registrationOf(QStringLiteral("БЕСІНШІ"))));
    answer(*allowed);
    EXPECT_EQ(m_host.resultsCount, 1);
    ASSERT_FALSE(m_boxes.boxes.empty());
    EXPECT_TRUE(m_boxes.boxes.back().text.startsWith(QStringLiteral("Емтихан журналы толық емес")))
        << m_boxes.boxes.back().text.toStdString();
}

TEST_F(SittingTest, ANameTakenOnAnotherWorkstationAMomentAgoIsToldSo)
{
    SittingRow held;
    held.examinee.surname = QStringLiteral("АЛТЫНШЫ");
    held.examinee.name = QStringLiteral("АСАН");
    held.examinee.patronymic = QStringLiteral("ЕРЛАНҰЛЫ");
    held.workstation = QStringLiteral("room-2-desk-7");
    held.start = QDateTime::currentDateTime();
    {
        SittingRegister reg(m_services.installation.registerSettings, m_services.installation.registerQueueFolder());
        ASSERT_EQ(reg.beginSitting(held).result, SittingRegister::BeginResult::Started);
    }
    for (const bool kazakh : {true, false}) {
        std::unique_ptr<Sitting> sitting = newSitting();
        EXPECT_FALSE(sitting->begin(registrationOf(QStringLiteral("АЛТЫНШЫ"), kazakh)));
        const QString text = m_boxes.boxes.back().text;
        EXPECT_NE(text, "Вы уже сдавали экзамен!!!");
        EXPECT_TRUE(text.contains(QStringLiteral("room-2-desk-7"))) << text.toStdString();
        EXPECT_TRUE(text.contains(kazakh ? QStringLiteral("жұмыс орнында") : QStringLiteral("рабочем месте")))
            << text.toStdString();
        EXPECT_TRUE(journalFiles().isEmpty());
    }
}

TEST_F(SittingTest, EachAnswerAndClockRecordGivesTheRegisterTheSittingsProgress)
{
    std::unique_ptr<Sitting> sitting = newSitting();
    ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("СЕГІЗІНШІ"))));
    const QString id = onlyJournal().header.sittingId;
    const auto progress = [&] {
        EXPECT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(5)));
        SittingRegister reg(m_services.installation.registerSettings,
                            m_services.installation.registerQueueFolder());
        return RoomRegister(reg).progressOf(id);
    };
    const auto expectHeadOfJournal = [&](const SittingProgress& p) {
        const JournalContents journal = onlyJournal();
        EXPECT_EQ(p.journalLines, journal.lineCount);
        EXPECT_EQ(p.journalHash.toLatin1(), journal.lastLineHash);
    };

    // Composed: nothing answered yet, the whole time left.
    std::optional<SittingProgress> p = progress();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->answered, 0);
    EXPECT_EQ(p->questions, 70);
    EXPECT_EQ(p->secondsLeft, testLengthSeconds);
    expectHeadOfJournal(*p);

    // Answers, then twenty seconds of the clock (two clock records): the newest of each is there.
    answer(*sitting, 12);
    p = progress();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->answered, 12);
    expectHeadOfJournal(*p);
    const QDateTime answeredAt = p->heardAt;
    for (int i = 0; i < 20; ++i)
        sitting->session().tick();
    p = progress();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->answered, 12);
    EXPECT_EQ(p->secondsLeft, testLengthSeconds - 20);
    EXPECT_GT(p->heardAt, answeredAt);
    expectHeadOfJournal(*p);
}

// The program stops after ten answers, the last one wrong, and the journal's last line is edited
// before the next start. The block rule finds a changed marker by itself; the register's head
// (the last heartbeat) finds any change of that line. Either way the sitting is only finished
// from the lines before it.
TEST_F(SittingTest, AnEditedLastLineIsFoundByItsBlockOrByTheRegistersHeadAndLeftOut)
{
    {
        std::unique_ptr<Sitting> sitting = newSitting();
        ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("ОНЫНШЫ"))));
        answer(*sitting, 9);
        answer(*sitting, 1, [](int) { return false; });
        ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(5)));
    }
    const QString path = QDir(m_services.installation.journalFolder()).filePath(journalFiles().first());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    const qsizetype last = original.lastIndexOf('\n', original.size() - 2) + 1;
    // Edited as a forger who knows the format would: the line's check sum made again.
    const auto edited = [&](const QByteArray& find, const QByteArray& replace, bool sealAgain = true) {
        QByteArray line = original.mid(last, original.size() - last - 1);
        const qsizetype at = line.indexOf(find);
        EXPECT_GE(at, 0);
        line.replace(at, find.size(), replace);
        if (sealAgain) {
            line.chop(line.size() - line.lastIndexOf(",\"sum\""));
            line = journalformat::sealedLine(line + '}');
        }
        return original.left(last) + line + '\n';
    };
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool foundWithoutRegister;
    };
    const Case cases[] = {
        {"its marker made right", edited("\"marker\":\"-\"", "\"marker\":\"+\""), true},
        {"its answer's text", edited("\"text\":\"", "\"text\":\"*"), false},
        // Not matching its check sum it reads as torn by a power cut: as if removed.
        {"its marker made right, its check sum not", edited("\"marker\":\"-\"", "\"marker\":\"+\"", false),
         false},
    };
    const QDateTime now = QDateTime::currentDateTime();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const QVector<StoppedSitting> alone = findStoppedSittings(m_services.installation, now);
        ASSERT_EQ(alone.size(), 1);
        EXPECT_EQ(alone[0].brokenAtLine, c.foundWithoutRegister ? 11 : 0);
        const QVector<StoppedSitting> held = findStoppedSittings(m_services.installation, now, m_link.get());
        ASSERT_EQ(held.size(), 1);
        EXPECT_EQ(held[0].brokenAtLine, 11);
        EXPECT_FALSE(held[0].canResume);
        EXPECT_EQ(held[0].answered, 9);
    }

    // Finished as it stood: the nine answers before the edited line count, the tenth is not there.
    const QVector<StoppedSitting> stopped = findStoppedSittings(m_services.installation, now, m_link.get());
    ASSERT_EQ(stopped.size(), 1);
    std::unique_ptr<Sitting> sitting = newSitting();
    sitting->takeUp(stopped[0], {SupervisorDecision::FinishAsItStood, true});
    ASSERT_EQ(m_host.resultsCount, 1);
    EXPECT_EQ(m_host.results.answeredCount, 9);
    EXPECT_EQ(m_host.results.journalBreakLine, 11);
    int right = 0;
    for (const int n : m_host.results.rightCounts)
        right += n;
    EXPECT_EQ(right, 9);
}

// A register server that stops answering (paused with SIGSTOP, its connections left open).
class PausedRegister : public SittingTest
{
protected:
    void SetUp() override
    {
        SittingTest::SetUp();
        m_problem = m_server.start();
        if (!m_problem.isEmpty())
            GTEST_SKIP() << m_problem.toStdString();
        useWorkstation(m_server.registerSection(m_server.createDatabase()));
        ASSERT_FALSE(m_link->open().problem);
    }
    void TearDown() override
    {
        if (m_problem.isEmpty())
            m_server.signalAll(SIGCONT);
    }

    int rowsOf(const QString& sittingId)
    {
        SittingRegister reg(m_services.installation.registerSettings,
                            m_services.installation.registerQueueFolder());
        const std::optional<QList<SittingRow>> rows = reg.sittings();
        if (!rows)
            return -1;
        return int(std::count_if(rows->begin(), rows->end(), [&](const SittingRow& row) {
            return row.sittingId == sittingId && row.state == SittingRow::State::Finished;
        }));
    }

    kevo::test::PostgresServer m_server;
    QString m_problem;
};

TEST_F(PausedRegister, NoStepWaitsOnItLongerThanTwoSecondsAndTheRowArrivesOnceWhenItIsBack)
{
    // Paused at the claim: the test begins within the bound, the supervisor is told.
    ASSERT_TRUE(m_server.signalAll(SIGSTOP));
    std::unique_ptr<Sitting> sitting = newSitting();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("ЖЕТІНШІ"))));
    EXPECT_LT(timer.elapsed(), 2600);
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    answer(*sitting, 69);
    ASSERT_TRUE(m_server.signalAll(SIGCONT));
    ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(10)));

    // Paused at the finished row: the results come within the bound, the row waits in the queue.
    ASSERT_TRUE(m_server.signalAll(SIGSTOP));
    timer.restart();
    answer(*sitting, 1);
    EXPECT_LT(timer.elapsed(), 2600 + 1000) << "outputs included";
    ASSERT_EQ(m_host.resultsCount, 1);
    EXPECT_TRUE(m_boxes.boxes.back().text.contains(m_services.installation.registerQueueFolder()))
        << m_boxes.boxes.back().text.toStdString();
    const QString id = onlyJournal().header.sittingId;
    EXPECT_EQ(RegisterQueue(m_services.installation.registerQueueFolder()).count(), 1);

    // Back: the row the register was waiting on arrives, and the queue's copy of it adds nothing.
    ASSERT_TRUE(m_server.signalAll(SIGCONT));
    ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(10)));
    EXPECT_FALSE(m_link->open().problem);
    EXPECT_EQ(rowsOf(id), 1);
    EXPECT_EQ(RegisterQueue(m_services.installation.registerQueueFolder()).count(), 0);
    // ... nor to the item statistics: the sitting's 70 answers are counted once.
    SittingRegister reg(m_services.installation.registerSettings,
                        m_services.installation.registerQueueFolder());
    const auto sums = reg.itemSums();
    ASSERT_TRUE(sums);
    EXPECT_EQ(std::accumulate(sums->begin(), sums->end(), qint64(0),
                              [](qint64 n, const ItemSums& s) { return n + s.answers; }),
              70);
}

TEST_F(PausedRegister, HeartbeatsNeverHoldTheExamineeAndOnlyTheNewestArrives)
{
    std::unique_ptr<Sitting> sitting = newSitting();
    ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("ТОҒЫЗЫНШЫ"))));
    ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(5)));
    const QString id = onlyJournal().header.sittingId;

    // Paused: every answer is on the disk and the next question shown while the register has
    // not taken its heartbeat yet (the link is still busy with the first of them).
    ASSERT_TRUE(m_server.signalAll(SIGSTOP));
    for (int n = 1; n <= 15; ++n) {
        answer(*sitting, 1);
        EXPECT_EQ(onlyJournal().answeredCount(), n);
        EXPECT_EQ(sitting->record().answeredCount, n);
    }
    EXPECT_FALSE(m_link->waitUntilIdle(std::chrono::milliseconds(0)));

    // Back: the heartbeat under way and the newest one arrive; the fourteen between were dropped.
    ASSERT_TRUE(m_server.signalAll(SIGCONT));
    ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(10)));
    SittingRegister reg(m_services.installation.registerSettings,
                        m_services.installation.registerQueueFolder());
    const std::optional<SittingProgress> p = RoomRegister(reg).progressOf(id);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->answered, 15);
    EXPECT_EQ(p->journalHash.toLatin1(), onlyJournal().lastLineHash);
}

} // namespace
} // namespace kevo::testing
