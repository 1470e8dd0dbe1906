/*
 * Lets the user look up a question, choose a decision about it (another right answer, a
 * withdrawal, or the revoking of an earlier decision), see which results would change, and then
 * record and apply it. Work on the register runs on worker threads through runInThread, which
 * hands a result struct back to the page's own thread; widgets and members are touched only there.
 * The path is decideOn, showChanges, recordAndApply, startApply, and m_previewed is the gate
 * between the last steps: only a preview that still matches the form opens the Apply button. The
 * show functions redraw from the stored members alone, so a change of language needs no new
 * reading.
 */
#include "officescreens/decisionspage.h"

#include "localisation/sitefile.h"
#include "localisation/supervisorpassword.h"
#include "office/bankdocument.h"
#include "officescreens/officedialogs.h"
#include "officework/decisionsteps.h"
#include "output/outputdir.h"
#include "register/sittingregister.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace kevo {

namespace {

// The register of the installation, opened on the calling thread (a connection serves only the
// thread that made it), with the settings its problems are worded from.
struct OpenRegister
{
    // Members are initialised in the order they are declared: the output folder may be derived
    // from the settings, and the register is opened with both. Changing this order would make the
    // constructor read members that do not exist yet.
    SiteSettings settings;
    QString outputDir;
    std::unique_ptr<SittingRegister> reg;

    explicit OpenRegister(const DecisionsPlace& place)
        : settings(place.languageFile, place.siteFile),
          outputDir(place.outputDir.isEmpty() ? OutputDir(settings) : place.outputDir),
          reg(SittingRegister::open(settings, outputDir))
    {
    }
    QString problem(const QString& language) const { return reg->problem().message(settings, language); }
};

// An invalid time gives an empty text, so a table cell stays blank; a valid one is converted to
// local time first.
QString moment(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

// simplified() closes the gap a missing part leaves: a surname, an empty name and a patronymic are
// joined with two spaces between them, which become one.
QString examineeOf(const SittingRow& row)
{
    return QStringList{row.examinee.surname, row.examinee.name, row.examinee.patronymic}
        .join(QLatin1Char(' '))
        .simplified();
}

void name(QWidget* widget, const QString& text)
{
    widget->setAccessibleName(text);
    // A spin box's or date's own edit takes the focus too.
    if (qobject_cast<QAbstractSpinBox*>(widget)) {
        for (QLineEdit* edit : widget->findChildren<QLineEdit*>())
            edit->setAccessibleName(text);
    }
}

} // namespace

// What the register holds of a question and of the decisions.
struct DecisionsPage::Loaded
{
    QString problem; // the register could not be read
    QString message; // no such question
    QString questionId;
    QList<QuestionDecision::Question> questions;
    QList<ItemSums> sums;
    QList<QuestionDecision> decisions;
    // The number of corrected results for each decision id; a decision that corrected nothing has
    // no entry, and value() then gives 0.
    QHash<QString, int> correctedBy;
};

// The result of a preview. It carries the decision it was made for, so that the page can compare
// it with a form that may have changed while the worker ran.
struct DecisionsPage::Previewed
{
    QString problem;
    QuestionDecision decision;
    DecisionPreview preview;
    QHash<QString, ProtocolCheck> checks;
};

// The result of an application. A problem and a recordedNumber above 0 can stand together: the
// decision was recorded, but applying it failed afterwards. The number stays 0 when a recorded
// decision is applied again, when the password is wrong, and when the recording itself fails.
struct DecisionsPage::Applied
{
    QString problem;
    bool wrongPassword = false;
    int recordedNumber = 0; // the decision was recorded now with this number
    ApplyOutcome outcome;
};

// Builds the widgets without their texts; retranslate() at the end fills them in, so that the
// first display and a later change of language take the same path. The document is kept by
// reference and must outlive the page.
DecisionsPage::DecisionsPage(BankDocument& document, OfficeDialogs& dialogs, DecisionsPlace place,
                             QWidget* parent)
    : OfficePage(parent), m_document(document), m_dialogs(dialogs), m_place(std::move(place))
{
    setObjectName(QStringLiteral("decisionsPage"));
    // The question and the form on the left, what the decision changes on the right, the border
    // between them movable. On a small screen (1024x768) the left side scrolls rather than
    // squeezing the table of changed verdicts out of sight.
    auto* layout = new QHBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);
    auto* leftScroll = new QScrollArea(split);
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setFocusPolicy(Qt::NoFocus); // its fields take the focus, and it follows them
    auto* leftSide = new QWidget(leftScroll);
    auto* left = new QVBoxLayout(leftSide);
    left->setContentsMargins(0, 0, 0, 0);
    leftScroll->setWidget(leftSide);
    auto* rightSide = new QWidget(split);
    auto* right = new QVBoxLayout(rightSide);
    right->setContentsMargins(0, 0, 0, 0);
    split->addWidget(leftScroll);
    split->addWidget(rightSide);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({400, 600});

    // The question.
    m_questionLabel = new QLabel(this);
    m_questionEdit = new QLineEdit(this);
    m_questionEdit->setObjectName(QStringLiteral("decideQuestion"));
    m_questionLabel->setBuddy(m_questionEdit);
    m_showQuestion = new QPushButton(this);
    m_showQuestion->setObjectName(QStringLiteral("decideShowQuestion"));
    auto* questionRow = new QHBoxLayout;
    questionRow->addWidget(m_questionEdit, 1);
    questionRow->addWidget(m_showQuestion);
    left->addWidget(m_questionLabel);
    left->addLayout(questionRow);
    m_questionText = new QLabel(this);
    m_questionText->setObjectName(QStringLiteral("decideQuestionText"));
    m_questionText->setWordWrap(true);
    // Plain text, so that a question containing signs such as < is shown as written and not read
    // as markup.
    m_questionText->setTextFormat(Qt::PlainText);
    m_questionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(m_questionText);
    m_answers = new QTreeWidget(this);
    m_answers->setObjectName(QStringLiteral("decideAnswers"));
    m_answers->setRootIsDecorated(false);
    m_answers->setColumnCount(3);
    m_answers->setWordWrap(true);
    left->addWidget(m_answers, 1);

    // The form of the decision.
    m_form = new QGroupBox(this);
    auto* form = new QVBoxLayout(m_form);
    m_kindKey = new QRadioButton(m_form);
    m_kindKey->setObjectName(QStringLiteral("decideKindKey"));
    m_kindKey->setChecked(true);
    m_rightSlot = new QSpinBox(m_form);
    m_rightSlot->setObjectName(QStringLiteral("decideRightSlot"));
    // A provisional range for the time before a question is shown; showQuestion() narrows it to
    // the question's own number of answers.
    m_rightSlot->setRange(1, 5);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(m_kindKey);
    keyRow->addWidget(m_rightSlot);
    keyRow->addStretch(1);
    form->addLayout(keyRow);
    // The same question in the other language's bank, with its own right answer (its answers may
    // stand in another order there).
    m_linkedSlots = new QFormLayout;
    form->addLayout(m_linkedSlots);
    m_kindRight = new QRadioButton(m_form);
    m_kindRight->setObjectName(QStringLiteral("decideKindRight"));
    form->addWidget(m_kindRight);
    m_kindOut = new QRadioButton(m_form);
    m_kindOut->setObjectName(QStringLiteral("decideKindOut"));
    form->addWidget(m_kindOut);
    m_kindRevoke = new QRadioButton(m_form);
    m_kindRevoke->setObjectName(QStringLiteral("decideKindRevoke"));
    m_revokeChoice = new QComboBox(m_form);
    m_revokeChoice->setObjectName(QStringLiteral("decideRevokeChoice"));
    auto* revokeRow = new QHBoxLayout;
    revokeRow->addWidget(m_kindRevoke);
    revokeRow->addWidget(m_revokeChoice, 1);
    form->addLayout(revokeRow);
    auto* fields = new QFormLayout;
    m_dateLabel = new QLabel(m_form);
    m_date = new QDateEdit(QDate::currentDate(), m_form);
    m_date->setObjectName(QStringLiteral("decideDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_dateLabel->setBuddy(m_date);
    fields->addRow(m_dateLabel, m_date);
    m_documentLabel = new QLabel(m_form);
    m_documentNumber = new QLineEdit(m_form);
    m_documentNumber->setObjectName(QStringLiteral("decideDocument"));
    m_documentLabel->setBuddy(m_documentNumber);
    fields->addRow(m_documentLabel, m_documentNumber);
    m_reasonLabel = new QLabel(m_form);
    m_reason = new QLineEdit(m_form);
    m_reason->setObjectName(QStringLiteral("decideReason"));
    m_reasonLabel->setBuddy(m_reason);
    fields->addRow(m_reasonLabel, m_reason);
    form->addLayout(fields);
    m_previewButton = new QPushButton(m_form);
    m_previewButton->setObjectName(QStringLiteral("decidePreview"));
    form->addWidget(m_previewButton);
    left->addWidget(m_form);
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("decideBusy"));
    // A range from 0 to 0 makes the bar show activity without a percentage, since the length of a
    // reading is not known.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->hide();
    left->addWidget(m_busy);

    // The recorded decisions.
    m_recordedBox = new QGroupBox(this);
    auto* recorded = new QVBoxLayout(m_recordedBox);
    m_decisions = new QTreeWidget(m_recordedBox);
    m_decisions->setObjectName(QStringLiteral("decisions"));
    m_decisions->setRootIsDecorated(false);
    m_decisions->setColumnCount(7);
    recorded->addWidget(m_decisions);
    m_applyAgain = new QPushButton(m_recordedBox);
    m_applyAgain->setObjectName(QStringLiteral("decideApplyAgain"));
    recorded->addWidget(m_applyAgain);
    left->addWidget(m_recordedBox, 1);

    // What it changes.
    m_changesBox = new QGroupBox(this);
    auto* changes = new QVBoxLayout(m_changesBox);
    m_summary = new QLabel(m_changesBox);
    m_summary->setObjectName(QStringLiteral("decideSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    changes->addWidget(m_summary);
    m_changes = new QTreeWidget(m_changesBox);
    m_changes->setObjectName(QStringLiteral("decideChanges"));
    m_changes->setRootIsDecorated(false);
    m_changes->setColumnCount(7);
    // The verdicts before and after right after the examinee, where a narrow table still shows them.
    m_changes->header()->moveSection(3, 2);
    // moveSection counts in visual positions. After the first move the columns stand as 0 1 3 2 4
    // 5 6, so position 4 still holds column 4, and moving it to 3 gives 0 1 3 4 2 5 6. Only the
    // display changes: setText and the header labels go on using the logical numbers, in which the
    // rank is column 2.
    m_changes->header()->moveSection(4, 3);
    changes->addWidget(m_changes, 1);
    m_counts = new QLabel(m_changesBox);
    m_counts->setObjectName(QStringLiteral("decideCounts"));
    m_counts->setWordWrap(true);
    m_counts->setTextFormat(Qt::PlainText);
    changes->addWidget(m_counts);
    m_despite = new QCheckBox(m_changesBox);
    m_despite->setObjectName(QStringLiteral("decideDespite"));
    changes->addWidget(m_despite);
    m_apply = new QPushButton(m_changesBox);
    m_apply->setObjectName(QStringLiteral("decideApply"));
    changes->addWidget(m_apply);
    right->addWidget(m_changesBox, 3);

    // What the application did.
    m_outcomeLabel = new QLabel(this);
    m_outcomeLabel->setObjectName(QStringLiteral("decideOutcome"));
    m_outcomeLabel->setWordWrap(true);
    m_outcomeLabel->setTextFormat(Qt::PlainText);
    right->addWidget(m_outcomeLabel);
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("decideFiles"));
    right->addWidget(m_files, 1);
    m_openFolder = new QPushButton(this);
    m_openFolder->setObjectName(QStringLiteral("decideOpenFolder"));
    right->addWidget(m_openFolder);

    connect(m_showQuestion, &QPushButton::clicked, this, [this] { decideOn(m_questionEdit->text()); });
    connect(m_questionEdit, &QLineEdit::returnPressed, this, [this] { decideOn(m_questionEdit->text()); });
    connect(m_previewButton, &QPushButton::clicked, this, &DecisionsPage::showChanges);
    connect(m_apply, &QPushButton::clicked, this, &DecisionsPage::recordAndApply);
    connect(m_applyAgain, &QPushButton::clicked, this, &DecisionsPage::applyAgain);
    connect(m_openFolder, &QPushButton::clicked, this, &DecisionsPage::openFolder);
    // A switch from one kind to another fires toggled on both buttons, so formChanged() runs
    // twice; it only clears a flag and refreshes the buttons, so the repetition changes nothing.
    for (QRadioButton* kind : {m_kindKey, m_kindRight, m_kindOut, m_kindRevoke})
        connect(kind, &QRadioButton::toggled, this, &DecisionsPage::formChanged);
    connect(m_rightSlot, &QSpinBox::valueChanged, this, &DecisionsPage::formChanged);
    connect(m_revokeChoice, &QComboBox::currentIndexChanged, this, &DecisionsPage::formChanged);
    connect(m_decisions, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // A recorded decision: its question, and the form ready to revoke it.
        const QString id = item->data(0, Qt::UserRole).toString();
        for (const QuestionDecision& d : m_recorded) {
            if (d.decisionId != id)
                continue;
            // The choice lists only decisions that can still be revoked. For a revocation, or a
            // decision already revoked, findData gives -1 and the form keeps its kind; the
            // question is looked up all the same.
            const int at = m_revokeChoice->findData(id);
            if (at >= 0) {
                m_revokeChoice->setCurrentIndex(at);
                m_kindRevoke->setChecked(true);
            }
            QString question = d.questions.isEmpty() ? QString() : d.questions.first().questionId;
            // A revocation carries no questions of its own when it comes from formDecision(), so
            // the question is then taken from the decision it revokes.
            for (const QuestionDecision& r : m_recorded) {
                if (question.isEmpty() && r.decisionId == d.revokes && !r.questions.isEmpty())
                    question = r.questions.first().questionId;
            }
            if (!question.isEmpty())
                decideOn(question);
        }
    });
    // Calling setBusy(busy()) leaves the busy state as it is and only works out again which
    // buttons are enabled; here it is for the button that needs a selected decision.
    connect(m_decisions, &QTreeWidget::itemSelectionChanged, this, [this] { setBusy(busy()); });
    connect(&m_document, &BankDocument::languageChanged, this, &DecisionsPage::retranslate);
    // By now every widget exists, which retranslate() needs, because it also redraws the question,
    // the preview and the decisions. With nothing loaded yet these leave their tables empty.
    retranslate();
    setBusy(false);
}

DecisionsPage::~DecisionsPage()
{
    // A reading or an application under way is let finish: the register's transaction and the
    // files it writes are never cut short.
    for (const QPointer<QThread>& thread : m_threads) {
        // The pointer is null when the thread has already deleted itself after finishing.
        // Otherwise it is deleted here, after the wait, without relying on a later turn of the
        // event loop to carry out its deleteLater.
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
}

QString DecisionsPage::t(const char* key, const QString& builtIn) const
{
    return m_document.text(key, builtIn);
}

QString DecisionsPage::title() const
{
    return t("officeDecideTitle", QStringLiteral("Решения о вопросах"));
}

// Runs work on a new thread and then done on the page's thread with the result. The work must not
// touch widgets or read members that the page may change meanwhile; that is why the callers
// capture copies of the place, the language and the decision. A register is opened inside the
// work, never handed in, because its connection belongs to the thread that opened it.
template <typename Result>
void DecisionsPage::runInThread(std::function<Result()> work, std::function<void(Result)> done)
{
    // A counter rather than a flag, because tasks can overlap; the page is free again only when
    // the last of them has reported back. It is changed only on the page's thread and so needs no
    // lock.
    ++m_running;
    setBusy(true);
    QThread* thread = QThread::create([this, work = std::move(work), done = std::move(done)] {
        // The shared pointer carries the result through the queued call without copying it; done
        // then receives it by move.
        auto result = std::make_shared<Result>(work());
        // Posted to the page: dropped when the page is gone meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, done, result] {
                // Counted down before done runs, so that the setBusy(busy()) calls inside it see
                // the true state. The state is set once more afterwards because done may itself
                // start new work, as the end of an application does with refreshDecisions(), and
                // may return early without touching the buttons.
                --m_running;
                done(std::move(*result));
                setBusy(busy());
            },
            Qt::QueuedConnection);
    });
    // Threads that have finished and deleted themselves have left null pointers behind; dropping
    // them here keeps the list from growing with every task.
    m_threads.removeAll(nullptr);
    m_threads << thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void DecisionsPage::showEvent(QShowEvent* event)
{
    OfficePage::showEvent(event);
    // The register is first read when the page is first shown, not when it is built, so a page
    // that is never opened costs no reading.
    if (!m_shownOnce) {
        m_shownOnce = true;
        refreshDecisions();
    }
}

// Sets the enabled state of the buttons from the busy state together with the form, the preview
// and the selection. It is therefore called after a change to any of these, and not only when work
// starts or ends.
void DecisionsPage::setBusy(bool isBusy)
{
    m_busy->setVisible(isBusy);
    m_showQuestion->setEnabled(!isBusy);
    // A revocation names a recorded decision and not a question, so it can be previewed with no
    // question loaded.
    m_previewButton->setEnabled(!isBusy && (!m_questionId.isEmpty() || m_kindRevoke->isChecked()));
    m_apply->setEnabled(!isBusy && m_previewed);
    m_despite->setEnabled(!isBusy);
    m_applyAgain->setEnabled(!isBusy && m_decisions->currentItem() != nullptr);
    m_openFolder->setEnabled(m_files->count() > 0);
}

void DecisionsPage::tellRegisterProblem(const QString& problem)
{
    m_dialogs.tell(this, title(), problem);
}

// Reads the recorded decisions and counts the results each has corrected. A failure goes to the
// outcome label and not into a dialog, since this also runs unasked when the page is first shown
// and after an application. The lists from the last successful reading then stay in place.
void DecisionsPage::refreshDecisions()
{
    const DecisionsPlace place = m_place;
    const QString language = m_document.language();
    runInThread<Loaded>(
        [place, language] {
            Loaded loaded;
            OpenRegister o(place);
            const std::optional<QList<QuestionDecision>> decisions = o.reg->decisions();
            // The second reading is made only if the first succeeded, so the problem reported
            // below is that of the reading that failed.
            const std::optional<QList<CorrectedResult>> corrections =
                decisions ? o.reg->corrections() : std::nullopt;
            if (!decisions || !corrections) {
                loaded.problem = o.problem(language);
                return loaded;
            }
            loaded.decisions = *decisions;
            for (const CorrectedResult& c : *corrections)
                ++loaded.correctedBy[c.decisionId];
            return loaded;
        },
        [this](Loaded loaded) {
            if (!loaded.problem.isEmpty()) {
                m_outcomeLabel->setText(loaded.problem);
                return;
            }
            m_recorded = loaded.decisions;
            m_correctedBy = loaded.correctedBy;
            showDecisions();
        });
}

// Loads everything the page shows about one question in a single task: the question and its
// counterparts in other languages, the sums of the answers, the decisions and their corrections.
// The members are replaced only when all of it was read; after any failure the page keeps the
// question it had. Blank input is ignored.
void DecisionsPage::decideOn(const QString& questionId)
{
    if (questionId.trimmed().isEmpty())
        return;
    m_questionEdit->setText(questionId.trimmed());
    const DecisionsPlace place = m_place;
    const QString language = m_document.language();
    runInThread<Loaded>(
        [place, language, typed = questionId] {
            Loaded loaded;
            OpenRegister o(place);
            const FoundQuestion found = findQuestion(*o.reg, typed, o.settings, language);
            // No id has two causes. A message means that the search itself has something to tell
            // the user; an empty message means that the register could not be read, and its own
            // problem is reported instead.
            if (!found.id) {
                if (found.message.isEmpty())
                    loaded.problem = o.problem(language);
                loaded.message = found.message;
                return loaded;
            }
            loaded.questionId = *found.id;
            const std::optional<QList<QuestionDecision::Question>> questions =
                decidedQuestions(*o.reg, *found.id, 0);
            // Each reading depends on the one before it. If, say, the sums fail, the decisions and
            // corrections are not read and stay empty, so the single test of corrections covers
            // the whole chain, and all four values may be dereferenced after it.
            const std::optional<QList<ItemSums>> sums = questions ? o.reg->itemSums() : std::nullopt;
            const std::optional<QList<QuestionDecision>> decisions = sums ? o.reg->decisions() : std::nullopt;
            const std::optional<QList<CorrectedResult>> corrections =
                decisions ? o.reg->corrections() : std::nullopt;
            if (!corrections) {
                loaded.problem = o.problem(language);
                return loaded;
            }
            loaded.questions = *questions;
            // Keeps the sums of the question and of its linked questions. The linked ones are
            // needed later for the number of answers each of them has.
            for (const ItemSums& s : *sums) {
                for (const QuestionDecision::Question& q : *questions) {
                    if (s.questionId == q.questionId)
                        loaded.sums << s;
                }
            }
            loaded.decisions = *decisions;
            for (const CorrectedResult& c : *corrections)
                ++loaded.correctedBy[c.decisionId];
            return loaded;
        },
        [this](Loaded loaded) {
            if (!loaded.problem.isEmpty()) {
                tellRegisterProblem(loaded.problem);
                return;
            }
            if (!loaded.message.isEmpty()) {
                m_dialogs.tell(this, title(), loaded.message);
                return;
            }
            m_questionId = loaded.questionId;
            m_questions = loaded.questions;
            m_sums = loaded.sums;
            m_recorded = loaded.decisions;
            m_correctedBy = loaded.correctedBy;
            m_questionEdit->setText(m_questionId);
            // The old preview was made for the previous question; Apply stays disabled until
            // showChanges() has run for this one.
            m_previewed = false;
            // The linked boxes are made from m_questions and m_sums, so these must be set first.
            // They must also exist before showQuestion() sets the range of the right answer: if
            // its value drops to fit, the linked boxes follow the change.
            makeLinkedSlots();
            showQuestion();
            showDecisions();
        });
}

// Shows the question's text and how often each answer was chosen. The text comes from an open bank
// if one holds the question, the figures from the register's sums, so either can be present
// without the other. With neither, no answer rows are made and the range of the right answer stays
// as it was.
void DecisionsPage::showQuestion()
{
    m_answers->clear();
    if (m_questionId.isEmpty()) {
        m_questionText->clear();
        return;
    }
    // The text as the banks open in the window hold it; else the start the register keeps.
    const Bank::Question* text = nullptr;
    QString language;
    for (int b = 0; b < m_document.bankCount() && !text; ++b) {
        for (int r = 0; r < m_document.questionCount(b); ++r) {
            const Bank::Question& q = m_document.question(b, r);
            if (BankDocument::identityOf(q) == m_questionId) {
                text = &q;
                language = m_document.bank(b).language;
                break;
            }
        }
    }
    // Index k belongs to answer number k, counted from 1, which is why there are six places for up
    // to five answers.
    std::array<qint64, 6> chosen{};
    qint64 answers = 0;
    int keySlot = 0;
    int choiceCount = 0;
    QString start;
    // A question may have several entries in the sums: the counts are added up, while the key, the
    // number of answers and the opening words are taken from the last matching entry.
    for (const ItemSums& s : m_sums) {
        if (s.questionId != m_questionId)
            continue;
        for (size_t k = 0; k < chosen.size(); ++k)
            chosen[k] += s.chosen[k];
        answers += s.answers;
        keySlot = s.keySlot;
        choiceCount = s.choiceCount;
        start = s.questionStart;
    }
    QStringList lines;
    lines << (text ? text->question
                   : fillIn(t("officeDecideNoText", QStringLiteral("Текста вопроса нет в открытых банках; в "
                                                                   "реестре записано его начало: %1")),
                            {start}));
    if (m_questions.size() > 1) {
        QStringList linked;
        // Entry 0 is the question being decided; the entries after it are the linked ones.
        // formDecision() and makeLinkedSlots() rely on the same order.
        for (qsizetype i = 1; i < m_questions.size(); ++i)
            linked << m_questions[i].questionId.left(12);
        lines << fillIn(t("officeDecideLinked",
                          QStringLiteral("Решение относится и к тому же вопросу другого языка: %1")),
                        {linked.join(QStringLiteral(", "))});
    }
    m_questionText->setText(lines.join(QLatin1Char('\n')));
    const int count = text ? text->answerCount() : choiceCount;
    for (int k = 1; k <= count; ++k) {
        auto* item = new QTreeWidgetItem(m_answers);
        item->setText(0, QString::number(k));
        // Answers are numbered from 1 on the page and in the register's counts, but answerText
        // counts from 0.
        QString answer = text ? text->answerText(k - 1) : QString();
        if (k == keySlot)
            answer += QStringLiteral("  (") + t("officeDecideKey", QStringLiteral("ключ")) + QLatin1Char(')');
        item->setText(1, answer);
        // With 120 answers in all, of which 30 chose this one, the cell reads "30 (25.0 %)". With
        // no answers it stays blank, which also avoids a division by zero.
        item->setText(2, answers > 0 ? QStringLiteral("%1 (%2 %)")
                                           .arg(chosen[size_t(k)])
                                           .arg(QString::number(
                                               100.0 * double(chosen[size_t(k)]) / double(answers), 'f', 1))
                                     : QString());
    }
    // If the current value is above the new range, the spin box lowers it and signals the change,
    // so formChanged() discards a preview made with the old value.
    if (count > 0)
        m_rightSlot->setRange(1, count);
    setBusy(busy());
}

// Turns the form into a decision without its number, its id or who decided it. showChanges() uses
// it to make the preview, and again afterwards to see whether the form is still the same.
QuestionDecision DecisionsPage::formDecision() const
{
    QuestionDecision d;
    d.date = m_date->date();
    d.documentNumber = m_documentNumber->text().trimmed();
    d.reason = m_reason->text().trimmed();
    // A revocation carries only the id of the decision it takes back; its list of questions stays
    // empty.
    if (m_kindRevoke->isChecked()) {
        d.kind = QuestionDecision::Kind::Revoked;
        d.revokes = m_revokeChoice->currentData().toString();
        return d;
    }
    d.kind = m_kindKey->isChecked()     ? QuestionDecision::Kind::RightAnswer
             : m_kindRight->isChecked() ? QuestionDecision::Kind::WithdrawnAsRight
                                        : QuestionDecision::Kind::WithdrawnLeftOut;
    for (qsizetype i = 0; i < m_questions.size(); ++i) {
        QuestionDecision::Question q = m_questions[i];
        // The linked boxes start at the second question: question 1 uses box 0, question 2 uses
        // box 1. If a box is missing, the main right answer stands in for it.
        const QSpinBox* slot = i == 0 ? m_rightSlot : m_linkedSpins.value(i - 1, m_rightSlot);
        // Slot 0 means that no right answer is set, as for both kinds of withdrawal.
        q.rightSlot = d.kind == QuestionDecision::Kind::RightAnswer ? slot->value() : 0;
        d.questions << q;
    }
    return d;
}

void DecisionsPage::makeLinkedSlots()
{
    // removeRow also deletes the label and the spin box of the row, and with them their
    // connections. The two lists would then hold dangling pointers, so they are cleared before new
    // boxes are made.
    while (m_linkedSlots->rowCount() > 0)
        m_linkedSlots->removeRow(0);
    m_linkedSpins.clear();
    m_linkedLabels.clear();
    for (qsizetype i = 1; i < m_questions.size(); ++i) {
        auto* label = new QLabel(m_form);
        auto* spin = new QSpinBox(m_form);
        spin->setObjectName(QStringLiteral("decideLinkedSlot%1").arg(i));
        // Five is the limit when the sums do not tell how many answers the linked question has.
        int count = 5;
        for (const ItemSums& s : m_sums) {
            if (s.questionId == m_questions[i].questionId && s.choiceCount > 0)
                count = s.choiceCount;
        }
        spin->setRange(1, count);
        // With 5 as the right answer and only 4 answers in the linked question, the box starts at
        // 4.
        spin->setValue(std::min(m_rightSlot->value(), count));
        label->setBuddy(spin);
        connect(spin, &QSpinBox::valueChanged, this, &DecisionsPage::formChanged);
        // Until it is set apart, the linked question follows the question's right answer.
        connect(m_rightSlot, &QSpinBox::valueChanged, spin, [spin](int value) {
            if (!spin->property("set").toBool())
                spin->setValue(std::min(value, spin->maximum()));
        });
        // editingFinished comes with Enter or when the box loses the focus, not from setValue.
        // Following the main answer therefore does not mark the box as set apart.
        connect(spin, &QSpinBox::editingFinished, spin, [spin] { spin->setProperty("set", true); });
        m_linkedSlots->addRow(label, spin);
        m_linkedLabels << label;
        m_linkedSpins << spin;
    }
    nameLinkedSlots();
}

// Also called from retranslate(), so it only renames the boxes and leaves their values and their
// "set" mark alone.
void DecisionsPage::nameLinkedSlots()
{
    for (qsizetype i = 0; i < m_linkedLabels.size(); ++i) {
        m_linkedLabels[i]->setText(fillIn(
            t("officeDecideLinkedSlot", QStringLiteral("Тот же вопрос другого языка, %1: верный ответ —")),
            {m_questions.value(i + 1).questionId.left(12)}));
        name(m_linkedSpins[i], m_linkedLabels[i]->text());
    }
}

// Closes the Apply button after any change that can alter the result. The date, the document
// number and the reason are not connected to it: they do not affect the preview and are read again
// when the decision is recorded.
void DecisionsPage::formChanged()
{
    m_previewed = false;
    setBusy(busy());
}

void DecisionsPage::showChanges()
{
    const QuestionDecision d = formDecision();
    // Nothing to preview: a revocation with no decision chosen, or another kind with no question
    // loaded.
    if (d.kind == QuestionDecision::Kind::Revoked ? d.revokes.isEmpty() : d.questions.isEmpty())
        return;
    const DecisionsPlace place = m_place;
    const QString language = m_document.language();
    runInThread<Previewed>(
        [place, language, d] {
            Previewed p;
            p.decision = d;
            OpenRegister o(place);
            // The checks need the preview's list of changed sittings, so they run after it. Both
            // run on the worker thread with the register opened there.
            const std::optional<DecisionPreview> preview = o.reg->previewDecision(d);
            if (!preview) {
                p.problem = o.problem(language);
                return p;
            }
            p.preview = *preview;
            p.checks = checkAgainstProtocols(p.preview, o.outputDir, o.settings, language);
            return p;
        },
        [this](Previewed p) {
            if (!p.problem.isEmpty()) {
                tellRegisterProblem(p.problem);
                return;
            }
            m_preview = p.preview;
            m_checks = p.checks;
            m_previewedDecision = p.decision;
            // The form may have changed while the register was read.
            const QuestionDecision now = formDecision();
            // Only the fields that decide the outcome are compared. If one of them changed during
            // the reading, the table is still shown, but Apply stays disabled until a new preview
            // is made.
            m_previewed = now.kind == p.decision.kind && now.questions == p.decision.questions &&
                          now.revokes == p.decision.revokes;
            showPreview();
        });
}

// Redraws the preview from m_preview and m_checks without reading the register, so a change of
// language can call it at any time.
void DecisionsPage::showPreview()
{
    m_changes->clear();
    // A decision without a valid date is the empty one the page starts with: nothing has been
    // previewed yet.
    if (!m_previewedDecision.date.isValid()) {
        m_despite->setVisible(m_despite->isChecked());
        m_summary->clear();
        m_counts->clear();
        return;
    }
    const TextSource& texts = *m_document.texts();
    const QString language = m_document.language();
    const PreviewCounts counts = previewCounts(m_preview, m_checks, texts, language);
    QStringList summary{counts.summary, counts.protocols};
    if (m_preview.changes.isEmpty())
        summary << t("officeDecideNoChanges", QStringLiteral("Решение не меняет ни одного результата."));
    m_summary->setText(summary.join(QLatin1Char('\n')));
    m_counts->setText(QStringList(counts.byRank + counts.byDay).join(QLatin1Char('\n')));
    for (const SittingChange& c : m_preview.changes) {
        auto* item = new QTreeWidgetItem(m_changes);
        // Columns are addressed by their logical numbers here, not by the order in which the
        // header shows them.
        item->setData(0, Qt::UserRole, c.row.sittingId);
        item->setText(0, moment(c.row.start));
        item->setText(1, examineeOf(c.row));
        item->setText(2, c.row.examinee.rankText);
        item->setText(3, verdictWord(c.before.passed, texts, language));
        item->setText(4, verdictWord(c.after.passed, texts, language));
        item->setText(5, figuresChangeText(c.before, c.after));
        const ProtocolCheck check = m_checks.value(c.row.sittingId);
        switch (check.state) {
        case ProtocolCheck::State::Agrees:
            item->setText(6, t("officeDecideProtocolAgrees", QStringLiteral("совпадает")));
            break;
        case ProtocolCheck::State::NotAtHand:
            item->setText(6, t("officeDecideProtocolNotAtHand", QStringLiteral("нет в папке результатов")));
            break;
        case ProtocolCheck::State::Disagrees:
            item->setText(6, fillIn(t("officeDecideProtocolDisagrees", QStringLiteral("не совпадает: %1")),
                                    {check.detail}));
            item->setToolTip(6, check.path);
            for (int col = 0; col < m_changes->columnCount(); ++col)
                item->setForeground(col, QColor(0xb0, 0x00, 0x20));
            break;
        }
        // Bold rows are those whose overall verdict changes; in the others only the figures
        // change.
        if (c.verdictChanges()) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int col = 0; col < m_changes->columnCount(); ++col)
                item->setFont(col, bold);
        }
    }
    // The box is offered when some protocol disagrees, and it also stays visible while it is
    // ticked. Otherwise a tick left from an earlier preview would go on acting on the next
    // application without being seen.
    m_despite->setVisible(counts.protocolsDisagreeing > 0 || m_despite->isChecked());
    for (int col = 0; col < m_changes->columnCount(); ++col)
        m_changes->resizeColumnToContents(col);
    setBusy(busy());
}

// Redraws the table of recorded decisions and the list of those that can be revoked, both from
// m_recorded.
void DecisionsPage::showDecisions()
{
    const TextSource& texts = *m_document.texts();
    const QString language = m_document.language();
    // Both tables are filled before any row is made, because a row may need another decision: a
    // revocation shows the questions of the one it takes back, and a revoked decision shows the
    // number of the one that revoked it. If decision 7 revokes decision 3, row 3 shows 7 in its
    // sixth column.
    QHash<QString, QuestionDecision> byId;
    QHash<QString, int> revokedBy;
    for (const QuestionDecision& d : m_recorded) {
        byId.insert(d.decisionId, d);
        if (d.kind == QuestionDecision::Kind::Revoked)
            revokedBy.insert(d.revokes, d.number);
    }
    // clear() deletes the items, so the selection is remembered by decision id and set again on
    // the new row with that id.
    const QString chosen =
        m_decisions->currentItem() ? m_decisions->currentItem()->data(0, Qt::UserRole).toString() : QString();
    m_decisions->clear();
    for (const QuestionDecision& d : m_recorded) {
        auto* item = new QTreeWidgetItem(m_decisions);
        item->setData(0, Qt::UserRole, d.decisionId);
        item->setText(0, QString::number(d.number));
        item->setText(1, d.date.toString(QStringLiteral("dd.MM.yyyy")));
        item->setText(2, d.documentNumber);
        QStringList questions;
        for (const QuestionDecision::Question& q :
             d.kind == QuestionDecision::Kind::Revoked ? byId.value(d.revokes).questions : d.questions)
            questions << q.questionId.left(12);
        item->setText(3, questions.join(QStringLiteral(", ")));
        item->setText(4, decisionText(d, texts, language, byId.value(d.revokes)));
        item->setToolTip(4, d.reason);
        item->setText(5, revokedBy.contains(d.decisionId) ? QString::number(revokedBy.value(d.decisionId))
                                                          : QString());
        // A decision that has corrected nothing shows 0.
        item->setText(6, QString::number(m_correctedBy.value(d.decisionId)));
        if (d.decisionId == chosen)
            m_decisions->setCurrentItem(item);
    }
    for (int col = 0; col < m_decisions->columnCount(); ++col)
        m_decisions->resizeColumnToContents(col);

    // The decisions a revocation can take back: those in force, not themselves revocations.
    const QString revoke = m_revokeChoice->currentData().toString();
    // Refilling the choice would signal changes of its index and so reach formChanged(), which
    // would throw away a valid preview, for example when only the language was switched. The
    // previous choice is read before this, while the entries still exist.
    const QSignalBlocker quiet(m_revokeChoice);
    m_revokeChoice->clear();
    for (const QuestionDecision& d : m_recorded) {
        if (d.kind == QuestionDecision::Kind::Revoked || revokedBy.contains(d.decisionId))
            continue;
        m_revokeChoice->addItem(QStringLiteral("№ %1 (%2): %3")
                                    .arg(QString::number(d.number),
                                         d.date.toString(QStringLiteral("dd.MM.yyyy")),
                                         decisionText(d, texts, language)),
                                d.decisionId);
    }
    // If the decision chosen before is no longer in the list, findData gives -1 and the first
    // entry is taken instead.
    m_revokeChoice->setCurrentIndex(std::max(0, m_revokeChoice->findData(revoke)));
    m_kindRevoke->setEnabled(m_revokeChoice->count() > 0);
    setBusy(busy());
}

// Records what was previewed, not what the form says at the moment: the decision is a copy of
// m_previewedDecision, and only the date, the document number and the reason are taken from the
// form. They may thus be filled in after the preview.
void DecisionsPage::recordAndApply()
{
    if (!m_previewed || busy())
        return;
    QuestionDecision d = m_previewedDecision;
    d.date = m_date->date();
    d.documentNumber = m_documentNumber->text().trimmed();
    d.reason = m_reason->text().trimmed();
    // Checked before the password is asked for, so an incomplete decision goes no further and
    // nothing is written.
    if (d.documentNumber.isEmpty() || d.reason.isEmpty() || !d.date.isValid()) {
        m_dialogs.tell(
            this, title(),
            t("officeDecideNeedsDocument",
              QStringLiteral("Укажите дату, номер документа и основание решения, затем запишите его.")));
        return;
    }
    QuestionDecision revoked;
    // Needed only for the wording of a revocation, which describes the decision it takes back; for
    // the other kinds it stays empty.
    for (const QuestionDecision& r : m_recorded) {
        if (r.decisionId == d.revokes)
            revoked = r;
    }
    const QString what = decisionText(d, *m_document.texts(), m_document.language(), revoked);
    // Who decided: the supervisor's password when one is set, else a confirmation.
    QString password;
    // One of two ways to vouch for the decision. The password is only collected here; it is
    // checked in the worker before the register is opened for writing. Cancelling either dialog
    // leaves the preview standing, so the user can press Apply again.
    if (supervisorPasswordIsSet(m_place.languageFile, m_place.siteFile)) {
        QByteArray typed;
        if (!m_dialogs.askPassphrase(this, title(),
                                     t("decidePassword", QStringLiteral("Пароль руководителя:")), typed)) {
            typed.fill('\0');
            return;
        }
        password = QString::fromUtf8(typed);
        typed.fill('\0');
        // This mark is recorded with the decision, and startApply() also reads it to know that the
        // password must be checked.
        d.decidedBy = QStringLiteral("password");
    } else {
        if (!m_dialogs.confirm(
                this, title(),
                fillIn(t("officeDecideConfirm", QStringLiteral("Пароль руководителя не задан. "
                                                               "Записать и применить решение: %1?")),
                       {what}),
                {t("officeDecideYes", QStringLiteral("Записать и применить")),
                 t("officeDecideNo", QStringLiteral("Отмена"))})) {
            m_outcomeLabel->setText(
                t("decideNotConfirmed", QStringLiteral("Не подтверждено; решение не записано.")));
            return;
        }
        d.decidedBy = QStringLiteral("confirmed-no-password");
    }
    startApply(d, true, password);
    password.fill(QLatin1Char(' '));
}

// Applies a decision that is already in the register, without recording it again and without
// asking for the password. It serves to finish an application that could not write all its files
// or that left some sittings uncorrected.
void DecisionsPage::applyAgain()
{
    if (busy() || !m_decisions->currentItem())
        return;
    const QString id = m_decisions->currentItem()->data(0, Qt::UserRole).toString();
    for (const QuestionDecision& d : m_recorded) {
        if (d.decisionId == id)
            startApply(d, false, QString());
    }
}

// Records the decision if asked to, then applies it, all in one task with a progress window. The
// choice about disagreeing protocols is read now, so changing the box later does not affect work
// under way.
void DecisionsPage::startApply(const QuestionDecision& decision, bool record, const QString& password)
{
    const DecisionsPlace place = m_place;
    const QString language = m_document.language();
    const bool despite = m_despite->isChecked();
    // A decision read back from the register may carry the mark "password" too, but applying it
    // again has no password to check, hence the second condition.
    const bool checkPassword = decision.decidedBy == QLatin1String("password") && record;
    m_progress = new QProgressDialog(this);
    m_progress->setObjectName(QStringLiteral("decideProgress"));
    m_progress->setWindowTitle(title());
    m_progress->setLabelText(
        t("officeDecideApplying", QStringLiteral("Решение применяется: исправленные листы и протоколы…")));
    // There is no cancel button, because the application runs to its end once started.
    m_progress->setCancelButton(nullptr);
    // Not modal: a modal progress dialog handles events inside setValue, where the end of the
    // work could delete it. The page's own buttons wait meanwhile; the rest of the window does not.
    m_progress->setMinimumDuration(0);
    // Without these two the dialog would reset and hide itself when the value reaches the maximum,
    // while the worker may still be busy. It is closed only when the result arrives.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setRange(0, 0);
    m_progress->show();
    QPointer<QProgressDialog> progress = m_progress;
    runInThread<Applied>(
        [this, place, language, decision, record, password, despite, checkPassword, progress] {
            Applied applied;
            // The check comes before anything is opened or recorded, so a wrong password leaves
            // the register as it was.
            if (checkPassword && !checkSupervisorPassword(place.languageFile, place.siteFile, password)) {
                applied.wrongPassword = true;
                return applied;
            }
            OpenRegister o(place);
            QuestionDecision d = decision;
            if (record) {
                const std::optional<QuestionDecision> written = o.reg->recordDecision(d);
                if (!written) {
                    applied.problem = o.problem(language);
                    return applied;
                }
                // From here on the decision is the one the register returned, with the number it
                // was given there.
                d = *written;
                applied.recordedNumber = d.number;
            }
            int shown = -1;
            // Called on the worker thread, so it only posts to the page's thread, where the dialog
            // lives. One post goes out for each new whole percent: of 400 steps, steps 4 to 7 all
            // give 1 and post once. Starting from -1 lets the report of 0 percent through.
            const WorkProgress told = [this, progress, &shown](int done, int total) {
                const int step = total > 0 ? done * 100 / total : 0;
                if (step == shown)
                    return;
                shown = step;
                QMetaObject::invokeMethod(
                    this,
                    [progress, done, total] {
                        // The call runs later than it was posted; the guarded pointer is null if
                        // the dialog has been deleted by then.
                        if (!progress)
                            return;
                        progress->setRange(0, total);
                        progress->setValue(done);
                    },
                    Qt::QueuedConnection);
            };
            applied.outcome = applyDecision(*o.reg, d, o.settings, language, place.programFolder, o.outputDir,
                                            QDate::currentDate(), despite, told);
            // A failure here does not undo the recording; recordedNumber is kept so that the user
            // still learns the decision's number.
            if (!applied.outcome.ok)
                applied.problem = o.problem(language);
            return applied;
        },
        [this](Applied applied) {
            // The progress window goes first, so that it does not stand beside the messages that
            // may follow.
            if (m_progress) {
                m_progress->hide();
                m_progress->deleteLater();
                m_progress = nullptr;
            }
            // Nothing was recorded, so the preview is left valid and the user can simply try
            // again.
            if (applied.wrongPassword) {
                m_dialogs.tell(this, title(),
                               t("decideWrongPassword",
                                 QStringLiteral("Пароль руководителя неверен; решение не записано.")));
                return;
            }
            QStringList said;
            if (applied.recordedNumber > 0) {
                said << fillIn(t("decideRecorded", QStringLiteral("Решение № %1 записано в реестр.")),
                               {QString::number(applied.recordedNumber)});
                // The decision is in the register now, even if applying it failed. Clearing the
                // flag keeps a second press of Apply from recording it twice; the button for
                // applying again is the way to continue.
                m_previewed = false;
            }
            // showOutcome() reads these three members, so they are set before it is called.
            m_outcome = applied.outcome;
            m_applied = applied.problem.isEmpty();
            m_outcomeText = said.join(QLatin1Char('\n'));
            showOutcome();
            // Done after a failure as well, because the decision may have been recorded, and it
            // must appear in the list before it can be applied again.
            refreshDecisions();
            if (!applied.problem.isEmpty()) {
                tellRegisterProblem(applied.problem);
                return;
            }
            QStringList told;
            if (!m_outcome.messages.isEmpty())
                told << fillIn(
                    t("officeDecideNotWritten",
                      QStringLiteral("Не всё записано: %1 Освободите место или дайте право записи в "
                                     "папку результатов и примените решение снова (уже записанное "
                                     "не повторится).")),
                    {m_outcome.messages.join(QLatin1Char(' '))});
            // showOutcome() has just composed this text, so it must run before this point.
            if (!m_outcome.disagreeing.isEmpty())
                told << m_leftAsIs;
            if (!told.isEmpty())
                m_dialogs.tell(this, title(), told.join(QStringLiteral("\n\n")));
        });
}

// Describes the last application from the stored outcome, so it can be called again after a change
// of language. After a failure only the note about the recording is shown, and the list of files
// stays empty.
void DecisionsPage::showOutcome()
{
    m_files->clear();
    if (!m_applied) {
        m_outcomeLabel->setText(m_outcomeText);
        setBusy(busy());
        return;
    }
    QStringList lines;
    if (!m_outcomeText.isEmpty())
        lines << m_outcomeText;
    const ApplyOutcome& a = m_outcome;
    // Three cases. A revoked decision is no longer applied. With 0 corrected, 12 corrected earlier
    // and no disagreement, there was nothing new to do. Everything else gets the full counts,
    // including 0 corrected with one disagreeing protocol, so that the explanation below follows a
    // plain count.
    if (a.revokedBy > 0) {
        lines << fillIn(t("decideRevokedAlready",
                          QStringLiteral("Решение отменено решением № %1 и больше не применяется.")),
                        {QString::number(a.revokedBy)});
    } else if (a.corrected == 0 && a.alreadyCorrected > 0 && a.disagreeing.isEmpty()) {
        lines << fillIn(
            t("officeDecideNothingNew", QStringLiteral("Решение уже было применено: ничего не "
                                                       "добавлено (исправлено им раньше сдач: %1).")),
            {QString::number(a.alreadyCorrected)});
    } else {
        lines << fillIn(t("decideApplied", QStringLiteral("Исправлено сдач: %1; уже были исправлены этим "
                                                          "решением: %2; записано файлов: %3.")),
                        {QString::number(a.corrected), QString::number(a.alreadyCorrected),
                         QString::number(a.files.size())});
    }
    if (!a.disagreeing.isEmpty()) {
        // The names come from the last preview, which need not belong to the decision just applied
        // when it is applied again. A sitting not found there is shown by its id.
        QHash<QString, QString> names;
        for (const SittingChange& c : m_preview.changes)
            names.insert(c.row.sittingId,
                         examineeOf(c.row) + QStringLiteral(" (") + moment(c.row.start) + QLatin1Char(')'));
        QStringList who;
        for (const QString& id : a.disagreeing)
            who << names.value(id, id);
        m_leftAsIs =
            fillIn(t("officeDecideLeftAsIs",
                     QStringLiteral("Оставлены без исправления, их протокол не совпадает с реестром: %1. "
                                    "Проверьте протоколы; чтобы исправить и эти сдачи, отметьте «Исправить "
                                    "и сдачи, чей протокол не совпадает с реестром» и примените решение "
                                    "снова.")),
                   {who.join(QStringLiteral(", "))});
        lines << m_leftAsIs;
    }
    m_outcomeLabel->setText(lines.join(QLatin1Char('\n')));
    for (const QString& file : a.files)
        m_files->addItem(QDir::toNativeSeparators(file));
    setBusy(busy());
}

void DecisionsPage::openFolder()
{
    if (m_files->count() == 0)
        return;
    // With no file selected the first one decides; the folder opened is the one that holds the
    // file.
    const QListWidgetItem* item = m_files->currentItem() ? m_files->currentItem() : m_files->item(0);
    m_dialogs.openFolder(this, QFileInfo(QDir::fromNativeSeparators(item->text())).absolutePath());
}

// Sets every fixed text, then redraws what depends on the loaded data. A widget named after its
// label or title must come after that text is set, since name() is given the text just shown.
void DecisionsPage::retranslate()
{
    m_questionLabel->setText(
        t("officeDecideQuestion", QStringLiteral("Вопрос (его номер в реестре, не меньше 8 первых цифр):")));
    name(m_questionEdit, m_questionLabel->text());
    m_showQuestion->setText(t("officeDecideShow", QStringLiteral("Показать вопрос")));
    m_answers->setHeaderLabels({QStringLiteral("№"), t("officeDecideAnswerColumn", QStringLiteral("Ответ")),
                                t("officeDecideChosenColumn", QStringLiteral("Выбрали"))});
    name(m_answers, t("officeDecideAnswers", QStringLiteral("Ответы вопроса")));
    m_form->setTitle(t("officeDecideForm", QStringLiteral("Решение")));
    m_kindKey->setText(t("officeDecideKindKey", QStringLiteral("Ключ был неверен, верный ответ —")));
    name(m_rightSlot, m_kindKey->text());
    m_kindRight->setText(
        t("officeDecideKindRight", QStringLiteral("Вопрос снят и засчитан как верный всем, кому он выпал")));
    m_kindOut->setText(
        t("officeDecideKindOut",
          QStringLiteral("Вопрос снят и не учитывается; процент считается по оставшимся вопросам")));
    m_kindRevoke->setText(t("officeDecideKindRevoke", QStringLiteral("Отменить решение")));
    name(m_revokeChoice, m_kindRevoke->text());
    m_dateLabel->setText(t("officeDecideDate", QStringLiteral("Дата решения:")));
    name(m_date, m_dateLabel->text());
    m_documentLabel->setText(t("officeDecideDocument", QStringLiteral("Номер документа:")));
    name(m_documentNumber, m_documentLabel->text());
    m_reasonLabel->setText(t("officeDecideReason", QStringLiteral("Основание:")));
    name(m_reason, m_reasonLabel->text());
    m_previewButton->setText(t("officeDecidePreview", QStringLiteral("Показать, что изменится")));
    name(m_busy, t("officeDecideWorking", QStringLiteral("Реестр читается…")));
    m_changesBox->setTitle(t("officeDecideChanges", QStringLiteral("Что изменится")));
    // The labels follow the logical column numbers used in showPreview(), not the moved order on
    // the screen.
    m_changes->setHeaderLabels({t("officeDecideColumnStart", QStringLiteral("Начало")),
                                t("officeDecideColumnExaminee", QStringLiteral("Экзаменуемый")),
                                t("officeDecideColumnRank", QStringLiteral("Звание")),
                                t("officeDecideColumnBefore", QStringLiteral("Итог до")),
                                t("officeDecideColumnAfter", QStringLiteral("Итог после")),
                                t("officeDecideColumnFigures", QStringLiteral("Предмет: было → стало")),
                                t("officeDecideColumnProtocol", QStringLiteral("Протокол"))});
    name(m_changes, m_changesBox->title());
    m_despite->setText(
        t("officeDecideDespite", QStringLiteral("Исправить и сдачи, чей протокол не совпадает с реестром")));
    m_apply->setText(t("officeDecideApply", QStringLiteral("Записать и применить решение")));
    name(m_files, t("officeDecideFiles", QStringLiteral("Записанные исправленные листы и протоколы")));
    m_openFolder->setText(t("officeDecideOpenFolder", QStringLiteral("Открыть папку")));
    m_recordedBox->setTitle(t("officeDecideRecorded", QStringLiteral("Записанные решения")));
    name(m_decisions, m_recordedBox->title());
    m_decisions->setHeaderLabels({QStringLiteral("№"), t("officeDecideColumnDate", QStringLiteral("Дата")),
                                  t("officeDecideColumnDocument", QStringLiteral("Документ")),
                                  t("officeDecideColumnQuestion", QStringLiteral("Вопрос")),
                                  t("officeDecideColumnKind", QStringLiteral("Решение")),
                                  t("officeDecideColumnRevokedBy", QStringLiteral("Отменено решением")),
                                  t("officeDecideColumnCorrected", QStringLiteral("Исправлено сдач"))});
    nameLinkedSlots();
    m_applyAgain->setText(t("officeDecideApplyAgain", QStringLiteral("Применить выбранное решение снова")));
    // These work from the stored members alone, so switching the language starts no reading of the
    // register and keeps the preview valid.
    showQuestion();
    showPreview();
    showDecisions();
    // After a failed application the label is left alone, as there is no outcome to word again.
    if (m_applied)
        showOutcome();
}

} // namespace kevo
