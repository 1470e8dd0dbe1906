/*
 * Builds the page on which questions are edited: a list of subjects, two panes with the kz and ru
 * banks of the chosen subject, and an editor for one question. The choice lives in m_subject,
 * m_bank and m_row, and the refresh methods draw from it and from the document. An edit goes from
 * a widget straight to the document, whose signals bring the change back to the screen. Filling a
 * widget must therefore not pass for an edit, so signals are blocked there or only the user's own
 * typing is listened to.
 */
#include "officescreens/bankspage.h"

#include "office/bankdocument.h"
#include "officescreens/questionlistmodel.h"
#include "officescreens/questionpreview.h"
#include "register/itemwording.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kevo {

namespace {

// A language's place here is the number of its pane and decides the ending of the object names in
// it. A document of a single bank shows that bank in pane 0, whatever its language.
const QString kLanguages[] = {QStringLiteral("kz"), QStringLiteral("ru")};

void name(QWidget* widget, const QString& text)
{
    widget->setAccessibleName(text);
}

} // namespace

// The widgets are made without words: at the end retranslate gives them their texts and rebuild
// makes the first choice. The connections to the document have the page as their receiver, so they
// end with it.
BanksPage::BanksPage(BankDocument& document, QWidget* parent) : OfficePage(parent), m_document(document)
{
    setObjectName(QStringLiteral("banksPage"));
    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    m_subjects = new QListWidget(splitter);
    m_subjects->setObjectName(QStringLiteral("subjects"));
    m_subjects->setWordWrap(true);
    connect(m_subjects, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports row -1 when nothing is current. The subject already shown is passed
        // over too, so that its panes are not set up again.
        if (row >= 0 && row != m_subject)
            showSubject(row);
    });

    for (int p = 0; p < 2; ++p) {
        Pane& pane = m_panes[p];
        pane.box = new QGroupBox(splitter);
        pane.box->setObjectName(QStringLiteral("bank_") + kLanguages[p]);
        auto* v = new QVBoxLayout(pane.box);
        pane.figures = new QLabel(pane.box);
        pane.figures->setWordWrap(true);
        pane.figures->setObjectName(QStringLiteral("figures_") + kLanguages[p]);
        pane.search = new QLineEdit(pane.box);
        pane.search->setObjectName(QStringLiteral("search_") + kLanguages[p]);
        pane.search->setClearButtonEnabled(true);
        pane.show = new QComboBox(pane.box);
        pane.show->setObjectName(QStringLiteral("show_") + kLanguages[p]);
        // Three empty places which retranslate fills with words. Their order must be that of
        // QuestionFilter::Show, because the index is cast to it below.
        pane.show->addItems({QString(), QString(), QString()});
        pane.list = new QListView(pane.box);
        pane.list->setObjectName(QStringLiteral("questions_") + kLanguages[p]);
        // Lets the view measure one row for all of them, which keeps a long bank quick to lay out;
        // the rows must then really be of one height.
        pane.list->setUniformItemSizes(true);
        // -1 stands for no bank. The model lives as long as the page and is only pointed at
        // another bank by showSubject.
        pane.model = new QuestionListModel(m_document, -1, this);
        pane.filter = new QuestionFilter(this);
        pane.filter->setSourceModel(pane.model);
        pane.list->setModel(pane.filter);
        v->addWidget(pane.figures);
        v->addWidget(pane.search);
        v->addWidget(pane.show);
        v->addWidget(pane.list, 1);
        connect(pane.search, &QLineEdit::textChanged, pane.filter, &QuestionFilter::setSearch);
        // pane refers to an element of the member m_panes, not to a variable of the loop, so the
        // reference stays good after the constructor. A combo box without a choice reports -1,
        // which is taken as the first entry.
        connect(pane.show, &QComboBox::currentIndexChanged, this,
                [&pane](int i) { pane.filter->setShow(QuestionFilter::Show(std::max(i, 0))); });
        // Enter on a question: on to its text.
        connect(pane.list, &QListView::activated, this, [this] { m_question->setFocus(); });
        // Connected after setModel, because a view gets a new selection model with each model it
        // is given, and a connection to the earlier one would hear nothing.
        connect(pane.list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, p](const QModelIndex& current) {
                    // No current row, as when a search matches nothing, leaves m_bank and m_row
                    // alone, so the editor keeps its question.
                    if (!current.isValid())
                        return;
                    m_bank = m_panes[p].model->bank();
                    // The view's rows are those of the filter. If a search leaves only the bank's
                    // rows 3 and 8, choosing the second gives row 1 in the view and 8 here, which
                    // is the number the document understands.
                    m_row = m_panes[p].filter->mapToSource(current).row();
                    refreshEditor();
                    refreshFindings();
                });
    }

    // The editor of the chosen question.
    m_editor = new QGroupBox(splitter);
    m_editor->setObjectName(QStringLiteral("editor"));
    auto* e = new QVBoxLayout(m_editor);
    m_readOnly = new QLabel(m_editor);
    m_readOnly->setWordWrap(true);
    m_readOnly->setObjectName(QStringLiteral("readOnlyReason"));
    m_questionLabel = new QLabel(m_editor);
    m_question = new QLineEdit(m_editor);
    m_question->setObjectName(QStringLiteral("questionText"));
    m_questionLabel->setBuddy(m_question);
    m_note = new QLabel(m_editor);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_answersLabel = new QLabel(m_editor);
    e->addWidget(m_readOnly);
    e->addWidget(m_questionLabel);
    e->addWidget(m_question);
    e->addWidget(m_note);
    e->addWidget(m_answersLabel);
    // textEdited comes from the user's input and not from setText, so refreshEditor can fill the
    // field without writing back to the document. The answer fields below rely on the same
    // difference.
    connect(m_question, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool joined = false;
        m_document.setQuestionText(m_bank, m_row, text, &joined);
        if (joined)
            m_note->setText(
                t("officeLineBreakJoined", QStringLiteral("Вопрос пишется одной строкой: перенос строки "
                                                          "заменён пробелом.")));
    });

    auto* grid = new QGridLayout;
    m_rightGroup = new QButtonGroup(this);
    m_rightGroup->setExclusive(true);
    // The page has widgets for five answers. The same limit stands in refreshEditor, which
    // disables the add button at five, and in retranslate; all of them have to change together
    // with m_answers.
    for (int k = 0; k < 5; ++k) {
        AnswerRow& a = m_answers[k];
        a.right = new QRadioButton(m_editor);
        a.right->setObjectName(QStringLiteral("right%1").arg(k + 1));
        a.text = new QLineEdit(m_editor);
        a.text->setObjectName(QStringLiteral("answer%1").arg(k + 1));
        a.up = new QToolButton(m_editor);
        a.up->setArrowType(Qt::UpArrow);
        a.up->setObjectName(QStringLiteral("answerUp%1").arg(k + 1));
        a.down = new QToolButton(m_editor);
        a.down->setArrowType(Qt::DownArrow);
        a.down->setObjectName(QStringLiteral("answerDown%1").arg(k + 1));
        a.remove = new QToolButton(m_editor);
        a.remove->setText(QStringLiteral("✕"));
        a.remove->setObjectName(QStringLiteral("answerRemove%1").arg(k + 1));
        m_rightGroup->addButton(a.right, k);
        grid->addWidget(a.right, k, 0);
        grid->addWidget(a.text, k, 1);
        grid->addWidget(a.up, k, 2);
        grid->addWidget(a.down, k, 3);
        grid->addWidget(a.remove, k, 4);
        connect(a.text, &QLineEdit::textEdited, this, [this, k](const QString& text) {
            bool joined = false;
            m_document.setAnswerText(m_bank, m_row, k, text, &joined);
            if (joined)
                m_note->setText(
                    t("officeAnswerLineBreakJoined",
                      QStringLiteral("Ответ пишется одной строкой: перенос строки заменён пробелом.")));
        });
        // A change of the right answer toggles two buttons, the one going off and the one coming
        // on. Only the latter is passed on, so the document gets one edit.
        connect(a.right, &QRadioButton::toggled, this, [this, k](bool on) {
            if (on)
                m_document.setRightAnswer(m_bank, m_row, k);
        });
        // The target k - 1 is out of range for the first answer, as k + 1 is for the last;
        // refreshEditor keeps those two buttons disabled.
        connect(a.up, &QToolButton::clicked, this,
                [this, k] { m_document.moveAnswer(m_bank, m_row, k, k - 1); });
        connect(a.down, &QToolButton::clicked, this,
                [this, k] { m_document.moveAnswer(m_bank, m_row, k, k + 1); });
        connect(a.remove, &QToolButton::clicked, this,
                [this, k] { m_document.removeAnswer(m_bank, m_row, k); });
    }
    e->addLayout(grid);
    m_addAnswer = new QPushButton(m_editor);
    m_addAnswer->setObjectName(QStringLiteral("addAnswer"));
    connect(m_addAnswer, &QPushButton::clicked, this, [this] {
        // A new answer is the last one, so a question that had three answers gets its focus in
        // m_answers[3]. If the document refuses, the focus stays where it was.
        if (m_document.addAnswer(m_bank, m_row))
            m_answers[m_document.question(m_bank, m_row).answerCount() - 1].text->setFocus();
    });
    e->addWidget(m_addAnswer);

    auto* actions = new QGridLayout;
    m_addQuestion = new QPushButton(m_editor);
    m_addQuestion->setObjectName(QStringLiteral("addQuestion"));
    m_duplicate = new QPushButton(m_editor);
    m_duplicate->setObjectName(QStringLiteral("duplicateQuestion"));
    m_remove = new QPushButton(m_editor);
    m_remove->setObjectName(QStringLiteral("removeQuestion"));
    m_up = new QPushButton(m_editor);
    m_up->setObjectName(QStringLiteral("questionUp"));
    m_down = new QPushButton(m_editor);
    m_down->setObjectName(QStringLiteral("questionDown"));
    m_moveTarget = new QComboBox(m_editor);
    m_moveTarget->setObjectName(QStringLiteral("moveTarget"));
    m_move = new QPushButton(m_editor);
    m_move->setObjectName(QStringLiteral("moveToSubject"));
    actions->addWidget(m_addQuestion, 0, 0);
    actions->addWidget(m_duplicate, 0, 1);
    actions->addWidget(m_remove, 0, 2);
    actions->addWidget(m_up, 1, 0);
    actions->addWidget(m_down, 1, 1);
    actions->addWidget(m_moveTarget, 2, 0, 1, 2);
    actions->addWidget(m_move, 2, 2);
    e->addLayout(actions);
    connect(m_addQuestion, &QPushButton::clicked, this, [this] {
        int bank = m_bank >= 0 ? m_bank : m_document.bankIndex(kLanguages[0], categories()[m_subject].id);
        // The new question goes right after the chosen one, or to the end of the bank when no row
        // is chosen: with row 4 chosen it is asked for at 5. A negative result means that none was
        // added.
        const int row = m_document.addQuestion(bank, m_row >= 0 ? m_row + 1 : m_document.questionCount(bank));
        if (row >= 0) {
            chooseQuestion(bank, row);
            m_question->setFocus();
        }
    });
    connect(m_duplicate, &QPushButton::clicked, this, [this] {
        const int row = m_document.duplicateQuestion(m_bank, m_row);
        if (row >= 0)
            chooseQuestion(m_bank, row);
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // Bank and row are copied first, because the document's signals during the removal can
        // move m_row.
        const int bank = m_bank;
        const int row = m_row;
        // The row that follows takes the place of the removed one. Removing row 9 of ten leaves
        // nine questions, so the choice falls back to min(9, 8) = 8; a bank that became empty gets
        // no choice here.
        if (m_document.removeQuestion(bank, row) && m_document.questionCount(bank) > 0)
            chooseQuestion(bank, std::min(row, m_document.questionCount(bank) - 1));
    });
    connect(m_up, &QPushButton::clicked, this, [this] {
        // The choice goes with the question to its new row, so pressing the button again moves the
        // same question further. Nothing changes when the document refuses the move.
        if (m_document.moveQuestion(m_bank, m_row, m_row - 1))
            chooseQuestion(m_bank, m_row - 1);
    });
    connect(m_down, &QPushButton::clicked, this, [this] {
        if (m_document.moveQuestion(m_bank, m_row, m_row + 1))
            chooseQuestion(m_bank, m_row + 1);
    });
    connect(m_move, &QPushButton::clicked, this, [this] {
        // The entry's data is an index into categories(), put there by retranslate, and not the
        // subject's id.
        const int subject = m_moveTarget->currentData().toInt();
        const int from = m_bank;
        const int row = m_document.moveToSubject(m_bank, m_row, categories()[subject].id);
        if (row >= 0) {
            // The question lands in the bank of the same language as the one it left. showSubject
            // has to run before chooseQuestion, which does nothing for a bank that is in neither
            // pane.
            const int target = m_document.bankIndex(m_document.bank(from).language, categories()[subject].id);
            showSubject(subject);
            chooseQuestion(target, row);
        }
    });

    m_items = new QLabel(m_editor);
    m_items->setObjectName(QStringLiteral("itemStatistics"));
    m_items->setWordWrap(true);
    m_items->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_items->setFocusPolicy(Qt::TabFocus);
    e->addWidget(m_items);
    connect(&m_document, &BankDocument::itemStatisticsChanged, this, &BanksPage::refreshItems);

    m_previewButton = new QPushButton(m_editor);
    m_previewButton->setObjectName(QStringLiteral("showPreview"));
    connect(m_previewButton, &QPushButton::clicked, this, &BanksPage::showPreview);
    e->addWidget(m_previewButton);
    m_previewReason = new QLabel(m_editor);
    m_previewReason->setWordWrap(true);
    m_previewReason->setObjectName(QStringLiteral("previewReason"));
    m_previewReason->hide();
    e->addWidget(m_previewReason);

    // The question's actions from the keyboard too.
    const auto shortcut = [this](QPushButton* button, const QKeySequence& keys) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        button->setToolTip(keys.toString(QKeySequence::NativeText));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        addAction(action);
    };
    shortcut(m_addQuestion, QKeySequence(Qt::CTRL | Qt::Key_N));
    shortcut(m_duplicate, QKeySequence(Qt::CTRL | Qt::Key_D));
    shortcut(m_remove, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    shortcut(m_up, QKeySequence(Qt::ALT | Qt::Key_Up));
    shortcut(m_down, QKeySequence(Qt::ALT | Qt::Key_Down));
    shortcut(m_addAnswer, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    shortcut(m_previewButton, QKeySequence(Qt::Key_F5));
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        // Searches in the pane of the chosen question's bank; with nothing chosen paneOf gives -1
        // and the first pane is used.
        const int p = std::max(paneOf(m_bank), 0);
        m_panes[p].search->setFocus();
        m_panes[p].search->selectAll();
    });
    addAction(find);

    m_findingsLabel = new QLabel(m_editor);
    m_findings = new QListWidget(m_editor);
    m_findings->setObjectName(QStringLiteral("findings"));
    m_findings->setWordWrap(true);
    m_findingsLabel->setBuddy(m_findings);
    e->addWidget(m_findingsLabel);
    e->addWidget(m_findings, 1);

    // The numbers follow the order in which the splitter's children were made: subjects, the kz
    // pane, the ru pane, the editor. Making them in another order would give these widths to the
    // wrong parts.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 3);
    splitter->setStretchFactor(3, 3);
    splitter->setSizes({260, 380, 380, 420});

    // Newly opened banks make the old bank and row numbers meaningless, so everything is chosen
    // afresh.
    connect(&m_document, &BankDocument::opened, this, &BanksPage::rebuild);
    // Subjects are redrawn after each check, but a pane or the findings only when the checked bank
    // is the one they show.
    connect(&m_document, &BankDocument::checked, this, [this](int bank) {
        refreshSubjects();
        const int p = paneOf(bank);
        if (p >= 0)
            refreshPane(p);
        if (bank == m_bank)
            refreshFindings();
    });
    const auto questionMoved = [this](int bank, int) {
        // Keeps the chosen row inside the bank after questions are gone. If the last of ten is
        // removed, row 9 becomes 8; in an empty bank the result is -1, which the other methods
        // read as no question.
        if (bank == m_bank && m_row >= m_document.questionCount(bank))
            m_row = m_document.questionCount(bank) - 1;
        if (bank == m_bank)
            refreshEditor();
    };
    connect(&m_document, &BankDocument::questionChanged, this, questionMoved);
    connect(&m_document, &BankDocument::questionsInserted, this, questionMoved);
    connect(&m_document, &BankDocument::questionsRemoved, this, questionMoved);
    // This signal names only the bank, so the unused second argument is filled with 0.
    connect(&m_document, &BankDocument::questionsReset, this,
            [questionMoved](int bank) { questionMoved(bank, 0); });
    connect(&m_document, &BankDocument::languageChanged, this, &BanksPage::retranslate);

    retranslate();
    rebuild();
}

QString BanksPage::t(const char* key, const QString& builtIn) const
{
    return m_document.text(key, builtIn);
}

QString BanksPage::title() const
{
    return t("officePageBanks", QStringLiteral("Банки вопросов"));
}

// Returns -1 for a bank that is not on the screen. An empty pane has a model whose bank is -1 as
// well, hence the test of bank: without it paneOf(-1) would name that pane.
int BanksPage::paneOf(int bank) const
{
    for (int p = 0; p < 2; ++p) {
        if (m_panes[p].model->bank() == bank && bank >= 0)
            return p;
    }
    return -1;
}

// Starts from no choice, then lets showSubject pick the first question. A single bank decides the
// subject itself and hides the list, as there is nothing to change to.
void BanksPage::rebuild()
{
    m_bank = -1;
    m_row = -1;
    const bool single = m_document.bankCount() == 1;
    // The subject's id is used as its row in the list and as its index in categories(), here and
    // in showQuestion, so ids have to match the positions in categories().
    if (single)
        m_subject = int(m_document.bank(0).category->id);
    m_subjects->setVisible(!single);
    refreshSubjects();
    showSubject(m_subject);
}

void BanksPage::showSubject(int subject)
{
    // Set before the list is touched, so that the list's handler would see its own row as the
    // current subject.
    m_subject = subject;
    {
        const QSignalBlocker block(m_subjects);
        m_subjects->setCurrentRow(subject);
    }
    const bool single = m_document.bankCount() == 1;
    for (int p = 0; p < 2; ++p) {
        int bank = -1;
        if (single)
            bank = p == 0 ? 0 : -1;
        else
            bank = m_document.bankIndex(kLanguages[p], categories()[subject].id);
        // Each pane gets its bank or -1 and is hidden without one. This comes before the checks
        // below, which ask the panes' models what is on the screen.
        m_panes[p].model->setBank(bank);
        m_panes[p].box->setVisible(bank >= 0);
        refreshPane(p);
    }
    // The choice survives if its bank is still in one of the panes, as when the same subject is
    // shown again; otherwise it is dropped.
    if (m_bank >= 0 && paneOf(m_bank) < 0) {
        m_bank = -1;
        m_row = -1;
    }
    // Without a choice the first question of pane 0 is taken. If that pane has no bank or no
    // questions nothing is chosen, and the refreshes below empty the editor.
    if (m_bank < 0) {
        const int first = m_panes[0].model->bank();
        if (first >= 0 && m_document.questionCount(first) > 0)
            chooseQuestion(first, 0);
    }
    refreshEditor();
    refreshFindings();
}

// Makes a question the chosen one in the fields, the list and the editor. It does nothing unless a
// pane shows the bank, so showSubject must come first when the subject changes.
void BanksPage::chooseQuestion(int bank, int row)
{
    const int p = paneOf(bank);
    if (p < 0)
        return;
    m_bank = bank;
    m_row = row;
    // A question that the search or the choice of questions hides has no index in the filter. It
    // is then chosen all the same and the editor shows it, only the list cannot mark it.
    const QModelIndex index = m_panes[p].filter->mapFromSource(m_panes[p].model->index(row));
    if (index.isValid()) {
        m_panes[p].list->setCurrentIndex(index);
        m_panes[p].list->scrollTo(index);
    }
    // Called even though setting the current index may already have refreshed both: when that
    // index was current before, or is hidden, the list sends no signal.
    refreshEditor();
    refreshFindings();
}

// Shows a question asked for by another page. Bank and row may be out of date by then, so both are
// tested first, and the answer is true only if the question really became the chosen one.
bool BanksPage::showQuestion(int bank, int row)
{
    if (bank < 0 || bank >= m_document.bankCount() || row < 0 || row >= m_document.questionCount(bank))
        return false;
    const Category* subject = m_document.bank(bank).category;
    // With one bank open its subject is already on the screen.
    if (subject && m_document.bankCount() > 1)
        showSubject(int(subject->id));
    chooseQuestion(bank, row);
    return m_bank == bank && m_row == row;
}

void BanksPage::refreshSubjects()
{
    // Gives the line of one bank under its subject. A bank that is not open gives an empty text
    // and so no line; errors or read-only put a cross in front, unsaved edits a star at the end,
    // and a bank can have both.
    const auto figuresText = [this](int bank) {
        if (bank < 0)
            return QString();
        const OpenBank& b = m_document.bank(bank);
        QString text = fillIn(t("officeFigures", QStringLiteral("%1: вопросов %2, нужно %3, в худшем случае "
                                                                "остаётся %4")),
                              {b.language, QString::number(b.figures.different),
                               QString::number(b.figures.quota), QString::number(b.figures.left())});
        if (b.hasErrors() || b.readOnly())
            text = QStringLiteral("✗ ") + text;
        if (m_document.isModified(bank))
            text += QStringLiteral(" *");
        return text;
    };
    // Rebuilding and choosing the row are the page's own doing. Blocked, they cannot lead back
    // into showSubject while the list is half filled.
    const QSignalBlocker block(m_subjects);
    // The items are made once and afterwards only get new texts, so a refresh does not disturb the
    // list's scrolling.
    if (m_subjects->count() != int(categories().size())) {
        m_subjects->clear();
        for (std::size_t i = 0; i < categories().size(); ++i)
            m_subjects->addItem(QString());
    }
    for (int i = 0; i < int(categories().size()); ++i) {
        const Category& c = categories()[i];
        // The Latin-1 bytes are a temporary that lives until the end of this whole declaration, so
        // the pointer holds during the call to t. Keeping it in a variable of its own would leave
        // it dangling.
        QStringList lines = {t(c.languageKey().toLatin1().constData(), c.fullNameDefault)};
        for (const QString& language : kLanguages) {
            const QString figures = figuresText(m_document.bankIndex(language, c.id));
            if (!figures.isEmpty())
                lines << figures;
        }
        m_subjects->item(i)->setText(lines.join(QLatin1Char('\n')));
    }
    m_subjects->setCurrentRow(m_subject);
}

void BanksPage::refreshPane(int p)
{
    Pane& pane = m_panes[p];
    const int bank = pane.model->bank();
    if (bank < 0)
        return;
    const OpenBank& b = m_document.bank(bank);
    pane.box->setTitle(
        fillIn(t("officeBankTitle", QStringLiteral("%1 — %2")), {b.language, QFileInfo(b.path).fileName()}));
    pane.box->setToolTip(QDir::toNativeSeparators(b.path));
    QString figures =
        fillIn(t("officeFiguresLong", QStringLiteral("Вопросов %1, тест берёт %2; общих с банками "
                                                     "предыдущих предметов %3, они могут забрать %4; "
                                                     "в худшем случае остаётся %5.")),
               {QString::number(b.figures.different), QString::number(b.figures.quota),
                QString::number(b.figures.shared), QString::number(b.figures.taken),
                QString::number(b.figures.left())});
    // For a read-only bank the reason takes the place of the figures.
    if (b.readOnly())
        figures = b.readOnlyReason;
    pane.figures->setText(figures);
    pane.figures->setAccessibleName(figures);
    pane.list->setAccessibleName(
        fillIn(t("officeQuestionsOf", QStringLiteral("Вопросы банка %1")), {b.language}));
}

// Draws the editor from m_bank and m_row and decides which actions are open. It edits nothing in
// the document, which keeps q valid to the end. Two conditions run through it: has means that a
// question exists to be shown, editable that its bank can be written to as well.
void BanksPage::refreshEditor()
{
    const bool has = m_bank >= 0 && m_row >= 0 && m_row < m_document.questionCount(m_bank);
    const bool editable = has && !m_document.bank(m_bank).readOnly();
    m_readOnly->setVisible(m_bank >= 0 && m_document.bank(m_bank).readOnly());
    if (m_bank >= 0)
        m_readOnly->setText(m_document.bank(m_bank).readOnlyReason);
    const Bank::Question* q = has ? &m_document.question(m_bank, m_row) : nullptr;
    if (!has)
        m_note->clear();
    // The field is set only when it differs. While the user types, the document already holds the
    // same text, and setting it again would throw the cursor to the end of the line.
    if (q && m_question->text() != q->question)
        m_question->setText(q->question);
    else if (!q)
        m_question->clear();
    m_question->setEnabled(editable);
    const int answers = q ? q->answerCount() : 0;
    for (int k = 0; k < 5; ++k) {
        AnswerRow& a = m_answers[k];
        const bool shown = k < answers;
        for (QWidget* w :
             {static_cast<QWidget*>(a.right), static_cast<QWidget*>(a.text), static_cast<QWidget*>(a.up),
              static_cast<QWidget*>(a.down), static_cast<QWidget*>(a.remove)})
            w->setVisible(shown);
        // Without a question answers is 0 and every row stops here, so q is not read while it is
        // null.
        if (!shown)
            continue;
        if (a.text->text() != q->answerText(k))
            a.text->setText(q->answerText(k));
        {
            // Blocked, so that showing the right answer does not set it in the document through
            // toggled. The group is released for the moment because an exclusive one does not let
            // its checked button be unchecked.
            const QSignalBlocker block(a.right);
            // One right answer at most can be shown checked; a bank with more is named by its findings.
            m_rightGroup->setExclusive(false);
            // With answers 1 and 3 both right rightCount is 2, and neither button is shown
            // checked.
            a.right->setChecked(q->isRight(k) && q->rightCount() == 1);
            m_rightGroup->setExclusive(true);
        }
        a.right->setEnabled(editable);
        a.text->setEnabled(editable);
        // The first answer cannot go up nor the last down, and removal stops at two: a question
        // with three answers can lose one, and then the buttons are disabled.
        a.up->setEnabled(editable && k > 0);
        a.down->setEnabled(editable && k + 1 < answers);
        a.remove->setEnabled(editable && answers > 2);
    }
    m_addAnswer->setEnabled(editable && answers < 5);
    const bool bankEditable = m_bank >= 0 && !m_document.bank(m_bank).readOnly();
    // An empty bank has no question to be editable, yet must take its first one, so this button
    // depends on the bank and not on the question.
    m_addQuestion->setEnabled(bankEditable || m_bank < 0);
    m_duplicate->setEnabled(editable);
    m_remove->setEnabled(editable);
    m_up->setEnabled(editable && m_row > 0);
    m_down->setEnabled(editable && m_row + 1 < m_document.questionCount(m_bank));
    m_move->setEnabled(editable && m_document.bankCount() > 1);
    m_previewButton->setEnabled(has);
    refreshItems();
    // An open preview follows the choice and each edit; a closed one is brought up to date by
    // showPreview.
    if (m_preview && m_preview->isVisible())
        refreshPreview();
    m_moveTarget->setEnabled(editable && m_document.bankCount() > 1);
}

void BanksPage::setWorkstationScreen(QSize size)
{
    if (size.isValid())
        m_screen = size;
    // The preview takes the screen's size when it is made, so the old one is deleted and the next
    // showPreview makes another. The pointer is cleared because it is tested there.
    delete m_preview;
    m_preview = nullptr;
}

void BanksPage::showPreview()
{
    if (!m_preview) {
        m_preview = new QuestionPreview(m_document.texts(), m_screen, this);
        // Closing the window then only hides it, so m_preview stays valid and is used again.
        m_preview->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    refreshPreview();
    m_preview->show();
    m_preview->raise();
}

// Does nothing until a preview has been made and a question is chosen, so refreshEditor and
// retranslate can call it freely.
void BanksPage::refreshPreview()
{
    if (!m_preview || m_bank < 0 || m_row < 0 || m_row >= m_document.questionCount(m_bank))
        return;
    m_preview->setWindowTitle(
        fillIn(t("officePreviewTitle", QStringLiteral("Как увидит экзаменуемый: %1, вопрос %2")),
               {m_document.bank(m_bank).language, QString::number(m_row + 1)}));
    m_preview->showQuestion(m_document.question(m_bank, m_row), m_document.bank(m_bank).language);
    // The reason is asked for after showQuestion, so that it speaks of the question just shown. It
    // appears in the editor, beside the fields to be corrected, and disappears when the preview
    // has none.
    m_previewReason->setVisible(!m_preview->reason().isEmpty());
    m_previewReason->setText(
        fillIn(t("officePreviewCannot", QStringLiteral("Экран теста не может показать этот "
                                                       "вопрос: %1. Исправьте ошибки вопроса.")),
               {m_preview->reason()}));
}

void BanksPage::setItemsProblem(const QString& problem)
{
    // Kept in a member because refreshItems runs with each change of question and puts it in the
    // tool tip for as long as there are no statistics.
    m_itemsProblem = problem;
    refreshItems();
}

// Shows one of three things: that there are no statistics, that this question has none, or its
// figures. With statistics but no question chosen the text stays empty.
void BanksPage::refreshItems()
{
    const QString language = m_document.language();
    QString text;
    if (!m_document.hasItemStatistics()) {
        text = t("officeNoStatistics", QStringLiteral("Статистики нет: реестр не ответил."));
        m_items->setToolTip(m_itemsProblem);
    } else if (m_bank >= 0 && m_row >= 0 && m_row < m_document.questionCount(m_bank)) {
        bool edited = false;
        const QList<ItemAnalysis> items = m_document.itemsAt(m_bank, m_row, &edited);
        if (items.isEmpty())
            text = t("officeNoItemFigures", QStringLiteral("Статистика: этот вопрос ещё не задавался."));
        for (const ItemAnalysis& a : items) {
            QStringList choices;
            // Slots count from 1. The second bound keeps the index at 5 or below: four choices
            // give slots 1 to 4, and a count of 7 would still stop after 5.
            for (int slot = 1; slot <= a.sums.choiceCount && slot < 6; ++slot)
                choices << QStringLiteral("%1 — %2").arg(slot).arg(
                    itemPercent(language, a.choiceShare[slot]));
            text += fillIn(
                t("officeItemFigures", QStringLiteral("Статистика: ответов %1, решаемость %2, различение %3; "
                                                      "выбирали: %4.")),
                {QString::number(a.sums.answers), itemPercent(language, a.facility),
                 itemDecimal(language, a.discrimination), choices.join(QStringLiteral(", "))});
            if (a.flagged())
                text += QStringLiteral(" ⚑ ") +
                        itemFlagReasons(
                            a, [this](const char* key, const QString& russian) { return t(key, russian); },
                            language, ItemThresholds{});
        }
        // The figures belong to the wording the question was opened with, so an edited question
        // says so; without figures there is nothing to explain.
        if (edited && !items.isEmpty())
            text += QLatin1Char(' ') +
                    t("officeItemsOpenedText", QStringLiteral("(цифры вопроса в том виде, в "
                                                              "каком он был открыт: изменённый "
                                                              "вопрос для реестра — новый)"));
        m_items->setToolTip(QString());
    }
    m_items->setText(text);
    // An empty label still takes the focus by Tab, so it is given a general name then.
    m_items->setAccessibleName(text.isEmpty() ? t("officeItems", QStringLiteral("Статистика реестра"))
                                              : text);
}

void BanksPage::refreshFindings()
{
    m_findings->clear();
    if (m_bank < 0)
        return;
    const OpenBank& b = m_document.bank(m_bank);
    QList<BankProblem> shown;
    // Skipped without a row, since -1 asks for the findings of the whole bank, which are added
    // next and would be listed twice.
    if (m_row >= 0)
        shown = m_document.findingsAt(m_bank, m_row);
    shown += m_document.findingsAt(m_bank, -1);
    // The shortfall is worked out from the figures, not stored among the findings, so it is added
    // here as it is in the printed review.
    if (const auto shortfall = b.figures.shortfall(*b.category))
        shown << *shortfall;
    for (const BankProblem& p : shown) {
        const QString mark = p.error ? t("officeError", QStringLiteral("ошибка"))
                                     : t("officeWarning", QStringLiteral("предупреждение"));
        QString text = m_document.findingText(p);
        // A finding without a line number, 0 or less, is worded without the line.
        if (p.line > 0)
            text = fillIn(t("officeFindingAtLine", QStringLiteral("%1, строка %2: %3")),
                          {mark, QString::number(p.line), text});
        else
            text = mark + QStringLiteral(": ") + text;
        m_findings->addItem((p.error ? QStringLiteral("✗ ") : QStringLiteral("⚠ ")) + text);
    }
    if (shown.isEmpty())
        m_findings->addItem(t("officeNoFindings", QStringLiteral("✔ замечаний нет")));
}

void BanksPage::retranslate()
{
    name(m_subjects, t("officeSubjects", QStringLiteral("Предметы")));
    // In the order of the three places made in the constructor. Changing their texts in place
    // keeps the entry the user has chosen.
    const QString shows[] = {t("officeShowAll", QStringLiteral("все вопросы")),
                             t("officeShowFaulty", QStringLiteral("с ошибками и предупреждениями")),
                             t("officeShowFlagged", QStringLiteral("отмеченные статистикой"))};
    for (int p = 0; p < 2; ++p) {
        Pane& pane = m_panes[p];
        pane.search->setPlaceholderText(t("officeSearch", QStringLiteral("Поиск по тексту")));
        name(pane.search, fillIn(t("officeSearchOf", QStringLiteral("Поиск в банке %1")), {kLanguages[p]}));
        for (int i = 0; i < 3; ++i)
            pane.show->setItemText(i, shows[i]);
        name(pane.show,
             fillIn(t("officeShowOf", QStringLiteral("Какие вопросы показать в банке %1")), {kLanguages[p]}));
        refreshPane(p);
    }
    m_editor->setTitle(t("officeEditor", QStringLiteral("Вопрос")));
    m_questionLabel->setText(t("officeQuestionLabel", QStringLiteral("Текст вопроса (одна строка):")));
    name(m_question, t("officeQuestionText", QStringLiteral("Текст вопроса")));
    m_answersLabel->setText(t("officeAnswersLabel", QStringLiteral("Ответы (отметьте верный):")));
    for (int k = 0; k < 5; ++k) {
        const QString n = QString::number(k + 1);
        name(m_answers[k].right, fillIn(t("officeRightAnswer", QStringLiteral("Ответ %1 верный")), {n}));
        name(m_answers[k].text, fillIn(t("officeAnswerText", QStringLiteral("Текст ответа %1")), {n}));
        name(m_answers[k].up, fillIn(t("officeAnswerUp", QStringLiteral("Ответ %1 выше")), {n}));
        name(m_answers[k].down, fillIn(t("officeAnswerDown", QStringLiteral("Ответ %1 ниже")), {n}));
        name(m_answers[k].remove, fillIn(t("officeAnswerRemove", QStringLiteral("Удалить ответ %1")), {n}));
        // The tool tips repeat the names given just above, so they have to be set after them.
        m_answers[k].up->setToolTip(m_answers[k].up->accessibleName());
        m_answers[k].down->setToolTip(m_answers[k].down->accessibleName());
        m_answers[k].remove->setToolTip(m_answers[k].remove->accessibleName());
    }
    const auto button = [](QPushButton* b, const QString& text) {
        b->setText(text);
        b->setAccessibleName(text);
    };
    button(m_addAnswer, t("officeAddAnswer", QStringLiteral("Добавить ответ")));
    button(m_addQuestion, t("officeAddQuestion", QStringLiteral("Новый вопрос")));
    button(m_duplicate, t("officeDuplicate", QStringLiteral("Копия вопроса")));
    button(m_remove, t("officeRemoveQuestion", QStringLiteral("Удалить вопрос")));
    button(m_up, t("officeQuestionUp", QStringLiteral("Выше")));
    button(m_down, t("officeQuestionDown", QStringLiteral("Ниже")));
    button(m_move, t("officeMoveToSubject", QStringLiteral("Перенести в предмет")));
    button(m_previewButton, t("officePreview", QStringLiteral("Как увидит экзаменуемый")));
    name(m_previewReason, t("officePreviewReason", QStringLiteral("Почему вопрос не показан")));
    name(m_moveTarget, t("officeMoveTarget", QStringLiteral("Предмет, в который перенести вопрос")));
    {
        const QSignalBlocker block(m_moveTarget);
        // Clearing the list loses the choice, so its index is kept and set again; the subjects
        // stand in the same order in both languages. On the first run it is -1 and becomes 0.
        const int current = m_moveTarget->currentIndex();
        m_moveTarget->clear();
        for (int i = 0; i < int(categories().size()); ++i)
            m_moveTarget->addItem(
                t(categories()[i].languageKey().toLatin1().constData(), categories()[i].fullNameDefault), i);
        m_moveTarget->setCurrentIndex(std::max(current, 0));
    }
    m_findingsLabel->setText(t("officeFindings", QStringLiteral("Замечания проверки:")));
    name(m_findings, t("officeFindingsList", QStringLiteral("Замечания проверки")));
    name(m_note, t("officeNote", QStringLiteral("Примечание")));
    name(m_readOnly, t("officeReadOnly", QStringLiteral("Банк только для чтения")));
    // These texts are put together from wording and data, so they are drawn again instead of being
    // set here.
    refreshSubjects();
    refreshFindings();
    refreshItems();
    refreshPreview();
}

} // namespace kevo
