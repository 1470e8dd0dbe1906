/*
 * Drives the office window by key presses and direct calls, then checks what the document holds,
 * what the widgets show and what lies on disk. Each test gets its own copy of the sample banks
 * through openSample, so saving never touches the built sample. The window asks its questions
 * through FakeDialogs, so a test must set the answers before the step that asks, and afterwards
 * reads what was told or offered. Where a saved result matters, it is read back from the files or
 * made a second time by the command-line tool, not taken from the window.
 */
#include "../office/officefixture.h"
#include "banks/bankset.h"
#include "localisation/languagefile.h"
#include "office/bankdocument.h"
#include "office/itemstatisticsreader.h"
#include "officescreens/bankspage.h"
#include "officescreens/officedialogs.h"
#include "officescreens/officewindow.h"
#include "officescreens/questionpreview.h"
#include "questionpanel/choicebutton.h"
#include "questionpanel/questionpanel.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <future>

using namespace kevo;
using namespace kevo::testing;

namespace {

// The dialogs' answers, set by the test before the step that asks; what the window told.
class FakeDialogs : public OfficeDialogs
{
public:
    // Both answers start as Cancel, so a question that a test did not prepare for stops the step
    // instead of discarding or overwriting anything.
    Unsaved unsaved = Unsaved::Cancel;
    ChangedOnDisk changed = ChangedOnDisk::Cancel;
    QStringList told;
    // Counts the unsaved and the changed-on-disk questions together; passphrases have their own
    // counter below.
    int asked = 0;

    Unsaved askUnsaved(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        ++asked;
        return unsaved;
    }
    ChangedOnDisk askChangedOnDisk(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        ++asked;
        return changed;
    }
    void tell(QWidget*, const QString&, const QString& text) override { told << text; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseSource(QWidget*, const QString&, const QString&) override { return {}; }
    QString pdf;
    QString choosePdf(QWidget*, const QString&, const QString&) override { return pdf; }
    // An index into the offered list. At -1 it points at no entry, so a test that wants one chosen
    // must set it.
    int item = -1;
    QStringList items;
    int chooseItem(QWidget*, const QString&, const QString&, const QStringList& offered) override
    {
        // The list is kept so that a test can check what was offered, not only what came of the
        // choice.
        items = offered;
        return item;
    }
    QString importFile;
    QString chooseImportFile(QWidget*, const QString&, const QString&) override { return importFile; }
    QString keyFile;
    QString chooseKeyFile(QWidget*, const QString&, const QString&) override { return keyFile; }
    QByteArray passphrase;
    // Lets a test prove that a refusal came before the passphrase was asked for, not after.
    int passphrasesAsked = 0;
    bool askPassphrase(QWidget*, const QString&, const QString&, QByteArray& typed) override
    {
        ++passphrasesAsked;
        typed = passphrase;
        // An empty passphrase stands for a dialog that was cancelled: the result is false.
        return !typed.isEmpty();
    }
    // Answers a dialog the window runs: looks at its widgets, returns whether it is accepted.
    std::function<bool(QDialog&)> answer;
    // No event loop is started: the answer looks at the dialog's widgets and returns at once. With
    // no answer set the dialog counts as rejected.
    bool run(QDialog& dialog) override { return answer ? answer(dialog) : false; }
};

// Types text as key presses, any letter.
void typeText(QWidget* widget, const QString& text)
{
    // The character goes along as the event's text, which is what a line edit inserts, so Kazakh
    // and Russian letters arrive whatever the keyboard layout. The key code is just the upper-case
    // character's number. Each QChar is sent alone, so text must stay within characters of one
    // UTF-16 unit.
    for (QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

// Only files are listed, and each target's folder is made from the file's path relative to the
// source, so empty folders are not carried over. QFile::copy does not overwrite, so a file already
// at the target stays as it is.
void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// The order of the members matters, since they are destroyed in reverse: the window goes first,
// while the dialogs and the document it was built on still live, then the document before its
// texts, and the temporary folder last.
class OfficeWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    LanguageFile texts{QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini")};
    BankDocument doc{&texts, QStringLiteral("ru")};
    FakeDialogs dialogs;
    std::unique_ptr<OfficeWindow> window;

    // Returns void because the ASSERT macros need it. Call it once at the start of a test, before
    // using the window or asking the document for banks.
    void openSample(const QString& folder)
    {
        copyTree(QStringLiteral(KEVO_BIN_DIR "/subdivision"), folder + QStringLiteral("/subdivision"));
        // The window is made before the folder is opened, so it has to fill itself from the
        // document's change, as it would when a folder is opened later.
        window = std::make_unique<OfficeWindow>(doc, dialogs, folder);
        ASSERT_TRUE(doc.openFolder(folder));
        window->show();
        // Key presses and focus checks need a window that is really on the screen, so the test
        // waits for it here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Finds a widget by its object name, so renaming one in the window breaks the tests that ask
    // for it. A missing widget is recorded as a failure and null is returned; EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    template <typename T> T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Asked anew at each use, because key presses move the focus; null when no widget has it.
    QWidget* focused() const { return QApplication::focusWidget(); }
};

// An office member edits a question and its right answer with the keyboard alone, saves, and the
// banks read again hold the edit.
TEST_F(OfficeWindowTest, AQuestionEditedByKeyboardIsSavedAndReadBackTheSame)
{
    openSample(dir.path());
    const int kz = doc.bankIndex("kz", CategoryId::konst);
    // A copy, not a reference, so it keeps the text and the marks from before the edits.
    const Bank::Question before = doc.question(kz, 1);
    auto* list = child<QListView>("questions_kz");
    list->setFocus();
    // Home and Down select the second row, which is question 1 counted from 0; Return then moves
    // the focus to its text.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(focused(), child<QLineEdit>("questionText"));
    // End drops any selection and puts the cursor behind the last character, so the typing adds to
    // the text and does not replace it.
    QTest::keyClick(focused(), Qt::Key_End);
    typeText(focused(), QStringLiteral(" (түзетілген)"));
    // The document has the text while it is being typed, before any save.
    EXPECT_EQ(doc.question(kz, 1).question, before.question + QStringLiteral(" (түзетілген)"));
    EXPECT_TRUE(window->isWindowModified());

    // Stays -1 if no answer is marked right, which the check below turns into a failure.
    int rightBefore = -1;
    for (int k = 0; k < before.answerCount(); ++k)
        rightBefore = before.isRight(k) ? k : rightBefore;
    ASSERT_GE(rightBefore, 0);
    // The next answer, wrapping round at the end: of four answers, 3 gives 0 and 1 gives 2. With
    // two or more answers it always differs from the old right one.
    const int rightAfter = (rightBefore + 1) % before.answerCount();
    // On to the answers: Tab reaches the first one's mark, the arrows move between the marks, and
    // Space marks the answer right.
    QTest::keyClick(focused(), Qt::Key_Tab);
    // Object names count the marks from 1 while the document counts answers from 0, so right1 is
    // answer 0.
    ASSERT_EQ(focused(), child<QRadioButton>("right1"));
    // One Down for each step from the first mark: with rightAfter 2 the focus passes right2 and
    // ends on right3.
    for (int k = 0; k < rightAfter; ++k)
        QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Space);
    QWidget* target = child<QRadioButton>(qPrintable(QStringLiteral("right%1").arg(rightAfter + 1)));
    ASSERT_EQ(focused(), target);
    EXPECT_TRUE(doc.question(kz, 1).isRight(rightAfter));
    // Marking the new answer must also have cleared the old one.
    EXPECT_EQ(doc.question(kz, 1).rightCount(), 1);

    QTest::keySequence(window.get(), QKeySequence::Save);
    EXPECT_TRUE(dialogs.told.isEmpty()) << dialogs.told.join("\n").toStdString();
    EXPECT_FALSE(window->isWindowModified());

    // A second document reads the files afresh, so an edit that stayed only in memory would show
    // up here as a difference.
    BankDocument reopened(&texts);
    ASSERT_TRUE(reopened.openFolder(dir.path()));
    // The index found in the first document is used in the second as well, which holds as long as
    // both number the banks of a folder alike.
    EXPECT_EQ(reopened.bank(kz).bank, doc.bank(kz).bank);
    EXPECT_EQ(reopened.question(kz, 1).question, before.question + QStringLiteral(" (түзетілген)"));
    EXPECT_TRUE(reopened.question(kz, 1).isRight(rightAfter));
}

TEST_F(OfficeWindowTest, AFailedSaveTellsWhyAndKeepsTheEditsAndTheUnsavedMark)
{
    const QString mounted = dir.path() + QStringLiteral("/mnt");
    ScratchMount mount;
    // The mount gives back a reason when the system refuses it; the test is then skipped, not
    // failed.
    if (const auto refused = mount.mount(mounted, "1m"))
        GTEST_SKIP() << refused->toStdString();
    openSample(mounted);
    // Only now, after the sample was copied and opened: on a read-only disk the copying itself
    // would fail.
    ASSERT_TRUE(mount.remountReadOnly());
    auto* question = child<QLineEdit>("questionText");
    question->setFocus();
    typeText(question, QStringLiteral("!"));
    ASSERT_TRUE(window->isWindowModified());
    EXPECT_FALSE(window->saveAll());
    ASSERT_EQ(dialogs.told.size(), 1);
    EXPECT_TRUE(dialogs.told[0].contains(QStringLiteral("диск только для чтения")))
        << dialogs.told[0].toStdString();
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(question->text().endsWith(QLatin1Char('!')));

    // Closing asks; cancelled, the window stays with its edits.
    dialogs.unsaved = OfficeDialogs::Unsaved::Cancel;
    // close() returns false when the window turns the closing down. The count of 1 below also
    // shows that the failed save asked nothing of its own.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_TRUE(window->isVisible());
    dialogs.unsaved = OfficeDialogs::Unsaved::Discard;
    EXPECT_TRUE(window->close());
}

TEST_F(OfficeWindowTest, ABankChangedOnDiskIsAskedAboutBeforeItIsOverwritten)
{
    openSample(dir.path());
    const int ru = doc.bankIndex("ru", CategoryId::ovd);
    window->banksPage()->showSubject(int(CategoryId::ovd));
    // The edit makes this bank one that has to be saved; the file is then changed behind the
    // window's back, so both sides differ from what was opened.
    doc.setQuestionText(ru, 0, QStringLiteral("Наша правка"));
    const QString path = doc.bank(ru).path;
    // A valid bank of 14 questions, a number the test can recognise after reloading.
    const QByteArray theirs = encodeLines(fixtureBank(category(CategoryId::ovd), 14));
    ASSERT_TRUE(writeBytes(path, theirs));

    dialogs.changed = OfficeDialogs::ChangedOnDisk::Cancel;
    // Cancel must leave the other person's file byte for byte as it was, and the save counts as
    // not done.
    EXPECT_FALSE(window->saveAll());
    EXPECT_EQ(readBytes(path), theirs);
    dialogs.changed = OfficeDialogs::ChangedOnDisk::Reload;
    // Reload counts as success although nothing of ours is written: our edit is dropped and the
    // document takes the 14 questions from the disk.
    EXPECT_TRUE(window->saveAll());
    EXPECT_EQ(doc.questionCount(ru), 14);
    EXPECT_EQ(readBytes(path), theirs);
}

// As a screen reader sees it: every control that takes the focus has a name, in the office's
// language, and the question list reads as its rows.
TEST_F(OfficeWindowTest, EveryControlIsNamedInBothLanguages)
{
    openSample(dir.path());
    for (const char* language : {"ru", "kz"}) {
        SCOPED_TRACE(language);
        window->setLanguage(QLatin1String(language));
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Hidden widgets and those that cannot take the focus are passed over, so only what is
            // on show at this moment is checked.
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus)
                continue;
            // Qt owns the interface and keeps it in its cache; it must not be deleted here.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(child<QListView>("questions_kz"));
        ASSERT_GT(list->childCount(), 0);
        EXPECT_TRUE(list->child(0)->text(QAccessible::Name).startsWith(QStringLiteral("1. ")));
    }
    // The loop ended with Kazakh, so the window still speaks it.
    EXPECT_EQ(child<QLineEdit>("questionText")->accessibleName(), "Сұрақ мәтіні");
}

// The preview shows the question being written as the test screen would: the same panel, its
// text, its answers on the choices, the subject's caption in the bank's language, at the
// workstation's size; it follows the edits.
TEST_F(OfficeWindowTest, ThePreviewShowsTheQuestionAsTheTestScreenDoes)
{
    openSample(dir.path());
    BanksPage* page = window->banksPage();
    // A fixed size makes the result independent of the screen the test runs on.
    page->setWorkstationScreen(QSize(1366, 768));
    const int kz = doc.bankIndex("kz", CategoryId::konst);
    page->chooseQuestion(kz, 2);
    page->showPreview();
    // The pointer is used to the end of the test, so the preview has to refresh this same panel on
    // edits and when another question is chosen, not build a new one.
    QuestionPanel* panel = page->preview()->panel();
    EXPECT_EQ(panel->size(), questionPanelSize(QSize(1366, 768)));
    // The same size in plain numbers, 1101 by 751, so a change inside questionPanelSize cannot
    // pass unnoticed.
    EXPECT_EQ(panel->size(), QSize(1366 - 265, 768 - 17));
    const Bank::Question& q = doc.question(kz, 2);
    EXPECT_EQ(panel->questionText()->toPlainText(), q.question);
    EXPECT_EQ(panel->answersCaption(), texts.ReadString("kz", "str[konst]", "?"));
    // Slot n shows answer n - 1: with four answers, slots 1 to 4 show answers 0 to 3 and slot 5 is
    // hidden. isVisibleTo asks about the choice within the panel, so it does not depend on the
    // panel itself being on the screen.
    for (int slot = 1; slot <= 5; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(panel->choices()[slot]->isVisibleTo(panel), slot <= q.answerCount());
        if (slot <= q.answerCount()) {
            EXPECT_EQ(panel->choices()[slot]->text(), q.answerText(slot - 1));
        }
    }
    EXPECT_FALSE(panel->choices()[0]->isVisibleTo(panel));

    // Answer 0 appears on choice 1, without the preview being opened again.
    doc.setAnswerText(kz, 2, 0, QStringLiteral("Жаңа жауап"));
    EXPECT_EQ(panel->choices()[1]->text(), "Жаңа жауап");
    // The Russian bank's question under its Russian caption.
    const int ru = doc.bankIndex("ru", CategoryId::konst);
    page->chooseQuestion(ru, 0);
    EXPECT_EQ(panel->answersCaption(), texts.ReadString("ru", "str[konst]", "?"));
    EXPECT_EQ(panel->questionText()->toPlainText(), doc.question(ru, 0).question);
}

} // namespace

namespace {

// Pictures of the window for the README, in both languages (scripts/screenshots runs it).
TEST_F(OfficeWindowTest, DISABLED_Screenshots)
{
    // Without this variable there is nowhere to write, so the test is skipped even when disabled
    // tests are run.
    const QByteArray out = qgetenv("KEVO_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "KEVO_SCREENSHOT_DIR names no folder";
    openSample(dir.path());
    window->resize(1400, 820);
    const int kz = doc.bankIndex("kz", CategoryId::konst);
    // The second answer becomes a copy of the first, so the pictures show a question with two
    // equal answers. The edit is never saved.
    doc.setAnswerText(kz, 2, 1, doc.question(kz, 2).answerText(0));
    window->banksPage()->chooseQuestion(kz, 2);
    for (const char* language : {"kz", "ru"}) {
        window->setLanguage(QLatin1String(language));
        // Events still waiting after the change of language are handled before the picture is
        // taken.
        QApplication::processEvents();
        // Writes office-banks-kz.png and then office-banks-ru.png; save returns false if the
        // folder cannot be written.
        ASSERT_TRUE(window->grab().save(QString::fromLocal8Bit(out) +
                                        QStringLiteral("/office-banks-%1.png").arg(QLatin1String(language))));
    }
}

} // namespace

namespace {

// A register that does not answer yet: the window shows "no statistics" and the editor goes on;
// when the figures come, they are shown beside the question. One that cannot be read says why.
TEST_F(OfficeWindowTest, ItemStatisticsComeWhenTheRegisterAnswersAndNeverHoldTheWindow)
{
    openSample(dir.path());
    BanksPage* page = window->banksPage();
    const int ru = doc.bankIndex("ru", CategoryId::konst);
    page->chooseQuestion(ru, 0);
    // Taken before the text is edited below. The figures carry this identity and must still find
    // the question after the edit.
    const QString id = BankDocument::identityOf(doc.question(ru, 0));
    auto* items = child<QLabel>("itemStatistics");

    // The promise is the test's hand on the register: the reader's work waits until set_value is
    // called. A shared_future can be copied, so the lambda that holds it can be copied too.
    auto answer = std::make_shared<std::promise<void>>();
    std::shared_future<void> answered = answer->get_future().share();
    ItemStatisticsReader reader;
    QObject::connect(&reader, &ItemStatisticsReader::arrived, &doc, &BankDocument::setItemStatistics);
    // This must run outside the test's own thread: it blocks until the promise is kept, which the
    // test does only further down.
    reader.start([answered, id](QString*) -> std::optional<QList<ItemSums>> {
        answered.wait(); // the register is slow
        ItemSums sums;
        sums.questionId = id;
        sums.language = QStringLiteral("ru");
        // The numbers agree with each other: 20 + 100 + 50 + 30 makes the 200 answers, and
        // chosen[1], the key's slot, equals the 20 rights. 20 of 200 is the 10,0 % expected below,
        // low enough for the mark of a too difficult question.
        sums.keySlot = 1;
        sums.choiceCount = 4;
        sums.answers = 200;
        sums.rights = 20;
        sums.chosen = {0, 20, 100, 50, 30, 0};
        return QList<ItemSums>{sums};
    });
    EXPECT_EQ(items->text(), texts.ReadString("ru", "officeNoStatistics", "?"));
    // An edit goes through while the answer is still outstanding, which shows that the window is
    // not held.
    doc.setQuestionText(ru, 0, doc.question(ru, 0).question + QStringLiteral("?"));
    EXPECT_TRUE(window->isWindowModified());

    QEventLoop loop;
    // Connected before exec, since this signal is what ends the loop. The label is read only after
    // the document has taken the figures.
    QObject::connect(&doc, &BankDocument::itemStatisticsChanged, &loop, &QEventLoop::quit);
    answer->set_value();
    loop.exec();
    EXPECT_TRUE(items->text().contains(QStringLiteral("ответов 200"))) << items->text().toStdString();
    EXPECT_TRUE(items->text().contains(QStringLiteral("10,0 %")));
    EXPECT_TRUE(items->text().contains(QStringLiteral("⚑ слишком трудный")));
    EXPECT_TRUE(items->text().contains(texts.ReadString("ru", "officeItemsOpenedText", "?")));
    // The row in the list carries the mark too, not just the label beside the question.
    auto* list = child<QListView>("questions_ru");
    EXPECT_TRUE(list->model()->index(0, 0).data().toString().contains(QStringLiteral("⚑")));

    // An absent register: no statistics, and why.
    ItemStatisticsReader failing;
    QString told;
    QEventLoop wait;
    // Connected before start, so a quick failure is not missed. The loop as context object ties
    // the lambda's life to it.
    QObject::connect(&failing, &ItemStatisticsReader::failed, &wait, [&](const QString& problem) {
        told = problem;
        wait.quit();
    });
    // An empty optional means that reading failed, and the reason written through the pointer
    // comes out with the failed signal.
    failing.start([](QString* problem) -> std::optional<QList<ItemSums>> {
        *problem = QStringLiteral("сервер не отвечает");
        return std::nullopt;
    });
    wait.exec();
    EXPECT_EQ(told, "сервер не отвечает");
}

} // namespace

namespace {

TEST_F(OfficeWindowTest, AnEarlierVersionIsChosenFromTheListAndRestored)
{
    openSample(dir.path());
    const int kz = doc.bankIndex("kz", CategoryId::konst);
    window->banksPage()->chooseQuestion(kz, 0);
    const QString before = doc.question(kz, 0).question;
    // Nothing was saved yet, so there is no earlier version to offer and the window only tells so.
    window->restoreVersion();
    ASSERT_EQ(dialogs.told.size(), 1); // none yet: said so
    doc.setQuestionText(kz, 0, QStringLiteral("Сақталған түзету"));
    // The save is what creates the earlier version: the text from before it becomes the single
    // entry offered below.
    ASSERT_TRUE(window->saveAll());
    dialogs.item = 0;
    window->restoreVersion();
    EXPECT_EQ(dialogs.items.size(), 1);
    EXPECT_EQ(doc.question(kz, 0).question, before);
    // Restoring is an edit like any other: it changes the document and still has to be saved.
    EXPECT_TRUE(window->isWindowModified());
}

} // namespace

namespace {

// A bank with errors is not saved and is named; the other changed banks are saved all the same.
TEST_F(OfficeWindowTest, ABankWithErrorsIsNamedAndTheOthersAreSaved)
{
    openSample(dir.path());
    const int konst = doc.bankIndex("kz", CategoryId::konst);
    const int logic = doc.bankIndex("ru", CategoryId::logic);
    // Removes the first question until nine are left: at 10 the loop still runs once, at 9 it
    // stops. The test relies on so few being an error that bars the bank from saving.
    while (doc.questionCount(konst) >= 10)
        doc.removeQuestion(konst, 0);
    doc.setQuestionText(logic, 0, QStringLiteral("Изменённый вопрос логики"));
    // The removals are only in the document so far, so these are the bytes as opened.
    const QByteArray konstBefore = readBytes(doc.bank(konst).path);
    // One refused bank makes the whole result false, although the other one is written.
    EXPECT_FALSE(window->saveAll());
    ASSERT_EQ(dialogs.told.size(), 1);
    EXPECT_TRUE(dialogs.told[0].contains(QFileInfo(doc.bank(konst).path).fileName()))
        << dialogs.told[0].toStdString();
    EXPECT_EQ(readBytes(doc.bank(konst).path), konstBefore);
    EXPECT_FALSE(doc.isModified(logic));
    EXPECT_TRUE(doc.isModified(konst));
    EXPECT_TRUE(window->isWindowModified());
}

} // namespace

namespace {

// The question's actions by their keys: a new question written, a copy made, both undone.
TEST_F(OfficeWindowTest, QuestionsAreAddedCopiedAndUndoneByTheirKeys)
{
    openSample(dir.path());
    const int kz = doc.bankIndex("kz", CategoryId::konst);
    const int count = doc.questionCount(kz);
    auto* list = child<QListView>("questions_kz");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(doc.questionCount(kz), count + 1);
    ASSERT_EQ(focused(), child<QLineEdit>("questionText"));
    // The row is asked of the page, so the test does not depend on where a new question is put.
    const int row = window->banksPage()->currentRow();
    typeText(focused(), QStringLiteral("Жаңа сұрақ?"));
    EXPECT_EQ(doc.question(kz, row).question, "Жаңа сұрақ?");
    // Pressed while the text field has the focus, so the shortcut must work from there as well as
    // from the list.
    QTest::keyClick(focused(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(doc.questionCount(kz), count + 2);
    EXPECT_EQ(window->banksPage()->currentRow(), row + 1);
    // The copy has the same text as the question before it, which is reported as a repeated
    // question.
    const QList<BankProblem> copyFindings = doc.findingsAt(kz, row + 1);
    EXPECT_TRUE(std::any_of(copyFindings.begin(), copyFindings.end(),
                            [](const BankProblem& p) { return p.kind == BankProblem::Kind::SameQuestion; }));
    // Three steps for everything done: the copy, the typing and the new question. The 11 typed
    // characters must therefore have merged into one undo step. Back at the opened state, the
    // window is no longer modified.
    for (int i = 0; i < 3; ++i)
        QTest::keySequence(window.get(), QKeySequence::Undo);
    EXPECT_EQ(doc.questionCount(kz), count);
    EXPECT_FALSE(window->isWindowModified());
}

} // namespace

namespace {

// The lines of a bank as kevo-bank import writes them after the questions it takes from a file,
// encoded as kevo-bank encode does.
QByteArray importedByTool(const QString& bank, const QString& file, const QString& scratch)
{
    const QString source = scratch + QStringLiteral("/imported/konst.txt");
    QDir().mkpath(QFileInfo(source).absolutePath());
    // One process object serves both runs, so the second may start only after the first has
    // finished; it also reads the file the first one wrote.
    QProcess tool;
    tool.start(QStringLiteral(KEVO_BIN_DIR "/kevo-bank"),
               {QStringLiteral("import"), QStringLiteral("--bank"), bank, QStringLiteral("--language"),
                QStringLiteral("ru"), QStringLiteral("--subject"), QStringLiteral("konst"),
                QStringLiteral("--out"), source, file});
    tool.waitForFinished(30000);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QString encoded = scratch + QStringLiteral("/imported/konst.tst");
    tool.start(QStringLiteral(KEVO_BIN_DIR "/kevo-bank"),
               {QStringLiteral("encode"), QStringLiteral("--force"), source, encoded});
    tool.waitForFinished(30000);
    return readBytes(encoded);
}

// Questions from a Word document: the preview shows each with its place and findings, the refused
// one cannot be chosen, the one the bank holds already starts unchosen; the chosen ones come in as one edit
// that one undo takes back, and the saved bank is what kevo-bank import and encode make of the same file.
TEST_F(OfficeWindowTest, QuestionsFromAWordDocumentArePreviewedAddedAsOneStepAndSavedAsTheToolMakesThem)
{
    openSample(dir.path());
    const int ru = doc.bankIndex("ru", CategoryId::konst);
    // The untouched sample, not the copy in the temporary folder: by the time the tool runs, the
    // window has already saved the new questions into that copy.
    const QString original = QStringLiteral(KEVO_BIN_DIR "/subdivision/ru/konst.tst");
    window->banksPage()->chooseQuestion(ru, 0);
    const int before = doc.questionCount(ru);

    // A file that is no document says why and adds nothing.
    dialogs.importFile =
        QStringLiteral(KEVO_SOURCE_DIR "/tests/exchange/data/utf16.txt") + QStringLiteral(".absent");
    window->importQuestions();
    ASSERT_EQ(dialogs.told.size(), 1);
    EXPECT_TRUE(dialogs.told[0].contains(QStringLiteral("не читается"))) << dialogs.told[0].toStdString();
    // An empty undo stack shows that the failed import left no step behind, not even an empty one.
    EXPECT_EQ(doc.undoStack()->count(), 0);

    dialogs.importFile = QStringLiteral(KEVO_SOURCE_DIR "/tests/exchange/data/libreoffice.docx");
    QStringList shown;
    // Called from inside importQuestions when the window runs its dialog. It holds a reference to
    // shown, so it must not be called after this test ends.
    dialogs.answer = [&](QDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("importQuestions"));
        EXPECT_NE(list, nullptr);
        if (!list)
            return false;
        EXPECT_EQ(list->topLevelItemCount(), 5);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            // Puts a row into one string: its place, its state, its box and then its findings. The
            // box is [x] or [ ] where it can be ticked and - where it cannot, as in "абзац 6 |
            // взят | [x]".
            QString row = item->text(0) + QStringLiteral(" | ") + item->text(3) + QStringLiteral(" | ");
            row += (item->flags() & Qt::ItemIsUserCheckable)
                       ? (item->checkState(0) == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                       : QStringLiteral("-");
            for (int k = 0; k < item->childCount(); ++k)
                row += QStringLiteral(" | ") + item->child(k)->text(1);
            shown << row;
        }
        auto* summary = dialog.findChild<QLabel*>(QStringLiteral("importSummary"));
        EXPECT_TRUE(summary && summary->text().contains(QStringLiteral("найдено вопросов 5")));
        // Accepts with the boxes as the dialog set them, so only the questions ticked from the
        // start come in.
        return true;
    };
    window->importQuestions();
    EXPECT_EQ(shown,
              (QStringList{
                  QStringLiteral("абзац 1 | не взят | [ ] | повтор: этот вопрос уже есть в банке"),
                  QStringLiteral("абзац 6 | взят | [x]"),
                  QStringLiteral("абзац 10 | взят | [x] | рисунок не перенесён: вопрос банка — только текст"),
                  QStringLiteral("абзац 14 | взят | [x] | текст на другом языке (казахский)"),
                  QStringLiteral("абзац 18 | не принят | - | не отмечен правильный ответ"),
              }));
    // Three of the five were ticked, paragraphs 6, 10 and 14; the repeated and the refused one
    // stay out.
    ASSERT_EQ(doc.questionCount(ru), before + 3);
    EXPECT_EQ(doc.undoStack()->count(), 1);
    EXPECT_TRUE(window->isWindowModified());

    QTest::keySequence(window.get(), QKeySequence::Undo);
    EXPECT_EQ(doc.questionCount(ru), before);
    EXPECT_FALSE(window->isWindowModified());
    QTest::keySequence(window.get(), QKeySequence::Redo);
    ASSERT_EQ(doc.questionCount(ru), before + 3);

    ASSERT_TRUE(window->saveAll()) << dialogs.told.join(QStringLiteral("\n")).toStdString();
    // Compared byte for byte, so order, texts and encoding must all agree with the tool's.
    EXPECT_EQ(readBytes(doc.bank(ru).path), importedByTool(original, dialogs.importFile, dir.path()));
}

// Publishing signs the saved banks with the office's key: refused while a bank has unsaved edits
// or was changed on disk by someone else, a wrong passphrase writes nothing, the right one writes a manifest
// the key's public half verifies, and the next publication is the next version.
TEST_F(OfficeWindowTest, TheSavedBanksArePublishedAsASignedSetOnlyWithTheRightPassphrase)
{
    openSample(dir.path());
    const QString subdivision = dir.path() + QStringLiteral("/subdivision");
    const QString manifest = subdivision + QStringLiteral("/bankset.txt");
    // Any manifest that came with the sample is removed, so one found later can only come from
    // publishing.
    QFile::remove(manifest);
    const KeyPair pair = makeKeyPair();
    const QString keyPath = dir.path() + QStringLiteral("/office.key");
    ASSERT_TRUE(writeBytes(keyPath, sealSecretKey(pair, "верная парольная фраза")));
    dialogs.keyFile = keyPath;
    window->setUnit(QStringLiteral("ДП города"));

    const int logic = doc.bankIndex("kz", CategoryId::logic);
    doc.setQuestionText(logic, 0, QStringLiteral("Өзгертілген сұрақ"));
    dialogs.passphrase = "верная парольная фраза";
    window->publishBankSet();
    ASSERT_EQ(dialogs.told.size(), 1);
    EXPECT_TRUE(dialogs.told[0].contains(QStringLiteral("kz/logic.tst"))) << dialogs.told[0].toStdString();
    // The unsaved edit is found before the key is needed, so no passphrase is asked for.
    EXPECT_EQ(dialogs.passphrasesAsked, 0);
    EXPECT_FALSE(QFileInfo::exists(manifest));
    // Clears the first obstacle, so the next refusal can only be about the file changed on disk.
    ASSERT_TRUE(window->saveAll());

    // A bank someone else wrote meanwhile is not what the window shows: not signed either.
    const QString ovd = doc.bank(doc.bankIndex("ru", CategoryId::ovd)).path;
    // Kept so that the bank can be put back exactly; with the same bytes in place, publishing must
    // no longer object to it.
    const QByteArray ours = readBytes(ovd);
    ASSERT_TRUE(writeBytes(ovd, encodeLines(fixtureBank(category(CategoryId::ovd), 14))));
    window->publishBankSet();
    ASSERT_EQ(dialogs.told.size(), 2);
    EXPECT_TRUE(dialogs.told[1].contains(QStringLiteral("ru/ovd.tst"))) << dialogs.told[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(manifest));
    ASSERT_TRUE(writeBytes(ovd, ours));

    dialogs.passphrase = "неверная фраза";
    window->publishBankSet();
    // The messages add up over the test, so the third belongs to this attempt.
    ASSERT_EQ(dialogs.told.size(), 3);
    EXPECT_TRUE(dialogs.told[2].contains(QStringLiteral("неверная парольная фраза")))
        << dialogs.told[2].toStdString();
    EXPECT_FALSE(QFileInfo::exists(manifest));

    dialogs.passphrase = "верная парольная фраза";
    // The first round starts without a manifest and gives version 1; the second finds that one and
    // gives 2.
    for (const qint64 version : {1, 2}) {
        window->publishBankSet();
        // Checked with the public half alone, as someone without the secret key would do it.
        const BankSetCheck check = checkBankSet(subdivision, pair.publicKey);
        ASSERT_TRUE(check.valid()) << int(check.outcome);
        EXPECT_EQ(check.manifest->version, version);
        EXPECT_EQ(check.manifest->unit, "ДП города");
        EXPECT_TRUE(dialogs.told.last().contains(QStringLiteral("версия %1").arg(version)))
            << dialogs.told.last().toStdString();
    }
}

} // namespace
