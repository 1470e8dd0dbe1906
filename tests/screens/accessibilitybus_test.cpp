// What a screen reader reads: the screens run in a child process on an X server of the test's own
// (Xvfb) with a D-Bus session and the accessibility bus (at-spi-bus-launcher, the AT-SPI registry),
// and tests/screens/readaccessible.py reads them through that bus with pyatspi, as Orca does. The
// registration screen's rank list gives its chosen entry, the results screen's verdicts their
// words, each labelled by its caption. Skipped only where the packages are not installed
// (xvfb, dbus, at-spi2-core, python3-pyatspi); once they are, a bus that cannot be brought up
// fails the test.
#include "localisation/languagefile.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/roomscreen.h"
#include "screensfixture.h"
#include "xsession.h"
#include "office/bankdocument.h"
#include "officescreens/bankspage.h"
#include "officescreens/officedialogs.h"
#include "officescreens/officewindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QLineEdit>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace kevo;
using namespace kevo::testing;

namespace {

// Reads the program's screens through the accessibility bus, in two processes of this one test
// binary. A parent test starts a virtual X server with its own bus, then runs a child test from
// the same executable by its gtest filter, passing a scratch folder in this variable. The child
// shows a screen and writes a JSON file with the texts its widgets hold. The parent waits for that
// file, polls the bus until the same texts appear there, and touches files such as "start" and
// "quit" to move the child on. Without the variable the child tests skip themselves, so a plain
// run of the whole binary does not wait on them.
const char kChildDir[] = "KEVO_ACCESSIBILITY_BUS_DIR";
const char kLauncher[] = "/usr/libexec/at-spi-bus-launcher";
// Debian's own interpreter, where python3-pyatspi is installed (not one of a version manager's).
const char kPython[] = "/usr/bin/python3";

// What is missing of the packages the test needs; empty when all are installed.
QString missingPackages()
{
    QStringList missing;
    // Looked up through PATH, as are the two D-Bus programs below. The launcher and the
    // interpreter are checked by their fixed paths instead.
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        missing << QStringLiteral("xvfb");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
        missing << QStringLiteral("dbus");
    if (!QFile::exists(QLatin1String(kLauncher)))
        missing << QStringLiteral("at-spi2-core");
    // Only the presence of the module's file is checked and no Python is run, so a module that is
    // there but cannot be imported does not skip the test; it shows later as an empty read with
    // the script's error text.
    if (!QFile::exists(QLatin1String(kPython)) ||
        !QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/pyatspi/__init__.py")))
        missing << QStringLiteral("python3-pyatspi");
    return missing.join(QLatin1String(", "));
}

// A file that cannot be opened or parsed gives an empty object, whose lookups in turn give empty
// strings and empty arrays. The tests therefore wait for the file to exist before they read it.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Writes under a temporary name and renames at the end, because the other process takes the mere
// existence of the final name as the signal. Written in place, the file could be seen and read
// while still half full. QFile::rename does not replace an existing file, so each name serves once
// per folder.
void writeJson(const QString& path, const QJsonObject& object)
{
    QFile file(path + QStringLiteral(".part"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(object).toJson());
    file.close();
    QFile::rename(path + QStringLiteral(".part"), path);
}

// One object of the reader script's JSON array. The member order matters: readBus fills the struct
// by position.
struct Accessible
{
    QString role, name, description, text;
    // Tells an object with an empty text from one that gave no text at all, since the text member
    // is an empty string in both cases.
    bool hasText = false;
    QStringList labelledBy;
    std::optional<double> value; // of its Value interface, when it has one
    bool showing = true;
};

// The child's objects as the bus gives them; the script's complaint in *problem when it fails.
QList<Accessible> readBus(const QProcessEnvironment& env, qint64 pid, QString* problem)
{
    QProcess reader;
    // The environment must be the one filled in by startAccessibilityBus, so that the script
    // reaches the test's own session and not that of whoever runs the tests.
    reader.setProcessEnvironment(env);
    reader.start(QLatin1String(kPython),
                 {QStringLiteral(KEVO_SOURCE_DIR "/tests/screens/readaccessible.py"), QString::number(pid)});
    // Also false when the interpreter could not be started, so both cases end in the same message
    // and an empty list.
    if (!reader.waitForFinished(30000)) {
        reader.kill();
        // Waits for the killed process to end before the QProcess goes out of scope.
        reader.waitForFinished();
        *problem = QStringLiteral("the reader did not finish");
        return {};
    }
    *problem = QString::fromUtf8(reader.readAllStandardError()).right(2000);
    // The script's error output is stored above on success too, cut to its last 2000 characters,
    // and each new read overwrites it. Output that is not a JSON array makes the loop below run
    // zero times, so a polling caller sees an empty list and tries again.
    QList<Accessible> found;
    for (const QJsonValue& value : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
        const QJsonObject o = value.toObject();
        // The fifth value is hasText: a JSON string, even "", sets it, while null or a missing key
        // leaves it false. The member showing is not listed here and keeps its default until it is
        // set below.
        Accessible a{o[QStringLiteral("role")].toString(),
                     o[QStringLiteral("name")].toString(),
                     o[QStringLiteral("description")].toString(),
                     o[QStringLiteral("text")].toString(),
                     o[QStringLiteral("text")].isString(),
                     {},
                     std::nullopt};
        for (const QJsonValue& label : o[QStringLiteral("labelledBy")].toArray())
            a.labelledBy << label.toString();
        // Set only for a JSON number, so an object without a value stays apart from one whose
        // value is 0.
        if (o[QStringLiteral("value")].isDouble())
            a.value = o[QStringLiteral("value")].toDouble();
        // An object counts as showing unless the script says otherwise, so a missing key does not
        // take it out of the checks on shown controls.
        a.showing = o[QStringLiteral("showing")].toBool(true);
        found << a;
    }
    return found;
}

// Lists the objects one per line for failure messages. A dash stands for no text or no value,
// whereas an empty text is printed as "". The arguments go in through a single arg call, so a
// percent sign and digit within a name are not taken for a placeholder.
std::string dump(const QList<Accessible>& objects)
{
    QString text;
    for (const Accessible& a : objects)
        text += QStringLiteral("  %1 \"%2\" text=%3 description=\"%4\" labelled by %5 value=%6%7\n")
                    .arg(a.role, a.name,
                         a.hasText ? QLatin1Char('"') + a.text + QLatin1Char('"') : QStringLiteral("-"),
                         a.description, a.labelledBy.join(QLatin1Char('|')),
                         a.value ? QString::number(*a.value) : QStringLiteral("-"),
                         a.showing ? QString() : QStringLiteral(" (not showing)"));
    return text.toStdString();
}

} // namespace

// Drives the child through two stages, registration and results. At each stage it waits for the
// child's file, polls the bus for one expected object, and then makes the remaining checks on that
// same reading.
TEST(AccessibilityBus, AScreenReaderReadsTheChosenRankAndTheVerdicts)
{
    const QString missing = missingPackages();
    // Missing packages skip the test; from here on, a server or bus that does not start is a
    // failure.
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.toStdString();
    XSession session;
    QString reason;
    ASSERT_TRUE(session.start(&reason, false)) << reason.toStdString();
    QProcessEnvironment env;
    ASSERT_TRUE(session.startAccessibilityBus(&env, &reason)) << reason.toStdString();

    QTemporaryDir signalDir;
    ASSERT_TRUE(signalDir.isValid());
    const QDir signalFolder(signalDir.path());
    // A copy, so that the settings meant for the child alone stay out of env, which is also handed
    // to the reader script.
    QProcessEnvironment childEnv = env;
    childEnv.insert(QLatin1String(kChildDir), signalDir.path());
    // Makes Qt show real X windows on the test's server even if the surrounding environment names
    // another platform plugin, such as offscreen.
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt on Linux otherwise turns its bus bridge on only when the desktop reports that
    // accessibility is enabled.
    childEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    childEnv.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    QProcess* child = session.spawn(QCoreApplication::applicationFilePath(),
                                    {QStringLiteral("--gtest_filter=AccessibilityBusChild.*")}, childEnv);
    child->setProcessChannelMode(QProcess::MergedChannels);
    // Waits for the child's file but also stops as soon as the child is no longer running, so a
    // crash is reported without sitting out the limit. The file is looked for once more afterwards
    // to tell the two endings apart; a child that wrote it and then ended still counts as having
    // signalled.
    const auto signalled = [&](const char* name) {
        return waitFor(
                   [&] {
                       return signalFolder.exists(QLatin1String(name)) || child->state() != QProcess::Running;
                   },
                   120) &&
               signalFolder.exists(QLatin1String(name));
    };
    // Polls the bus until the condition holds of what it gives.
    QList<Accessible> objects;
    QString problem;
    // Each attempt runs the reader script anew and replaces objects. On success objects is the
    // reading that met the condition, and the later checks use it without reading again; on a
    // timeout it is the last reading, ready for the dump.
    const auto busShows = [&](const std::function<bool(const QList<Accessible>&)>& condition) {
        return waitFor(
            [&] {
                objects = readBus(env, child->processId(), &problem);
                return condition(objects);
            },
            30);
    };

    // The registration screen, the rank chosen.
    ASSERT_TRUE(signalled("registration")) << child->readAll().toStdString();
    const QJsonObject registration = readJson(signalFolder.filePath(QStringLiteral("registration")));
    const QString rankLabel = registration[QStringLiteral("label")].toString();
    const QString rank = registration[QStringLiteral("rank")].toString();
    // Index 5, the sixth entry, is what the child passes to fillIn. This confirms that the form
    // really holds that rank before the bus is compared with it.
    ASSERT_EQ(rank, RegistrationScreen::rankList(QStringLiteral("kz")).value(5));
    // Returns a pointer into the list it is given, or null. The pointer into objects taken below
    // is good only until the next busShows call replaces that list.
    const auto rankList = [&](const QList<Accessible>& found) -> const Accessible* {
        for (const Accessible& a : found)
            if (a.role == QLatin1String("combo box") && a.name == rankLabel)
                return &a;
        return nullptr;
    };
    ASSERT_TRUE(busShows([&](const QList<Accessible>& found) { return rankList(found) != nullptr; }))
        << "no rank list named \"" << rankLabel.toStdString() << "\" on the bus; it gives:\n"
        << dump(objects) << problem.toStdString();
    const Accessible* list = rankList(objects);
    EXPECT_TRUE(list->hasText) << "the rank list has no text interface";
    EXPECT_EQ(list->text, rank) << "the chosen entry is not the rank list's text";
    EXPECT_TRUE(list->labelledBy.contains(rankLabel));
    // The list's entries are there too, the chosen one among them.
    EXPECT_TRUE(std::any_of(objects.begin(), objects.end(), [&](const Accessible& a) {
        return a.role == QLatin1String("list item") && a.name == rank;
    })) << dump(objects);

    // The results screen: each verdict's word, labelled by its subject's caption.
    touch(signalFolder.filePath(QStringLiteral("start")));
    // The child now sits the whole test by itself and writes this file only once the results
    // screen is visible.
    ASSERT_TRUE(signalled("results")) << child->readAll().toStdString();
    const QJsonObject results = readJson(signalFolder.filePath(QStringLiteral("results")));
    const QJsonArray verdicts = results[QStringLiteral("verdicts")].toArray();
    // Has to be fatal, because last() below needs an array that is not empty.
    ASSERT_EQ(verdicts.size(), 5);
    QStringList words;
    const auto verdictShown = [](const QList<Accessible>& found, const QString& caption,
                                 const QString& word) {
        // The word alone would not do: five verdicts share two words, so a match needs the
        // subject's caption as well, both as the description and among the labels.
        return std::any_of(found.begin(), found.end(), [&](const Accessible& a) {
            return a.role == QLatin1String("label") && a.name == word && a.hasText && a.text == word &&
                   a.description == caption && a.labelledBy.contains(caption);
        });
    };
    const QString lastCaption = verdicts.last()[QStringLiteral("caption")].toString();
    const QString lastWord = verdicts.last()[QStringLiteral("word")].toString();
    // Waits for the last verdict only, then checks all five on the reading in which it appeared.
    ASSERT_TRUE(busShows([&](const QList<Accessible>& found) {
        return verdictShown(found, lastCaption, lastWord);
    })) << "no verdicts on the bus; it gives:\n"
        << dump(objects) << problem.toStdString();
    for (const QJsonValue& verdict : verdicts) {
        const QString caption = verdict[QStringLiteral("caption")].toString();
        const QString word = verdict[QStringLiteral("word")].toString();
        words << word;
        EXPECT_TRUE(verdictShown(objects, caption, word))
            << caption.toStdString() << ": " << word.toStdString() << " not read; the bus gives:\n"
            << dump(objects);
    }
    // One subject passed, the others not: both words are read.
    EXPECT_TRUE(words.contains(QStringLiteral("өтті")) && words.contains(QStringLiteral("өтпеді")))
        << words.join(QLatin1Char(' ')).toStdString();

    // Ends the child's wait; without it the child would stay up until its own limit of 120000 ms
    // and outlast the 30000 ms allowed here.
    touch(signalFolder.filePath(QStringLiteral("quit")));
    EXPECT_TRUE(child->waitForFinished(30000));
}

// The room at the supervisor's desk: each line's progress bar is read with what it counts (its
// column's header, the answers given of the questions) and its value.
TEST(AccessibilityBus, AScreenReaderReadsTheRoomsProgressBars)
{
    const QString missing = missingPackages();
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.toStdString();
    XSession session;
    QString reason;
    ASSERT_TRUE(session.start(&reason, false)) << reason.toStdString();
    QProcessEnvironment env;
    ASSERT_TRUE(session.startAccessibilityBus(&env, &reason)) << reason.toStdString();
    QTemporaryDir signalDir;
    ASSERT_TRUE(signalDir.isValid());
    const QDir signalFolder(signalDir.path());
    QProcessEnvironment childEnv = env;
    childEnv.insert(QLatin1String(kChildDir), signalDir.path());
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    childEnv.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    QProcess* child = session.spawn(QCoreApplication::applicationFilePath(),
                                    {QStringLiteral("--gtest_filter=AccessibilityBusRoomChild.*")}, childEnv);
    child->setProcessChannelMode(QProcess::MergedChannels);
    // The same wait as in the test above: the file or the end of the child stops it, and only the
    // file counts as success.
    ASSERT_TRUE(waitFor(
                    [&] {
                        return signalFolder.exists(QStringLiteral("room")) ||
                               child->state() != QProcess::Running;
                    },
                    120) &&
                signalFolder.exists(QStringLiteral("room")))
        << child->readAll().toStdString();
    const QJsonArray bars =
        readJson(signalFolder.filePath(QStringLiteral("room")))[QStringLiteral("bars")].toArray();
    // One bar for each of the two lines the child builds. A count of 0 must stop here, as the last
    // bar is used below.
    ASSERT_EQ(bars.size(), 2);

    QList<Accessible> objects;
    QString problem;
    // The value comes over the bus as a floating-point number, so it is rounded before it is
    // compared with the child's whole percent. An object without a value never matches.
    const auto barShown = [](const QList<Accessible>& found, const QJsonObject& bar) {
        const QString name = bar[QStringLiteral("name")].toString();
        return std::any_of(found.begin(), found.end(), [&](const Accessible& a) {
            return a.role == QLatin1String("progress bar") && a.name == name && a.value &&
                   qRound(*a.value) == bar[QStringLiteral("percent")].toInt();
        });
    };
    // Kept in a variable and checked with EXPECT, so that after a timeout the loop below still
    // reports on each bar by name.
    const bool shown = waitFor(
        [&] {
            objects = readBus(env, child->processId(), &problem);
            return barShown(objects, bars.last().toObject());
        },
        30);
    EXPECT_TRUE(shown) << "no progress bar read; the bus gives:\n" << dump(objects) << problem.toStdString();
    for (const QJsonValue& bar : bars) {
        // The name is the widget's own, whereas the header and the count come from the room's
        // texts and cells. The check therefore fails if the widget's name leaves either of them
        // out, even when the bus repeats that name faithfully.
        const QString name = bar[QStringLiteral("name")].toString();
        // What it counts and the count itself, in the room's language.
        EXPECT_TRUE(name.contains(bar[QStringLiteral("header")].toString()) &&
                    name.contains(bar[QStringLiteral("answered")].toString()))
            << name.toStdString();
        EXPECT_TRUE(barShown(objects, bar.toObject())) << name.toStdString() << " not read; the bus gives:\n"
                                                       << dump(objects);
    }
    touch(signalFolder.filePath(QStringLiteral("quit")));
    EXPECT_TRUE(child->waitForFinished(30000));
}

// The screens' side, run by the test above in a child process on the X server.
class AccessibilityBusChild : public ScreensTest
{
};

// Shows the registration screen, writes its file and waits for "start"; then goes on to the
// results, writes those and waits for "quit". Each file is written only after its screen is
// filled, so the parent does not read a half-made one.
TEST_F(AccessibilityBusChild, ShowsTheScreensUntilTold)
{
    const QString dir = qEnvironmentVariable(kChildDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by AccessibilityBus";
    const QDir signalFolder(dir);
    // Waits in the event loop, so the bus's every question is answered at once.
    const auto told = [&](const char* name) {
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        // Checked every 50 ms. The time limit lets the child end by itself if the parent has gone;
        // told then returns false and the ASSERT around it fails.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (signalFolder.exists(QLatin1String(name)) || clock.elapsed() > 120000)
                loop.quit();
        });
        poll.start(50);
        loop.exec();
        return signalFolder.exists(QLatin1String(name));
    };
    makeRegistration();
    fillIn(QStringLiteral("ӘБІЛҚАЙЫРОВ"), QStringLiteral("ҮМІТ"), QStringLiteral("ҒАЛЫМҰЛЫ"), 5,
           QStringLiteral("инспектор"));
    // The texts are read back from the widgets, so the parent compares the bus with what the form
    // shows and not with a second copy of the expected words.
    writeJson(signalFolder.filePath(QStringLiteral("registration")),
              {{QStringLiteral("label"), child<QLabel>(&registration(), "lblZvanie")->text()},
               {QStringLiteral("rank"), child<QComboBox>(&registration(), "cbbZvanie")->currentText()}});
    ASSERT_TRUE(told("start"));

    pressStart();
    ASSERT_NE(testScreen(), nullptr);
    // True for the konst key alone, which is meant to make that subject's verdict differ from the
    // others: the parent expects to find both words.
    answerAll([](const QString& key, int) { return key == QLatin1String("konst"); });
    ResultsScreen* last = resultsScreen();
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(waitFor([&] { return last->isVisible(); }));
    QJsonArray verdicts;
    // Pairs of widget names, caption first and verdict second. The parent polls for whichever pair
    // comes last, here lblKodeks, and expects exactly five.
    for (const auto& [caption, verdict] :
         {std::pair{"lblKonst", "lblResultKonst"}, std::pair{"lblPravoohr", "lblResultPravoohr"},
          std::pair{"lblOvd", "lblResultOvd"}, std::pair{"lblKorrup", "lblResultKorrup"},
          std::pair{"lblKodeks", "lblResultKodeks"}})
        verdicts.append(QJsonObject{{QStringLiteral("caption"), child<QLabel>(last, caption)->text()},
                                    {QStringLiteral("word"), child<QLabel>(last, verdict)->text()}});
    writeJson(signalFolder.filePath(QStringLiteral("results")), {{QStringLiteral("verdicts"), verdicts}});
    // Holds the results screen open while the parent reads it; returning at once would take the
    // windows off the bus.
    ASSERT_TRUE(told("quit"));
}

// The room's side of AScreenReaderReadsTheRoomsProgressBars: two lines, one under way and one
// finished, until told to quit.
TEST(AccessibilityBusRoomChild, ShowsTheRoomUntilTold)
{
    const QString dir = qEnvironmentVariable(kChildDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by AccessibilityBus";
    const QDir signalFolder(dir);
    // One reading of the clock serves for the start times, the heartbeat and the sorting, so the
    // lines' ages do not depend on how long the setup takes.
    const QDateTime now = QDateTime::currentDateTime();
    QList<RoomLine> lines(2);
    for (RoomLine& line : lines) {
        line.row.examinee = {
            QStringLiteral("ӘБІЛҚАЙЫРОВ"), QStringLiteral("ҮМІТ"), QStringLiteral("ҒАЛЫМҰЛЫ"), {}, {}, 5};
        // Compares addresses to tell the first line from the second, giving WS-1 and WS-2.
        line.row.workstation = QStringLiteral("WS-%1").arg(&line == &lines.first() ? 1 : 2);
        line.row.language = QStringLiteral("kz");
        line.row.start = now.addSecs(-600);
    }
    lines[0].progress = SittingProgress{QString(), 35, 70, 1800, now, 36, QString()};
    lines[0].lastHeard = now;
    lines[1].row.state = SittingRow::State::Finished;
    // The six counts add up to 70, the same figure as in the first line's progress above.
    lines[1].row.questions = {10, 20, 10, 10, 10, 10};
    lines[1].row.passed = false;
    lines[1].answeredHeld = 6;
    const RoomTexts texts = RoomTexts::read(
        LanguageFile(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")), QStringLiteral("kz"));
    // Sorts in place before the screen is built, because the loop below pairs the line at each
    // position with the table row of the same number.
    sortRoom(lines, now);
    // The callback holds lines by reference and returns a copy at each call, so lines must outlive
    // the room; it is declared earlier and hence destroyed later.
    RoomScreen room(texts, [&](const QDateTime&, QString&) { return std::optional<QList<RoomLine>>(lines); });
    room.show();
    QJsonArray bars;
    for (const RoomLine& line : lines) {
        const RoomCells cells = roomCells(line, texts);
        // The number of bars gathered so far serves as the row: 0 for the first line, 1 for the
        // second. Column 4 has to agree with the header index used below.
        const auto* bar = qobject_cast<QProgressBar*>(room.tblRoom->cellWidget(int(bars.size()), 4));
        ASSERT_NE(bar, nullptr);
        // Only the name is taken from the widget. The percent is computed from the line, so the
        // parent also finds out whether the bar was given the right value.
        bars.append(QJsonObject{{QStringLiteral("name"), bar->accessibleName()},
                                {QStringLiteral("header"), texts.headers.value(4)},
                                {QStringLiteral("answered"), cells.answered},
                                {QStringLiteral("percent"), cells.percent}});
    }
    writeJson(signalFolder.filePath(QStringLiteral("room")), {{QStringLiteral("bars"), bars}});
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    // The event loop keeps running while the parent reads, since the bus's questions are answered
    // from it.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (signalFolder.exists(QStringLiteral("quit")) || clock.elapsed() > 120000)
            loop.quit();
    });
    poll.start(50);
    loop.exec();
}

// The office's window as a screen reader reads it: every control that is shown and takes input
// has a name, the question's text is read from its edit, the question list gives its rows.
TEST(AccessibilityBus, AScreenReaderReadsTheOfficesWindow)
{
    const QString missing = missingPackages();
    if (!missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.toStdString();
    XSession session;
    QString reason;
    ASSERT_TRUE(session.start(&reason, false)) << reason.toStdString();
    QProcessEnvironment env;
    ASSERT_TRUE(session.startAccessibilityBus(&env, &reason)) << reason.toStdString();
    QTemporaryDir signalDir;
    const QDir signalFolder(signalDir.path());
    QProcessEnvironment childEnv = env;
    childEnv.insert(QLatin1String(kChildDir), signalDir.path());
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    childEnv.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    QProcess* child =
        session.spawn(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=AccessibilityBusOfficeChild.*")}, childEnv);
    child->setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(waitFor(
                    [&] {
                        return signalFolder.exists(QStringLiteral("office")) ||
                               child->state() != QProcess::Running;
                    },
                    120) &&
                signalFolder.exists(QStringLiteral("office")))
        << child->readAll().toStdString();
    const QJsonObject office = readJson(signalFolder.filePath(QStringLiteral("office")));
    const QString questionName = office[QStringLiteral("questionName")].toString();
    const QString question = office[QStringLiteral("question")].toString();
    const QString listName = office[QStringLiteral("listName")].toString();
    const QString firstRow = office[QStringLiteral("firstRow")].toString();

    QList<Accessible> objects;
    QString problem;
    // Looks in the latest reading, as objects is captured by reference. A null text asks for role
    // and name alone; otherwise the object must have a text and it must be equal.
    const auto has = [&](const QString& role, const QString& name, const QString* text = nullptr) {
        return std::any_of(objects.begin(), objects.end(), [&](const Accessible& a) {
            return a.role == role && a.name == name && (!text || (a.hasText && a.text == *text));
        });
    };
    // The question's text is part of the condition, so an edit that is already on the bus but
    // still empty does not end the wait.
    ASSERT_TRUE(waitFor(
        [&] {
            objects = readBus(env, child->processId(), &problem);
            return has(QStringLiteral("text"), questionName, &question);
        },
        30))
        << "no question edit named \"" << questionName.toStdString() << "\" on the bus; it gives:\n"
        << dump(objects) << problem.toStdString();
    EXPECT_TRUE(has(QStringLiteral("list"), listName)) << dump(objects);
    EXPECT_TRUE(has(QStringLiteral("list item"), firstRow)) << dump(objects);
    for (const Accessible& a : objects) {
        // Roles that take input and so need a name. Objects that are not showing are passed over,
        // which leaves controls on hidden pages free to have none.
        static const QStringList named = {QStringLiteral("push button"), QStringLiteral("text"),
                                          QStringLiteral("radio button"), QStringLiteral("combo box"),
                                          QStringLiteral("list")};
        if (a.showing && named.contains(a.role)) {
            EXPECT_FALSE(a.name.isEmpty()) << "a " << a.role.toStdString() << " without a name:\n"
                                           << dump(objects);
        }
    }
    touch(signalFolder.filePath(QStringLiteral("quit")));
    EXPECT_TRUE(child->waitForFinished(30000));
}

namespace {

// Answers each question at once without opening a window. A modal dialog in the child would have
// nobody to close it and would hold up the test until a time limit. The choosers return an empty
// string or -1 in place of a choice.
class NoDialogs : public OfficeDialogs
{
public:
    Unsaved askUnsaved(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return Unsaved::Discard;
    }
    ChangedOnDisk askChangedOnDisk(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return ChangedOnDisk::Cancel;
    }
    void tell(QWidget*, const QString&, const QString&) override {}
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseSource(QWidget*, const QString&, const QString&) override { return {}; }
    QString choosePdf(QWidget*, const QString&, const QString&) override { return {}; }
    int chooseItem(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
};

} // namespace

// The office's side, run by the test above in a child process on the X server.
class AccessibilityBusOfficeChild : public ScreensTest
{
};

TEST_F(AccessibilityBusOfficeChild, ShowsTheOfficesWindowUntilTold)
{
    const QString dir = qEnvironmentVariable(kChildDir);
    if (dir.isEmpty())
        GTEST_SKIP() << "run by AccessibilityBus";
    const QDir signalFolder(dir);
    // Both languages' banks must be on disk before openFolder reads the folder below.
    m_install.writeBanks(QStringLiteral("kz"));
    m_install.writeBanks(QStringLiteral("ru"));
    const LanguageFile texts(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"));
    BankDocument document(&texts, QStringLiteral("ru"));
    NoDialogs dialogs;
    // The window is given the document and the dialogs, which are declared before it and so are
    // destroyed after it.
    OfficeWindow window(document, dialogs, m_install.programFolder());
    ASSERT_TRUE(document.openFolder(m_install.programFolder()));
    window.show();
    const int kz = document.bankIndex(QStringLiteral("kz"), CategoryId::konst);
    // Chooses the first question of the kz bank, so that the edit has a text for the parent to
    // look for. It must come before the file is written, since the file records the edit's
    // content.
    window.banksPage()->chooseQuestion(kz, 0);
    // Found by object name; renaming either widget makes the ASSERT below fail before any pointer
    // is used.
    auto* list = window.findChild<QListView*>(QStringLiteral("questions_kz"));
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("questionText"));
    ASSERT_TRUE(list && edit);
    // Names and texts come from the live widgets and the list's own model, so the parent needs no
    // knowledge of the bank's content.
    writeJson(signalFolder.filePath(QStringLiteral("office")),
              {{QStringLiteral("questionName"), edit->accessibleName()},
               {QStringLiteral("question"), edit->text()},
               {QStringLiteral("listName"), list->accessibleName()},
               {QStringLiteral("firstRow"), list->model()->index(0, 0).data().toString()}});
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (signalFolder.exists(QStringLiteral("quit")) || clock.elapsed() > 120000)
            loop.quit();
    });
    poll.start(50);
    loop.exec();
    // Tells the parent's signal from the time limit, which also ends the loop: running out of time
    // fails the child.
    EXPECT_TRUE(signalFolder.exists(QStringLiteral("quit")));
}
