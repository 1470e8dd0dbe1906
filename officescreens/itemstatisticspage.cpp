/*
 * Shows figures about the questions and subjects of finished sittings, read from the register for
 * all time or for a period. refresh() hands a query to the reader, whose answer comes back through
 * arrived() or failed(); the report then goes into the table model by rebuildRows() and into the
 * subjects' table by showSubjects(). The question table sees the model through a filter, while
 * m_chosen holds a row of the model itself and drives the detail pane through showChosen(). A map
 * from question identity to bank and row supplies full texts from the open banks; it is marked
 * stale when the banks change and renewed at the next rebuild.
 */
#include "officescreens/itemstatisticspage.h"

#include "core/category.h"
#include "core/textsource.h"
#include "office/bankdocument.h"
#include "officescreens/barchart.h"
#include "register/itemwording.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace kevo {

namespace {

// Orders subjects by their id instead of their translated name, so the order does not change with
// the language. A key that is no known category gets subjectCount, one shared place behind the ids
// below it.
int subjectOrder(const QString& key)
{
    const Category* c = categoryByKey(key);
    return c ? int(c->id) : int(subjectCount);
}

// The time is turned into local time first, so a sitting shortly after midnight is shown under the
// day of this computer's clock.
QString dateText(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—");
}

} // namespace

// ---- the table

void StatisticsTableModel::setRows(QList<StatisticsRow> rows)
{
    // This is the order the table shows until a column is clicked. The tuple is compared from left
    // to right: !flagged() is false for a flagged question and false sorts before true, so the
    // flagged come first, then subject, language and text. The identity at the end separates
    // questions with equal texts, which keeps the order the same from one reading to the next.
    std::stable_sort(rows.begin(), rows.end(), [](const StatisticsRow& a, const StatisticsRow& b) {
        const auto key = [](const StatisticsRow& r) {
            return std::make_tuple(!r.item.flagged(), subjectOrder(r.item.sums.subject), r.item.sums.language,
                                   r.text, r.item.sums.questionId);
        };
        return key(a) < key(b);
    });
    // The reset passes through the filter to the page, which drops its chosen row on it; a caller
    // that wants to keep the choice must note it before calling setRows().
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The view asks for the labels again only when told, hence the signal over all columns. The labels
// must come in the order of the column enum, since headerData() looks them up by section number.
void StatisticsTableModel::setHeaders(const QStringList& headers)
{
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int StatisticsTableModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table: a valid parent is a cell, and cells have no children.
    // columnCount() answers in the same way.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StatisticsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatisticsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const StatisticsRow& r = m_rows[index.row()];
    const ItemAnalysis& a = r.item;
    const QString& language = a.sums.language;
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case Subject:
            return r.subjectName;
        case Language:
            return language;
        case Question:
            // The cell shows the text on one line, with line breaks and runs of spaces folded into
            // single spaces; the tooltip keeps the text as it is written.
            return role == Qt::ToolTipRole ? r.text : r.text.simplified();
        case Sittings:
            return QString::number(a.sums.answers);
        case Facility:
            return a.withdrawn() ? QStringLiteral("—") : itemPercent(language, a.facility);
        case Discrimination:
            return itemDecimal(language, a.discrimination);
        case Flags:
            return (a.flagged() ? QStringLiteral("⚑ ") : QString()) + r.reasons;
        }
    }
    // The filter sorts by this role, so it returns raw numbers where the display role returns
    // text: as text, "9" would sort after "10".
    if (role == Qt::UserRole) {
        switch (index.column()) {
        case Subject:
            return subjectOrder(a.sums.subject);
        case Language:
            return language;
        case Question:
            return r.text.simplified().toLower();
        case Sittings:
            return a.sums.answers;
        case Facility:
            // A withdrawn question shows a dash and has no facility to compare; -1 puts it below a
            // facility of 0, so it stands first in ascending order. A missing discrimination gets
            // -2 in the next case for the same purpose.
            return a.withdrawn() ? -1.0 : a.facility;
        case Discrimination:
            return a.discrimination.value_or(-2.0);
        case Flags: // the flagged first, the strongest evidence against the key first among them
            // Example: flagged questions with evidence 3 and 1 give -3 and -1, an unflagged one
            // with evidence 2 gives 998, so ascending order is 3, 1, then the unflagged. The
            // offset of 1000 keeps the two groups apart as long as evidence values differ by less
            // than that.
            return (a.flagged() ? 0.0 : 1000.0) - a.keyEvidence;
        }
    }
    // The range test relies on Sittings, Facility and Discrimination standing next to each other
    // in the enum; a text column put between them would be aligned right as well.
    if (role == Qt::TextAlignmentRole && index.column() >= Sittings && index.column() <= Discrimination)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant StatisticsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Until setHeaders() has been called the list is empty, and the base class supplies its own
    // default labels.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void StatisticsFilter::setLanguage(const QString& language)
{
    // An empty language means no restriction, and so does an empty subject key or search; the
    // "all" entries of the two boxes carry an empty string for this.
    m_language = language;
    invalidateFilter();
}

void StatisticsFilter::setSubject(const QString& subjectKey)
{
    m_subject = subjectKey;
    invalidateFilter();
}

void StatisticsFilter::setFlaggedOnly(bool only)
{
    m_flaggedOnly = only;
    invalidateFilter();
}

void StatisticsFilter::setSearch(const QString& words)
{
    // The search is folded in the same way as the row's text in filterAcceptsRow(), so two spaces
    // between words, or a line break in the question, do not prevent a match.
    m_search = words.simplified();
    invalidateFilter();
}

bool StatisticsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // The cast is unchecked: this filter must have a StatisticsTableModel as its source and
    // nothing else.
    const auto* model = static_cast<const StatisticsTableModel*>(sourceModel());
    const StatisticsRow& r = model->at(sourceRow);
    const ItemSums& s = r.item.sums;
    if (!m_language.isEmpty() && s.language != m_language)
        return false;
    if (!m_subject.isEmpty() && s.subject != m_subject)
        return false;
    if (m_flaggedOnly && !r.item.flagged())
        return false;
    // The words are looked for as one phrase in that order, not one by one, and without regard to
    // case.
    return m_search.isEmpty() || r.text.simplified().contains(m_search, Qt::CaseInsensitive);
}

// ---- the page

ItemStatisticsPage::ItemStatisticsPage(BankDocument& document, QWidget* parent)
    : OfficePage(parent), m_document(document)
{
    setObjectName(QStringLiteral("statisticsPage"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("statsState"));
    m_stateLabel->setWordWrap(true);
    m_stateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_stateLabel, 1);
    m_usePeriod = new QCheckBox(this);
    m_usePeriod->setObjectName(QStringLiteral("statsUsePeriod"));
    m_fromLabel = new QLabel(this);
    m_toLabel = new QLabel(this);
    m_from = new QDateEdit(QDate::currentDate().addYears(-1), this);
    m_from->setObjectName(QStringLiteral("statsFrom"));
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName(QStringLiteral("statsTo"));
    for (QDateEdit* e : {m_from, m_to}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // The dates start disabled to match the unticked period box; the box's toggled signal
        // switches them from then on.
        e->setEnabled(false);
    }
    m_fromLabel->setBuddy(m_from);
    m_toLabel->setBuddy(m_to);
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("statsRefresh"));
    top->addWidget(m_usePeriod);
    top->addWidget(m_fromLabel);
    top->addWidget(m_from);
    top->addWidget(m_toLabel);
    top->addWidget(m_to);
    top->addWidget(m_refresh);
    layout->addLayout(top);
    m_periodProblem = new QLabel(this);
    m_periodProblem->setObjectName(QStringLiteral("statsPeriodProblem"));
    m_periodProblem->setWordWrap(true);
    m_periodProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_periodProblem->hide();
    layout->addWidget(m_periodProblem);

    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);

    // The questions.
    auto* questions = new QWidget(m_tabs);
    auto* qLayout = new QVBoxLayout(questions);
    auto* filters = new QHBoxLayout;
    m_language = new QComboBox(questions);
    m_language->setObjectName(QStringLiteral("statsLanguage"));
    m_subject = new QComboBox(questions);
    m_subject->setObjectName(QStringLiteral("statsSubject"));
    m_flaggedOnly = new QCheckBox(questions);
    m_flaggedOnly->setObjectName(QStringLiteral("statsFlaggedOnly"));
    m_search = new QLineEdit(questions);
    m_search->setObjectName(QStringLiteral("statsSearch"));
    m_search->setClearButtonEnabled(true);
    filters->addWidget(m_language);
    filters->addWidget(m_subject);
    filters->addWidget(m_flaggedOnly);
    filters->addWidget(m_search, 1);
    qLayout->addLayout(filters);
    auto* split = new QSplitter(Qt::Horizontal, questions);
    qLayout->addWidget(split, 1);
    // Two layers: the model holds the report's rows in their base order, and the filter hides and
    // sorts them for the view. Row numbers of the two differ as soon as either happens, so indexes
    // have to be mapped when they pass between table and model.
    m_model = new StatisticsTableModel(this);
    m_filter = new StatisticsFilter(this);
    m_filter->setSourceModel(m_model);
    m_filter->setSortRole(Qt::UserRole);
    m_table = new QTableView(split);
    m_table->setObjectName(QStringLiteral("statsTable"));
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    QHeaderView* header = m_table->horizontalHeader();
    for (int c : {StatisticsTableModel::Language, StatisticsTableModel::Sittings,
                  StatisticsTableModel::Facility, StatisticsTableModel::Discrimination})
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(StatisticsTableModel::Question, QHeaderView::Stretch);
    header->resizeSection(StatisticsTableModel::Subject, 120);
    header->resizeSection(StatisticsTableModel::Flags, 180);
    // Switching sorting on sorts at once by the column of the indicator. With -1 there is no such
    // column, and the filter keeps the order made by setRows(), flagged questions first.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_table->setWordWrap(false);

    auto* detail = new QWidget(split);
    auto* dLayout = new QVBoxLayout(detail);
    m_question = new QLabel(detail);
    m_question->setObjectName(QStringLiteral("statsQuestion"));
    m_question->setWordWrap(true);
    m_question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_question->font();
    bold.setBold(true);
    m_question->setFont(bold);
    m_reasons = new QLabel(detail);
    m_reasons->setObjectName(QStringLiteral("statsReasons"));
    m_reasons->setWordWrap(true);
    m_textNote = new QLabel(detail);
    m_textNote->setWordWrap(true);
    m_textNote->hide();
    m_answers = new QTreeWidget(detail);
    m_answers->setObjectName(QStringLiteral("statsAnswers"));
    m_answers->setRootIsDecorated(false);
    m_answers->setColumnCount(4);
    m_answers->setWordWrap(true);
    m_answers->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // With the size adjusted to the contents and Maximum as the vertical policy, the answer list
    // grows no higher than its rows need, and the chart below gets the remaining height.
    m_answers->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_choices = new BarChart(detail);
    m_choices->setObjectName(QStringLiteral("statsChoices"));
    auto* actions = new QHBoxLayout;
    m_open = new QPushButton(detail);
    m_open->setObjectName(QStringLiteral("statsOpen"));
    m_decide = new QPushButton(detail);
    m_decide->setObjectName(QStringLiteral("statsDecide"));
    actions->addWidget(m_open);
    actions->addWidget(m_decide);
    actions->addStretch(1);
    dLayout->addWidget(m_question);
    dLayout->addWidget(m_reasons);
    dLayout->addWidget(m_textNote);
    dLayout->addWidget(m_answers);
    dLayout->addWidget(m_choices, 1);
    dLayout->addLayout(actions);
    split->addWidget(m_table);
    split->addWidget(detail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({700, 450});
    m_tabs->addTab(questions, QString());

    // The subjects.
    auto* subjects = new QWidget(m_tabs);
    auto* sLayout = new QVBoxLayout(subjects);
    m_subjects = new QTableWidget(subjects);
    m_subjects->setObjectName(QStringLiteral("statsSubjects"));
    // Ten columns: showSubjects() fills cells 0 to 9 and retranslate() sets ten labels, so a new
    // column has to be added in all three places.
    m_subjects->setColumnCount(10);
    m_subjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_subjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_subjects->setSelectionMode(QAbstractItemView::SingleSelection);
    m_subjects->verticalHeader()->hide();
    m_method = new QLabel(subjects);
    m_method->setObjectName(QStringLiteral("statsMethod"));
    m_method->setWordWrap(true);
    m_reliabilityHelp = new QLabel(subjects);
    m_reliabilityHelp->setWordWrap(true);
    m_histogramTitle = new QLabel(subjects);
    m_histogram = new BarChart(subjects);
    m_histogram->setObjectName(QStringLiteral("statsHistogram"));
    sLayout->addWidget(m_subjects, 1);
    sLayout->addWidget(m_method);
    sLayout->addWidget(m_reliabilityHelp);
    sLayout->addWidget(m_histogramTitle);
    sLayout->addWidget(m_histogram, 1);
    m_tabs->addTab(subjects, QString());

    connect(&m_reader, &StatisticsReader::arrived, this, &ItemStatisticsPage::arrived);
    connect(&m_reader, &StatisticsReader::failed, this, &ItemStatisticsPage::failed);
    connect(m_usePeriod, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
    });
    connect(m_refresh, &QPushButton::clicked, this, &ItemStatisticsPage::refresh);
    // The filter gets the entry's data, a fixed language code, and not its visible label, so
    // translating the labels does not disturb it. The subject box works alike with category keys.
    connect(m_language, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->setLanguage(m_language->currentData().toString()); });
    connect(m_subject, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->setSubject(m_subject->currentData().toString()); });
    connect(m_flaggedOnly, &QCheckBox::toggled, m_filter, &StatisticsFilter::setFlaggedOnly);
    connect(m_search, &QLineEdit::textChanged, m_filter, &StatisticsFilter::setSearch);
    // Must come after setModel(), which creates the selection model; another setModel() would
    // replace it and leave this connection behind.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Kept as a row of the source model, so that sorting the table or changing the
                // filter does not turn it into another question.
                m_chosen = current.isValid() ? m_filter->mapToSource(current).row() : -1;
                showChosen();
            });
    // A model reset clears the current index without currentRowChanged, so the connection above
    // would leave m_chosen pointing into the old rows. The choice is dropped here instead.
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this] {
        m_chosen = -1;
        showChosen();
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        // A negative bank marks a question that was not found in the open banks, for which there
        // is nothing to open.
        if (m_chosen >= 0 && m_model->at(m_chosen).bank >= 0)
            emit openInBankEditor(m_model->at(m_chosen).bank, m_model->at(m_chosen).row);
    });
    connect(m_decide, &QPushButton::clicked, this, [this] {
        if (m_chosen >= 0)
            emit decisionRequested(m_model->at(m_chosen).item.sums.questionId);
    });
    connect(m_subjects, &QTableWidget::currentCellChanged, this, &ItemStatisticsPage::showHistogram);
    // The question texts follow the open banks.
    const auto banksChanged = [this] {
        // Questions may have moved to other rows or banks, so the map is marked stale even when no
        // figures are shown; the next rebuildRows() then renews it. With figures on screen the
        // rows are rebuilt at once.
        m_locatedDirty = true;
        if (m_state == State::Shown)
            rebuildRows();
    };
    connect(&m_document, &BankDocument::opened, this, banksChanged);
    connect(&m_document, &BankDocument::questionsInserted, this, banksChanged);
    connect(&m_document, &BankDocument::questionsRemoved, this, banksChanged);
    connect(&m_document, &BankDocument::questionsReset, this, banksChanged);
    // An edit of one question only marks the map stale; the table's rows keep their texts until
    // something else rebuilds them.
    connect(&m_document, &BankDocument::questionChanged, this, [this] { m_locatedDirty = true; });
    connect(&m_document, &BankDocument::languageChanged, this, &ItemStatisticsPage::retranslate);

    // The widgets above were made without texts; this call gives them their first ones. It comes
    // last because it touches both models, the tabs and the detail pane.
    retranslate();
}

QString ItemStatisticsPage::t(const char* key, const QString& builtIn) const
{
    return m_document.text(key, builtIn);
}

QString ItemStatisticsPage::title() const
{
    return t("officeStatsTitle", QStringLiteral("Статистика вопросов"));
}

QString ItemStatisticsPage::subjectName(const QString& key) const
{
    const Category* c = categoryByKey(key);
    // The temporary UTF-8 bytes live until the end of the whole return expression, so the pointer
    // stays valid during the call of t(). An unknown key is shown as it is.
    return c ? t(c->languageKey().toUtf8().constData(), c->summaryTitle) : key;
}

void ItemStatisticsPage::retranslate()
{
    m_usePeriod->setText(t("officeStatsPeriod", QStringLiteral("Только за период")));
    m_fromLabel->setText(t("officeStatsFrom", QStringLiteral("с")));
    m_toLabel->setText(t("officeStatsTo", QStringLiteral("по")));
    m_refresh->setText(t("officeStatsRefresh", QStringLiteral("Обновить")));
    m_tabs->setTabText(0, t("officeStatsTabQuestions", QStringLiteral("Вопросы")));
    m_tabs->setTabText(1, t("officeStatsTabSubjects", QStringLiteral("Предметы")));
    {
        // clear() and addItem() change the current index, and each change would set the filter
        // anew. With the signals blocked the filter keeps its language, which is right because the
        // entries come back in the same order and the same index is chosen again. On the first
        // call the box is empty and its index is -1, which becomes 0.
        const QSignalBlocker block(m_language);
        const int index = std::max(0, m_language->currentIndex());
        m_language->clear();
        m_language->addItem(t("officeStatsAllLanguages", QStringLiteral("Все языки")), QString());
        m_language->addItem(QStringLiteral("Қазақша (kz)"), QStringLiteral("kz"));
        m_language->addItem(QStringLiteral("Русский (ru)"), QStringLiteral("ru"));
        m_language->setCurrentIndex(index);
    }
    {
        const QSignalBlocker block(m_subject);
        const int index = std::max(0, m_subject->currentIndex());
        m_subject->clear();
        m_subject->addItem(t("officeStatsAllSubjects", QStringLiteral("Все предметы")), QString());
        for (const Category& c : categories())
            m_subject->addItem(subjectName(c.key), c.key);
        m_subject->setCurrentIndex(index);
    }
    m_flaggedOnly->setText(t("officeStatsFlaggedOnly", QStringLiteral("Только отмеченные")));
    m_search->setPlaceholderText(t("officeStatsSearch", QStringLiteral("Поиск в тексте вопроса…")));
    // The order of these labels has to follow the model's column enum.
    m_model->setHeaders({t("officeStatsColumnSubject", QStringLiteral("Предмет")),
                         t("officeStatsColumnLanguage", QStringLiteral("Язык")),
                         t("officeStatsColumnQuestion", QStringLiteral("Вопрос")),
                         t("officeStatsColumnSittings", QStringLiteral("Сдач")),
                         t("officeStatsColumnFacility", QStringLiteral("Решаемость")),
                         t("officeStatsColumnDiscrimination", QStringLiteral("Различение")),
                         t("officeStatsColumnFlags", QStringLiteral("Замечания"))});
    m_answers->setHeaderLabels({QStringLiteral("№"), t("officeStatsColumnAnswer", QStringLiteral("Ответ")),
                                t("officeStatsColumnShare", QStringLiteral("Доля")),
                                t("officeStatsColumnCount", QStringLiteral("Выбрали"))});
    m_open->setText(t("officeStatsOpen", QStringLiteral("Открыть в редакторе банков")));
    m_decide->setText(t("officeStatsDecide", QStringLiteral("Принять решение по вопросу…")));
    m_choices->setEmptyText(t("officeStatsNoChoices", QStringLiteral("На вопрос ещё не отвечали.")));
    m_histogram->setEmptyText(t("officeStatsNoScores", QStringLiteral("Сдач по предмету нет.")));
    m_subjects->setHorizontalHeaderLabels(
        {t("officeStatsColumnSubject", QStringLiteral("Предмет")),
         t("officeStatsColumnSittings", QStringLiteral("Сдач")),
         t("officeStatsColumnPeriod", QStringLiteral("Период")),
         t("officeStatsColumnQuestions", QStringLiteral("Вопросов")),
         t("officeStatsColumnReliability", QStringLiteral("Надёжность")),
         t("officeStatsColumnSem", QStringLiteral("Ошибка измерения")),
         t("officeStatsColumnMean", QStringLiteral("Средний балл")),
         t("officeStatsColumnMedian", QStringLiteral("Медиана")),
         t("officeStatsColumnSpread", QStringLiteral("Разброс (ст. откл.)")),
         t("officeStatsColumnRange", QStringLiteral("От и до"))});
    m_method->setText(t("reliabilityMethod",
                        QStringLiteral("Надёжность: модель биномиальной ошибки Лорда (KR-21 для вариантов, "
                                       "случайно выбранных из банка); ошибка измерения в процентах и в "
                                       "вопросах.")));
    m_reliabilityHelp->setText(
        t("officeStatsReliabilityHelp",
          QStringLiteral("Каждый сдающий получает свой набор вопросов, случайно выбранный из банка, поэтому "
                         "надёжность считается для таких наборов. Надёжность от 0 до 1: чем ближе к 1, тем "
                         "меньше балл зависит от того, какие вопросы выпали. Ошибка измерения — на сколько "
                         "обычно балл сдающего отличается от его истинного уровня.")));
    // Subject names and reasons are stored in the rows as finished text, so the rows have to be
    // made again for the new language. In the other states the report is not laid out anew here.
    if (m_state == State::Shown)
        rebuildRows();
    showState();
    showSubjects();
    showChosen();
    // isHidden() tells whether the label itself was hidden, and so gives the right answer even
    // while the page is not on screen.
    if (!m_periodProblem->isHidden() || m_state == State::Failed)
        refresh(); // the refusal, or the register's problem, in the new language
}

void ItemStatisticsPage::setSource(StatisticsReader::Source source)
{
    m_source = std::move(source);
    refresh();
}

// Only sets the controls; the figures stay those of the former period until refresh() is called.
void ItemStatisticsPage::setPeriod(bool on, const QDate& from, const QDate& to)
{
    m_usePeriod->setChecked(on);
    m_from->setDate(from);
    m_to->setDate(to);
}

// Returns false only for a period whose start lies after its end. Nothing else is touched then:
// the state, the report and the tables keep the former period, as the message says. Without a
// source it returns true and starts no reading.
bool ItemStatisticsPage::refresh()
{
    ItemQuery query;
    if (m_usePeriod->isChecked()) {
        const QDate from = m_from->date(), to = m_to->date();
        if (from > to) {
            m_periodProblem->setText(fillIn(
                t("officeStatsReversed",
                  QStringLiteral("Начало периода (%1) позже его конца (%2): исправьте одну из дат. Цифры "
                                 "показаны за прежний период.")),
                {from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy"))}));
            m_periodProblem->show();
            return false;
        }
        query.from = QDateTime(from, QTime(0, 0));
        // The end is midnight after the last day, so that the whole of that day lies before it:
        // 01.03 to 31.03 becomes 01.03 00:00 to 01.04 00:00. Both bounds are in local time.
        // Unticked, the two stay as ItemQuery makes them.
        query.to = QDateTime(to.addDays(1), QTime(0, 0));
    }
    m_periodProblem->hide();
    m_periodProblem->clear();
    if (!m_source)
        return true;
    // Set before the start, so that an answer delivered during start() would not be overwritten by
    // Reading. The former report stays in place and on screen while the reading goes on.
    m_state = State::Reading;
    m_reader.start(m_source, query, m_document.language());
    showState();
    return true;
}

void ItemStatisticsPage::arrived(const StatisticsReport& report)
{
    // The report is stored first, because the three calls below read it from the member and not
    // from the argument. The detail pane needs no call of its own: the reset inside rebuildRows()
    // updates it.
    m_report = report;
    m_state = State::Shown;
    m_problem.clear();
    rebuildRows();
    showState();
    showSubjects();
}

void ItemStatisticsPage::failed(const QString& problem)
{
    m_state = State::Failed;
    m_problem = problem;
    // An empty report clears the subjects' table and the histogram through showSubjects(), and the
    // empty rows clear the detail pane through the reset, so no old figures stand beside the
    // error.
    m_report = {};
    m_model->setRows({});
    showState();
    showSubjects();
}

QString ItemStatisticsPage::stateText() const
{
    return m_stateLabel->text();
}

QString ItemStatisticsPage::periodProblem() const
{
    return m_periodProblem->isHidden() ? QString() : m_periodProblem->text();
}

void ItemStatisticsPage::showState()
{
    QString text;
    switch (m_state) {
    case State::NoSource:
        break;
    case State::Reading:
        text = t("officeStatsReading", QStringLiteral("Реестр сдач читается…"));
        break;
    case State::Failed:
        text = fillIn(t("officeStatsUnreadable",
                        QStringLiteral("%1 Статистики пока нет: проверьте, "
                                       "что реестр доступен с этого компьютера (файл или сервер, названный "
                                       "в файле площадки), и нажмите «Обновить».")),
                      {m_problem});
        break;
    case State::Shown:
        text =
            m_report.sittings() == 0
                ? t("officeStatsNone", QStringLiteral("В реестре нет законченных сдач за выбранное время."))
                : fillIn(t("officeStatsRestsOn", QStringLiteral("Цифры основаны на сдачах: %1, с %2 по %3.")),
                         {QString::number(m_report.sittings()), dateText(m_report.first),
                          dateText(m_report.last)});
        break;
    }
    m_stateLabel->setText(text);
    m_stateLabel->setStyleSheet(m_state == State::Failed ? QStringLiteral("color: #b00020") : QString());
}

// Walks through all questions of the open banks, so the result is kept until a change marks it
// stale. A question without an identity is left out; where one identity occurs in several places,
// the first in bank and row order wins.
void ItemStatisticsPage::locateQuestions()
{
    if (!m_locatedDirty)
        return;
    m_located.clear();
    for (int b = 0; b < m_document.bankCount(); ++b) {
        for (int r = 0; r < m_document.questionCount(b); ++r) {
            const QString id = BankDocument::identityOf(m_document.question(b, r));
            if (!id.isEmpty() && !m_located.contains(id))
                m_located.insert(id, {b, r});
        }
    }
    m_locatedDirty = false;
}

void ItemStatisticsPage::rebuildRows()
{
    locateQuestions();
    // Noted before setRows(), whose reset sets m_chosen to -1. The identity and language are kept
    // rather than the row number, since the question may stand at another row in the new report.
    const QString chosenId = m_chosen >= 0 ? m_model->at(m_chosen).item.sums.questionId : QString();
    const QString chosenLanguage = m_chosen >= 0 ? m_model->at(m_chosen).item.sums.language : QString();
    const QString language = m_document.language();
    const ItemText text = [this](const char* key, const QString& russian) { return t(key, russian); };
    QList<StatisticsRow> rows;
    for (const ItemAnalysis& a : m_report.items) {
        StatisticsRow r;
        r.item = a;
        r.subjectName = subjectName(a.sums.subject);
        r.reasons = itemFlagReasons(a, text, language, ItemThresholds{});
        const auto at = m_located.constFind(a.sums.questionId);
        // A question found in an open bank gets its full text from there; for the others the
        // report has just the beginning of the text, and bank and row keep their defaults.
        if (at != m_located.cend()) {
            r.bank = at->first;
            r.row = at->second;
            r.text = m_document.question(r.bank, r.row).question;
        } else {
            r.text = a.sums.questionStart;
        }
        rows << r;
    }
    m_model->setRows(rows);
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const ItemSums& s = m_model->at(i).item.sums;
        // Both are compared, so a row with the same identity in another language is not taken for
        // the chosen one.
        if (!chosenId.isEmpty() && s.questionId == chosenId && s.language == chosenLanguage) {
            const QModelIndex index = m_filter->mapFromSource(m_model->index(i, 0));
            // The index is invalid when the filter hides the row; the choice then stays empty.
            // Otherwise setting the current index runs the selection connection, which sets
            // m_chosen and fills the detail pane.
            if (index.isValid())
                m_table->setCurrentIndex(index);
            break;
        }
    }
}

// The row is counted as the table shows it, after filtering and sorting, not as a row of the
// model.
void ItemStatisticsPage::chooseRow(int row)
{
    m_table->setCurrentIndex(m_filter->index(row, 0));
}

void ItemStatisticsPage::showChosen()
{
    m_answers->clear();
    // Besides -1, a row beyond the model's end counts as no choice, so at() is not called with it.
    const bool any = m_chosen >= 0 && m_chosen < m_model->rowCount();
    m_decide->setEnabled(any);
    m_open->setEnabled(any && m_model->at(m_chosen).bank >= 0);
    if (!any) {
        m_question->setText(t("officeStatsChoose", QStringLiteral("Выберите вопрос в таблице.")));
        m_reasons->clear();
        m_textNote->hide();
        m_choices->setBars({});
        return;
    }
    const StatisticsRow& r = m_model->at(m_chosen);
    const ItemAnalysis& a = r.item;
    const QString& language = a.sums.language;
    m_question->setText(r.text);
    m_reasons->setText(r.reasons);
    m_reasons->setVisible(!r.reasons.isEmpty());
    // Points into the document and is used only within this call. Null means that the question is
    // in no open bank: the note is shown and the answers appear with numbers and figures but
    // without texts.
    const Bank::Question* question = r.bank >= 0 ? &m_document.question(r.bank, r.row) : nullptr;
    m_textNote->setText(
        t("officeStatsNotInBanks",
          QStringLiteral("Этого вопроса нет в открытых банках (его изменили или банк не "
                         "открыт): показано начало вопроса из реестра, без текстов ответов.")));
    m_textNote->setVisible(!question);
    const QString keyWord = t("officeStatsKey", QStringLiteral("ключ"));
    QList<BarChart::Bar> bars;
    // Held between 1 and 5 because slots index the arrays of shares and counts, where index 0 is
    // taken by "no answer".
    const int answerSlots = std::clamp(a.sums.choiceCount, 1, 5);
    for (int slot = 1; slot <= answerSlots + 1; ++slot) {
        // The loop makes one step more than there are answers and turns it into slot 0. With 4
        // answers, slot runs from 1 to 5 and s is 1, 2, 3, 4, 0, so the sittings without an answer
        // come last.
        const int s = slot > answerSlots ? 0 : slot; // no answer last
        // The test for s > 0 keeps the "no answer" row from being marked as the key when keySlot
        // is 0.
        const bool key = s > 0 && s == a.sums.keySlot;
        const QString number = s == 0 ? QString() : QString::number(s);
        // Slots count from 1 and the answer texts from 0, so slot 2 reads answerText(1). A slot
        // beyond the bank question's answers stays without text.
        const QString answer = s == 0 ? t("officeStatsNoAnswer", QStringLiteral("без ответа"))
                               : question && s <= question->answerCount() ? question->answerText(s - 1)
                                                                          : QString();
        auto* item = new QTreeWidgetItem(m_answers, {key ? number + QStringLiteral(" ✓ ") + keyWord : number,
                                                     answer, itemPercent(language, a.choiceShare[size_t(s)]),
                                                     QString::number(a.sums.chosen[size_t(s)])});
        item->setToolTip(1, answer);
        item->setData(0, Qt::UserRole, s);
        item->setData(0, Qt::UserRole + 1, key);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (key) {
            for (int c = 0; c < 4; ++c) {
                QFont f = item->font(c);
                f.setBold(true);
                item->setFont(c, f);
            }
        }
        bars << BarChart::Bar{s == 0 ? QStringLiteral("—") : number, a.choiceShare[size_t(s)],
                              itemPercent(language, a.choiceShare[size_t(s)]), key};
    }
    m_answers->resizeColumnToContents(0);
    m_answers->setColumnWidth(1, std::max(200, m_answers->width() / 2));
    // With no answers counted all shares would be bars of no height; an empty list is passed in
    // their place.
    m_choices->setBars(a.sums.answers > 0 ? bars : QList<BarChart::Bar>{}, 1.0);
}

void ItemStatisticsPage::showSubjects()
{
    const QString language = m_document.language();
    // Changing the row count and the current cell would emit currentCellChanged and draw the
    // histogram in between; it is drawn once at the end instead.
    const QSignalBlocker block(m_subjects);
    // Read before the row count changes, since removing rows can move the current cell.
    const int current = m_subjects->currentRow();
    m_subjects->setRowCount(int(m_report.subjects.size()));
    const auto cell = [this](int row, int column, const QString& text, bool number) {
        auto* item = new QTableWidgetItem(text);
        if (number)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // setItem() takes ownership and deletes the item that stood in the cell, so filling the
        // table again leaks nothing.
        m_subjects->setItem(row, column, item);
    };
    // These figures are percentages from 0 to 100, while itemPercent() takes a fraction: 62.5 is
    // passed as 0.625.
    const auto percent = [&](double value) { return itemPercent(language, value / 100); };
    for (int i = 0; i < m_report.subjects.size(); ++i) {
        const SubjectReliability& s = m_report.subjects[i];
        // A subject without sittings keeps its row, with a dash for the figures that would have no
        // meaning.
        const bool any = s.sittings > 0;
        cell(i, 0, subjectName(s.subject), false);
        cell(i, 1, QString::number(s.sittings), true);
        cell(i, 2, any ? dateText(s.first) + QStringLiteral(" — ") + dateText(s.last) : QStringLiteral("—"),
             false);
        cell(i, 3, any ? QString::number(s.questions) : QStringLiteral("—"), true);
        cell(i, 4, itemDecimal(language, s.reliability), true);
        cell(i, 5,
             any ? fillIn(t("officeStatsSemValue", QStringLiteral("%1 (%2 вопр.)")),
                          {percent(s.semPercent), itemDecimal(language, s.semQuestions)})
                 : QStringLiteral("—"),
             true);
        cell(i, 6, any ? percent(s.mean) : QStringLiteral("—"), true);
        cell(i, 7, any ? percent(s.median) : QStringLiteral("—"), true);
        cell(i, 8, any ? percent(s.standardDeviation) : QStringLiteral("—"), true);
        cell(i, 9, any ? percent(s.lowest) + QStringLiteral(" — ") + percent(s.highest) : QStringLiteral("—"),
             false);
    }
    m_subjects->resizeColumnsToContents();
    // The current row is kept by position: -1 at the first filling becomes 0, and row 7 of a list
    // now 5 long becomes 4. The test for an empty list is needed because std::clamp() must not be
    // given an upper bound of -1 below a lower one of 0.
    if (!m_report.subjects.isEmpty())
        m_subjects->setCurrentCell(std::clamp(current, 0, int(m_report.subjects.size()) - 1), 0);
    showHistogram();
}

// Runs when another subject becomes current and at the end of showSubjects(). The row number of
// the table is used directly as an index into the report's subjects, so the table must stay
// unsorted.
void ItemStatisticsPage::showHistogram()
{
    const int row = m_subjects->currentRow();
    if (row < 0 || row >= m_report.subjects.size()) {
        m_histogramTitle->clear();
        m_histogram->setBars({});
        return;
    }
    const SubjectReliability& s = m_report.subjects[row];
    m_histogramTitle->setText(
        fillIn(t("officeStatsHistogram",
                 QStringLiteral("Баллы по предмету «%1»: сколько сдач набрали от 0 до 9 %, от "
                                "10 до 19 % и так далее.")),
               {subjectName(s.subject)}));
    QList<BarChart::Bar> bars;
    int total = 0;
    for (int n : s.histogram)
        total += n;
    for (int i = 0; i < 10; ++i) {
        const int n = s.histogram[size_t(i)];
        // Ten steps of ten points, the last one wider to take in the full score: i = 0 gives 0–9,
        // i = 8 gives 80–89 and i = 9 gives 90–100.
        bars << BarChart::Bar{QStringLiteral("%1–%2").arg(10 * i).arg(i == 9 ? 100 : 10 * i + 9), double(n),
                              QString::number(n), false};
    }
    // A subject with no counted sittings gets an empty list in place of ten zero bars.
    m_histogram->setBars(total > 0 ? bars : QList<BarChart::Bar>{});
}

} // namespace kevo
