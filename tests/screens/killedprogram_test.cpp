// The whole program killed with SIGKILL at random moments of a test and started again, many times
// over: the program runs in a child process (this test program, running only KilledProgramChild)
// that answers through the real screens and notes each answer the screen has taken in a file of
// acknowledgements; the parent kills it, starts it again (the supervisor resumes) until the test
// is over, and compares the protocol with one of the same test run without interruption.
#include "screensfixture.h"

#include "journal/journalreader.h"
#include "platform/codepage.h"
#include "platform/textrules.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <random>
#include <unistd.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

const char kFolder[] = "KEVO_KILLED_PROGRAM_FOLDER";
const char kSurname[] = "KEVO_KILLED_PROGRAM_SURNAME";
const char kAcks[] = "KEVO_KILLED_PROGRAM_ACKS";
const QString kAnswerPrefix = QStringLiteral("Тестируемый ответил: ");

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList protocolLines(const QString& path)
{
    QStringList lines = fromAnsi(readAll(path)).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The acknowledged answers: question index and the answer's text, in the order given.
QList<QPair<int, QString>> acknowledged(const QString& path)
{
    QList<QPair<int, QString>> acks;
    for (const QByteArray& line : readAll(path).split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            acks.append({line.left(tab).toInt(), QString::fromUtf8(line.mid(tab + 1))});
    }
    return acks;
}

} // namespace

// ---- the child: the program, answering

class KilledProgramChild : public ScreensTest
{
};

TEST_F(KilledProgramChild, AnswersUntilTheTestIsOver)
{
    if (env(kFolder).isEmpty())
        GTEST_SKIP() << "run by KilledProgram.EveryAcknowledgedAnswerSurvivesTheKills";
    const QString surname = env(kSurname);
    ScreenEnvironment environment = this->environment();
    environment.useProgramFolder(env(kFolder));
    environment.makeRandom = [] { return std::make_unique<SeededRandom>(); };
    environment.superviseSitting = [surname](const StoppedSitting& journal) {
        EXPECT_EQ(journal.examinee.surname, surname);
        return SupervisorDecision{SupervisorDecision::Resume, true};
    };
    m_program = std::make_unique<Program>(environment);
    m_program->start();
    if (!testScreen() && !resultsScreen()) {
        fillIn(surname, "иван", "иванович", 5, "инспектор");
        pressStart();
    }
    if (resultsScreen())
        return; // the results of an ended test were made again
    if (!testScreen() && !m_boxes.shown.isEmpty() &&
        m_boxes.shown.last().text == "Вы уже сдавали экзамен!!!" &&
        QFile::exists(env(kFolder) + "out/appel/" + examineeFileName(surname, "ИВАН", "ИВАНОВИЧ", ".TXT")))
        return; // killed after its results were made: the test is over
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr) << (m_boxes.shown.isEmpty() ? std::string()
                                                         : m_boxes.shown.last().text.toStdString());

    const int acks = ::open(env(kAcks).toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    ASSERT_GE(acks, 0);
    QSet<int> postponed;
    for (int step = 0; step < 300 && !test->session().finished(); ++step) {
        const int question = test->record().currentQuestion;
        const ShownQuestion shown = shownQuestion(test);
        ASSERT_NE(shown.number, 0);
        if (shown.number % 4 == 0 && !postponed.contains(question)) {
            postponed.insert(question);
            QTest::mouseClick(child<QPushButton>(test, "btnPrev"), Qt::LeftButton);
            continue;
        }
        const QString wanted = answerText(shown.key, shown.number, shown.number % 3 != 0);
        giveAnswer(test, wanted);
        if (::testing::Test::HasFatalFailure())
            return;
        // The screen took the answer: it is acknowledged.
        ASSERT_TRUE(test->session().finished() || test->record().answers[question].answered);
        const QByteArray line = QByteArray::number(question) + '\t' + wanted.toUtf8() + '\n';
        ASSERT_EQ(::write(acks, line.constData(), size_t(line.size())), line.size());
    }
    ::close(acks);
    ASSERT_TRUE(test->session().finished());
    ASSERT_NE(resultsScreen(), nullptr);
}

// ---- the parent: kills and starts it again

namespace {

class KilledProgram : public ScreensTest
{
protected:
    // Starts the program for the examinee; with kill set, kills it with SIGKILL when kill says
    // so (given the acknowledgements so far and the time since start). Returns whether it was
    // killed; a run that ends by itself must end well.
    bool run(const QString& surname, const QString& acksPath,
             const std::function<bool(int acks, qint64 elapsedMs)>& kill, std::string* failure)
    {
        QProcess child;
        QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
        childEnv.insert(QLatin1String(kFolder), m_install.programFolder());
        childEnv.insert(QLatin1String(kSurname), surname);
        childEnv.insert(QLatin1String(kAcks), acksPath);
        childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(childEnv);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KilledProgramChild.*")});
        if (!child.waitForStarted(30000)) {
            *failure = "the program did not start";
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (child.state() == QProcess::Running) {
            const int acks = int(readAll(acksPath).count('\n'));
            if (kill && kill(acks, clock.elapsed())) {
                child.kill(); // SIGKILL
                child.waitForFinished(30000);
                return true;
            }
            if (clock.elapsed() > 120000) {
                *failure = "the program did not end in two minutes";
                child.kill();
                child.waitForFinished(30000);
                return false;
            }
            child.waitForFinished(1);
        }
        const QByteArray output = child.readAll();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
            !output.contains("[  PASSED  ] 1 test"))
            *failure = output.right(3000).toStdString();
        return false;
    }

    QString protocolPath(const QString& surname) const
    {
        return m_install.outputDir() + "appel/" + examineeFileName(surname, "ИВАН", "ИВАНОВИЧ", ".TXT");
    }

    JournalContents journalOf(const QString& surname) const
    {
        const QDir folder(journalFolder(m_install.outputDir()));
        for (const QString& name : folder.entryList({QStringLiteral("*.journal")}, QDir::Files)) {
            const JournalContents journal = readJournal(folder.filePath(name));
            if (journal.hasHeader && journal.header.examinee.surname == surname)
                return journal;
        }
        return {};
    }
};

} // namespace

TEST_F(KilledProgram, EveryAcknowledgedAnswerSurvivesTheKills)
{
    const int target =
        qEnvironmentVariableIsSet("KEVO_KILLS") ? qEnvironmentVariableIntValue("KEVO_KILLS") : 200;
    const unsigned seed = 20261216;
    std::mt19937 plan(seed);
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    std::string failure;

    // The same test, answered the same way, without interruption.
    const QString referenceName = QStringLiteral("ЭТАЛОН");
    ASSERT_FALSE(run(referenceName, scratch.filePath("reference.acks"), nullptr, &failure));
    ASSERT_EQ(failure, "");
    const QStringList reference = protocolLines(protocolPath(referenceName));
    ASSERT_GT(reference.size(), 70 * 5);

    int kills = 0, sittings = 0, acksTotal = 0, lost = 0, resumed = 0;
    while (kills < target) {
        const QString surname =
            QStringLiteral("КИЛЛ") + QChar(0x0410 + sittings / 32) + QChar(0x0410 + sittings % 32);
        SCOPED_TRACE(surname.toStdString());
        const QString acksPath = scratch.filePath(QStringLiteral("%1.acks").arg(sittings));
        int sittingKills = 0;
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, 300) << "the test never ended";
            // Most kills come a few answers in, at any moment of an answer's writing; some while
            // the program starts, composes or resumes.
            const bool early = plan() % 8 == 0;
            const int startAcks = int(readAll(acksPath).count('\n'));
            const int afterAcks = 1 + int(plan() % 12);
            const qint64 earlyMs = qint64(plan() % 400);
            const unsigned lateUs = plan() % 3000;
            const bool killed = run(
                surname, acksPath,
                [&](int acks, qint64 elapsedMs) {
                    if (early)
                        return elapsedMs >= earlyMs;
                    if (acks < startAcks + afterAcks)
                        return false;
                    QThread::usleep(lateUs);
                    return true;
                },
                &failure);
            ASSERT_EQ(failure, "");
            if (!killed)
                break;
            ++kills;
            ++sittingKills;
        }

        // The protocol: the uninterrupted one, line for line, apart from the name, the times and
        // the interruptions after its last line.
        const QStringList protocol = protocolLines(protocolPath(surname));
        const JournalContents journal = journalOf(surname);
        ASSERT_TRUE(journal.hasHeader);
        EXPECT_EQ(journal.chainBreakLine, 0) << journal.chainBreakReason.toStdString();
        if (journal.chainBreakLine && qEnvironmentVariableIsSet("KEVO_KEEP_BROKEN")) {
            QFile::copy(journal.path, "/tmp/broken.journal");
            QFile::copy(acksPath, "/tmp/broken.acks");
        }
        EXPECT_TRUE(journal.finished);
        EXPECT_TRUE(journal.resultsMade);
        const int interruptions = int(journal.interruptions.size());
        resumed += interruptions;
        EXPECT_LE(interruptions, sittingKills);
        ASSERT_EQ(protocol.size(), reference.size() + interruptions);
        EXPECT_EQ(protocol[0], "/\\" + surname + " ИВАН ИВАНОВИЧ");
        for (int i = 4; i < reference.size(); ++i)
            ASSERT_EQ(protocol[i], reference[i]) << "line " << i + 1;
        for (int i = int(reference.size()); i < protocol.size(); ++i) {
            EXPECT_TRUE(protocol[i].startsWith("Перерыв: с ")) << protocol[i].toStdString();
            EXPECT_TRUE(protocol[i].endsWith(", экзамен продолжен")) << protocol[i].toStdString();
        }

        // Every acknowledged answer is the protocol's answer to its question; none was given twice.
        QStringList answers;
        for (const QString& line : protocol) {
            if (line.startsWith(kAnswerPrefix))
                answers << line.mid(kAnswerPrefix.size());
        }
        ASSERT_EQ(answers.size(), 70);
        for (const auto& [question, text] : acknowledged(acksPath)) {
            ++acksTotal;
            if (answers.value(question) != text) {
                ++lost;
                ADD_FAILURE() << "acknowledged answer lost: question " << question + 1 << " "
                              << text.toStdString();
            }
        }
        QSet<int> seen;
        for (const JournalAnswer& given : journal.answers) {
            EXPECT_FALSE(seen.contains(given.question))
                << "question " << given.question + 1 << " answered twice";
            seen.insert(given.question);
        }
        EXPECT_EQ(seen.size(), 70);
        ++sittings;
    }
    std::printf(
        "[ figures  ] %d kills over %d tests (seed %u), %d resumed, %d acknowledged answers, %d lost\n",
        kills, sittings, seed, resumed, acksTotal, lost);
    EXPECT_EQ(lost, 0);
}
