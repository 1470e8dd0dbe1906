/*
 * Lays the questions of a read import out in a tree where the ones to add are ticked, and turns
 * the ticks into a list of indexes. The constructor makes one top-level row for each question in
 * the order of the preview's list, so row i and question i share one index throughout. A change of
 * a tick runs updateSummary(), which counts with chosen() and enables or disables the Add button.
 * chosen() reads the ticks straight from the tree and keeps no list of its own. The document and
 * the import are held by reference and must outlive the dialog.
 */
#include "officescreens/importdialog.h"

#include "office/bankdocument.h"
#include "office/bankimport.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kevo {

ImportDialog::ImportDialog(const BankDocument& document, const BankImport& import, QWidget* parent)
    : QDialog(parent), m_document(document), m_import(import)
{
    setObjectName(QStringLiteral("importDialog"));
    const auto t = [this](const char* key, const QString& builtIn) { return m_document.text(key, builtIn); };
    setWindowTitle(t("officeImport", QStringLiteral("Импорт вопросов…")));
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_questions = new QTreeWidget(this);
    m_questions->setObjectName(QStringLiteral("importQuestions"));
    m_questions->setAccessibleName(t("officeImportQuestions", QStringLiteral("Вопросы файла")));
    m_questions->setHeaderLabels({t("officeImportPlace", QStringLiteral("Место в файле")),
                                  t("officeImportQuestion", QStringLiteral("Вопрос")),
                                  t("officeImportBank", QStringLiteral("Банк")),
                                  t("officeImportState", QStringLiteral("Итог"))});
    m_questions->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_questions->header()->setStretchLastSection(false);
    layout->addWidget(m_questions, 1);

    const QString refusedWord = t("importRefused", QStringLiteral("не принят"));
    const QString duplicateWord = t("importDuplicate", QStringLiteral("не взят"));
    const QString takenWord = t("importTaken", QStringLiteral("взят"));
    const QList<ExchangeQuestion>& found = m_import.preview.result.questions;
    for (int i = 0; i < found.size(); ++i) {
        const ExchangeQuestion& q = found[i];
        // -1 stands for a question without a bank to go to: its bank cell stays empty and, unless
        // it is refused, a line below it says why.
        const int bank = m_import.banks.value(i, -1);
        auto* item = new QTreeWidgetItem(m_questions);
        item->setText(0, importPlaceText(m_document, q.place));
        item->setText(1, q.text);
        item->setToolTip(1, q.text);
        if (bank >= 0) {
            const OpenBank& b = m_document.bank(bank);
            item->setText(2, b.language + QLatin1Char('/') + QFileInfo(b.path).fileName());
        }
        // Refusal is tested first, so a question that is both refused and a duplicate is shown as
        // refused.
        item->setText(3, q.refused() ? refusedWord : q.duplicate() ? duplicateWord : takenWord);
        // A new tree item is user-checkable by default, so the flag is taken off in the other
        // branch; with no check state set either, such a row shows no box.
        if (m_import.choosable(i)) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, m_import.chosenByDefault(i) ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        QStringList words;
        for (const ImportFinding& f : q.findings)
            words << importFindingText(m_document, f);
        if (bank < 0 && !q.refused()) {
            // With no subject found for the question, the category it carries itself goes into the
            // message.
            const Category* subject = m_import.preview.subjects.value(i);
            words << fillIn(t("officeImportNoBank",
                              QStringLiteral("некуда добавить: банк предмета %1 не открыт; откройте папку "
                                             "банков")),
                            {subject ? subject->key : q.category});
        }
        for (const QString& word : words) {
            // The findings hang below their question as children, so they do not shift the
            // top-level indexes that chosen() counts by.
            auto* finding = new QTreeWidgetItem(item);
            finding->setText(1, word);
            finding->setFlags(Qt::ItemIsEnabled);
        }
        if (!words.isEmpty())
            item->setToolTip(3, words.join(QLatin1Char('\n')));
    }
    m_questions->expandAll();
    for (int c : {0, 2, 3})
        m_questions->resizeColumnToContents(c);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(t("officeImportAdd", QStringLiteral("Добавить выбранные")),
                              QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("importAdd"));
    buttons->addButton(t("officeCancel", QStringLiteral("Отмена")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected only after the rows are filled: setText() and setCheckState() emit itemChanged
    // too, and updateSummary() needs m_ok. The first summary is therefore asked for by hand.
    connect(m_questions, &QTreeWidget::itemChanged, this, &ImportDialog::updateSummary);
    updateSummary();
    resize(900, 600);
}

QList<int> ImportDialog::chosen() const
{
    QList<int> out;
    for (int i = 0; i < m_questions->topLevelItemCount(); ++i) {
        if (m_import.choosable(i) && m_questions->topLevelItem(i)->checkState(0) == Qt::Checked)
            out << i;
    }
    return out;
}

// The counts of the first line come from the preview and stay the same whatever is ticked; the
// second line follows the ticks. With nothing ticked the Add button is disabled, so the dialog
// cannot be accepted through it with an empty choice.
void ImportDialog::updateSummary()
{
    const ImportPreview& p = m_import.preview;
    const QString counts =
        fillIn(m_document.text(
                   "importFound",
                   QStringLiteral("%1: найдено вопросов %2, будет взято %3, не принято %4, повторов %5")),
               {QFileInfo(m_import.path).fileName(), QString::number(p.found()), QString::number(p.taken()),
                QString::number(p.refused()), QString::number(p.duplicates())});
    const int chosenCount = int(chosen().size());
    m_summary->setText(
        counts + QLatin1Char('\n') +
        fillIn(m_document.text("officeImportChosen", QStringLiteral("Выбрано для добавления: %1")),
               {QString::number(chosenCount)}));
    m_ok->setEnabled(chosenCount > 0);
}

} // namespace kevo
