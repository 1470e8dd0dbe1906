// A whole sitting without widgets: a fake test screen, the sample installation's banks, real
// journal, sheet, protocol and register files in a scratch folder, and a real PostgreSQL server
// for the register that stops answering.

#include "banks/bankset.h"
#include "core/fakes.h"
#include "journal/journalformat.h"
#include "journal/journalreader.h"
#include "localisation/languagefile.h"
#include "platform/codepage.h"
#include "register/postgresserver.h"
#include "register/registerqueue.h"
#include "register/roomregister.h"
#include "register/scratchinstallation.h"
#include "register/sittingregister.h"
#include "sitting/admission.h"
#include "sitting/registerlink.h"
#include "sitting/roomview.h"
#include "sitting/samplecopy.h"
#include "sitting/sitting.h"
#include "sitting/sittingfakes.h"
#include "support/pdftools.h"

#include <QCryptographicHash>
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
    // The supervisor waits on the register unless onClaimWait decides.
    ClaimWait waitForClaim(RegisterClaim& claim, const QString& language) override
    {
        claimLanguages << language;
        if (onClaimWait)
            return onClaimWait(claim);
        const auto answer = claim.answer(std::chrono::seconds(10));
        return answer && answer->result != SittingRegister::BeginResult::Unavailable ? ClaimWait::Answered
                                                                                    : ClaimWait::Back;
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
    std::function<ClaimWait(RegisterClaim&)> onClaimWait;
    QStringList claimLanguages; // one for each wait on the register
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
// The golden cycle on the office's signed set, required by the site file: the journal's start
// record, the sheet and the protocol name the set's version. A bank changed after the start check
// starts no further test.
TEST_F(SittingTest, ASignedBankSetIsNamedOnEveryRecordAndAChangedBankStartsNoTest)
{
    const KeyPair office = makeKeyPair();
    const QDir banks(m_services.installation.subdivisionFolder());
    BankSetManifest manifest;
    manifest.version = 3;
    manifest.date = QDate(2027, 1, 1);
    for (const QString& path : bankSetPaths()) {
        QFile bank(banks.filePath(path));
        ASSERT_TRUE(bank.open(QIODevice::ReadOnly)) << path.toStdString();
        manifest.banks << BankSetEntry{path,
                                       QCryptographicHash::hash(bank.readAll(), QCryptographicHash::Sha256)};
    }
    QFile set(banks.filePath(QString::fromLatin1(bankSetFileName)));
    ASSERT_TRUE(set.open(QIODevice::WriteOnly));
    set.write(signBankSet(manifest, office));
    set.close();
    QFile site(m_services.installation.siteFilePath);
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.write("[banks]\npublickey=" + office.publicKey.toHex() + "\nrequired=yes\n");
    site.close();
    m_services.installation = m_workstation->installation();

    std::unique_ptr<Sitting> sitting = newSitting();
    ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("БЕКОВ"), false)));
    answer(*sitting);
    ASSERT_TRUE(sitting->session().finished());
    EXPECT_EQ(m_host.results.bankSet, "3");
    EXPECT_EQ(onlyJournal().header.bankSet, "3");
    ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(5)));
    const std::optional<SittingRow> row = SittingRegister(m_services.installation.registerSettings,
                                                          m_services.installation.registerQueueFolder())
                                              .sittingOfKey(sittingKey(m_host.results.examinee));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->bankSet, "3");
    QFile protocol(m_host.protocolPath);
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fromAnsi(protocol.readAll()).contains("Набор банков вопросов: версия 3"));
    QString missing;
    if (havePopplerTools(&missing))
        EXPECT_TRUE(pdfText(pdfWords(m_host.sheetPath)).contains("Набор банков: версия 3"))
            << pdfText(pdfWords(m_host.sheetPath)).toStdString();

    QFile bank(banks.filePath(QStringLiteral("ru/konst.tst")));
    ASSERT_TRUE(bank.open(QIODevice::ReadWrite));
    bank.seek(10);
    bank.write("#");
    bank.close();
    std::unique_ptr<Sitting> next = newSitting();
    EXPECT_FALSE(next->begin(registrationOf(QStringLiteral("ТОКАЕВ"), false)));
    ASSERT_FALSE(m_boxes.boxes.empty());
    EXPECT_TRUE(m_boxes.boxes.back().text.contains("не совпадают с подписанным набором"));
    EXPECT_EQ(journalFiles().size(), 1);
}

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

    // The room counts it by the nine answers written with its row, not the ten of its last heartbeat.
    const std::optional<QList<RoomLine>> room =
        m_link->room(QDate(2026, 12, 16).startOfDay(), QDateTime::currentDateTime());
    ASSERT_TRUE(room);
    ASSERT_EQ(room->size(), 1);
    EXPECT_EQ(roomCells(room->first(), RoomTexts::read(LanguageFile(m_services.installation.languageFilePath),
                                                       QStringLiteral("ru")))
                  .answered,
              QStringLiteral("9 / 70"));
}

// A sitting whose name the supervisor released while its workstation was away comes back when the
// workstation starts again: it is shown released, resumed only while its name is free (and then
// holds it again), else only finished as it stood; never a second running sitting of one name.
TEST_F(SittingTest, AReleasedSittingThatComesBackIsResumedOnlyWhileItsNameIsFree)
{
    for (const bool takenSince : {false, true}) {
        SCOPED_TRACE(takenSince ? "the name taken since" : "the name free");
        useWorkstation();
        const Installation& installation = m_services.installation;
        std::unique_ptr<Sitting> sitting = newSitting();
        ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("ЖЕТІНШІ"))));
        answer(*sitting, 5);
        ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(5)));
        const QString sittingId = onlyJournal().header.sittingId;
        const QString key = sittingKey(sitting->record().examinee);
        sitting.reset(); // the workstation went down

        // The desk frees the name of a workstation silent for hours; another may take it.
        ASSERT_NO_FATAL_FAILURE(
            kevo::test::heardByRegisterAgo(installation.registerSettings, sittingId, 3 * 3600));
        SittingRegister desk(installation.registerSettings, installation.registerQueueFolder());
        RoomRegister room(desk);
        const QDateTime now = QDateTime::currentDateTime();
        ASSERT_EQ(room.release(key, QStringLiteral("сбой питания"), QStringLiteral("password"), now).result,
                  RoomRegister::ReleaseResult::Released);
        SittingRow other;
        other.examinee = Examinee::fromEntries(u"ЖЕТІНШІ", u"АСАН", u"ЕРЛАНҰЛЫ", u"", QString(), 11);
        other.workstation = QStringLiteral("room-2-desk-9");
        other.start = now;
        if (takenSince) {
            ASSERT_EQ(desk.beginSitting(other).result, SittingRegister::BeginResult::Started);
        }

        const QVector<StoppedSitting> stopped = findStoppedSittings(installation, now, m_link.get());
        ASSERT_EQ(stopped.size(), 1);
        ASSERT_TRUE(stopped[0].release);
        EXPECT_EQ(stopped[0].release->reason, QStringLiteral("сбой питания"));
        EXPECT_EQ(stopped[0].nameTakenSince, takenSince);
        EXPECT_EQ(stopped[0].takenByWorkstation, takenSince ? QStringLiteral("room-2-desk-9") : QString());
        EXPECT_EQ(stopped[0].canResume, !takenSince);
        EXPECT_TRUE(stopped[0].canFinishAsItStood);

        const int resultsBefore = m_host.resultsCount;
        if (!takenSince) {
            sitting = newSitting();
            EXPECT_EQ(sitting->takeUp(stopped[0], {SupervisorDecision::Resume, true}).result,
                      Sitting::TakenUp::Done);
            ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(5)));
            // It holds its name again: nobody starts under it, and the room no longer calls it released.
            EXPECT_EQ(desk.beginSitting(other).result, SittingRegister::BeginResult::AlreadyThere);
            const std::optional<QList<RoomLine>> lines = room.room(QDate(2026, 12, 16).startOfDay(), now);
            ASSERT_TRUE(lines);
            ASSERT_EQ(lines->size(), 1);
            EXPECT_FALSE(lines->first().release);
            EXPECT_EQ(lines->first().state, RoomLine::State::Testing);
            const std::optional<QList<NameRelease>> standing = room.releases(); // kevo-admin list's
            ASSERT_TRUE(standing);
            EXPECT_TRUE(standing->isEmpty());
            answer(*sitting);
            EXPECT_EQ(m_host.resultsCount, resultsBefore + 1);
            EXPECT_EQ(m_host.results.answeredCount, 70);
        } else {
            // Found while the register could not say it was released: resumed, it is refused all the
            // same, since the name is another's.
            const QVector<StoppedSitting> unknowing = findStoppedSittings(installation, now);
            ASSERT_EQ(unknowing.size(), 1);
            EXPECT_FALSE(unknowing[0].release);
            sitting = newSitting();
            EXPECT_EQ(sitting->takeUp(unknowing[0], {SupervisorDecision::Resume, true}).result,
                      Sitting::TakenUp::NameTaken);
            // Resumed all the same (the name taken between the screen and the choice): refused, said why.
            sitting = newSitting();
            const Sitting::TakenUp refused = sitting->takeUp(stopped[0], {SupervisorDecision::Resume, true});
            EXPECT_EQ(refused.result, Sitting::TakenUp::NameTaken);
            EXPECT_EQ(refused.takenByWorkstation, QStringLiteral("room-2-desk-9"));
            EXPECT_TRUE(m_boxes.boxes.back().text.contains(QStringLiteral("room-2-desk-9")))
                << m_boxes.boxes.back().text.toStdString();
            EXPECT_EQ(m_host.resultsCount, resultsBefore);
            // Finished as it stood with the supervisor's consent: its five answers; the name stays
            // with the sitting that took it.
            sitting = newSitting();
            EXPECT_EQ(sitting->takeUp(stopped[0], {SupervisorDecision::FinishAsItStood, true}).result,
                      Sitting::TakenUp::Done);
            EXPECT_EQ(m_host.resultsCount, resultsBefore + 1);
            EXPECT_EQ(m_host.results.answeredCount, 5);
            const std::optional<SittingRow> holder = desk.sittingOfKey(key);
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder->sittingId, other.sittingId);
        }
    }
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
        m_database = m_server.createDatabase();
        useWorkstation(m_server.registerSection(m_database));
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
    QString m_database;
};

TEST_F(PausedRegister, NoStepWaitsOnItLongerThanTwoSecondsAndTheRowArrivesOnceWhenItIsBack)
{
    // Paused at the claim: the supervisor is asked at once and lets the test begin on this
    // workstation's check alone.
    ASSERT_TRUE(m_server.signalAll(SIGSTOP));
    std::unique_ptr<Sitting> sitting = newSitting();
    m_host.onClaimWait = [](RegisterClaim&) { return ClaimWait::GoOnAlone; };
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(sitting->begin(registrationOf(QStringLiteral("ЖЕТІНШІ"))));
    EXPECT_LT(timer.elapsed(), 2600);
    EXPECT_EQ(m_host.claimLanguages, QStringList{"kz"});
    EXPECT_TRUE(m_boxes.boxes.empty());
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

// A busy register: another connection's transaction holds the claims table, as a busy server
// holds it, for as long as the test needs, past any bound of the program's own.
class SlowRegister : public PausedRegister
{
protected:
    // A second workstation on the same register, with its own folders, link, boxes and host.
    struct Workstation
    {
        explicit Workstation(const QString& registerSection) : scratch(registerSection)
        {
            services.installation = scratch.installation();
            services.clock = &clock;
            services.boxes = &boxes;
            services.makePrinter = [] { return std::make_unique<AcceptingPrinter>(); };
            link = std::make_unique<RegisterLink>(services.installation.registerSettings,
                                                  services.installation.registerQueueFolder());
            services.registerLink = link.get();
        }
        std::unique_ptr<Sitting> newSitting()
        {
            view = std::make_unique<FakeTestView>();
            return std::make_unique<Sitting>(services, host, random, view.get());
        }

        ScratchWorkstation scratch;
        SteppingClock clock;
        FakeBoxes boxes;
        FixedRandom random;
        RecordingHost host;
        SittingServices services;
        std::unique_ptr<RegisterLink> link;
        std::unique_ptr<FakeTestView> view;
    };

    void SetUp() override
    {
        PausedRegister::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_section = m_server.registerSection(m_database);
        m_second = std::make_unique<Workstation>(m_section);
        ASSERT_FALSE(m_second->link->open().problem);
    }
    void TearDown() override
    {
        releaseClaims();
        if (QSqlDatabase::contains(holderConnection))
            QSqlDatabase::removeDatabase(holderConnection);
        PausedRegister::TearDown();
    }

    void holdClaims()
    {
        const RegisterSettings& s = m_services.installation.registerSettings;
        QSqlDatabase db = QSqlDatabase::contains(holderConnection)
                              ? QSqlDatabase::database(holderConnection)
                              : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), holderConnection);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.exec(QStringLiteral("LOCK TABLE sitting_claims IN EXCLUSIVE MODE")));
        m_holding = true;
    }
    void releaseClaims()
    {
        if (!m_holding)
            return;
        QSqlQuery q(QSqlDatabase::database(holderConnection));
        EXPECT_TRUE(q.exec(QStringLiteral("COMMIT")));
        m_holding = false;
    }

    // The register's rows of a name.
    QList<SittingRow> rowsOfName(const QString& surname)
    {
        SittingRegister reg(m_services.installation.registerSettings,
                            m_services.installation.registerQueueFolder());
        QList<SittingRow> found;
        for (const SittingRow& row : reg.sittings().value_or(QList<SittingRow>{})) {
            if (row.examinee.surname == surname)
                found << row;
        }
        return found;
    }

    static constexpr const char* holderConnection = "kevo-test-claims-holder";
    QString m_section;
    std::unique_ptr<Workstation> m_second;
    bool m_holding = false;
};

// Both workstations take one name while the register is too busy to answer for seconds: each
// waits on its claim (its host is asked; nothing starts on the folder's check alone), and once
// the register answers exactly one test starts; the other is told where the name was taken.
TEST_F(SlowRegister, TwoWorkstationsWaitingOnOneNameOnlyOneStarts)
{
    const Registration registration = registrationOf(QStringLiteral("ОНЫНШЫ"));
    std::unique_ptr<Sitting> first = newSitting();
    std::unique_ptr<Sitting> second = m_second->newSitting();
    ASSERT_NO_FATAL_FAILURE(holdClaims());
    bool secondStarted = false;
    m_host.onClaimWait = [&](RegisterClaim& claim) {
        // The second workstation starts the same name while the first one's claim waits.
        secondStarted = second->begin(registration);
        return claim.answer(std::chrono::seconds(10)) ? ClaimWait::Answered : ClaimWait::Back;
    };
    m_second->host.onClaimWait = [&](RegisterClaim& claim) {
        releaseClaims(); // both claims wait: the register answers them now
        return claim.answer(std::chrono::seconds(10)) ? ClaimWait::Answered : ClaimWait::Back;
    };
    const bool firstStarted = first->begin(registration);

    EXPECT_EQ(m_host.claimLanguages, QStringList{"kz"});
    EXPECT_EQ(m_second->host.claimLanguages, QStringList{"kz"});
    ASSERT_NE(firstStarted, secondStarted) << "exactly one test starts";
    FakeBoxes& refused = firstStarted ? m_second->boxes : m_boxes;
    ASSERT_EQ(refused.boxes.size(), 1u);
    EXPECT_TRUE(refused.boxes[0].text.contains(QStringLiteral("басқа жұмыс орнында")))
        << refused.boxes[0].text.toStdString();
    EXPECT_TRUE((firstStarted ? m_boxes : m_second->boxes).boxes.empty());

    ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(10)));
    ASSERT_TRUE(m_second->link->waitUntilIdle(std::chrono::seconds(10)));
    const QList<SittingRow> rows = rowsOfName(QStringLiteral("ОНЫНШЫ"));
    ASSERT_EQ(rows.size(), 1);
    const Installation& running = (firstStarted ? m_services : m_second->services).installation;
    const QVector<JournalContents> journals = findUnfinishedJournals(running.journalFolder());
    ASSERT_EQ(journals.size(), 1);
    EXPECT_EQ(rows[0].sittingId, journals[0].header.sittingId);
    EXPECT_TRUE(
        findUnfinishedJournals((firstStarted ? m_second->services : m_services).installation.journalFolder())
            .isEmpty());
    SittingRegister reg(m_services.installation.registerSettings,
                        m_services.installation.registerQueueFolder());
    EXPECT_TRUE(reg.doubleStarts().value_or(QList<DoubleStart>{{}}).isEmpty());
}

// One workstation's claim waits on the busy register and its supervisor decides: each decision
// is kept once the register answers.
TEST_F(SlowRegister, TheSupervisorsDecisionOnAWaitingClaimIsKept)
{
    struct Case
    {
        const char* surname;
        bool nameHeld;      // another workstation's sitting holds the name already
        ClaimWait decision; // Answered: waits on until the register answers
        bool starts;
    };
    const Case cases[] = {
        {"БІРІНШІ", true, ClaimWait::GoOnAlone, true},
        {"ЕКІНШІ", true, ClaimWait::Answered, false},
        {"ҮШІНШІ", false, ClaimWait::Back, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surname);
        const QString surname = QString::fromUtf8(c.surname);
        SittingRegister reg(m_services.installation.registerSettings,
                            m_services.installation.registerQueueFolder());
        SittingRow other;
        if (c.nameHeld) {
            other.examinee = {surname, QStringLiteral("АСАН"), QStringLiteral("ЕРЛАНҰЛЫ"), {}, {}, 11};
            other.workstation = QStringLiteral("room-2-desk-7");
            other.start = QDateTime::currentDateTime();
            ASSERT_EQ(reg.beginSitting(other).result, SittingRegister::BeginResult::Started);
        }
        ASSERT_NO_FATAL_FAILURE(holdClaims());
        QString claimedId;
        m_host.onClaimWait = [&](RegisterClaim& claim) {
            claimedId = claim.row().sittingId;
            if (c.decision != ClaimWait::Answered)
                return c.decision;
            releaseClaims();
            return claim.answer(std::chrono::seconds(10)) ? ClaimWait::Answered : ClaimWait::Back;
        };
        m_boxes.boxes.clear();
        std::unique_ptr<Sitting> sitting = newSitting();
        EXPECT_EQ(sitting->begin(registrationOf(surname)), c.starts);
        releaseClaims();
        ASSERT_TRUE(m_link->waitUntilIdle(std::chrono::seconds(10)));
        ASSERT_FALSE(claimedId.isEmpty()) << "the supervisor was asked";

        QStringList rowIds;
        for (const SittingRow& row : rowsOfName(surname))
            rowIds << row.sittingId;
        QStringList doubled;
        for (const DoubleStart& d : reg.doubleStarts().value_or(QList<DoubleStart>{}))
            doubled << d.sittingId;
        QStringList journalIds;
        for (const JournalContents& j : findUnfinishedJournals(m_services.installation.journalFolder()))
            journalIds << j.header.sittingId;
        EXPECT_EQ(journalIds.contains(claimedId), c.starts);
        // A test that runs has its row in the register; one begun on a held name is a double start.
        EXPECT_EQ(rowIds.contains(claimedId), c.starts);
        EXPECT_EQ(doubled.contains(claimedId), c.starts);
        if (c.nameHeld)
            EXPECT_EQ(reg.sittingOfKey(other.sittingKey)->sittingId, other.sittingId)
                << "the name stays held";
        if (c.decision == ClaimWait::Answered) {
            ASSERT_EQ(m_boxes.boxes.size(), 1u);
            EXPECT_TRUE(m_boxes.boxes[0].text.contains(QStringLiteral("room-2-desk-7")));
        } else {
            EXPECT_TRUE(m_boxes.boxes.empty());
        }
        if (c.decision == ClaimWait::Back) {
            // Sent back, the name is free: the claim the register granted late was taken back.
            EXPECT_TRUE(rowIds.isEmpty());
            m_host.onClaimWait = nullptr;
            EXPECT_TRUE(newSitting()->begin(registrationOf(surname)));
        }
    }
}

} // namespace
} // namespace kevo::testing
