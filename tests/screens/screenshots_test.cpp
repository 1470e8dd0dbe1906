/*
 * Takes an examinee in each language through registration, test and results, then leaves a second
 * one's test unfinished so that the next start brings up the supervisor's screen, and saves a
 * picture at each stop. run() does this for one language and leaves a running program and an open
 * sitting behind. The test body therefore releases the program and empties the output folder
 * between the two languages.
 */
#include "screensfixture.h"

#include "screens/resultsscreen.h"
#include "screens/registrationscreen.h"
#include "screens/testscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kevo;
using namespace kevo::testing;

// Not a check: renders every screen in both languages, with the sample installation's language
// file and banks, into the folder named by KEVO_SCREENSHOT_DIR (scripts/screenshots runs it).
class Screenshots : public ScreensTest
{
protected:
    void save(QWidget* widget, const QString& name)
    {
        // The suffix selects the picture format. A picture that cannot be written is recorded as a
        // failure, but run() carries on with the next screen.
        const QString path = QDir(m_folder).filePath(name + ".png");
        ASSERT_TRUE(widget->grab().save(path)) << path.toStdString();
    }

    // The entries are, in order, surname, name, patronymic, position and the second examinee's
    // surname, so five are needed. The rank is an index into the list of ranks.
    void run(const QString& lang, const QStringList& entries, int rank)
    {
        makeRegistration();
        // The registration screen starts in Kazakh, so only Russian needs a click.
        if (lang == "ru")
            QTest::mouseClick(child<QRadioButton>(&registration(), "ru"), Qt::LeftButton);
        fillIn(entries[0], entries[1], entries[2], rank, entries[3]);
        save(&registration(), "registration-" + lang);
        pressStart();
        TestScreen* test = testScreen();
        ASSERT_NE(test, nullptr);
        // The test opens over the full screen; leaving that state first makes the size, and so the
        // picture, independent of the monitor. Activating the layout applies the new size at once,
        // without waiting for events.
        test->setWindowState(Qt::WindowNoState);
        test->resize(1024, 720);
        test->layout()->activate();
        // 754 seconds are 12:34, which takes the clock from 1:10:00 to 0:57:26, well before the
        // warning at five minutes.
        for (int i = 0; i < 754; ++i)
            test->tick();
        // Chosen but not submitted, so the picture shows a marked answer and an enabled button;
        // the loop below then makes its own choice for this same question.
        QTest::mouseClick(child<QAbstractButton>(test, "Rb3"), Qt::LeftButton);
        save(test, "test-" + lang);

        // Right answers, but for the subject of corruption, to show both verdicts.
        for (int step = 0; step < 200 && !test->session().finished(); ++step) {
            // The sample banks do not use the fixture's wording, so answerAll cannot read them;
            // the right answer is taken from the record instead.
            const ExamRecord& state = test->record();
            const QuestionBlock& block = state.questions[state.currentQuestion];
            const bool wantRight = !block.tagLine().contains("[korrup]");
            int answer = 1;
            for (int k = 1; k <= block.answerCount(); ++k) {
                // Takes the first answer whose correctness is the wanted one, so a corruption
                // question gets its first wrong answer. If none fits, answer 1 stays.
                if (block.isCorrect(k) == wantRight) {
                    answer = k;
                    break;
                }
            }
            // Answer 1 stands on Rb2, so the button number is one higher than the answer number.
            const QByteArray choice = "Rb" + QByteArray::number(answer + 1);
            QTest::mouseClick(child<QAbstractButton>(test, choice.constData()), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(test, "btnNext"), Qt::LeftButton);
        }
        ASSERT_NE(resultsScreen(), nullptr);
        save(resultsScreen(), "results-" + lang);
        QTest::mouseClick(child<QPushButton>(resultsScreen(), "btnClose"), Qt::LeftButton);
        flushReleases();

        // A second examinee's test stops after five answers; at the next start the supervisor's
        // screen asks what to do with it.
        for (const char* edit : {"EdSerName", "EdName", "EdLastName", "EdDolzhnost"})
            child<QLineEdit>(&registration(), edit)->clear();
        // The fields were emptied because typing adds to their content. Only the surname differs
        // from the first examinee.
        fillIn(entries[4], entries[1], entries[2], rank, entries[3]);
        pressStart();
        ASSERT_NE(testScreen(), nullptr);
        for (int i = 0; i < 5; ++i) {
            QTest::mouseClick(child<QAbstractButton>(testScreen(), "Rb2"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(testScreen(), "btnNext"), Qt::LeftButton);
        }
        // Dropping the program in mid-test leaves the sitting open on disk, as a sudden stop
        // would.
        m_program.reset();
        flushReleases();
        ScreenEnvironment env = environment();
        env.superviseSitting = nullptr; // the real screen
        // start() does not return while the modal screen is open, so the work is queued beforehand
        // and runs in that screen's own event loop. Pressing btnLater closes the screen and lets
        // start() finish.
        QTimer::singleShot(0, [&] {
            QWidget* supervisor = QApplication::activeModalWidget();
            ASSERT_NE(supervisor, nullptr);
            save(supervisor, "supervisor-" + lang);
            QTest::mouseClick(child<QPushButton>(supervisor, "btnLater"), Qt::LeftButton);
        });
        m_program = std::make_unique<Program>(env);
        m_program->start();
    }

    QString m_folder = qEnvironmentVariable("KEVO_SCREENSHOT_DIR");
};

// The prefix keeps this out of ordinary runs; it needs --gtest_also_run_disabled_tests as well as
// the folder variable.
TEST_F(Screenshots, DISABLED_EveryScreenInBothLanguages)
{
    if (m_folder.isEmpty())
        GTEST_SKIP() << "KEVO_SCREENSHOT_DIR names no folder";
    QDir().mkpath(m_folder);
    ASSERT_TRUE(m_install.copyFromBuild("subdivision")) << "build the sample installation first (kevo_data)";
    QFile built(QStringLiteral(KEVO_BIN_DIR "/lang/lang.ini"));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    QString sections = QString::fromUtf8(built.readAll());
    // writeLanguageFile puts its own byte order mark in front, so one kept here would stand before
    // the first section heading.
    if (sections.startsWith(QChar(0xFEFF)))
        sections.remove(0, 1);
    m_install.writeLanguageFile(sections);

    run("kz", {"абдрахманов", "ерлан", "серікұлы", "учаскелік полиция инспекторы", "омаров"}, 9);
    m_program.reset(); // the Kazakh sitting stays for later: a fresh output folder for the Russian one
    QDir(m_install.outputDir()).removeRecursively();
    run("ru", {"иванов", "иван", "иванович", "участковый инспектор полиции", "петров"}, 9);
}
