#pragma once

#include "office/statisticsreader.h"
#include "officescreens/officepage.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;
class QTreeWidget;

namespace kevo {

class BankDocument;
class BarChart;

// One question of the item statistics as the page lists it.
struct StatisticsRow
{
    ItemAnalysis item;
    QString subjectName; // in the office's language
    QString text;        // the whole question from the open banks, else the register's start of it
    QString reasons;     // the office's decision and the flags, in words
    int bank = -1;       // where the open banks hold the question (its text as the register knows it)
    int row = -1;
};

// The questions of the item statistics as a table: subject, language, question, sittings,
// facility, discrimination, the decision and flags in words. Qt::UserRole sorts a column (numbers
// as numbers); the rows come flagged first.
class StatisticsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Subject, Language, Question, Sittings, Facility, Discrimination, Flags, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<StatisticsRow> rows); // put in order: flagged first
    void setHeaders(const QStringList& headers);
    const StatisticsRow& at(int row) const { return m_rows[row]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<StatisticsRow> m_rows;
    QStringList m_headers;
};

// The filter over the table: one language, one subject, the flagged questions only, words of the
// question's text (any case); empty for all.
class StatisticsFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setLanguage(const QString& language);
    void setSubject(const QString& subjectKey);
    void setFlaggedOnly(bool only);
    void setSearch(const QString& words);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_language, m_subject, m_search;
    bool m_flaggedOnly = false;
};

// The page of the item statistics, for the office's lawyers and personnel officers: the report of
// kevo-admin items as a table to sort and filter, the chosen question with its answers, their
// shares and a chart of them, the way to it in the bank editor and to a decision on it; per
// subject the reliability of its scores, the error of measurement and their spread; how many
// sittings the figures rest on and of which period, which the person may choose. The register is
// read in a thread of its own (StatisticsReader): the page says it is reading, and when the
// register cannot be read, why and what to do.
class ItemStatisticsPage : public OfficePage
{
    Q_OBJECT

public:
    explicit ItemStatisticsPage(BankDocument& document, QWidget* parent = nullptr);

    QString title() const override;
    void retranslate() override;

    // Where the figures come from; reads them at once for the period shown.
    void setSource(StatisticsReader::Source source);
    // Reads the figures again for the chosen period; false (and says why) for a reversed period.
    bool refresh();
    // The period: off for every sitting the register holds; dates inclusive.
    void setPeriod(bool on, const QDate& from, const QDate& to);

    // For the window and the tests.
    StatisticsTableModel* model() const { return m_model; }
    StatisticsFilter* filter() const { return m_filter; }
    QTableView* table() const { return m_table; }
    // Chooses a row of the table as it is sorted and filtered.
    void chooseRow(int row);
    // The question chosen (its row in the model), or -1.
    int chosen() const { return m_chosen; }
    QString stateText() const;
    QString periodProblem() const;

signals:
    // The chosen question, to be shown in the bank editor: its bank and row in the document.
    void openInBankEditor(int bank, int row);
    // A decision on the chosen question: its identity in the register.
    void decisionRequested(const QString& questionId);

private:
    enum class State { NoSource, Reading, Failed, Shown };
    QString t(const char* key, const QString& builtIn) const;
    void arrived(const StatisticsReport& report);
    void failed(const QString& problem);
    void rebuildRows();
    void locateQuestions();
    void showState();
    void showChosen();
    void showSubjects();
    void showHistogram();
    QString subjectName(const QString& key) const;

    BankDocument& m_document;
    StatisticsReader m_reader;
    StatisticsReader::Source m_source;
    State m_state = State::NoSource;
    QString m_problem;
    StatisticsReport m_report;
    QHash<QString, std::pair<int, int>> m_located; // question identity -> bank, row
    bool m_locatedDirty = true;
    int m_chosen = -1;

    QLabel* m_stateLabel = nullptr;
    QCheckBox* m_usePeriod = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_periodProblem = nullptr;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_language = nullptr;
    QComboBox* m_subject = nullptr;
    QCheckBox* m_flaggedOnly = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_table = nullptr;
    StatisticsTableModel* m_model = nullptr;
    StatisticsFilter* m_filter = nullptr;
    QLabel* m_question = nullptr;
    QLabel* m_reasons = nullptr;
    QLabel* m_textNote = nullptr;
    QTreeWidget* m_answers = nullptr;
    BarChart* m_choices = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_decide = nullptr;
    QTableWidget* m_subjects = nullptr;
    QLabel* m_method = nullptr;
    QLabel* m_reliabilityHelp = nullptr;
    QLabel* m_histogramTitle = nullptr;
    BarChart* m_histogram = nullptr;
};

} // namespace kevo
