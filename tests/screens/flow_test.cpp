/*
 * Takes examinees from registration through the test to the results screen by typing and clicking,
 * then compares labels, message boxes, files, print jobs and register rows with expected values. A
 * sitting has a fixed order: makeRegistration() builds the program, fillIn() and pressStart() open
 * the test screen, and answerAll() answers by a callback until the results screen appears. Message
 * boxes are recorded in m_boxes.shown, so a test can count them. Changes to the installation
 * depend on their place relative to makeRegistration(): a language file has to exist before it,
 * while a fault meant for a later screen is planted after it.
 */
#include "screensfixture.h"

#include "localisation/languagefile.h"
#include "register/sittingregister.h"
#include "screens/backgroundimage.h"
#include "screens/registrationscreen.h"
#include "screens/resultsscreen.h"
#include "screens/testscreen.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <map>

using namespace kevo;
using namespace kevo::testing;

namespace {

// Right answers up to a count per subject, wrong ones after it.
std::function<bool(const QString&, int)> rightUpTo(std::map<QString, int> quota)
{
    // The counts live behind a shared pointer because std::function may copy the lambda: all
    // copies then go on counting together, and the lambda can change the counts without being
    // mutable.
    auto given = std::make_shared<std::map<QString, int>>();
    return [quota = std::move(quota), given](const QString& key, int) {
        // A subject without a quota gets 1000, more than a test asks, so it is answered right
        // throughout. The old count is compared: with a quota of 7 the calls see 0 to 6 and give
        // true, the eighth sees 7 and gives false. A quota of 0 gives no right answer at all.
        const auto it = quota.find(key);
        const int allowed = it == quota.end() ? 1000 : it->second;
        return (*given)[key]++ < allowed;
    };
}

// Builds the picture in memory with one flat colour. JPEG is lossy, so a test that reads pixels
// back has to allow a margin around that colour.
QByteArray jpeg(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return buffer.data();
}

// A JPEG whose frame header announces other dimensions than its data holds.
QByteArray jpegAnnouncing(int width, int height)
{
    QByteArray bytes = jpeg({16, 16}, Qt::gray);
    // The baseline frame header is the marker FF C0, two length bytes, one precision byte, then
    // height and width with the high byte first. Height therefore starts at offset 5 and width at
    // offset 7; 30000 is 0x7530 and is stored as 75 30. The picture data stays that of 16 x 16
    // pixels.
    const int sof = int(bytes.indexOf(QByteArray("\xFF\xC0", 2)));
    // An EXPECT, because gtest's fatal ASSERT macros need a function that returns void.
    EXPECT_GT(sof, 0);
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

// Creates missing parent folders and replaces an existing file. A failed ASSERT leaves only this
// helper, so the calling test runs on with the failure recorded. The data is on disk on return, as
// the destructor closes the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Counts hidden windows as well as visible ones, so a screen that was closed but not destroyed
// still shows up. The name must carry its namespace, since inherits() compares it with the
// meta-object's class name.
int screensOf(const char* className)
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        count += window->inherits(className);
    return count;
}

} // namespace

using ScreenFlow = ScreensTest;

// Follows one sitting to its end with a mixed result. At 70 % konst passes with 7 of 10, exactly
// on the mark, and pravoohr fails with 13 of 20, which is 65 %. The subjects without a quota, ovd
// and kodeks, are answered right throughout, and korrup fails with none.
TEST_F(ScreenFlow, ResultsScreenShowsVerdictsWritesOutputsAndReturnsToAnEmptiedRegistration)
{
    makeRegistration();
    fillIn("иванов", "иван", "иванович", 5, "инспектор"); // rank 5: 70 % needed
    pressStart();
    answerAll(rightUpTo({{"konst", 7}, {"pravoohr", 13}, {"korrup", 0}, {"logic", 0}}));

    ResultsScreen* last = resultsScreen();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(last->size(), QSize(545, 489));
    EXPECT_TRUE(last->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(child<QLabel>(last, "lblFirst")->text(), "ЗАРМ");
    EXPECT_EQ(child<QLabel>(last, "lblStates")->text(), "Нелдорская область");
    EXPECT_EQ(child<QLabel>(last, "lblSerName")->text(), "ИВАНОВ");
    EXPECT_EQ(child<QLabel>(last, "lblLastName")->text(), "ИВАНОВИЧ");
    EXPECT_EQ(child<QLabel>(last, "lblZvanie")->text(), "ПРАПОРЩИК");
    EXPECT_EQ(child<QLabel>(last, "lblDolzhnost")->text(), "ИНСПЕКТОР");
    EXPECT_EQ(child<QPushButton>(last, "btnClose")->text(), "Шығу");

    struct Row
    {
        const char* caption;
        const char* captionText;
        const char* verdict;
        const char* verdictText;
    };
    for (const Row& row : {Row{"lblKonst", "ҚР Конституциясы", "lblResultKonst", "өтті"},
                           Row{"lblPravoohr", "Құқық қорғау қызметі", "lblResultPravoohr", "өтпеді"},
                           Row{"lblOvd", "ІІО туралы заң", "lblResultOvd", "өтті"},
                           Row{"lblKorrup", "Сыбайлас жемқорлық", "lblResultKorrup", "өтпеді"},
                           Row{"lblKodeks", "Ар-намыс кодексі", "lblResultKodeks", "өтті"}}) {
        EXPECT_EQ(child<QLabel>(last, row.caption)->text(), QString::fromUtf8(row.captionText))
            << row.caption;
        EXPECT_EQ(child<QLabel>(last, row.verdict)->text(), QString::fromUtf8(row.verdictText))
            << row.verdict;
        EXPECT_EQ(child<QLabel>(last, row.caption)->pos().x(), 14);
        EXPECT_EQ(child<QLabel>(last, row.verdict)->pos().x(), 442);
    }
    // No "str[logic]" in the Kazakh section: the design text stays; logic has no verdict.
    EXPECT_EQ(child<QLabel>(last, "lblLogic")->text(), "lblLogic");
    // One failed subject is enough to fail the whole exam; here pravoohr and korrup both do.
    EXPECT_FALSE(last->passed());
    EXPECT_TRUE(m_boxes.shown.isEmpty());

    // The sheet, its two copies and the protocol.
    ASSERT_FALSE(last->sheetPath().isEmpty());
    EXPECT_TRUE(QFileInfo(last->sheetPath()).isFile());
    EXPECT_EQ(QFileInfo(last->sheetPath()).fileName(), "ИВАНОВ_ИВАН_ИВАНОВИЧ.PDF");
    EXPECT_TRUE(last->sheetPath().startsWith(m_install.outputDir()));
    // Copies are added up over the jobs, so one job of two copies and two jobs of one copy are
    // equally accepted.
    int copies = 0;
    for (const RecordingPrinter::Job& job : *m_jobs)
        copies += job.copies;
    EXPECT_EQ(copies, 2);
    ASSERT_FALSE(last->protocolPath().isEmpty());
    EXPECT_TRUE(QFileInfo(last->protocolPath()).isFile());
    EXPECT_TRUE(QFileInfo(m_install.outputDir() + "appel/ИВАНОВ_ИВАН_ИВАНОВИЧ.TXT").isFile());

    // Closing ends the cycle.
    QTest::mouseClick(child<QPushButton>(last, "btnClose"), Qt::LeftButton);
    EXPECT_TRUE(registration().isVisible());
    EXPECT_TRUE(child<QLineEdit>(&registration(), "EdSerName")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&registration(), "EdDolzhnost")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>(&registration(), "cbbZvanie")->currentIndex(), -1);
    EXPECT_FALSE(child(&registration(), "btnStart")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(&registration(), "kz")->isChecked());
    // The program must let go of both screens at once, before flushReleases(). The widgets
    // themselves are counted only after it, when pending deletions have been carried out.
    EXPECT_EQ(resultsScreen(), nullptr);
    EXPECT_EQ(testScreen(), nullptr);
    flushReleases();
    EXPECT_EQ(screensOf("kevo::ResultsScreen"), 0);
    EXPECT_EQ(screensOf("kevo::TestScreen"), 0);

    // The same name is refused from now on.
    fillIn("иванов", "иван", "иванович", 1, "инспектор");
    // The rank is now 1 instead of 5, so the refusal shows that a different rank does not make a
    // new examinee.
    pressStart();
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown[0].text, "Вы уже сдавали экзамен!!!");
}

TEST_F(ScreenFlow, TwoExamineesInARowGetFreshScreensAndClocks)
{
    makeRegistration();
    fillIn("иванов", "иван", "иванович", 0, "инспектор");
    pressStart();
    // A QPointer turns null when its object is destroyed, which lets the test check below that the
    // first screen is really gone. A plain pointer would be left dangling.
    QPointer<TestScreen> first = testScreen();
    // Moves the first clock off its starting value, so that a clock carried over to the second
    // examinee would be noticed.
    first->tick();
    answerAll([](const QString&, int) { return true; });
    ASSERT_NE(resultsScreen(), nullptr);
    EXPECT_TRUE(resultsScreen()->passed());
    QTest::mouseClick(child<QPushButton>(resultsScreen(), "btnClose"), Qt::LeftButton);
    flushReleases();
    EXPECT_TRUE(first.isNull());

    // The second examinee, in Russian.
    QTest::mouseClick(child<QRadioButton>(&registration(), "ru"), Qt::LeftButton);
    fillIn("петров", "пётр", "петрович", 4, "водитель");
    pressStart();
    TestScreen* second = testScreen();
    ASSERT_NE(second, nullptr);
    // The full time is 70 minutes, 4200 seconds. The label keeps "00" until the first tick, which
    // leaves 4199 seconds and shows them as 1:9:59, without leading zeros.
    EXPECT_EQ(second->record().secondsLeft, 70 * 60);
    EXPECT_EQ(second->record().answeredCount, 0);
    EXPECT_EQ(second->record().language, "ru");
    EXPECT_EQ(child<QLabel>(second, "lblTime")->text(), "00");
    second->tick();
    EXPECT_EQ(child<QLabel>(second, "lblTime")->text(), "1:9:59");
    EXPECT_EQ(child<QLabel>(second, "lblSerName")->text(), "ПЕТРОВ");

    // At rank 4 the mark is 50 %: konst passes with 5 of 10, and pravoohr fails with 9 of 20,
    // which is 45 %.
    answerAll(rightUpTo({{"konst", 5}, {"pravoohr", 9}}));
    ResultsScreen* last = resultsScreen();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(child<QLabel>(last, "lblSerName")->text(), "ПЕТРОВ");
    EXPECT_EQ(child<QLabel>(last, "lblName")->text(), "ПЁТР");
    EXPECT_EQ(child<QLabel>(last, "lblZvanie")->text(), "СТАРШИНА");
    EXPECT_EQ(child<QLabel>(last, "lblResultKonst")->text(), "пройден"); // 50 % at rank 4
    EXPECT_EQ(child<QLabel>(last, "lblResultPravoohr")->text(), "не пройден");
    EXPECT_EQ(child<QLabel>(last, "lblLogic")->text(), "Логика");
    EXPECT_EQ(child<QPushButton>(last, "btnClose")->text(), "Выход");
    EXPECT_FALSE(last->passed());
    // The finished test screen still exists while the results are shown. One of each therefore
    // means that the first examinee's pair left nothing behind.
    EXPECT_EQ(screensOf("kevo::ResultsScreen"), 1);
    EXPECT_EQ(screensOf("kevo::TestScreen"), 1);
}

TEST_F(ScreenFlow, FailingOutputsAreReportedAndTheVerdictsStillShown)
{
    makeRegistration();
    // Neither the result folder nor the protocol folder can hold files.
    QDir(m_install.outputDir()).removeRecursively();
    // A plain file takes the place of each folder, so nothing can be created beneath it, whatever
    // rights the user running the test has. writeFile() also brings back the output folder that
    // was just removed.
    writeFile(m_install.outputDir() + "result", "not a folder");
    writeFile(m_install.outputDir() + "appel", "not a folder");
    fillIn("иванов", "иван", "иванович", 0, "инспектор");
    pressStart();
    answerAll([](const QString&, int) { return true; });

    ResultsScreen* last = resultsScreen();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    // At least one box for the sheet and one for the protocol. Further boxes are allowed, but each
    // has to be an error.
    ASSERT_GE(m_boxes.shown.size(), 2);
    for (const ShownBox& box : m_boxes.shown)
        EXPECT_EQ(box.kind, ShownBox::Error) << box.text.toStdString();
    EXPECT_TRUE(last->sheetPath().isEmpty());
    EXPECT_TRUE(last->protocolPath().isEmpty());
    EXPECT_EQ(child<QLabel>(last, "lblResultKodeks")->text(), "өтті");
    EXPECT_EQ(child<QLabel>(last, "lblSerName")->text(), "ИВАНОВ");
}

TEST_F(ScreenFlow, LogoReplacesTheEmblemAndBadOnesAreReported)
{
    // Empty bytes mean that no logo file exists, and a null message means that no box may appear.
    // The rows part a missing logo, which is accepted silently, from an unusable one, which is
    // reported.
    struct Row
    {
        const char* what;
        QByteArray bytes;
        bool loaded;
        const char* message; // part of the error box text
    };
    // The two oversized rows change only the header, so the announced size has to be enough for
    // the refusal. 7000 x 7000 announces 49 million pixels, while 8000 x 20 has only 160,000 and
    // loads although it is wider: at these sizes the area counts, not the longer side.
    const Row rows[] = {
        {"a JPEG logo", jpeg({120, 60}, QColor(200, 0, 0)), true, nullptr},
        {"no logo", QByteArray(), false, nullptr},
        {"not a JPEG", QByteArray("this is text, not a picture"), false, "logo.jpg"},
        {"a PNG under the JPEG name",
         [] {
             QBuffer buffer;
             buffer.open(QIODevice::WriteOnly);
             QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
             return buffer.data();
         }(),
         false, "logo.jpg"},
        {"a JPEG announcing 30000 x 30000", jpegAnnouncing(30000, 30000), false, "30000"},
        {"a JPEG announcing 7000 x 7000 (too many pixels)", jpegAnnouncing(7000, 7000), false, "7000"},
        {"a JPEG of 8000 x 20 pixels", jpeg({8000, 20}, QColor(200, 0, 0)), true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this the "no logo" row would find the red JPEG of the row before it.
        QFile::remove(m_install.path("img/logo.jpg"));
        if (!row.bytes.isEmpty())
            writeFile(m_install.path("img/logo.jpg"), row.bytes);
        // Has to come before makeRegistration(), because the logo is loaded and any fault reported
        // while the screen is being set up.
        m_boxes.shown.clear();
        RegistrationScreen& screen = makeRegistration();
        EXPECT_TRUE(screen.isVisible());
        auto* background = child<BackgroundImage>(&screen, "Image1");
        const QImage& picture = background->picture();
        EXPECT_EQ(background->geometry(), screen.rect());
        if (row.loaded) {
            // The logo is scaled to the whole screen whatever its own shape. The colour limits are
            // loose because JPEG coding and scaling may shift the red of 200 and the green of 0 a
            // little.
            EXPECT_EQ(picture.size(), screen.size());
            EXPECT_GT(qRed(picture.pixel(10, 10)), 150);
            EXPECT_LT(qGreen(picture.pixel(10, 10)), 60);
        } else {
            EXPECT_TRUE(background->showsEmblem());
        }
        if (row.message) {
            ASSERT_EQ(m_boxes.shown.size(), 1);
            EXPECT_EQ(m_boxes.shown[0].kind, ShownBox::Error);
            EXPECT_TRUE(m_boxes.shown[0].text.contains(QString::fromUtf8(row.message)))
                << m_boxes.shown[0].text.toStdString();
            // In the registration screen's first language, Kazakh.
            EXPECT_TRUE(m_boxes.shown[0].text.contains("суреті жүктелмеді"))
                << m_boxes.shown[0].text.toStdString();
        } else {
            EXPECT_TRUE(m_boxes.shown.isEmpty());
        }
    }
}

TEST_F(ScreenFlow, ResultsScreenWithABadLogoStillGradesAndWrites)
{
    makeRegistration();
    // Written after the registration screen has loaded its background. Earlier, that screen would
    // report the bad logo too, and the count of one box below would not hold.
    writeFile(m_install.path("img/logo.jpg"), "broken");
    fillIn("иванов", "иван", "иванович", 0, "инспектор");
    pressStart();
    answerAll([](const QString&, int) { return true; });
    ResultsScreen* last = resultsScreen();
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(m_boxes.shown[0].text.contains("logo.jpg"));
    EXPECT_TRUE(m_boxes.shown[0].text.contains("суреті жүктелмеді")) << "the test's language";
    EXPECT_EQ(child<QLabel>(last, "lblResultKonst")->text(), "өтті");
    EXPECT_FALSE(last->protocolPath().isEmpty());
    EXPECT_TRUE(child<BackgroundImage>(last, "Img")->showsEmblem());
}

TEST_F(ScreenFlow, TypedTextIsShownAsItStandsAndControlsSpeakTheirLabelAndValue)
{
    makeRegistration();
    // Tags are typed into the name and position fields to show that they come out as characters.
    // Capitalising applies to them as well, hence "<H1><S>ИВАНОВ" on the later screens.
    fillIn("<h1><s>иванов", "<b>иван", "иванович", 5, "<i>инспектор");
    auto* ranks = child<QComboBox>(&registration(), "cbbZvanie");
    QAccessibleInterface* rankList = QAccessible::queryAccessibleInterface(ranks);
    ASSERT_NE(rankList, nullptr);
    EXPECT_EQ(rankList->text(QAccessible::Name), child<QLabel>(&registration(), "lblZvanie")->text());
    EXPECT_EQ(rankList->text(QAccessible::Value), ranks->currentText());
    ASSERT_NE(rankList->textInterface(), nullptr);
    EXPECT_EQ(rankList->textInterface()->text(0, -1), ranks->currentText());
    // Keeps the comparisons above from passing on two empty strings.
    EXPECT_FALSE(ranks->currentText().isEmpty());

    pressStart();
    TestScreen* test = testScreen();
    ASSERT_NE(test, nullptr);
    // Comparing text() is not enough: a QLabel returns the same string whether it draws the tags
    // or interprets them. By default Qt guesses the format from the content, so each label needs
    // plain text set explicitly.
    const auto everyLabelIsPlain = [](QWidget* screen) {
        for (QLabel* label : screen->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    };
    EXPECT_EQ(child<QLabel>(test, "lblSerName")->text(), "<H1><S>ИВАНОВ");
    everyLabelIsPlain(test);

    answerAll(rightUpTo({{"konst", 7}, {"pravoohr", 13}, {"korrup", 0}}));
    ResultsScreen* last = resultsScreen();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(child<QLabel>(last, "lblSerName")->text(), "<H1><S>ИВАНОВ");
    EXPECT_EQ(child<QLabel>(last, "lblDolzhnost")->text(), "<I>ИНСПЕКТОР");
    everyLabelIsPlain(last);
    everyLabelIsPlain(&registration());

    for (const auto& [caption, verdict] :
         {std::pair{"lblKonst", "lblResultKonst"}, std::pair{"lblPravoohr", "lblResultPravoohr"},
          std::pair{"lblKodeks", "lblResultKodeks"}}) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(child<QLabel>(last, verdict));
        ASSERT_NE(shown, nullptr);
        // The caption is the verdict's description and the verdict its value, so a screen reader
        // can tell which subject a bare "өтті" belongs to. The value and the text interface must
        // agree, since assistive tools may use either.
        EXPECT_EQ(shown->text(QAccessible::Description), child<QLabel>(last, caption)->text()) << verdict;
        EXPECT_EQ(shown->text(QAccessible::Value), child<QLabel>(last, verdict)->text()) << verdict;
        ASSERT_NE(shown->textInterface(), nullptr) << verdict;
        EXPECT_EQ(shown->textInterface()->text(0, -1), child<QLabel>(last, verdict)->text()) << verdict;
    }
    // The loop compares the labels with themselves; this ties one of them to a fixed word. 13 of
    // 20 is below 70 %, so the verdict is a failure.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QLabel>(last, "lblResultPravoohr"))
                  ->text(QAccessible::Value),
              "өтпеді");
}

// Another program holds the register's write lock, so the claim of the name waits: the
// registration screen says that the register checks the name, in the test's language, with the
// start button held, and the supervisor decides. Sent back, the entries stay and can be started
// again; let go on, the test starts.
TEST_F(ScreenFlow, WhileTheRegisterChecksTheNameTheScreenSaysSoAndTheSupervisorDecides)
{
    const LanguageFile shipped(QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini"));
    const QString waiting[] = {shipped.ReadString("kz", "claimWaiting", {}),
                               shipped.ReadString("ru", "claimWaiting", {})};
    // Both texts must exist and differ, otherwise the comparison in the loop could not tell which
    // language was shown.
    ASSERT_FALSE(waiting[0].isEmpty() || waiting[1].isEmpty() || waiting[0] == waiting[1]);
    m_install.writeLanguageFile(standardSections()
                                    .replace("[kz]\n", "[kz]\nclaimWaiting=" + waiting[0] + "\n")
                                    .replace("[ru]\n", "[ru]\nclaimWaiting=" + waiting[1] + "\n"));
    makeRegistration();
    const QString holder = QStringLiteral("kevo-test-register-holder");
    {
        // The inner scope ends the life of this handle, as Qt wants no handle left in use when
        // removeDatabase() is called. The named connection stays open without it, and so does its
        // transaction.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        db.setDatabaseName(m_install.outputDir() + "register.sqlite");
        ASSERT_TRUE(db.open());
        // SQLite takes the write lock at BEGIN IMMEDIATE, without waiting for a first write. It is
        // held until the COMMIT at the end of the test, so it covers both rounds.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }

    using Choice = ScreenEnvironment::UnvouchedName;
    struct Case
    {
        const char* language;
        Choice decision;
        const QString& said;
    };
    // Back has to come first: it leaves the registration screen in place for the second round,
    // whereas GoOnAlone opens the test.
    for (const Case& c : {Case{"kz", Choice::Back, waiting[0]}, Case{"ru", Choice::GoOnAlone, waiting[1]}}) {
        SCOPED_TRACE(c.language);
        RegistrationScreen* screen = &registration();
        child<QRadioButton>(screen, c.language)->click();
        // After Back the previous entries are still there, so each round starts by emptying them.
        screen->clearEntries();
        fillIn("иванов", "иван", "иванович", 5, "инспектор");
        QString shown, why;
        bool startHeld = false;
        int asked = 0;
        // Called from within pressStart(), while the claim is waiting. The label and the held
        // button can only be seen at this moment, so their state is stored here and checked
        // afterwards. A hidden label is stored as an empty text and fails the comparison.
        m_unvouchedName = [&](const QString& reason) {
            ++asked;
            auto* label = child<QLabel>(screen, "lblClaim");
            shown = label->isVisible() ? label->text() : QString();
            startHeld = !child<QPushButton>(screen, "btnStart")->isEnabled();
            why = reason;
            return c.decision;
        };
        pressStart();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(shown, c.said);
        EXPECT_TRUE(startHeld);
        EXPECT_TRUE(why.contains("register.sqlite")) << why.toStdString();
        EXPECT_FALSE(child<QLabel>(screen, "lblClaim")->isVisible());
        EXPECT_EQ(testScreen() != nullptr, c.decision == Choice::GoOnAlone);
        if (c.decision == Choice::Back) {
            EXPECT_TRUE(screen->isVisible());
            EXPECT_EQ(child<QLineEdit>(screen, "EdSerName")->text(), "ИВАНОВ");
            EXPECT_TRUE(child<QPushButton>(screen, "btnStart")->isEnabled());
        }
    }
    // The supervisor is asked through the callback alone; neither decision may bring up a message
    // box as well.
    EXPECT_TRUE(m_boxes.shown.isEmpty());
    // The lock is released and the connection closed before its removal. The handles used here are
    // temporaries that end with their statements, so none is left when removeDatabase() runs.
    QSqlQuery(QSqlDatabase::database(holder)).exec(QStringLiteral("COMMIT"));
    QSqlDatabase::database(holder).close();
    QSqlDatabase::removeDatabase(holder);
}

TEST_F(ScreenFlow, EverySittingIsInTheRegisterAndASecondWorkstationCannotStartTheSameName)
{
    makeRegistration();
    fillIn("иванов", "иван", "иванович", 5, "инспектор");
    pressStart();
    ASSERT_NE(testScreen(), nullptr);

    // A second workstation on the same register, while the first test runs: the name is taken,
    // although no sheet exists yet.
    {
        // Built from the same environment, so both programs work on one output folder and one
        // register. It is destroyed at the end of the block, before the first examinee goes on.
        Program other(environment());
        other.start();
        RegistrationScreen& screen = *other.registrationScreen();
        typeText(child<QLineEdit>(&screen, "EdSerName"), "иванов");
        typeText(child<QLineEdit>(&screen, "EdName"), "иван");
        typeText(child<QLineEdit>(&screen, "EdLastName"), "иванович");
        // A different rank from the first workstation's 5: the name alone has to be enough for the
        // refusal.
        child<QComboBox>(&screen, "cbbZvanie")->setCurrentIndex(2);
        typeText(child<QLineEdit>(&screen, "EdDolzhnost"), "инспектор");
        QTest::mouseClick(child<QPushButton>(&screen, "btnStart"), Qt::LeftButton);
        EXPECT_EQ(other.testScreen(), nullptr);
        ASSERT_EQ(m_boxes.shown.size(), 1);
        EXPECT_EQ(m_boxes.shown[0].text, "Вы уже сдавали экзамен!!!");
        EXPECT_TRUE(screen.isVisible());
    }

    answerAll(rightUpTo({{"konst", 7}, {"pravoohr", 13}, {"korrup", 0}}));
    ResultsScreen* last = resultsScreen();
    ASSERT_NE(last, nullptr);
    const ExamRecord record = last->record();

    const LanguageFile texts(m_install.path("lang/lang.ini"));
    // Opened anew from the folder, so the row below is what was stored, not what the running
    // program remembers.
    const std::unique_ptr<SittingRegister> sittings = SittingRegister::open(texts, m_install.outputDir());
    const std::optional<SittingRow> row = sittings->sittingOfKey(sittingKey("ИВАНОВ", "ИВАН", "ИВАНОВИЧ"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->state, SittingRow::State::Finished);
    EXPECT_EQ(row->examinee.surname, "ИВАНОВ");
    EXPECT_EQ(row->examinee.rankText, "ПРАПОРЩИК");
    EXPECT_EQ(row->examinee.rankIndex, 5);
    EXPECT_EQ(row->language, "kz");
    // Both sides list the six subjects in the same order. Since this only shows that the register
    // agrees with the record, the check of konst against 7 below ties them to the answers really
    // given.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(row->questions[i], record.questionCounts[i]) << i;
        EXPECT_EQ(row->correct[i], record.rightCounts[i]) << i;
        EXPECT_EQ(row->verdict[i], record.verdicts[i]) << i;
    }
    EXPECT_EQ(row->correct[0], 7);
    // The value is optional, so a stored failure is told apart from a sitting without a result.
    EXPECT_EQ(row->passed, std::optional<bool>(false));
    EXPECT_EQ(row->sheetFile, "ИВАНОВ_ИВАН_ИВАНОВИЧ.PDF");
    // The hashes are worked out again from the files on disk, so they also show that neither file
    // changed after it was registered. The check for an empty hash below rules out a match of two
    // empty strings for the sheet.
    EXPECT_EQ(row->sheetSha256, fileSha256(last->sheetPath()));
    EXPECT_EQ(row->protocolSha256, fileSha256(last->protocolPath()));
    EXPECT_FALSE(row->sheetSha256.isEmpty());
    EXPECT_EQ(m_boxes.shown.size(), 1); // nothing told besides the refused second start
}
