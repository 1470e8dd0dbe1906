// The office's decisions page over a scratch SQLite register whose sittings left their sheets and
// protocols on disk: the synthetic office's planted wrong key put right through the page, with the
// supervisor's password or a confirmation answered both ways; what it changes shown before
// anything is changed; applied, again (nothing added), revoked; a disagreeing protocol shown and
// its sitting left alone until the person chooses otherwise.

#include "core/questionblock.h"
#include "decisions/sittingfiles.h"
#include "localisation/languagefile.h"
#include "localisation/supervisorpassword.h"
#include "office/bankdocument.h"
#include "officescreens/bankspage.h"
#include "officescreens/decisionspage.h"
#include "officescreens/officedialogs.h"
#include "officescreens/officewindow.h"
#include "platform/codepage.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace kevo;

namespace {

// Answers the page's questions from fields the test sets beforehand and keeps what was said and
// asked, so no modal window stops the run. As built it refuses: confirmed is false and the
// password is empty.
class DecisionDialogs : public OfficeDialogs
{
public:
    QStringList told;
    bool confirmed = false;
    int confirmations = 0;
    QByteArray password;
    int passwordsAsked = 0;
    QString openedFolder;

    Unsaved askUnsaved(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return Unsaved::Cancel;
    }
    ChangedOnDisk askChangedOnDisk(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return ChangedOnDisk::Cancel;
    }
    void tell(QWidget*, const QString&, const QString& text) override { told << text; }
    // This and the choosers below answer as a dialog closed without a choice.
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseSource(QWidget*, const QString&, const QString&) override { return {}; }
    QString choosePdf(QWidget*, const QString&, const QString&) override { return {}; }
    int chooseItem(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
    bool askPassphrase(QWidget*, const QString&, const QString&, QByteArray& typed) override
    {
        // Counted before the answer is known, so a refused prompt counts too. An empty password
        // stands for a cancelled prompt.
        ++passwordsAsked;
        typed = password;
        return !typed.isEmpty();
    }
    bool confirm(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        ++confirmations;
        return confirmed;
    }
    void openFolder(QWidget*, const QString& folder) override { openedFolder = folder; }
};

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds one installation with its register, the sittings in it and a page shown over them. The
// page is declared last so that it is destroyed first, before the document and the dialogs it was
// made with. Tests drive it through its named child widgets and check the results in the register
// and on disk.
class DecisionsPageTest : public ::testing::Test
{
protected:
    const QString langPath = QStringLiteral(KEVO_SOURCE_DIR "/data/lang/lang.ini");
    LanguageFile texts{langPath};
    BankDocument doc{&texts, QStringLiteral("ru")};
    DecisionDialogs dialogs;
    kevo::test::Installation inst;
    SyntheticOffice office{20261102};
    // The question whose stored key is wrong. trueSlot is the number of its really right answer,
    // counted from 1.
    SyntheticOffice::Question planted;
    std::unique_ptr<SittingRegister> reg;
    QList<SittingRow> rows;
    std::unique_ptr<DecisionsPage> page;

    void SetUp() override
    {
        reg = inst.open();
        ASSERT_TRUE(reg->isAvailable()) << reg->problem().detail.toStdString();
        // If several questions had a wrong key the last would be kept; the assertion after the
        // loop makes sure there was one.
        for (const SyntheticOffice::Question& q : office.questions()) {
            if (q.fault == SyntheticOffice::Fault::WrongKey)
                planted = q;
        }
        ASSERT_FALSE(planted.id.isEmpty());
        // The sittings also leave files in the result and appel folders under inst.outputDir,
        // which the tests compare and alter.
        rows = kevo::test::sitWithFiles(office, texts, inst, *reg, 1, 30);
        // The installation's texts are the language file; its site file names the output folder.
        page = std::make_unique<DecisionsPage>(
            doc, dialogs, DecisionsPlace{langPath, inst.langPath, inst.dir.path(), QString()});
        page->resize(1200, 800);
        page->show();
        // Work the page starts on being made or shown must end before a test touches its controls.
        waitIdle();
    }

    // A wrong name is reported here, before the caller uses the null pointer. EXPECT is needed
    // because the function returns a value.
    template <typename T> T* child(const char* name) const
    {
        T* found = page->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The event loop runs once before busy() is first asked, so work that a click has only queued
    // can begin. The wait gives up after 30 seconds. A failed assertion here leaves this helper
    // but not the test that called it.
    void waitIdle()
    {
        QElapsedTimer timer;
        timer.start();
        do {
            QTest::qWait(5);
        } while (page->busy() && timer.elapsed() < 30000);
        ASSERT_FALSE(page->busy());
    }
    QString text(const char* key) const { return texts.ReadString("ru", QLatin1String(key), {}); }

    // The planted question on the page, the right answer chosen, and what it changes shown.
    void previewTheRightKey()
    {
        // Ten characters of the id are enough; the page must find the question and put its full id
        // in the field.
        page->decideOn(planted.id.left(10));
        waitIdle();
        ASSERT_EQ(child<QLineEdit>("decideQuestion")->text(), planted.id);
        child<QRadioButton>("decideKindKey")->setChecked(true);
        child<QSpinBox>("decideRightSlot")->setValue(planted.trueSlot);
        child<QLineEdit>("decideDocument")->setText(QStringLiteral("17/к"));
        child<QLineEdit>("decideReason")->setText(QStringLiteral("апелляция"));
        // Every field is filled in by now, so the missing preview is what keeps the button
        // disabled.
        EXPECT_FALSE(child<QPushButton>("decideApply")->isEnabled())
            << "nothing is recorded before it is seen";
        child<QPushButton>("decidePreview")->click();
        waitIdle();
        ASSERT_FALSE(page->preview().changes.isEmpty());
        ASSERT_TRUE(child<QPushButton>("decideApply")->isEnabled());
    }
    // The page asks for the password or the confirmation during this click, so the dialogs'
    // answers must be set before the call.
    void apply()
    {
        child<QPushButton>("decideApply")->click();
        waitIdle();
    }
    // A register that cannot be read counts as holding no decisions.
    int recordedInRegister() { return int(reg->decisions().value_or(QList<QuestionDecision>{}).size()); }
};

TEST_F(DecisionsPageTest, TheRightKeyIsSeenFirstThenRecordedAppliedOnceAndRevoked)
{
    previewTheRightKey();
    // The question from the register: its start, its answers with the key and who chose them.
    EXPECT_TRUE(child<QLabel>("decideQuestionText")->text().contains(planted.block.question().left(30)));
    // This pointer is used again after the next decideOn, so the page has to refill the tree and
    // not replace it. Rows count from 0 and answers from 1: row k shows answer k + 1.
    auto* answers = child<QTreeWidget>("decideAnswers");
    ASSERT_EQ(answers->topLevelItemCount(), planted.block.answerCount());
    for (int k = 0; k < answers->topLevelItemCount(); ++k)
        EXPECT_EQ(answers->topLevelItem(k)->text(1).contains(QStringLiteral("(ключ)")),
                  planted.block.isCorrect(k + 1))
            << k;

    // With the bank open in the window, its text and its answers' texts.
    const QString source = inst.dir.filePath(QStringLiteral("ru/konst.txt"));
    // Copies the block up to and including its first terminator, so the source file holds exactly
    // one question.
    QStringList lines;
    for (const QString& line : planted.block.lines) {
        lines << line;
        if (isTerminator(line))
            break;
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(source).absolutePath()));
    // saveFileWhole returns the reason for a failure, so an empty result means the file was
    // written.
    ASSERT_TRUE(saveFileWhole(source, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8())
                    .isEmpty());
    ASSERT_TRUE(doc.openSource(source)) << doc.errorText().toStdString();
    page->decideOn(planted.id);
    waitIdle();
    // Without the bank only the start of the question was checked; with the bank open the label
    // must hold the whole text.
    EXPECT_EQ(child<QLabel>("decideQuestionText")->text(), planted.block.question());
    ASSERT_EQ(answers->topLevelItemCount(), planted.block.answerCount());
    EXPECT_TRUE(answers->topLevelItem(planted.trueSlot - 1)
                    ->text(1)
                    .startsWith(planted.block.answerText(planted.trueSlot)));
    // The question shown anew wants its preview anew.
    EXPECT_FALSE(child<QPushButton>("decideApply")->isEnabled());
    // The right answer is chosen again, but the document and reason typed earlier are not: the
    // recorded decision still shows 17/к.
    child<QSpinBox>("decideRightSlot")->setValue(planted.trueSlot);
    child<QPushButton>("decidePreview")->click();
    waitIdle();

    // Every change in the table as the preview orders it, the verdicts that change first.
    const DecisionPreview& preview = page->preview();
    ASSERT_GT(preview.verdictChanges, 0);
    auto* table = child<QTreeWidget>("decideChanges");
    ASSERT_EQ(table->topLevelItemCount(), preview.changes.size());
    // Becomes true at the first row whose verdict stays the same and then remains so. Rows that go
    // changed, changed, same, changed would fail at the fourth.
    bool verdictKept = false;
    for (int r = 0; r < table->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = table->topLevelItem(r);
        // The sitting's id is kept as hidden data of the first column, which ties each row to its
        // change in the preview.
        EXPECT_EQ(item->data(0, Qt::UserRole).toString(), preview.changes[r].row.sittingId);
        // Columns 3 and 4 hold the verdict before and after; a row where they differ is also set
        // in bold.
        const bool changes = item->text(3) != item->text(4);
        EXPECT_FALSE(verdictKept && changes) << "row " << r << ": a changed verdict after an unchanged one";
        verdictKept = verdictKept || !changes;
        EXPECT_EQ(item->font(0).bold(), changes);
        // Nobody has touched the protocols on disk yet, so each must agree with the register.
        EXPECT_EQ(item->text(6), text("officeDecideProtocolAgrees"));
    }
    const QString summary = child<QLabel>("decideSummary")->text();
    EXPECT_TRUE(summary.contains(
        fillIn(text("decideSummary"),
               {QString::number(preview.sittingsWithQuestion), QString::number(preview.changes.size()),
                QString::number(preview.verdictChanges), QString::number(preview.passedNow),
                QString::number(preview.failedNow), QStringLiteral("0")})))
        << summary.toStdString();
    // Each day of the preview gets its own line in the label, filled with the pair of numbers kept
    // for that day.
    const QString counts = child<QLabel>("decideCounts")->text();
    for (auto it = preview.byDay.cbegin(); it != preview.byDay.cend(); ++it)
        EXPECT_TRUE(counts.contains(
            fillIn(text("decideByDay"), {it.key().toString("yyyy-MM-dd"), QString::number(it->first),
                                         QString::number(it->second)})))
            << counts.toStdString();
    EXPECT_EQ(counts.count(QStringLiteral("Звание ")), preview.byRank.size());

    // Not confirmed: nothing recorded.
    QHash<QString, QByteArray> originals;
    // Taken before the first attempt to apply, so any later change to an original sheet or
    // protocol would show.
    for (const QString& folder : {QStringLiteral("result"), QStringLiteral("appel")}) {
        for (const QFileInfo& f : QDir(inst.outputDir + folder).entryInfoList(QDir::Files))
            originals.insert(f.filePath(), bytesOf(f.filePath()));
    }
    dialogs.confirmed = false;
    apply();
    // No supervisor's password is set in this installation, so the page asks for a confirmation
    // and not for a password.
    EXPECT_EQ(dialogs.confirmations, 1);
    EXPECT_EQ(dialogs.passwordsAsked, 0);
    EXPECT_EQ(recordedInRegister(), 0);
    EXPECT_EQ(child<QLabel>("decideOutcome")->text(), text("decideNotConfirmed"));

    // Confirmed: recorded and applied; every changed sitting's corrected sheet and protocol written
    // beside the untouched originals, the register's corrected results its figures after.
    dialogs.confirmed = true;
    // Applied without a new preview, so the refused attempt must have left the button enabled: a
    // click on a disabled button does nothing.
    apply();
    EXPECT_TRUE(dialogs.told.isEmpty()) << dialogs.told.join('\n').toStdString();
    ASSERT_EQ(recordedInRegister(), 1);
    // The decision keeps how it was authorised; the test with a password expects "password" here.
    EXPECT_EQ(reg->decisions()->first().decidedBy, QStringLiteral("confirmed-no-password"));
    const ApplyOutcome& applied = page->outcome();
    EXPECT_EQ(applied.corrected, preview.changes.size());
    // One sheet and one protocol for each sitting: three changed sittings would give six files.
    EXPECT_EQ(applied.files.size(), 2 * preview.changes.size());
    const QHash<QString, CorrectedResult> current = reg->currentResults().value();
    // Only corrected sittings appear in currentResults, so its size must equal the number of
    // changes.
    ASSERT_EQ(current.size(), preview.changes.size());
    for (const SittingChange& c : preview.changes)
        EXPECT_EQ(current.value(c.row.sittingId).figures, c.after);
    for (auto it = originals.cbegin(); it != originals.cend(); ++it)
        EXPECT_EQ(bytesOf(it.key()), it.value()) << it.key().toStdString();
    auto* files = child<QListWidget>("decideFiles");
    ASSERT_EQ(files->count(), applied.files.size());
    // The list shows paths with the platform's separators, which are turned back before the file
    // is looked up.
    for (int i = 0; i < files->count(); ++i)
        EXPECT_TRUE(QFileInfo::exists(QDir::fromNativeSeparators(files->item(i)->text())));
    EXPECT_TRUE(child<QLabel>("decideOutcome")->text().startsWith(fillIn(text("decideRecorded"), {"1"})));
    EXPECT_FALSE(child<QPushButton>("decideApply")->isEnabled()) << "recorded once";
    child<QPushButton>("decideOpenFolder")->click();
    // The dialogs object keeps the folder it was asked to open, and no file manager starts.
    EXPECT_TRUE(dialogs.openedFolder.startsWith(QDir(inst.outputDir).absolutePath()))
        << dialogs.openedFolder.toStdString();

    // The list of decisions; applied again, nothing is added and the page says so.
    waitIdle();
    // One row for each decision. Column 2 is the document, column 3 the first 12 characters of the
    // question's id and column 6 the number of sittings corrected.
    auto* decisions = child<QTreeWidget>("decisions");
    ASSERT_EQ(decisions->topLevelItemCount(), 1);
    EXPECT_EQ(decisions->topLevelItem(0)->text(2), QStringLiteral("17/к"));
    EXPECT_EQ(decisions->topLevelItem(0)->text(3), planted.id.left(12));
    EXPECT_EQ(decisions->topLevelItem(0)->text(6), QString::number(preview.changes.size()));
    // Applying again and revoking both concern a recorded decision, so its row is selected first.
    decisions->setCurrentItem(decisions->topLevelItem(0));
    child<QPushButton>("decideApplyAgain")->click();
    waitIdle();
    EXPECT_EQ(page->outcome().corrected, 0);
    EXPECT_EQ(child<QLabel>("decideOutcome")->text(),
              fillIn(text("officeDecideNothingNew"), {QString::number(preview.changes.size())}));
    // corrections() lists every correction ever added, so an unchanged size shows that the second
    // run wrote none.
    EXPECT_EQ(reg->corrections()->size(), preview.changes.size());

    // Revoked by a later decision, which again only adds: every sitting back to its own figures.
    child<QRadioButton>("decideKindRevoke")->setChecked(true);
    child<QLineEdit>("decideDocument")->setText(QStringLiteral("18/к"));
    child<QPushButton>("decidePreview")->click();
    waitIdle();
    ASSERT_EQ(page->preview().changes.size(), preview.changes.size());
    apply();
    // Revoking deletes nothing. With 3 sittings changed, the register goes from 3 corrections to
    // 6, and the later ones carry the original figures.
    EXPECT_EQ(reg->corrections()->size(), 2 * preview.changes.size());
    waitIdle();
    ASSERT_EQ(decisions->topLevelItemCount(), 2);
    // The rows keep the register's order, oldest first: row 0 is the revoked decision and names
    // number 2 as the one that revoked it.
    EXPECT_EQ(decisions->topLevelItem(0)->text(5), QStringLiteral("2")) << "revoked by № 2";
    for (const SittingChange& c : preview.changes)
        EXPECT_EQ(reg->currentResults()->value(c.row.sittingId).figures, c.original);

    // In Kazakh after a change of language.
    doc.setLanguage(QStringLiteral("kz"));
    // The language is changed on the document alone, and the page has to follow by itself.
    EXPECT_EQ(page->title(), texts.ReadString("kz", "officeDecideTitle", {}));
    EXPECT_EQ(child<QPushButton>("decideApply")->text(), texts.ReadString("kz", "officeDecideApply", {}));
    // The text of a revocation is made from two decisions: itself and the one it revokes.
    EXPECT_EQ(decisions->topLevelItem(1)->text(4),
              decisionText(reg->decisions()->at(1), texts, "kz", reg->decisions()->at(0)));
    // Every control that takes the focus has a name a screen reader reads, in either language.
    for (const char* language : {"kz", "ru"}) {
        doc.setLanguage(QLatin1String(language));
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Only controls that can be reached now are checked; hidden ones and those that never
            // take the focus are passed over.
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus)
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
                << language << ' ' << w->metaObject()->className() << ' ' << w->objectName().toStdString();
        }
    }
}

TEST_F(DecisionsPageTest, WithThePasswordSetOnlyTheRightOneRecordsTheDecision)
{
    // Written to the same file the page was given as its site file, which is what makes it ask for
    // a password from now on.
    ASSERT_TRUE(setSupervisorPassword(inst.langPath, QStringLiteral("Сенім-7"), 1000).isEmpty());
    previewTheRightKey();
    dialogs.password = QByteArray("wrong");
    apply();
    EXPECT_EQ(dialogs.passwordsAsked, 1);
    // With a password set, a wrong one must not fall back to a plain confirmation.
    EXPECT_EQ(dialogs.confirmations, 0);
    EXPECT_EQ(dialogs.told, QStringList{text("decideWrongPassword")});
    EXPECT_EQ(recordedInRegister(), 0);
    EXPECT_TRUE(reg->corrections()->isEmpty());

    // Cleared so that the check after the second attempt does not see the first one's message.
    dialogs.told.clear();
    dialogs.password = QStringLiteral("Сенім-7").toUtf8();
    // The same preview is applied after the wrong password, so a failed attempt must not use it
    // up.
    apply();
    EXPECT_TRUE(dialogs.told.isEmpty()) << dialogs.told.join('\n').toStdString();
    ASSERT_EQ(recordedInRegister(), 1);
    EXPECT_EQ(reg->decisions()->first().decidedBy, QStringLiteral("password"));
    EXPECT_EQ(reg->corrections()->size(), page->preview().changes.size());
}

TEST_F(DecisionsPageTest, ADisagreeingProtocolIsShownAndItsSittingLeftAloneUnlessChosen)
{
    page->decideOn(planted.id);
    waitIdle();
    child<QSpinBox>("decideRightSlot")->setValue(planted.trueSlot);
    // The preview needs neither document nor reason. This first one serves to find a sitting that
    // the decision changes.
    child<QPushButton>("decidePreview")->click();
    waitIdle();
    ASSERT_FALSE(page->preview().changes.isEmpty());
    // One protocol's konst summary says one more right answer than the register holds.
    const SittingRow tampered = page->preview().changes.first().row;
    const QString path = inst.outputDir + QStringLiteral("appel/") + tampered.protocolFile;
    // Protocols are stored in the ANSI code page, so the text is decoded for the edit and encoded
    // again when saved.
    QString protocol = fromAnsi(bytesOf(path));
    // Entry 0 of correct is the konst count. If the register holds 6, the protocol is made to say
    // 7.
    const QString was = QStringLiteral("экзаменуемый ответил на %1 вопрос(а) из 10").arg(tampered.correct[0]);
    ASSERT_TRUE(protocol.contains(was));
    protocol.replace(
        was, QStringLiteral("экзаменуемый ответил на %1 вопрос(а) из 10").arg(tampered.correct[0] + 1));
    ASSERT_TRUE(saveFileWhole(path, toAnsi(protocol)).isEmpty());
    // Kept to show later that applying the decision does not rewrite the protocol that disagrees.
    const QByteArray tamperedBytes = bytesOf(path);

    // The protocols are compared while the preview is made, so the altered one is noticed only by
    // a new preview.
    child<QPushButton>("decidePreview")->click();
    waitIdle();
    auto* table = child<QTreeWidget>("decideChanges");
    // At least one other sitting is needed to show that the rest are corrected while this one is
    // left.
    ASSERT_GT(table->topLevelItemCount(), 1);
    const QTreeWidgetItem* shown = table->topLevelItem(0);
    ASSERT_EQ(shown->data(0, Qt::UserRole).toString(), tampered.sittingId);
    const QString disagrees = text("officeDecideProtocolDisagrees");
    // Only the words before the first placeholder are fixed; the rest of the cell is the detail
    // filled in.
    EXPECT_TRUE(shown->text(6).startsWith(disagrees.left(disagrees.indexOf("%1"))))
        << shown->text(6).toStdString();
    EXPECT_GT(shown->text(6).size(), disagrees.size()) << "the detail is shown";
    EXPECT_TRUE(child<QCheckBox>("decideDespite")->isVisible());
    EXPECT_FALSE(child<QCheckBox>("decideDespite")->isChecked());

    child<QLineEdit>("decideDocument")->setText(QStringLiteral("19/к"));
    child<QLineEdit>("decideReason")->setText(QStringLiteral("служебная проверка"));
    dialogs.confirmed = true;
    apply();
    // The decision itself is recorded and the other sittings are corrected. This one is named in
    // the outcome and told to the person by the examinee's surname.
    EXPECT_EQ(page->outcome().disagreeing, QStringList{tampered.sittingId});
    ASSERT_EQ(dialogs.told.size(), 1);
    EXPECT_TRUE(dialogs.told[0].contains(tampered.examinee.surname)) << dialogs.told[0].toStdString();
    EXPECT_FALSE(reg->currentResults()->contains(tampered.sittingId));
    EXPECT_EQ(reg->currentResults()->size(), page->preview().changes.size() - 1);
    EXPECT_EQ(bytesOf(path), tamperedBytes);

    // Chosen explicitly: applied again despite its protocol, that sitting alone is corrected now.
    waitIdle();
    // The box alone changes nothing; it takes effect when the recorded decision is applied again.
    // With 5 changes, 4 were corrected before, so this run corrects just 1.
    child<QCheckBox>("decideDespite")->setChecked(true);
    auto* decisions = child<QTreeWidget>("decisions");
    ASSERT_EQ(decisions->topLevelItemCount(), 1);
    decisions->setCurrentItem(decisions->topLevelItem(0));
    child<QPushButton>("decideApplyAgain")->click();
    waitIdle();
    EXPECT_EQ(page->outcome().corrected, 1);
    EXPECT_TRUE(reg->currentResults()->contains(tampered.sittingId));
}

// The same question in the other language's bank, linked in the register, is decided with it,
// with a right answer of its own.
TEST_F(DecisionsPageTest, ALinkedQuestionIsDecidedTooWithItsOwnRightAnswer)
{
    QString other;
    for (const SyntheticOffice::Question& q : office.questions()) {
        // Takes the first other question of the same subject that has at least three answers and
        // that the register finds by its id.
        if (other.isEmpty() && q.id != planted.id && q.subject == planted.subject &&
            q.block.answerCount() >= 3 &&
            reg->questionsStartingWith(q.id).value_or(QStringList{}).size() == 1)
            other = q.id;
    }
    ASSERT_FALSE(other.isEmpty());
    // The link must be in the register before decideOn, since that is when the page looks for
    // linked questions.
    ASSERT_TRUE(reg->linkQuestions(planted.id, other));
    page->decideOn(planted.id);
    waitIdle();
    child<QSpinBox>("decideRightSlot")->setValue(planted.trueSlot);
    auto* linked = child<QSpinBox>("decideLinkedSlot1");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->value(), planted.trueSlot) << "follows the question's right answer until set";
    // Always differs from the main question's answer: 3 becomes 2, and anything else becomes 3,
    // which exists because three answers were required above.
    const int otherSlot = planted.trueSlot == 3 ? 2 : 3;
    linked->setValue(otherSlot);
    child<QPushButton>("decidePreview")->click();
    waitIdle();
    // Here the document and reason are typed after the preview, and the decision is still
    // recorded, so typing them must not make the preview invalid.
    child<QLineEdit>("decideDocument")->setText(QStringLiteral("20/к"));
    child<QLineEdit>("decideReason")->setText(QStringLiteral("апелляция"));
    dialogs.confirmed = true;
    apply();
    ASSERT_EQ(recordedInRegister(), 1);
    // The question decided on comes first, then the linked one, each with its own right answer.
    const QList<QuestionDecision::Question> expected{{planted.id, planted.trueSlot}, {other, otherSlot}};
    EXPECT_EQ(reg->decisions()->first().questions, expected);
}

TEST_F(DecisionsPageTest, AFileThatCouldNotBeWrittenIsToldAndWrittenWhenAppliedAgain)
{
    previewTheRightKey();
    // A folder stands where the first changed sitting's corrected protocol would go.
    const SittingRow first = page->preview().changes.first().row;
    // A folder at the file's path makes the write fail for any user, even one whom file
    // permissions would not stop.
    const QString blocked =
        correctedFilePath(inst.outputDir + QStringLiteral("appel/") + first.protocolFile, 1);
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    dialogs.confirmed = true;
    apply();
    // The failure is reported without losing the decision: it is in the list below and can be
    // applied again.
    ASSERT_FALSE(page->outcome().messages.isEmpty());
    ASSERT_EQ(dialogs.told.size(), 1);
    const QString notWritten = text("officeDecideNotWritten");
    EXPECT_TRUE(dialogs.told[0].startsWith(notWritten.left(notWritten.indexOf("%1"))))
        << dialogs.told[0].toStdString();
    EXPECT_TRUE(dialogs.told[0].contains(QFileInfo(blocked).fileName())) << dialogs.told[0].toStdString();

    // The folder taken away, the decision applied again writes what was left.
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    dialogs.told.clear();
    waitIdle();
    auto* decisions = child<QTreeWidget>("decisions");
    ASSERT_EQ(decisions->topLevelItemCount(), 1);
    decisions->setCurrentItem(decisions->topLevelItem(0));
    child<QPushButton>("decideApplyAgain")->click();
    waitIdle();
    EXPECT_TRUE(dialogs.told.isEmpty()) << dialogs.told.join('\n').toStdString();
    // The path that was a folder must now hold the corrected protocol itself.
    EXPECT_TRUE(QFileInfo(blocked).isFile());
    EXPECT_EQ(reg->currentResults()->size(), page->preview().changes.size());
}

// The page in the office's window, as the program adds it: a question handed to it (as the item
// statistics hand one on) is shown on the page, which the window then shows.
TEST_F(DecisionsPageTest, InTheWindowAQuestionHandedOnIsShownOnItsPage)
{
    OfficeWindow window(doc, dialogs, inst.dir.path());
    // The window takes the page over, so the fixture must let go of it or it would be deleted
    // twice. From here page is null, and child(), waitIdle() and apply() cannot be used.
    DecisionsPage* inWindow = page.release();
    window.addPage(inWindow);
    // Row 0 belongs to the window's banks page, so the added page is row 1.
    ASSERT_NE(window.findChild<QListWidget*>("pages")->item(1), nullptr);
    EXPECT_EQ(window.findChild<QListWidget*>("pages")->item(1)->text(), text("officeDecideTitle"));
    window.show();
    // The question is handed over before the page is brought to the front, so the page must accept
    // it while hidden.
    inWindow->decideOn(planted.id.left(8));
    window.showPage(inWindow);
    EXPECT_TRUE(inWindow->isVisible());
    EXPECT_FALSE(window.banksPage()->isVisible());
    // The same wait as waitIdle, written out because that helper works through the fixture's own
    // pointer.
    QElapsedTimer timer;
    timer.start();
    while (inWindow->busy() && timer.elapsed() < 30000)
        QTest::qWait(5);
    EXPECT_EQ(inWindow->findChild<QLineEdit*>("decideQuestion")->text(), planted.id);
    // The entry in the window's list must follow the language as well as the page itself.
    window.setLanguage(QStringLiteral("kz"));
    EXPECT_EQ(window.findChild<QListWidget*>("pages")->item(1)->text(),
              texts.ReadString("kz", "officeDecideTitle", {}));
}

TEST_F(DecisionsPageTest, AnUnknownQuestionAndAnUnreadableRegisterAreToldInTheOfficesWords)
{
    page->decideOn(QStringLiteral("00000000"));
    waitIdle();
    // The message repeats the characters that were asked for, which match no question in the
    // register.
    EXPECT_EQ(dialogs.told, QStringList{fillIn(text("decideQuestionUnknown"), {"00000000"})});

    // The register's file replaced by something that is not a database.
    dialogs.told.clear();
    // The test's own connection is closed before the file under it is removed.
    reg.reset();
    QFile::remove(inst.sqliteFile());
    // A directory now stands at the database's path, so opening it has to fail.
    ASSERT_TRUE(QDir().mkpath(inst.sqliteFile()));
    page->decideOn(planted.id);
    waitIdle();
    ASSERT_EQ(dialogs.told.size(), 1);
    EXPECT_FALSE(dialogs.told[0].isEmpty());
    // The person must be told in the office's words, without the database driver's name from the
    // raw error.
    EXPECT_FALSE(dialogs.told[0].contains(QStringLiteral("QSQLITE"))) << dialogs.told[0].toStdString();
}

} // namespace

namespace {

// Pictures of the page for the README, in both languages (scripts/screenshots runs it).
TEST_F(DecisionsPageTest, DISABLED_Screenshots)
{
    // The DISABLED_ prefix keeps gtest from running this unless disabled tests are asked for;
    // without the folder it is skipped even then.
    const QByteArray out = qgetenv("KEVO_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "KEVO_SCREENSHOT_DIR names no folder";
    page->resize(1400, 820);
    for (const char* language : {"kz", "ru"}) {
        // The language is set before the preview, so the summary and table are filled in the
        // language of the picture.
        doc.setLanguage(QLatin1String(language));
        previewTheRightKey();
        // Lets pending layout and repainting finish before the page is grabbed.
        QApplication::processEvents();
        ASSERT_TRUE(page->grab().save(QString::fromLocal8Bit(out) +
                                      QStringLiteral("/office-decisions-%1.png").arg(QLatin1String(language))));
    }
}

} // namespace
