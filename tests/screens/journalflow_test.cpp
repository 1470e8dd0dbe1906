/*
 * Drives the exam screens with simulated clicks and checks what each sitting leaves on disk: the
 * hash-chained journal, the protocol, the sheet and the register's rows. A sitting goes from the
 * registration screen through the test to the results; resetting m_program stands for a kill, and
 * the next makeRegistration() for a restart on the same output folder. That call finds stopped
 * sittings and consults m_supervisor before it returns, so the callback has to be set first. The
 * fixture's callbacks, boxes, jobs and scratch installation outlive m_program, which lets a test
 * compare the state before and after a stop.
 */
#include "screensfixture.h"

#include "journal/journalformat.h"
#include "journal/journalreader.h"
#include "journal/journalrecords.h"
#include "localisation/languagefile.h"
#include "platform/codepage.h"
#include "register/roomregister.h"
#include "register/scratchinstallation.h"
#include "register/sittingregister.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kevo;
using namespace kevo::testing;

namespace {

// Gives answerAll a predicate that is true on calls 1, 3, 5 and false on calls 2, 4, 6. Each call
// of everyOther() makes a fresh counter, so every run starts with true.
std::function<bool(const QString&, int)> everyOther()
{
    // The counter is shared because std::function may be copied: copies made on the way to the
    // caller go on with one count instead of each starting again at zero.
    auto count = std::make_shared<int>(0);
    return [count](const QString&, int) { return (*count)++ % 2 == 0; };
}

// The lines of a written protocol.
QStringList protocolFileLines(const QString& path)
{
    // A file that can't be opened gives an empty list, so a missing protocol shows up in the
    // caller's comparison or size check.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file ending in a line break splits into one empty item too many: "a\r\nb\r\n" gives "a",
    // "b" and "". The empty item is dropped below, so last() is the last written line; an empty
    // line before it would stay.
    QStringList lines = fromAnsi(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Returns full paths sorted by name, and an empty list when the folder doesn't exist. Callers
// check the size or take value(0), which is an empty string if there is no journal.
QStringList journalFiles(const QString& outputDir)
{
    QStringList paths;
    const QDir folder(journalFolder(outputDir));
    for (const QString& name : folder.entryList({QStringLiteral("*.journal")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

} // namespace

using JournalFlow = ScreensTest;

// Compares the journal read back from disk with the record the results screen holds, so the two
// are checked against each other and not against fixed answers.
TEST_F(JournalFlow, ACycleThroughTheScreensLeavesAFinishedJournalWithEveryAnswerOfTheRecord)
{
    makeRegistration();
    fillIn("иванов", "иван", "иванович", 5, "инспектор");
    pressStart();
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);
    // A postponement on the way: the journal follows the screen's order, not the bank's.
    QTest::mouseClick(child<QPushButton>(test, "btnPrev"), Qt::LeftButton);
    // One question has already been postponed, so answerAll begins at the second question and the
    // first comes up again later.
    answerAll(everyOther());
    ResultsScreen* results = resultsScreen();
    ASSERT_NE(results, nullptr);
    const ExamRecord& record = results->record();

    const QStringList files = journalFiles(m_install.outputDir());
    ASSERT_EQ(files.size(), 1);
    const JournalContents journal = readJournal(files.first());
    EXPECT_TRUE(journal.readError.isEmpty()) << journal.readError.toStdString();
    // Lines are counted from one in a reported break, so zero means that the chain is whole.
    EXPECT_EQ(journal.chainBreakLine, 0) << journal.chainBreakReason.toStdString();
    EXPECT_TRUE(journal.finished);
    EXPECT_TRUE(journal.resultsMade);
    EXPECT_EQ(journal.endReason, EndReason::LastAnswer);
    EXPECT_EQ(journal.endTimeText, record.endTime);
    EXPECT_EQ(journal.header.examinee.surname, "ИВАНОВ");
    EXPECT_EQ(journal.header.language, "kz");
    EXPECT_EQ(journal.header.startTimeText, record.startTime);
    ASSERT_EQ(journal.header.questions.size(), 70);
    // The journal's questions are in the order of this sitting. The first string of each is its
    // tag line, so equal tag lines at equal indexes tie journal indexes to record indexes for the
    // checks below.
    for (int q = 0; q < 70; ++q)
        EXPECT_EQ(journal.header.questions[q].first(), record.questions[q].tagLine()) << q;
    // Questions are numbered from zero in the journal: the click on btnPrev postponed index 0.
    EXPECT_EQ(journal.postponements, QVector<int>{0});
    ASSERT_EQ(journal.answeredCount(), 70);
    // Seventy answers, each within 0 to 69 and none repeated, mean that every question was
    // answered exactly once. The range check is an ASSERT because the index is used on
    // record.answers right after it.
    QSet<int> seen;
    for (const JournalAnswer& given : journal.answers) {
        ASSERT_TRUE(given.question >= 0 && given.question < 70);
        EXPECT_FALSE(seen.contains(given.question)) << given.question;
        seen.insert(given.question);
        const GivenAnswer& kept = record.answers[given.question];
        EXPECT_EQ(given.slot, kept.slot) << given.question;
        EXPECT_EQ(given.text, kept.text) << given.question;
        EXPECT_EQ(given.marker, QString(kept.marker)) << given.question;
    }
    // The first answer given is to the second question: the first was postponed.
    EXPECT_EQ(journal.answers.first().question, 1);
    // The box about an incomplete journal begins with this word, so its absence shows that the
    // writing went through without a complaint to the user.
    for (const ShownBox& box : m_boxes.shown)
        EXPECT_FALSE(box.text.contains("Журнал")) << box.text.toStdString();
}

// The parameter is the number of lines cut from the end of a complete journal before the program
// is started again.
class ResultsLost : public ScreensTest, public ::testing::WithParamInterface<int>
{
};

// The program stopped after the end record (1 line lost: the results record) or after the last
// answer, before the end record (2 lines lost).
TEST_P(ResultsLost, ResultsLostToAStopAfterTheLastAnswerAreMadeAgainAtTheNextStart)
{
    const int linesLost = GetParam();
    makeRegistration();
    fillIn("иванов", "иван", "иванович", 5, "инспектор");
    pressStart();
    answerAll(everyOther());
    ASSERT_NE(resultsScreen(), nullptr);
    // Held by value, like the two paths below: they are compared after the program that made them
    // has been destroyed.
    const ExamRecord record = resultsScreen()->record();
    const QString sheet = resultsScreen()->sheetPath();
    const QString protocolPath = resultsScreen()->protocolPath();
    const QStringList written = protocolFileLines(protocolPath);
    m_program.reset();
    flushReleases();

    const QString path = journalFiles(m_install.outputDir()).value(0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (int i = 0; i < linesLost; ++i) {
        ASSERT_TRUE(bytes.endsWith('\n'));
        // Cuts the last line and keeps the line break before it. The search starts at size - 2 to
        // step over the final break: for "a\nbc\n" of 5 bytes it finds index 1, chops 5 - 1 - 1 =
        // 3 bytes and leaves "a\n". A remaining text without a final break would be a half-written
        // line, which is a different case.
        bytes.chop(bytes.size() - 1 - bytes.lastIndexOf('\n', bytes.size() - 2));
    }
    // Reading left the position at the end. Truncating to zero also brings the position back to
    // the start, so the shortened text is written from the first byte.
    file.resize(0);
    file.write(bytes);
    file.close();
    // With the sheet and the protocol gone and the job list emptied, whatever is found after the
    // restart must have been made by the restart.
    ASSERT_TRUE(QFile::remove(sheet));
    ASSERT_TRUE(QFile::remove(protocolPath));
    m_jobs->clear();

    int asked = 0;
    // Counts the questions put to the supervisor; the count must stay at zero, so the decision
    // returned here plays no part.
    m_supervisor = [&](const StoppedSitting&) {
        ++asked;
        return SupervisorDecision{};
    };
    // The restart itself makes the results: when this returns, the results screen is already up
    // and the registration screen hidden, with no click in between.
    makeRegistration();
    EXPECT_EQ(asked, 0); // nothing to decide: the test was over
    ResultsScreen* results = resultsScreen();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(registration().isVisible());
    EXPECT_TRUE(QFileInfo::exists(sheet));
    EXPECT_EQ(m_jobs->size(), 1);
    QStringList remade = protocolFileLines(protocolPath);
    // With one line lost the end record is still there and carries the end time, so the whole
    // record must match, that time included.
    if (linesLost == 1) {
        EXPECT_EQ(results->record(), record);
    } else {
        // The end is the last answer's time, within the second the end record would have had.
        ExamRecord expected = record;
        // Taking over the new end time leaves every other field of the record under comparison.
        expected.endTime = results->record().endTime;
        EXPECT_EQ(results->record(), expected);
        // The end time is the protocol's third line, index 2. It is checked against the new record
        // first and then replaced by the old text, so that the comparison of all lines below can
        // still be exact.
        EXPECT_EQ(remade.value(2), results->record().endTime);
        remade[2] = written.value(2);
    }
    EXPECT_EQ(remade, written); // the protocol the test wrote
    // The restart has to complete the journal as well as the files: the cut records are back, and
    // the added lines continue the chain without a break.
    const JournalContents journal = readJournal(path);
    EXPECT_TRUE(journal.finished);
    EXPECT_EQ(journal.endReason, EndReason::LastAnswer);
    EXPECT_TRUE(journal.resultsMade);
    EXPECT_EQ(journal.chainBreakLine, 0) << journal.chainBreakReason.toStdString();

    QTest::mouseClick(child<QPushButton>(results, "btnClose"), Qt::LeftButton);
    flushReleases();
    EXPECT_TRUE(registration().isVisible());
}

// Three lines would also take away the last answer, so the test would no longer be over and the
// supervisor would have to be asked. Such a case doesn't belong to this suite.
INSTANTIATE_TEST_SUITE_P(LinesLost, ResultsLost, ::testing::Values(1, 2));

// Covers both answers to the same failure in one program: the first press of Start is refused, the
// second goes ahead without a working journal.
TEST_F(JournalFlow, AJournalThatCannotBeStartedIsPutToTheSupervisorBeforeTheFirstQuestion)
{
    // A file where the journal folder should be.
    QDir().mkpath(m_install.outputDir());
    // An empty file under the folder's own name makes creating the folder fail, while the rest of
    // the output folder stays writable for the results.
    QFile blocker(journalFolder(m_install.outputDir()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The supervisor says no: no test, the registration screen keeps the entries.
    QStringList reasons;
    // The list of reasons is kept across both callbacks, so its size tells how often the
    // supervisor was asked: one after the first press, two after the second.
    m_withoutJournal = [&](const QString& reason) {
        reasons << reason;
        return false;
    };
    makeRegistration();
    fillIn("петров", "пётр", "петрович", 5, "инспектор");
    pressStart();
    flushReleases();
    EXPECT_EQ(testScreen(), nullptr);
    ASSERT_EQ(reasons.size(), 1);
    // Just the beginning is compared, up to the failed step; what follows it depends on the
    // scratch installation.
    EXPECT_TRUE(reasons[0].startsWith(QStringLiteral(
        "Журнал экзамена не может быть начат: папка или файл не найдены — проверьте путь (make folder ")))
        << reasons[0].toStdString();
    EXPECT_TRUE(registration().isVisible());
    EXPECT_EQ(child<QLineEdit>(&registration(), "EdSerName")->text(), "ПЕТРОВ");

    // The supervisor lets it run: the test goes on, and the results say its journal is incomplete.
    m_withoutJournal = [&](const QString& reason) {
        reasons << reason;
        return true;
    };
    // Pressed without filling in again: the entries kept after the refusal are enough to start.
    pressStart();
    ASSERT_NE(testScreen(), nullptr);
    EXPECT_EQ(reasons.size(), 2);
    answerAll(everyOther());
    ASSERT_NE(resultsScreen(), nullptr);
    // Other boxes may appear during the run, so a single matching one among them is enough.
    bool told = false;
    for (const ShownBox& box : m_boxes.shown)
        told = told || (box.text.startsWith("Журнал экзамена неполон: ") && box.text.contains("journal"));
    EXPECT_TRUE(told);
}

namespace {

// A journal of another workstation, as its writer would have left it: the start and one
// postponement, the last written at lastRecord.
void writeOtherWorkstationsJournal(const QString& folder, const QString& surname, const QDateTime& lastRecord)
{
    JournalHeader header;
    header.programVersion = programVersion();
    // The suffix makes the name differ from this workstation's own, which is what marks the
    // journal as somebody else's.
    header.workstation = workstationName() + QStringLiteral("-other");
    header.examinee = {surname, "ПЁТР", "ПЕТРОВИЧ", "ИНСПЕКТОР", "сержант", 3};
    header.language = "ru";
    header.startTime = lastRecord.addSecs(-60);
    header.startTimeText = "09:00:00";
    header.secondsLeft = 4140;
    for (int q = 0; q < 70; ++q)
        header.questions.append({"[konst]", QStringLiteral("konst question %1").arg(q + 1),
                                 QStringLiteral("+right konst %1").arg(q + 1), "-wrong", "\\/"});
    QJsonObject start = journalformat::headerObject(header);
    start["seq"] = 0;
    start["prev"] = "";
    start["at"] = journalformat::timeText(header.startTime);
    // These exact bytes are hashed and written. Serialising the object again with another layout
    // would change the hash and break the chain at the second line.
    const QByteArray first = QJsonDocument(start).toJson(QJsonDocument::Compact);
    // The second line carries the hash of the first, taken without its line break. Its time is the
    // age of the whole journal, as no later record follows.
    const QJsonObject postpone{{"seq", 1},
                               {"prev", QString::fromLatin1(journalformat::lineHash(first))},
                               {"at", journalformat::timeText(lastRecord)},
                               {"type", "postpone"},
                               {"question", 0},
                               {"left", 4100}};
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(surname + ".journal"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(first + '\n' + QJsonDocument(postpone).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace

// Both journals lack an end and differ in the age of the last record: 5 seconds against 600. Both
// are counted as unfinished, yet the supervisor is asked about the older one alone.
TEST_F(JournalFlow, AnotherWorkstationsRunningSittingIsLeftToItAndAStoppedOneIsTakenUp)
{
    // An output folder shared with another workstation: one of its sittings is running (its last
    // record a few seconds old), one stopped ten minutes ago.
    const QString folder = journalFolder(m_install.outputDir());
    // Read once, so both ages are measured from the same moment. UTC keeps them clear of the local
    // time zone.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writeOtherWorkstationsJournal(folder, "ИДЁТ", now.addSecs(-5));
    writeOtherWorkstationsJournal(folder, "СТОИТ", now.addSecs(-600));
    ASSERT_EQ(findUnfinishedJournals(folder).size(), 2);

    QStringList asked;
    m_supervisor = [&](const StoppedSitting& journal) {
        asked << journal.examinee.surname;
        return SupervisorDecision{};
    };
    makeRegistration();
    EXPECT_EQ(asked, QStringList{"СТОИТ"});
    EXPECT_TRUE(registration().isVisible());

    // The running sitting's name is still refused here.
    fillIn("идёт", "пётр", "петрович", 3, "инспектор");
    pressStart();
    EXPECT_EQ(testScreen(), nullptr);
    ASSERT_FALSE(m_boxes.shown.isEmpty());
    EXPECT_EQ(m_boxes.shown.last().text, "Вы уже сдавали экзамен!!!");
}

// The name is what counts: surname, first name and patronymic together. Another grade and post
// don't get a repeat through, while another patronymic alone is a different person.
TEST_F(JournalFlow, ANameWithAnInterruptedSittingIsRefusedLikeARepeatAndOtherNamesStart)
{
    // The first program is killed in the middle of the test: its journal has no end.
    makeRegistration();
    fillIn("иванов", "иван", "иванович", 5, "инспектор");
    pressStart();
    ASSERT_NE(testScreen(), nullptr);
    QTest::mouseClick(child<QPushButton>(testScreen(), "btnPrev"), Qt::LeftButton);
    m_program.reset();
    flushReleases();

    makeRegistration();
    // Emptied after the restart, so that the single box expected below can come from nothing but
    // the press of Start.
    m_boxes.shown.clear();
    fillIn(" Иванов ", "ИВАН", "иванович ", 3, "сержант"); // the same name, typed otherwise
    pressStart();
    EXPECT_EQ(testScreen(), nullptr);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.first().text, "Вы уже сдавали экзамен!!!");
    EXPECT_TRUE(registration().isVisible());

    m_boxes.shown.clear();
    // Emptied so that nothing of the refused entry can mix with the next one.
    for (const char* edit : {"EdSerName", "EdName", "EdLastName", "EdDolzhnost"})
        child<QLineEdit>(&registration(), edit)->clear();
    fillIn("иванов", "иван", "петрович", 5, "инспектор");
    pressStart();
    EXPECT_NE(testScreen(), nullptr);
    EXPECT_TRUE(m_boxes.shown.isEmpty());
}

namespace {

// Answers the question on screen with its first answer.
void answerOne(TestScreen* test)
{
    for (int i = 2; i <= 6; ++i) {
        auto* rb = test->findChild<QAbstractButton*>(QStringLiteral("Rb%1").arg(i));
        // isVisibleTo asks whether the button is hidden within the test screen, whatever the state
        // of the screen itself.
        if (rb && rb->isVisibleTo(test)) {
            QTest::mouseClick(rb, Qt::LeftButton);
            break;
        }
    }
    QTest::mouseClick(test->findChild<QPushButton*>(QStringLiteral("btnNext")), Qt::LeftButton);
}

} // namespace

// Starts its tests from the same half-done sitting: questions 0 to 4 answered, question 5
// postponed, and a journal without an end record. Tests set m_supervisor after the interruption
// and before the restart.
class InterruptedSitting : public ScreensTest
{
protected:
    // A first program answers five questions, postpones one, and is killed.
    void interruptAfterFiveAnswers()
    {
        makeRegistration();
        fillIn("иванов", "иван", "иванович", 5, "инспектор");
        pressStart();
        TestScreen* test = testScreen();
        ASSERT_NE(test, nullptr);
        for (int i = 0; i < 5; ++i)
            answerOne(test);
        QTest::mouseClick(child<QPushButton>(test, "btnPrev"), Qt::LeftButton);
        // Copied after the postponement and before the reset: later it would be read from a
        // destroyed screen, earlier it would lack the last change of the current question.
        before = test->record();
        m_program.reset();
        flushReleases();
    }

    // Reads the journal anew on each call, so it shows the file as it is at that moment. A
    // function with a return value can't use ASSERT, hence the EXPECT and the empty contents when
    // there is no file.
    JournalContents onlyJournal()
    {
        const QStringList files = journalFiles(m_install.outputDir());
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? JournalContents() : readJournal(files.first());
    }

    // The record as the killed program last held it, against which the resumed or finished sitting
    // is compared.
    ExamRecord before;
};

TEST_F(InterruptedSitting, ResumedTheSameQuestionsAnswersQuestionOnScreenAndTimeGoOnToTheEnd)
{
    interruptAfterFiveAnswers();
    int asked = 0;
    m_supervisor = [&](const StoppedSitting& journal) {
        ++asked;
        EXPECT_EQ(journal.answered, 5);
        EXPECT_EQ(journal.examinee.surname, "ИВАНОВ");
        // The second value says whether the password was given: true is recorded as the consent
        // Password, false as ConfirmedNoPassword.
        return SupervisorDecision{SupervisorDecision::Resume, true};
    };
    makeRegistration();
    EXPECT_EQ(asked, 1);
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    EXPECT_FALSE(registration().isVisible());
    const ExamRecord& resumed = test->record();
    EXPECT_EQ(resumed.questions, before.questions);
    EXPECT_EQ(resumed.answers, before.answers);
    EXPECT_EQ(resumed.currentQuestion, before.currentQuestion);
    EXPECT_EQ(resumed.answeredCount, 5);
    EXPECT_EQ(resumed.rightCounts, before.rightCounts);
    // The clock goes on from where it stopped; the time between the kill and the restart isn't
    // taken from the examinee.
    EXPECT_EQ(resumed.secondsLeft, before.secondsLeft);
    EXPECT_EQ(child<QPlainTextEdit>(test, "mem_vopros")->toPlainText(),
              before.questions[before.currentQuestion].question());

    // With 5 of 70 answered, 65 answers are left. The limit of 100 ends the loop if the test never
    // finishes, so a failure is reported instead of a hang.
    for (int i = 0; i < 100 && !test->session().finished(); ++i)
        answerOne(test);
    ASSERT_NE(resultsScreen(), nullptr);
    const ExamRecord finished = resultsScreen()->record();
    for (int q = 0; q < 70; ++q) {
        // Answers given before the kill must come through unchanged; the others were given after
        // it and have nothing to be compared with.
        if (before.answers[q].answered) {
            EXPECT_EQ(finished.answers[q], before.answers[q]) << q;
        }
    }
    const JournalContents journal = onlyJournal();
    EXPECT_EQ(journal.chainBreakLine, 0) << journal.chainBreakReason.toStdString();
    EXPECT_TRUE(journal.finished);
    EXPECT_EQ(journal.endReason, EndReason::LastAnswer);
    // One journal holds the answers from both runs, 5 and 65: the resumed sitting appends to its
    // file and starts no second one, which onlyJournal() checks too.
    EXPECT_EQ(journal.answeredCount(), 70);
    ASSERT_EQ(journal.interruptions.size(), 1);
    EXPECT_TRUE(journal.interruptions.first().resumed);
    EXPECT_EQ(journal.interruptions.first().consent, SupervisorConsent::Password);

    // The interruption is on the record: after the protocol's last line, and on the sheet.
    ASSERT_EQ(finished.interruptions.size(), 1);
    EXPECT_TRUE(finished.interruptions.first().resumed);
    EXPECT_EQ(finished.interruptions.first().consent, SupervisorConsent::Password);
    EXPECT_EQ(finished.interruptions.first().from, journal.interruptions.first().from);
    EXPECT_LE(finished.interruptions.first().to, journal.interruptions.first().to);
    const QStringList protocol = protocolFileLines(resultsScreen()->protocolPath());
    ASSERT_GE(protocol.size(), 2);
    // This line ends a protocol without interruptions; the line about the break is added after it
    // and leaves the rest in place.
    EXPECT_EQ(protocol[protocol.size() - 2], "\\/");
    EXPECT_TRUE(protocol.last().startsWith("Перерыв: с ")) << protocol.last().toStdString();
    EXPECT_TRUE(protocol.last().endsWith(", экзамен продолжен")) << protocol.last().toStdString();

    // The register's row begun before the interruption is the one finished: no second row, none
    // left running.
    const LanguageFile texts(m_install.path("lang/lang.ini"));
    // Opened here separately from the program's own access, so the rows are read as they were
    // stored.
    const std::unique_ptr<SittingRegister> sittings = SittingRegister::open(texts, m_install.outputDir());
    const std::optional<QList<SittingRow>> rows = sittings->sittings();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().state, SittingRow::State::Finished);
    EXPECT_EQ(rows->first().sittingId, journal.header.sittingId);
    // The register keeps the same sentence as the protocol's last line, so a change of its wording
    // has to reach both.
    EXPECT_EQ(rows->first().interruptions, protocol.last());

    // Closing the results brings the registration screen, with nothing left to supervise.
    QTest::mouseClick(child<QPushButton>(resultsScreen(), "btnClose"), Qt::LeftButton);
    flushReleases();
    EXPECT_TRUE(registration().isVisible());
}

TEST_F(InterruptedSitting, FinishedAsItStoodMakesTheResultsFromTheAnswersGiven)
{
    interruptAfterFiveAnswers();
    m_supervisor = [](const StoppedSitting&) {
        return SupervisorDecision{SupervisorDecision::FinishAsItStood, false};
    };
    makeRegistration();
    ResultsScreen* results = resultsScreen();
    ASSERT_NE(results, nullptr);
    const ExamRecord& record = results->record();
    EXPECT_EQ(record.answeredCount, 5);
    // The whole list is compared, unanswered questions included: finishing adds no answers for
    // them.
    EXPECT_EQ(record.answers, before.answers);
    EXPECT_EQ(record.rightCounts, before.rightCounts);
    EXPECT_FALSE(record.overallVerdict.isEmpty());
    EXPECT_FALSE(record.passed); // 65 questions count as not right
    EXPECT_TRUE(QFileInfo::exists(results->sheetPath()));
    EXPECT_TRUE(QFileInfo::exists(results->protocolPath()));

    const JournalContents journal = onlyJournal();
    EXPECT_TRUE(journal.finished);
    EXPECT_EQ(journal.endReason, EndReason::FinishedAsItStood);
    ASSERT_EQ(journal.interruptions.size(), 1);
    EXPECT_FALSE(journal.interruptions.first().resumed);
    EXPECT_EQ(journal.interruptions.first().consent, SupervisorConsent::ConfirmedNoPassword);
    ASSERT_EQ(record.interruptions.size(), 1);
    EXPECT_FALSE(record.interruptions.first().resumed);
    EXPECT_EQ(record.interruptions.first().consent, SupervisorConsent::ConfirmedNoPassword);
    // The ending names both the outcome and the missing password, so the decision's second value,
    // false here, is visible to whoever reads the protocol.
    EXPECT_TRUE(
        protocolFileLines(results->protocolPath())
            .last()
            .endsWith(", экзамен завершён как есть (пароль руководителя не задан, решение подтверждено)"));

    QTest::mouseClick(child<QPushButton>(results, "btnClose"), Qt::LeftButton);
    flushReleases();
    EXPECT_TRUE(registration().isVisible());
}

TEST_F(InterruptedSitting, AnAlteredJournalIsOnlyFinishedFromTheLinesBeforeTheBreakAndSaysWhere)
{
    interruptAfterFiveAnswers();
    // One byte changed in the third answer's line.
    const QString path = journalFiles(m_install.outputDir()).value(0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QList<QByteArray> lines = file.readAll().split('\n');
    int third = -1;
    for (int i = 0, answers = 0; i < lines.size() && third < 0; ++i) {
        if (lines[i].contains("\"answer\"") && ++answers == 3)
            third = i;
    }
    ASSERT_GE(third, 0);
    // The added space leaves the JSON with the same meaning, so the line still parses to the same
    // answer. The change can be noticed through the hash of the line's bytes alone.
    lines[third].replace("\"slot\":", "\"slot\": ");
    file.resize(0);
    // split and join use the same separator, and the empty item after the final line break is
    // kept, so the other lines go back byte for byte.
    file.write(lines.join('\n'));
    file.close();

    int asked = 0;
    m_supervisor = [&](const StoppedSitting& journal) {
        ++asked;
        EXPECT_FALSE(journal.canResume);
        EXPECT_TRUE(journal.canFinishAsItStood);
        // A resume chosen anyway is not carried out.
        return SupervisorDecision{
            asked == 1 ? SupervisorDecision::Resume : SupervisorDecision::FinishAsItStood, true};
    };
    // The refused resume leaves the journal unfinished, with neither a test nor results, so the
    // next start puts the same sitting to the supervisor again.
    makeRegistration();
    EXPECT_EQ(testScreen(), nullptr);
    EXPECT_TRUE(registration().isVisible());

    m_program.reset();
    flushReleases();
    makeRegistration();
    ASSERT_EQ(asked, 2);
    ResultsScreen* results = resultsScreen();
    ASSERT_NE(results, nullptr);
    const ExamRecord& record = results->record();
    // The altered third answer is left out along with those after it, although its content still
    // reads correctly.
    EXPECT_EQ(record.answeredCount, 2); // the answers before the altered line
    EXPECT_EQ(record.journalBreakLine, third + 1);
    const QStringList protocol = protocolFileLines(results->protocolPath());
    EXPECT_EQ(
        protocol.last(),
        QStringLiteral("Журнал экзамена изменён со строки %1: ответы после неё не учтены").arg(third + 1));
}

// The supervisor's desk released the killed workstation's name; when the workstation starts
// again the supervisor is told so and chooses to resume, but another workstation took the name a
// moment before: the choice is refused with a box and put again, with Finish alone.
TEST_F(InterruptedSitting, AReleasedSittingWhoseNameIsTakenMeanwhileIsOnlyFinishedAsItStood)
{
    interruptAfterFiveAnswers();
    const LanguageFile texts(m_install.path("lang/lang.ini"));
    const RegisterSettings settings = RegisterSettings::fromLanguageFile(texts, m_install.outputDir());
    // Stays open for the whole test: it releases the name, lets the other workstation take it from
    // within the callback, and reads the rows at the end.
    const std::unique_ptr<SittingRegister> desk = SittingRegister::open(texts, m_install.outputDir());
    const JournalContents stopped = onlyJournal();
    // A fatal failure inside a helper returns from the helper alone; this macro stops the test as
    // well. The row is set back by 3 * 3600 = 10800 seconds before the release is asked for.
    ASSERT_NO_FATAL_FAILURE(test::heardByRegisterAgo(settings, stopped.header.sittingId, 3 * 3600));
    const QString key = sittingKey(before.examinee);
    ASSERT_EQ(RoomRegister(*desk).release(key, "диск", "password", QDateTime::currentDateTime()).result,
              RoomRegister::ReleaseResult::Released);
    SittingRow other;
    // The same examinee gives the same key, so this sitting competes for the very name that was
    // released.
    other.examinee = before.examinee;
    other.workstation = QStringLiteral("room-2-desk-9");
    other.start = QDateTime::currentDateTime();

    QList<StoppedSitting> asked;
    m_supervisor = [&](const StoppedSitting& journal) {
        // Stored before the name is taken, so asked[0] keeps the state the supervisor saw first
        // and can be compared with asked[1] afterwards.
        asked << journal;
        if (asked.size() == 1) {
            // Taking the name inside the callback places it between the question and the decision,
            // which makes the race happen the same way on each run.
            EXPECT_EQ(desk->beginSitting(other).result, SittingRegister::BeginResult::Started);
            return SupervisorDecision{SupervisorDecision::Resume, true};
        }
        return SupervisorDecision{SupervisorDecision::FinishAsItStood, true};
    };
    // Both questions are put within this one call: the refused resume leads straight to the
    // second, without another restart.
    makeRegistration();
    ASSERT_EQ(asked.size(), 2);
    ASSERT_TRUE(asked[0].release);
    EXPECT_EQ(asked[0].release->reason, "диск");
    EXPECT_TRUE(asked[0].canResume);
    EXPECT_FALSE(asked[0].nameTakenSince);
    EXPECT_TRUE(asked[1].release);
    EXPECT_FALSE(asked[1].canResume);
    EXPECT_TRUE(asked[1].nameTakenSince);
    EXPECT_EQ(asked[1].takenByWorkstation, "room-2-desk-9");
    ASSERT_FALSE(m_boxes.shown.isEmpty());
    EXPECT_TRUE(m_boxes.shown.first().text.contains("room-2-desk-9"))
        << m_boxes.shown.first().text.toStdString();

    ASSERT_NE(resultsScreen(), nullptr);
    EXPECT_EQ(resultsScreen()->record().answeredCount, 5);
    // The name stays with the sitting that took it; this one is finished beside it.
    const std::optional<SittingRow> holder = desk->sittingOfKey(key);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->sittingId, other.sittingId);
    const std::optional<QList<SittingRow>> rows = desk->sittings();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    for (const SittingRow& row : *rows)
        EXPECT_EQ(row.state, row.sittingId == other.sittingId ? SittingRow::State::Running
                                                              : SittingRow::State::Finished);
}
