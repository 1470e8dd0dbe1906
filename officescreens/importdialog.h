#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kevo {

class BankDocument;
struct BankImport;

// The preview of an import before anything is added: how many questions the file holds and how
// many would be taken, each question at its place in the file with the bank it goes to and its
// findings in the office's language. Refused questions cannot be chosen; duplicates start
// unchosen, the others chosen.
class ImportDialog : public QDialog
{
    Q_OBJECT

public:
    ImportDialog(const BankDocument& document, const BankImport& import, QWidget* parent = nullptr);

    // The questions chosen, as indexes into the import's questions.
    QList<int> chosen() const;
    QTreeWidget* questions() const { return m_questions; }

private:
    void updateSummary();

    const BankDocument& m_document;
    const BankImport& m_import;
    QLabel* m_summary = nullptr;
    QTreeWidget* m_questions = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace kevo
