// A day at the workstation: many examinees one after the other in one process, through the real
// screens, with a real print service. Each examinee types a different name (Kazakh or Russian
// letters and a number), picks a rank and a language, answers all 70 questions with the mouse,
// reaches the results screen and closes it. At the end it counts the result sheets (PDF files in
// OutputDir/result), the protocols (OutputDir/appel) and the print jobs of two copies that the
// print service completed, and shows the resident memory after examinee 10 and after the last.
// Goals: nothing missing; memory growth from examinee 10 to the last under 5 MB.
//
// Usage: bench_gui_day_of_examinees [examinees, default 200]
// Needs root: it starts a private cupsd with a cups-pdf queue as the default printer (packages
// cups, printer-driver-cups-pdf), the way the printing tests do. The installation is a scratch
// copy of the sample one beside this program (lang/, subdivision/) whose language file names a
// scratch output folder, so nothing is written to the user's own output folder.
#include "core/messageboxes.h"
#include "core/randomsource.h"
#include "platform/printer.h"
#include "screens/program.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/screenenvironment.h"
#include "screens/testscreen.h"

// The private print service of the printing tests, used as it is.
#include "privatecupsd.h"

#include <cups/ipp.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <malloc.h>
#include <random>

namespace {

// Boxes that nobody has to answer; every one shown is a problem of the day and is told.
class CountingBoxes : public kevo::MessageBoxes
{
public:
    void information(const QString& caption, const QString& text) override
    {
        ++shown;
        std::fprintf(stderr, "box \"%s\": %s\n", qPrintable(caption), qPrintable(text));
    }
    void error(const QString& text) override
    {
        ++shown;
        std::fprintf(stderr, "error box: %s\n", qPrintable(text));
    }
    int shown = 0;
};

// Resident memory of this process, in kB (VmRSS of /proc/self/status).
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A press and a release of the left button in the middle of a widget, as the mouse gives them.
void click(QWidget* widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Key presses and releases, one character after the other.
void type(QWidget* widget, const QString& text)
{
    widget->setFocus(Qt::TabFocusReason);
    for (QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

template <typename T> T* child(QWidget* screen, const char* name)
{
    T* found = screen ? screen->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!found) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(1);
    }
    return found;
}

// Lets the screens paint and frees the released ones, as the event loop does between clicks.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Bytes handed out by malloc and not yet freed, in kB.
long heapInUseKb()
{
    return long(mallinfo2().uordblks / 1024);
}

int screensOf(const char* className)
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        count += window->inherits(className);
    return count;
}

bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

int countFiles(const QString& folder, const QString& suffix)
{
    int count = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        count += f.fileName().endsWith(suffix, Qt::CaseInsensitive);
    return count;
}

// Lower-case, as typed; the fields show capitals.
const char* const kSurnames[] = {"әбілқайыров", "иванов",   "нұрланұлы", "петрова",    "сейітқали",
                                 "смирнов",     "өтепбаев", "кузнецова", "жұмағалиев", "ғалымжанов"};
const char* const kNames[] = {"үміт", "сергей", "айгүл", "ольга", "қайрат", "дмитрий", "әсел", "ирина"};
const char* const kPatronymics[] = {"ғалымұлы", "петрович",    "серікқызы",
                                    "ивановна", "бауыржанұлы", "олегович"};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const int examinees = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int early = std::min(10, examinees);

    PrivateCupsd cupsd;
    QString problem;
    if (!cupsd.start(&problem) || !cupsd.addPdfQueue(QStringLiteral("kevo-pdf"), &problem) ||
        !cupsd.makeDefault(QStringLiteral("kevo-pdf"), &problem)) {
        std::fprintf(stderr, "no print service: %s\n", qPrintable(problem));
        return 1;
    }

    QTemporaryDir scratch;
    const QString program = scratch.path() + QStringLiteral("/program");
    const QString output = scratch.path() + QStringLiteral("/out/");
    const QString installed = QCoreApplication::applicationDirPath();
    for (const char* folder : {"lang", "subdivision"}) {
        if (!copyFolder(installed + QLatin1Char('/') + QLatin1String(folder),
                        program + QLatin1Char('/') + QLatin1String(folder))) {
            std::fprintf(stderr, "cannot copy %s from %s (build the target kevo_data)\n", folder,
                         qPrintable(installed));
            return 1;
        }
    }
    QFile languageFile(program + QStringLiteral("/lang/lang.ini"));
    if (!languageFile.open(QIODevice::Append)) {
        std::fprintf(stderr, "no sample language file in %s/lang\n", qPrintable(installed));
        return 1;
    }
    languageFile.write("\r\n[dir]\r\ndir=" + output.toUtf8() + "\r\n");
    languageFile.close();

    CountingBoxes boxes;
    kevo::ScreenEnvironment environment;
    environment.useProgramFolder(program + QLatin1Char('/'));
    environment.boxes = &boxes;
    environment.makePrinter = [] { return kevo::makeSystemPrinter(); };
    environment.makeRandom = [] { return kevo::makeClockRandomSource(); };

    std::mt19937 random(1520);
    QElapsedTimer clock;
    clock.start();
    long earlyKb = 0;
    long lastKb = 0;
    int unfinished = 0;
    int screensLeft = 0;
    {
        kevo::Program flow(environment);
        flow.start();
        kevo::RegistrationScreen& registration = *flow.registrationScreen();
        settle();

        for (int i = 0; i < examinees; ++i) {
            // Half of them take the test in Russian.
            auto* language = child<QRadioButton>(&registration, i % 2 ? "ru" : "kz");
            if (!language->isChecked())
                click(language);
            const QString number = QString::number(i + 1);
            type(child<QLineEdit>(&registration, "EdSerName"),
                 QString::fromUtf8(kSurnames[i % std::size(kSurnames)]) + number);
            type(child<QLineEdit>(&registration, "EdName"), QString::fromUtf8(kNames[i % std::size(kNames)]));
            type(child<QLineEdit>(&registration, "EdLastName"),
                 QString::fromUtf8(kPatronymics[i % std::size(kPatronymics)]));
            child<QComboBox>(&registration, "cbbZvanie")
                ->setCurrentIndex(std::uniform_int_distribution<int>(0, 14)(random));
            type(child<QLineEdit>(&registration, "EdDolzhnost"), QStringLiteral("инспектор"));
            click(child<QPushButton>(&registration, "btnStart"));
            settle();

            kevo::TestScreen* test = flow.testScreen();
            if (!test || !test->isVisible()) {
                std::fprintf(stderr, "examinee %d: no test screen\n", i + 1);
                ++unfinished;
                continue;
            }
            // Every question answered, by a choice picked at random among those shown.
            for (int step = 0; step < 500 && !flow.resultsScreen(); ++step) {
                QList<QAbstractButton*> shown;
                for (int c = 1; c <= 6; ++c) {
                    auto* rb =
                        child<QAbstractButton>(test, QStringLiteral("Rb%1").arg(c).toLatin1().constData());
                    if (rb->isVisibleTo(test))
                        shown << rb;
                }
                if (shown.isEmpty())
                    break;
                click(shown[std::uniform_int_distribution<int>(0, int(shown.size()) - 1)(random)]);
                click(child<QPushButton>(test, "btnNext"));
            }
            settle();

            kevo::ResultsScreen* last = flow.resultsScreen();
            if (!last || !last->isVisible()) {
                std::fprintf(stderr, "examinee %d: no results screen\n", i + 1);
                ++unfinished;
                continue;
            }
            click(child<QPushButton>(last, "btnClose"));
            settle();
            screensLeft = screensOf("kevo::TestScreen") + screensOf("kevo::ResultsScreen");
            if (screensLeft != 0 || !registration.isVisible()) {
                std::fprintf(stderr, "examinee %d: %d released screens still alive, registration %s\n", i + 1,
                             screensLeft, registration.isVisible() ? "shown" : "hidden");
            }

            if (i + 1 == early)
                earlyKb = residentKb();
            if (i + 1 == early || (i + 1) % 25 == 0 || i + 1 == examinees) {
                lastKb = residentKb();
                std::printf("examinee %3d: %6.1f s, resident memory %ld kB, heap in use %ld kB\n", i + 1,
                            clock.elapsed() / 1000.0, lastKb, heapInUseKb());
                std::fflush(stdout);
            }
        }
    }
    settle();
    const double drivenSeconds = clock.elapsed() / 1000.0;

    // The print service finishes its jobs at its own pace.
    int completedTwice = 0;
    int finished = 0;
    std::vector<PrivateCupsd::Job> jobs;
    QElapsedTimer wait;
    wait.start();
    for (;;) {
        jobs = cupsd.jobs();
        finished = 0;
        for (const PrivateCupsd::Job& job : jobs)
            finished += job.state >= IPP_JSTATE_CANCELED;
        if ((finished == int(jobs.size()) && int(jobs.size()) >= examinees - unfinished) ||
            wait.elapsed() > 15 * 60 * 1000)
            break;
        QThread::msleep(500);
    }
    for (const PrivateCupsd::Job& job : jobs)
        completedTwice += job.state == IPP_JSTATE_COMPLETED && job.copies == 2;

    const int sheets = countFiles(output + QStringLiteral("result"), QStringLiteral(".pdf"));
    const int protocols = countFiles(output + QStringLiteral("appel"), QStringLiteral(".txt"));
    const long growthKb = lastKb - earlyKb;
    std::printf("\n%d examinees in %.1f s (%.2f s each)\n", examinees, drivenSeconds,
                drivenSeconds / examinees);
    std::printf("result sheets in OutputDir/result: %d\n", sheets);
    std::printf("protocols in OutputDir/appel:      %d\n", protocols);
    std::printf("print jobs: %zu accepted, %d completed with 2 copies (all finished after %.1f s)\n",
                jobs.size(), completedTwice, clock.elapsed() / 1000.0);
    std::printf("message boxes shown: %d; examinees not finished: %d; released screens alive: %d\n",
                boxes.shown, unfinished, screensLeft);
    std::printf(
        "resident memory: %ld kB after examinee %d, %ld kB after examinee %d: growth %ld kB (goal < 5120)\n",
        earlyKb, early, lastKb, examinees, growthKb);
    cupsd.stop();

    const bool whole = sheets == examinees && protocols == examinees && completedTwice == examinees &&
                       int(jobs.size()) == examinees && boxes.shown == 0 && unfinished == 0 &&
                       screensLeft == 0;
    std::printf("%s\n", whole && growthKb < 5120 ? "goal met" : "GOAL NOT MET");
    return whole && growthKb < 5120 ? 0 : 1;
}
