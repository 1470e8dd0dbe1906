#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

namespace kevo {

class BankDocument;

// The questions of one bank of the document as a list: the start of each question's text, its
// number of answers and the marks of its findings. Follows the document's signals.
class QuestionListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        QuestionTextRole = Qt::UserRole + 1, // the whole question line
        ErrorsRole,                          // the number of its errors
        WarningsRole,                        // ... of its warnings
        FlaggedRole,                         // the register's item statistics flag it (its text as opened)
    };

    QuestionListModel(BankDocument& document, int bank, QObject* parent = nullptr);

    int bank() const { return m_bank; }
    void setBank(int bank);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    BankDocument& m_document;
    int m_bank;
};

// The questions shown: those whose text holds the search words (any case), all of them, or only
// the faulty ones (an error or a warning) or the flagged ones.
class QuestionFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum class Show { All, Faulty, Flagged };
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearch(const QString& words);
    void setShow(Show show);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    QString m_search;
    Show m_show = Show::All;
};

} // namespace kevo
