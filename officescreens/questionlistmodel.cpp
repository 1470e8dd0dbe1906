/*
 * Feeds a list view straight from the bank document, holding no copy of the questions: rowCount
 * and data ask the document on each call, and the constructor's connections turn the document's
 * signals into the model's change notices. The only state of the model is the bank it shows, and
 * signals that name another bank are dropped. The filter on top reads the model through its roles,
 * not through the document, and decides row by row from the search words and the chosen kind.
 */
#include "officescreens/questionlistmodel.h"

#include "office/bankdocument.h"

namespace kevo {

namespace {

constexpr int kShownLetters = 80;

} // namespace

QuestionListModel::QuestionListModel(BankDocument& document, int bank, QObject* parent)
    : QAbstractListModel(parent), m_document(document), m_bank(bank)
{
    // The bank number belonged to the former contents, so it is dropped inside the reset. With -1
    // rowCount gives 0, and the list stays empty until setBank is called.
    connect(&document, &BankDocument::opened, this, [this] {
        beginResetModel();
        m_bank = -1;
        endResetModel();
    });
    connect(&document, &BankDocument::questionChanged, this, [this](int bank, int row) {
        if (bank == m_bank)
            emit dataChanged(index(row), index(row));
    });
    connect(&document, &BankDocument::questionsInserted, this, [this](int bank, int row) {
        if (bank != m_bank)
            return;
        beginInsertRows({}, row, row);
        endInsertRows();
    });
    connect(&document, &BankDocument::questionsRemoved, this, [this](int bank, int row) {
        if (bank != m_bank)
            return;
        beginRemoveRows({}, row, row);
        endRemoveRows();
    });
    connect(&document, &BankDocument::questionsReset, this, [this](int bank) {
        if (bank != m_bank)
            return;
        beginResetModel();
        endResetModel();
    });
    // This signal names no bank, so all rows shown are refreshed. The row count is tested first
    // because an empty list has no first and last index to announce.
    connect(&document, &BankDocument::itemStatisticsChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    });
    connect(&document, &BankDocument::checked, this, [this](int bank) {
        if (bank == m_bank && rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    });
}

void QuestionListModel::setBank(int bank)
{
    beginResetModel();
    m_bank = bank;
    endResetModel();
}

int QuestionListModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent has no rows. The range test on the bank also keeps
    // questionCount from being asked about bank -1.
    if (parent.isValid() || m_bank < 0 || m_bank >= m_document.bankCount())
        return 0;
    return m_document.questionCount(m_bank);
}

QVariant QuestionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const Bank::Question& q = m_document.question(m_bank, row);
    // Counts the row's findings of one kind, errors or warnings, afresh at each call.
    const auto count = [&](bool errors) {
        int n = 0;
        for (const BankProblem& p : m_document.findingsAt(m_bank, row))
            n += p.error == errors ? 1 : 0;
        return n;
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // A question of 81 letters shows its first 80 and an ellipsis; one of exactly 80 is shown
        // whole.
        QString start = q.question.left(kShownLetters);
        if (q.question.size() > kShownLetters)
            start += QChar(0x2026);
        const int errors = count(true);
        const int warnings = count(false);
        QString marks;
        // An error hides the warning mark, while the flag is added independently of both.
        if (errors > 0)
            marks += QStringLiteral("✗ ");
        else if (warnings > 0)
            marks += QStringLiteral("⚠ ");
        if (m_document.itemFlagged(m_bank, row))
            marks += QStringLiteral("⚑ ");
        return marks + fillIn(m_document.text("officeListRow", QStringLiteral("%1. %2 (ответов: %3)")),
                              {QString::number(row + 1), start, QString::number(q.answerCount())});
    }
    case Qt::ToolTipRole: {
        QStringList lines;
        for (const BankProblem& p : m_document.findingsAt(m_bank, row))
            lines << m_document.findingText(p);
        return lines.join(QLatin1Char('\n'));
    }
    case QuestionTextRole:
        return q.question;
    case ErrorsRole:
        return count(true);
    case WarningsRole:
        return count(false);
    case FlaggedRole:
        return m_document.itemFlagged(m_bank, row);
    default:
        return {};
    }
}

void QuestionFilter::setSearch(const QString& words)
{
    m_search = words.trimmed();
    invalidateFilter();
}

void QuestionFilter::setShow(Show show)
{
    m_show = show;
    invalidateFilter();
}

bool QuestionFilter::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    const QModelIndex index = sourceModel()->index(row, 0, parent);
    // A warning alone is enough to count as faulty. Rows that pass the kind tests must still match
    // the search.
    if (m_show == Show::Faulty && index.data(QuestionListModel::ErrorsRole).toInt() == 0 &&
        index.data(QuestionListModel::WarningsRole).toInt() == 0)
        return false;
    if (m_show == Show::Flagged && !index.data(QuestionListModel::FlaggedRole).toBool())
        return false;
    return m_search.isEmpty() ||
           index.data(QuestionListModel::QuestionTextRole).toString().contains(m_search, Qt::CaseInsensitive);
}

} // namespace kevo
