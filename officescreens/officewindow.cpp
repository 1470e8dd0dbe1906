/*
 * Builds the office's main window and carries out its commands on one shared BankDocument, asking
 * the person everything through OfficeDialogs. The constructor wires the actions to slots and to
 * the document's undo stack; retranslate() then supplies their texts and states, and runs again
 * after every change of language or undo position. Saving, printing, restoring, importing and
 * publishing each check their preconditions first, report a refusal through tell() and return
 * early. Closing the window and opening another folder or source share one question about unsaved
 * changes, which closeEvent() asks and saveAll() may have to satisfy.
 */
#include "officescreens/officewindow.h"

#include "banks/bankset.h"
#include "office/bankdocument.h"
#include "office/bankimport.h"
#include "office/bankprint.h"
#include "banks/bankpublish.h"
#include "officescreens/bankspage.h"
#include "officescreens/importdialog.h"
#include "officescreens/officedialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoStack>

namespace kevo {

// The document and the dialogs are held by reference and not owned, so both must outlive the
// window.
OfficeWindow::OfficeWindow(BankDocument& document, OfficeDialogs& dialogs, QString startFolder,
                           QWidget* parent)
    : QMainWindow(parent), m_document(document), m_dialogs(dialogs), m_startFolder(std::move(startFolder))
{
    setObjectName(QStringLiteral("officeWindow"));
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    m_pageList = new QListWidget(central);
    m_pageList->setObjectName(QStringLiteral("pages"));
    m_pageList->setMaximumWidth(150);
    m_stack = new QStackedWidget(central);
    layout->addWidget(m_pageList);
    layout->addWidget(m_stack, 1);
    setCentralWidget(central);
    // The list is the only navigation control: row i shows page i of the stack. This holds as long
    // as pages are added to both in the same order, which addPage() does.
    connect(m_pageList, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);

    // The actions and menus are created without texts; retranslate() sets them, so a new action
    // needs a line there as well as here.
    m_openFolder = new QAction(this);
    m_openFolder->setShortcut(QKeySequence::Open);
    m_openSource = new QAction(this);
    m_save = new QAction(this);
    m_save->setShortcut(QKeySequence::Save);
    m_print = new QAction(this);
    m_print->setShortcut(QKeySequence::Print);
    m_versions = new QAction(this);
    m_import = new QAction(this);
    m_publish = new QAction(this);
    m_quit = new QAction(this);
    m_quit->setShortcut(QKeySequence::Quit);
    m_undo = new QAction(this);
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = new QAction(this);
    m_redo->setShortcut(QKeySequence::Redo);
    m_kazakh = new QAction(this);
    m_russian = new QAction(this);
    for (QAction* a : {m_kazakh, m_russian})
        a->setCheckable(true);
    // An action group is exclusive by default, so checking one language unchecks the other.
    auto* languages = new QActionGroup(this);
    languages->addAction(m_kazakh);
    languages->addAction(m_russian);

    m_fileMenu = menuBar()->addMenu(QString());
    m_fileMenu->addAction(m_openFolder);
    m_fileMenu->addAction(m_openSource);
    m_fileMenu->addAction(m_save);
    m_fileMenu->addAction(m_print);
    m_fileMenu->addAction(m_versions);
    m_fileMenu->addAction(m_import);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_publish);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_quit);
    m_editMenu = menuBar()->addMenu(QString());
    m_editMenu->addAction(m_undo);
    m_editMenu->addAction(m_redo);
    m_languageMenu = menuBar()->addMenu(QString());
    m_languageMenu->addAction(m_kazakh);
    m_languageMenu->addAction(m_russian);
    auto* tools = addToolBar(QString());
    tools->setObjectName(QStringLiteral("tools"));
    tools->addAction(m_save);
    tools->addAction(m_undo);
    tools->addAction(m_redo);

    connect(m_openFolder, &QAction::triggered, this, &OfficeWindow::openFolder);
    connect(m_openSource, &QAction::triggered, this, &OfficeWindow::openSource);
    connect(m_save, &QAction::triggered, this, &OfficeWindow::saveAll);
    connect(m_print, &QAction::triggered, this, &OfficeWindow::printForReview);
    connect(m_versions, &QAction::triggered, this, &OfficeWindow::restoreVersion);
    connect(m_import, &QAction::triggered, this, &OfficeWindow::importQuestions);
    connect(m_publish, &QAction::triggered, this, &OfficeWindow::publishBankSet);
    // Quitting goes through close(), so closeEvent() still gets to ask about unsaved changes.
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
    // The pointer is taken once and connected for the window's lifetime, so the document has to
    // keep the same stack when it opens other banks.
    QUndoStack* undo = m_document.undoStack();
    connect(m_undo, &QAction::triggered, undo, &QUndoStack::undo);
    connect(m_redo, &QAction::triggered, undo, &QUndoStack::redo);
    // The undo and redo texts name the command they would act on, so each move of the index
    // refreshes them, along with the enabled states and the title's modified mark.
    connect(undo, &QUndoStack::indexChanged, this, &OfficeWindow::retranslate);
    // Connected to triggered and not to toggled: retranslate() calls setChecked(), which emits
    // toggled but not triggered, so setting the check marks cannot lead back into setLanguage().
    connect(m_kazakh, &QAction::triggered, this, [this] { setLanguage(QStringLiteral("kz")); });
    connect(m_russian, &QAction::triggered, this, [this] { setLanguage(QStringLiteral("ru")); });
    connect(&m_document, &BankDocument::modifiedChanged, this, &OfficeWindow::updateModified);
    connect(&m_document, &BankDocument::opened, this, &OfficeWindow::updateModified);

    m_banks = new BanksPage(m_document, this);
    // Needs m_pageList and m_stack to exist already. The retranslate() that follows dereferences
    // every menu and action, so it has to come after all of them are made.
    addPage(m_banks);
    retranslate();
    resize(1280, 800);
}

QString OfficeWindow::t(const char* key, const QString& builtIn) const
{
    return m_document.text(key, builtIn);
}

void OfficeWindow::addPage(OfficePage* page)
{
    // The page gets the same index in m_pages, the stack and the list; showPage() and
    // retranslate() rely on that. The stack takes over as the page's parent.
    m_pages << page;
    m_stack->addWidget(page);
    m_pageList->addItem(page->title());
    // The current row is -1 until something is selected, so only the first page added selects
    // itself and later ones leave the choice alone.
    if (m_pageList->currentRow() < 0)
        m_pageList->setCurrentRow(0);
}

void OfficeWindow::showPage(OfficePage* page)
{
    // A page that was never added gives -1 and is ignored. Otherwise the row change moves the
    // stack through the connection made in the constructor.
    const int index = int(m_pages.indexOf(page));
    if (index >= 0)
        m_pageList->setCurrentRow(index);
}

void OfficeWindow::setLanguage(const QString& section)
{
    // The document's language must change first, because retranslate() reads both the texts and
    // the check marks from the document.
    m_document.setLanguage(section);
    retranslate();
}

void OfficeWindow::retranslate()
{
    const auto action = [](QAction* a, const QString& text) {
        a->setText(text);
        a->setToolTip(text);
    };
    m_fileMenu->setTitle(t("officeMenuFile", QStringLiteral("&Файл")));
    m_editMenu->setTitle(t("officeMenuEdit", QStringLiteral("&Правка")));
    m_languageMenu->setTitle(t("officeMenuLanguage", QStringLiteral("&Язык / Тіл")));
    action(m_openFolder, t("officeOpenFolder", QStringLiteral("Открыть папку банков…")));
    action(m_openSource, t("officeOpenSource", QStringLiteral("Открыть текст банка…")));
    action(m_save, t("officeSave", QStringLiteral("Сохранить")));
    action(m_quit, t("officeQuit", QStringLiteral("Выход")));
    action(m_print, t("officePrint", QStringLiteral("Печать на утверждение (PDF)…")));
    action(m_versions, t("officeVersions", QStringLiteral("Прежние версии банка…")));
    action(m_import, t("officeImport", QStringLiteral("Импорт вопросов…")));
    action(m_publish, t("officePublish", QStringLiteral("Опубликовать набор банков…")));
    QUndoStack* undo = m_document.undoStack();
    const QString undoWord = t("officeUndo", QStringLiteral("Отменить"));
    const QString redoWord = t("officeRedo", QStringLiteral("Вернуть"));
    // With something to undo, the text is the word, a colon and the command's own text, such as
    // "Отменить: X" for a command named X; with an empty history the word stands alone.
    action(m_undo, undo->canUndo() ? undoWord + QStringLiteral(": ") + undo->undoText() : undoWord);
    action(m_redo, undo->canRedo() ? redoWord + QStringLiteral(": ") + undo->redoText() : redoWord);
    m_undo->setEnabled(undo->canUndo());
    m_redo->setEnabled(undo->canRedo());
    action(m_kazakh, QStringLiteral("Қазақша"));
    action(m_russian, QStringLiteral("Русский"));
    m_kazakh->setChecked(m_document.language() == QLatin1String("kz"));
    // Any language other than "kz" is shown as Russian, so exactly one of the two is checked.
    m_russian->setChecked(m_document.language() != QLatin1String("kz"));
    m_pageList->setAccessibleName(t("officePages", QStringLiteral("Разделы")));
    for (int i = 0; i < m_pages.size(); ++i) {
        // This also runs on every undo step, so an item is touched only when its title really
        // differs.
        if (m_pageList->item(i)->text() != m_pages[i]->title())
            m_pageList->item(i)->setText(m_pages[i]->title());
    }
    updateModified();
}

void OfficeWindow::updateModified()
{
    // Qt replaces the "[*]" placeholder with the platform's modified mark while
    // setWindowModified(true) is in force, and hides it otherwise.
    setWindowTitle(t("officeTitle", QStringLiteral("KEVO — кабинет: банки вопросов")) +
                   QStringLiteral("[*]"));
    setWindowModified(m_document.isModified());
}

// Saves each modified bank in turn and gathers the refusals, so that one box reports them all at
// the end. Returns true when nothing was refused or cancelled, which includes the case where no
// bank was modified; closeEvent() closes the window on that result.
bool OfficeWindow::saveAll()
{
    const QString title = t("officeTitle", QStringLiteral("KEVO — кабинет: банки вопросов"));
    QStringList refused;
    for (int b = 0; b < m_document.bankCount(); ++b) {
        if (!m_document.isModified(b))
            continue;
        const OpenBank& bank = m_document.bank(b);
        const QString shown = QDir::toNativeSeparators(bank.path);
        using Result = BankDocument::SaveResult;
        Result result = m_document.save(b);
        // The first save is made without forcing. Only this result leads to a question, and only
        // the answer Overwrite repeats the save with true.
        if (result == Result::ChangedOnDisk) {
            const auto answer = m_dialogs.askChangedOnDisk(
                this, title,
                fillIn(t("officeChangedOnDisk",
                         QStringLiteral("Банк %1 изменён на диске после того, как был открыт "
                                        "здесь. Записать поверх него правки из окна "
                                        "(его версия сохранится рядом) или прочитать его "
                                        "заново (правки можно будет вернуть отменой)?")),
                       {shown}),
                {t("officeOverwrite", QStringLiteral("Записать поверх")),
                 t("officeReload", QStringLiteral("Прочитать заново")),
                 t("officeCancel", QStringLiteral("Отмена"))});
            // Cancel ends the whole round: banks saved earlier in the loop stay saved, later ones
            // are not tried, and a close that was waiting is called off.
            if (answer == OfficeDialogs::ChangedOnDisk::Cancel)
                return false;
            if (answer == OfficeDialogs::ChangedOnDisk::Reload) {
                // A reloaded bank is not a refusal, so the loop goes on and the result can still
                // be true.
                m_document.reload(b);
                continue;
            }
            result = m_document.save(b, true);
        }
        // Each bank that cannot be saved is told, and the others are saved all the same.
        switch (result) {
        case Result::Ok:
        case Result::Unchanged:
            break;
        case Result::HasErrors:
            refused << fillIn(t("officeHasErrors", QStringLiteral("Банк %1 не сохранён: в нём есть ошибки, и тест "
                                                                  "из него не составить. Исправьте вопросы, "
                                                                  "отмеченные знаком ✗, и сохраните снова.")),
                              {shown});
            break;
        case Result::ReadOnly:
            refused << bank.readOnlyReason;
            break;
        case Result::Failed:
        // Reached only if the forced save reports a change on disk again; it is then told as a
        // failure and not asked a second time.
        case Result::ChangedOnDisk:
            refused << m_document.errorText();
            break;
        }
    }
    if (!refused.isEmpty()) {
        // Each refusal is its own paragraph. With three modified banks and one with errors, the
        // other two are saved, the box names the third, and the result is false.
        m_dialogs.tell(this, title, refused.join(QStringLiteral("\n\n")));
        return false;
    }
    statusBar()->showMessage(t("officeSaved", QStringLiteral("Банки сохранены.")), 5000);
    return true;
}

void OfficeWindow::printForReview()
{
    // A negative index means that no bank is current, and the command then does nothing.
    const int bank = m_banks->currentBank();
    if (bank < 0)
        return;
    const OpenBank& b = m_document.bank(bank);
    // The suggested name joins language, category key and today's date, in the form
    // ru-key-yyyy-MM-dd.pdf; with the year first, names of one bank sort by day. It is only a
    // proposal, and the path the person returns is the one used.
    const QString suggested =
        QDir(m_startFolder)
            .filePath(b.language + QLatin1Char('-') + b.category->key +
                      QDateTime::currentDateTime().toString(QStringLiteral("-yyyy-MM-dd")) +
                      QStringLiteral(".pdf"));
    const QString title = t("officePrint", QStringLiteral("Печать на утверждение (PDF)…"));
    const QString path = m_dialogs.choosePdf(this, title, suggested);
    if (path.isEmpty())
        return;
    // The function reports by text: an empty string means that the PDF was written, anything else
    // is the reason to show.
    if (const QString why = printBankForReview(m_document, bank, m_unit, QDateTime::currentDateTime(), path);
        !why.isEmpty()) {
        m_dialogs.tell(this, title, why);
        return;
    }
    statusBar()->showMessage(fillIn(t("officePrintDone", QStringLiteral("Банк %1 записан в %2.")),
                                    {QFileInfo(b.path).fileName(), QDir::toNativeSeparators(path)}),
                             10000);
}

void OfficeWindow::restoreVersion()
{
    const int bank = m_banks->currentBank();
    if (bank < 0)
        return;
    const QString title = t("officeVersions", QStringLiteral("Прежние версии банка…"));
    const QString file = QFileInfo(m_document.bank(bank).path).fileName();
    // The list is kept in a local variable because the chosen index is applied to it after the
    // dialog closes.
    const QList<BankVersion> versions = m_document.versions(bank);
    if (versions.isEmpty()) {
        m_dialogs.tell(this, title,
                       fillIn(t("officeNoVersions", QStringLiteral("У банка %1 ещё нет прежних версий: они "
                                                                   "появляются при каждом сохранении.")),
                              {file}));
        return;
    }
    QStringList items;
    // One item for each version in the same order, so items[i] describes versions[i]. Each is
    // labelled with the moment it was replaced, hence the word "до" (until) before the time.
    for (const BankVersion& v : versions)
        items << fillIn(t("officeVersionItem", QStringLiteral("до %1")),
                        {v.replaced.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))});
    const int chosen = m_dialogs.chooseItem(
        this, title,
        fillIn(t("officeVersionsLabel",
                 QStringLiteral("Версия банка %1, которую вернуть (правку можно отменить):")),
               {file}),
        items);
    // Must be tested before indexing, since -1 stands for a cancelled choice.
    if (chosen < 0)
        return;
    if (!m_document.restoreVersion(bank, versions[chosen].path))
        m_dialogs.tell(this, title, m_document.errorText());
}

// Picks a target bank, reads the file into a BankImport, lets the person choose in a preview, and
// only then changes the document. Every return before addImported() leaves the banks untouched.
void OfficeWindow::importQuestions()
{
    const QString title = t("officeImport", QStringLiteral("Импорт вопросов…"));
    int bank = m_banks->currentBank();
    // With banks open but none current, the target is looked up by the document's language and the
    // subject selected on the page; if that pair has no bank either, bank 0 is used. The check on
    // bankCount() guarantees that index 0 exists.
    if (bank < 0 && m_document.bankCount() > 0) {
        const CategoryId subject = categories()[m_banks->currentSubject()].id;
        bank = m_document.bankIndex(m_document.language(), subject);
        if (bank < 0)
            bank = 0; // the one source open
    }
    // Still negative only when no bank is open at all.
    if (bank < 0) {
        m_dialogs.tell(this, title,
                       t("officeImportNoBanks", QStringLiteral("Вопросы некуда добавить: сначала откройте "
                                                               "папку банков или текст банка.")));
        return;
    }
    // Checked before the file dialog, so that nobody chooses and previews a file for a bank that
    // cannot take it.
    if (m_document.bank(bank).readOnly()) {
        m_dialogs.tell(this, title, m_document.bank(bank).readOnlyReason);
        return;
    }
    const QString path = m_dialogs.chooseImportFile(this, title, m_startFolder);
    if (path.isEmpty())
        return;
    // The office's map of the file's categories is the site file's [import], read with the texts.
    const BankImport import = readImport(m_document, path, bank, m_document.texts());
    if (import.failed()) {
        m_dialogs.tell(
            this, title,
            fillIn(t("officeImportFailed", QStringLiteral("Вопросы из файла %1 не добавлены: %2.")),
                   {QDir::toNativeSeparators(path), import.failure}));
        return;
    }
    // The preview works on the same import that addImported() receives below, so the indexes from
    // chosen() refer to it unchanged.
    ImportDialog preview(m_document, import, this);
    if (!m_dialogs.run(preview))
        return;
    const QList<int> chosen = preview.chosen();
    // Accepting the preview with nothing chosen ends quietly, the same as cancelling it.
    if (chosen.isEmpty())
        return;
    // False here is reported as a read-only bank, under the same heading text as a failed read.
    if (!addImported(m_document, import, chosen)) {
        m_dialogs.tell(
            this, title,
            fillIn(t("officeImportFailed", QStringLiteral("Вопросы из файла %1 не добавлены: %2.")),
                   {QDir::toNativeSeparators(path),
                    t("officeImportReadOnly", QStringLiteral("банк только для чтения"))}));
        return;
    }
    // Moves to the last question of the target bank. Indexes start at 0, so a bank that now holds
    // 40 questions selects 39.
    m_banks->chooseQuestion(bank, m_document.questionCount(bank) - 1);
    statusBar()->showMessage(
        fillIn(t("officeImportDone",
                 QStringLiteral("Добавлено вопросов: %1. Все они отменяются одной отменой.")),
               {QString::number(chosen.size())}),
        10000);
}

// Signs the banks as they lie on disk, so every check here compares the open document with the
// files. The order is count, state of each bank, key file, passphrase: the person is asked for
// secrets only once the set is fit to publish.
void OfficeWindow::publishBankSet()
{
    const QString title = t("officePublish", QStringLiteral("Опубликовать набор банков…"));
    // Exactly 12 banks must be open; any other number is refused before the banks are looked at.
    if (m_document.bankCount() != 12) {
        m_dialogs.tell(this, title,
                       t("officePublishNoFolder", QStringLiteral("Набор банков публикуется из папки банков "
                                                                 "установки: откройте её (Файл — Открыть "
                                                                 "папку банков).")));
        return;
    }
    // The set is what lies on disk: every bank saved, none with errors.
    QStringList unsaved;
    QStringList faulty;
    QStringList changed;
    for (int b = 0; b < m_document.bankCount(); ++b) {
        const OpenBank& bank = m_document.bank(b);
        // The language is part of the name because banks of two languages may share a file name.
        const QString name = bank.language + QLatin1Char('/') + QFileInfo(bank.path).fileName();
        // The chain puts a bank into one list at most, and the first match wins: a bank that is
        // both unsaved and faulty is reported as unsaved, and comes up as faulty on the next try
        // if it still is.
        if (m_document.isModified(b))
            unsaved << name;
        else if (bank.readOnly() || bank.hasErrors() || !bank.existsOnDisk)
            faulty << name;
        else if (m_document.changedOnDisk(b))
            changed << name; // what would be signed is not what the window shows
    }
    // All three groups go into one message, so the person sees everything that has to be put right
    // at once.
    QStringList refused;
    if (!unsaved.isEmpty())
        refused << fillIn(t("officePublishUnsaved", QStringLiteral("В банках %1 есть несохранённые правки: "
                                                                   "сохраните их, затем опубликуйте набор.")),
                          {unsaved.join(QStringLiteral(", "))});
    if (!faulty.isEmpty())
        refused << fillIn(t("officePublishFaulty", QStringLiteral("Банки %1 не годятся для теста (ошибки, не "
                                                                  "читаются или их нет на диске): исправьте "
                                                                  "и сохраните их.")),
                          {faulty.join(QStringLiteral(", "))});
    if (!changed.isEmpty())
        refused << fillIn(t("officePublishChanged",
                            QStringLiteral("Банки %1 изменены на диске после того, как были открыты здесь: "
                                           "откройте папку банков заново и проверьте их.")),
                          {changed.join(QStringLiteral(", "))});
    if (!refused.isEmpty()) {
        // Added only when there is a refusal, as the closing paragraph saying that nothing was
        // signed.
        refused << t("officePublishNothing", QStringLiteral("Набор не подписан."));
        m_dialogs.tell(this, title, refused.join(QStringLiteral("\n\n")));
        return;
    }
    const QString keyPath = m_dialogs.chooseKeyFile(
        this, t("officePublishKey", QStringLiteral("Закрытый ключ управления (kevo-admin keygen)")),
        m_startFolder);
    if (keyPath.isEmpty())
        return;
    QByteArray passphrase;
    // False covers a cancelled prompt and an empty passphrase alike. The array may have been
    // written to in either case, so it is wiped before leaving.
    if (!m_dialogs.askPassphrase(this, title,
                                 t("adminKeyPassphrase", QStringLiteral("Парольная фраза ключа управления:")),
                                 passphrase)) {
        wipe(passphrase);
        return;
    }
    // Goes up two levels from the first bank's file: S/ru/x.txt gives S/ru, and that gives S. This
    // relies on the banks lying in one folder for each language below a common parent, and on bank
    // 0 existing, which the count check ensures.
    const QString subdivision = QFileInfo(QFileInfo(m_document.bank(0).path).absolutePath()).absolutePath();
    // The kevo:: prefix is required: inside this class the plain name finds the member function
    // publishBankSet(), which hides the free one.
    const PublishedSet published = kevo::publishBankSet(subdivision, keyPath, passphrase, m_unit,
                                                        m_document.texts(), m_document.language());
    // The message is filled for both outcomes; signedSet alone tells success from failure.
    if (!published.signedSet) {
        m_dialogs.tell(this, title, published.message);
        return;
    }
    m_dialogs.tell(this, title, published.message);
    statusBar()->showMessage(published.message, 10000);
}

void OfficeWindow::openFolder()
{
    const QString folder = m_dialogs.chooseFolder(
        this, t("officeOpenFolder", QStringLiteral("Открыть папку банков…")), m_startFolder);
    // The folder is chosen before the question about unsaved changes, so backing out of the choice
    // costs no further dialog.
    if (folder.isEmpty())
        return;
    if (m_document.isModified()) {
        // closeEvent() is called directly with a local event, so the window stays open; only the
        // accepted flag is read, as the answer to whether the current banks may be let go.
        QCloseEvent probe;
        closeEvent(&probe);
        if (!probe.isAccepted())
            return;
    }
    if (!m_document.openFolder(folder))
        m_dialogs.tell(this, windowTitle(), m_document.errorText());
}

void OfficeWindow::openSource()
{
    const QString path = m_dialogs.chooseSource(
        this, t("officeOpenSource", QStringLiteral("Открыть текст банка…")), m_startFolder);
    if (path.isEmpty())
        return;
    // The same check as in openFolder(): opening a source also waits until the unsaved changes are
    // saved or given up.
    if (m_document.isModified()) {
        QCloseEvent probe;
        closeEvent(&probe);
        if (!probe.isAccepted())
            return;
    }
    // A failure is told with the document's own error text, and the start folder stays as it was.
    if (!m_document.openSource(path))
        m_dialogs.tell(this, windowTitle(), m_document.errorText());
}

// Decides whether the open banks may be let go, both for a real close and for the probes in
// openFolder() and openSource(). It must therefore do no more than save and set the accepted flag:
// cleanup placed here would also run when the window stays open.
void OfficeWindow::closeEvent(QCloseEvent* event)
{
    if (!m_document.isModified()) {
        event->accept();
        return;
    }
    const auto answer = m_dialogs.askUnsaved(
        this, t("officeTitle", QStringLiteral("KEVO — кабинет: банки вопросов")),
        t("officeUnsaved", QStringLiteral("Есть несохранённые правки банков. Сохранить их?")),
        {t("officeSave", QStringLiteral("Сохранить")), t("officeDiscard", QStringLiteral("Не сохранять")),
         t("officeCancel", QStringLiteral("Отмена"))});
    switch (answer) {
    case OfficeDialogs::Unsaved::Save:
        // Saving may be refused or cancelled for a single bank; the event is then ignored, so
        // those changes remain in the window.
        if (saveAll())
            event->accept();
        else
            event->ignore();
        break;
    case OfficeDialogs::Unsaved::Discard:
        // Nothing is reverted here: the document keeps its changes, and the caller goes on to
        // close or to open something else.
        event->accept();
        break;
    case OfficeDialogs::Unsaved::Cancel:
        event->ignore();
        break;
    }
}

} // namespace kevo
