/*
 * Runs the program's screens against a throwaway folder and works them as a user would, with key
 * and mouse events. ScratchInstallation writes a language file and encoded banks, environment()
 * reads that folder and wires in recording boxes, a recording printer and overridable supervisor
 * decisions, and makeRegistration() starts a Program on the result. Changes to the language file
 * must therefore be written before environment() is called. The wording made by bankText() is
 * parsed by shownQuestion() and rebuilt by answerText(), so these three have to change together.
 */
#include "screensfixture.h"

#include "core/category.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace kevo::testing {

void RecordingBoxes::information(const QString& caption, const QString& text)
{
    // Recorded before the callback runs, so whileOpen already finds this box in the list.
    shown.append({ShownBox::Information, caption, text});
    if (whileOpen)
        whileOpen(shown.last());
}

void RecordingBoxes::error(const QString& text)
{
    shown.append({ShownBox::Error, QStringLiteral("KEVO"), text});
    if (whileOpen)
        whileOpen(shown.last());
}

PrintOutcome RecordingPrinter::printPdf(const QString& pdfPath, int copies, const QString&)
{
    m_jobs->append({pdfPath, copies});
    PrintOutcome outcome;
    outcome.accepted = true;
    // Taken after the append, so the first job gets 1 and no accepted job has number 0.
    outcome.jobId = int(m_jobs->size());
    return outcome;
}

void typeText(QWidget* widget, const QString& text)
{
    // The key code comes from the upper-case letter, as Qt names letter keys, while the typed text
    // keeps its case: "a" is sent as Key_A with text "a". Events go straight to the widget, so it
    // needs no focus. Nothing is cleared first; the text is added to what the widget holds.
    for (QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

QString bankText(const QString& key, int questions)
{
    QStringList lines;
    lines << QStringLiteral("Bank of %1").arg(key);
    // Numbering starts at 1, which leaves 0 free to mean "not a bank question" in ShownQuestion.
    for (int i = 1; i <= questions; ++i) {
        lines << QStringLiteral("[%1] #%2").arg(key).arg(i)
              << QStringLiteral("%1 question %2").arg(key).arg(i)
              << QStringLiteral("-wrong %1 %2 a").arg(key).arg(i)
              << QStringLiteral("+right %1 %2").arg(key).arg(i)
              << QStringLiteral("-wrong %1 %2 b").arg(key).arg(i) << QStringLiteral("\\/");
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QByteArray encodeBank(const QString& text)
{
    QByteArray bytes;
    // Each UTF-16 unit becomes "g", four hex digits padded with zeros, and "h": "A" gives g0041h
    // and "П" gives g041fh.
    for (QChar c : text)
        bytes += 'g' + QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + 'h';
    return bytes;
}

ScratchInstallation::ScratchInstallation()
{
    // QFile does not create folders, so "lang" must exist before the language file is opened.
    QDir(m_dir.path()).mkpath(QStringLiteral("lang"));
    writeLanguageFile(standardSections());
    writeBanks(QStringLiteral("kz"));
    writeBanks(QStringLiteral("ru"));
}

QString ScratchInstallation::programFolder() const
{
    return QDir::toNativeSeparators(m_dir.path() + QLatin1Char('/'));
}

QString ScratchInstallation::outputDir() const
{
    return QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/out/"));
}

QString ScratchInstallation::path(const QString& relative) const
{
    return m_dir.filePath(relative);
}

void ScratchInstallation::writeLanguageFile(const QString& sections)
{
    QFile file(path(QStringLiteral("lang/lang.ini")));
    // A failed ASSERT leaves only this function; the caller goes on with the failure recorded. The
    // macro needs a void function, which is why the constructor reaches it through this helper.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString text = sections + QStringLiteral("\n[dir]\ndir=") + outputDir() + QLatin1Char('\n');
    file.write("\xEF\xBB\xBF");
    file.write(text.toUtf8());
}

void ScratchInstallation::writeBanks(const QString& lang)
{
    // Every bank holds exactly its category's count except pravoohr, which has three questions to
    // spare.
    for (const Category& c : categories())
        writeBank(lang, c.key, c.count + (c.key == QLatin1String("pravoohr") ? 3 : 0));
}

void ScratchInstallation::writeBank(const QString& lang, const QString& key, int questions)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("subdivision/") + lang);
    QFile file(path(QStringLiteral("subdivision/%1/%2.tst").arg(lang, key)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(encodeBank(bankText(key, questions)));
}

bool ScratchInstallation::copyFromBuild(const QString& relative)
{
    const QDir source(QStringLiteral(KEVO_BIN_DIR "/") + relative);
    if (!source.exists())
        return false;
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The path below the source folder is kept, so a file "a/b" in "lang" lands in "lang/a/b".
        const QString to = path(relative + QLatin1Char('/') + source.relativeFilePath(from));
        QDir().mkpath(QFileInfo(to).path());
        // QFile::copy refuses to overwrite, and the constructor has already written files here.
        // Copying "lang" thus replaces the scratch lang.ini together with its "dir" section.
        QFile::remove(to);
        if (!QFile::copy(from, to))
            return false;
    }
    return true;
}

QString standardSections()
{
    // Tests add entries by replacing the "[kz]" and "[ru]" heading lines, so each heading must
    // stay alone on its line.
    return QStringLiteral("[kz]\n"
                          "frmSecondlblSerName=Тегі:\n"
                          "frmSecondlblName=Аты:\n"
                          "frmSecondbtnStart=Тестті бастау\n"
                          "frmTestgrpQuestion=Сұрақ\n"
                          "frmTestbtnNext=Жауап беру...\n"
                          "frmLastbtnClose=Шығу\n"
                          "str[konst]=ҚР Конституциясы\n"
                          "str[pravoohr]=Құқық қорғау қызметі\n"
                          "str[ovd]=ІІО туралы заң\n"
                          "str[korrup]=Сыбайлас жемқорлық\n"
                          "str[kodeks]=Ар-намыс кодексі\n"
                          "yes=өтті\n"
                          "no=өтпеді\n"
                          "[ru]\n"
                          "frmSecondlblSerName=Фамилия:\n"
                          "frmSecondlblName=Имя:\n"
                          "frmTestgrpQuestion=Вопрос\n"
                          "frmLastbtnClose=Выход\n"
                          "str[konst]=Конституция РК\n"
                          "str[pravoohr]=Правоохранительная служба\n"
                          "str[ovd]=Закон об ОВД\n"
                          "str[korrup]=Закон о коррупции\n"
                          "str[kodeks]=Кодекс чести\n"
                          "str[logic]=Логика\n"
                          "yes=пройден\n"
                          "no=не пройден\n");
}

ScreensTest::ScreensTest() = default;

ScreensTest::~ScreensTest()
{
    // The program goes first, while the boxes, callbacks and folder it was given still exist; the
    // deletions it leaves queued are then run before those members are destroyed.
    m_program.reset();
    flushReleases();
}

ScreenEnvironment ScreensTest::environment()
{
    ScreenEnvironment env;
    env.installation = Installation::read(m_install.programFolder());
    env.boxes = &m_boxes;
    // The lambda holds its own share of the list, so jobs from all printers collect in m_jobs even
    // after a printer is gone.
    env.makePrinter = [jobs = m_jobs] { return std::make_unique<RecordingPrinter>(jobs); };
    env.makeRandom = [] { return makeClockRandomSource(); };
    // The callbacks look up the fixture's members when called, so a test may set them after the
    // program is made. m_claimPatience is copied below and must be set beforehand.
    env.superviseWithoutJournal = [this](const QString& reason) {
        return m_withoutJournal ? m_withoutJournal(reason) : true;
    };
    env.superviseUnvouchedName = [this](const QString& why) {
        return m_unvouchedName ? m_unvouchedName(why) : ScreenEnvironment::UnvouchedName::GoOnAlone;
    };
    env.claimPatience = m_claimPatience;
    env.superviseSitting = [this](const StoppedSitting& journal) {
        return m_supervisor ? m_supervisor(journal) : SupervisorDecision{};
    };
    return env;
}

RegistrationScreen& ScreensTest::makeRegistration()
{
    // On a second call the new program is built while the old one still exists; the old one is
    // gone before start() runs.
    m_program = std::make_unique<Program>(environment());
    m_program->start();
    return registration();
}

void ScreensTest::fillIn(const QString& serName, const QString& name, const QString& lastName, int rank,
                         const QString& position)
{
    RegistrationScreen* screen = &registration();
    typeText(child<QLineEdit>(screen, "EdSerName"), serName);
    typeText(child<QLineEdit>(screen, "EdName"), name);
    typeText(child<QLineEdit>(screen, "EdLastName"), lastName);
    child<QComboBox>(screen, "cbbZvanie")->setCurrentIndex(rank);
    typeText(child<QLineEdit>(screen, "EdDolzhnost"), position);
}

void ScreensTest::pressStart()
{
    QTest::mouseClick(child<QPushButton>(&registration(), "btnStart"), Qt::LeftButton);
}

ScreensTest::ShownQuestion ScreensTest::shownQuestion(TestScreen* test) const
{
    // "konst question 12" yields key "konst" and number 12; any other text yields number 0.
    static const QRegularExpression questionText(QStringLiteral("^(\\w+) question (\\d+)$"));
    const QRegularExpressionMatch m =
        questionText.match(child<QPlainTextEdit>(test, "mem_vopros")->toPlainText());
    return m.hasMatch() ? ShownQuestion{m.captured(1), m.captured(2).toInt()} : ShownQuestion{};
}

QString ScreensTest::answerText(const QString& key, int number, bool right)
{
    return right ? QStringLiteral("right %1 %2").arg(key).arg(number)
                 : QStringLiteral("wrong %1 %2 b").arg(key).arg(number);
}

void ScreensTest::giveAnswer(TestScreen* test, const QString& text)
{
    QAbstractButton* choice = nullptr;
    for (int i = 1; i <= 6; ++i) {
        auto* rb = child<QAbstractButton>(test, QStringLiteral("Rb%1").arg(i).toLatin1().constData());
        // Answers are found by their text, not their position, and a button hidden on the test
        // screen does not count.
        if (rb->isVisibleTo(test) && rb->text() == text)
            choice = rb;
    }
    ASSERT_NE(choice, nullptr) << text.toStdString();
    QTest::mouseClick(choice, Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(test, "btnNext"), Qt::LeftButton);
}

void ScreensTest::answerAll(const std::function<bool(const QString&, int)>& rightAnswer)
{
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);
    // The limit ends the loop if the screen stops advancing; the check after the loop then fails
    // the test.
    for (int step = 0; step < 200 && !test->session().finished(); ++step) {
        const ShownQuestion shown = shownQuestion(test);
        ASSERT_NE(shown.number, 0) << child<QPlainTextEdit>(test, "mem_vopros")->toPlainText().toStdString();
        giveAnswer(test, answerText(shown.key, shown.number, rightAnswer(shown.key, shown.number)));
        // An ASSERT inside giveAnswer() returns only from there, so the loop has to ask whether it
        // failed.
        if (HasFatalFailure())
            return;
    }
    ASSERT_TRUE(test->session().finished());
}

void ScreensTest::flushReleases()
{
    // Deferred deletions wait for the event loop and processEvents() does not run them, so they
    // are sent explicitly, for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kevo::testing
