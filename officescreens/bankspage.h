#pragma once

#include "officescreens/officepage.h"

#include <QList>
#include <QSize>
#include <array>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kevo {

class BankDocument;
class QuestionFilter;
class QuestionListModel;
class QuestionPreview;

// The page of the question banks: the subjects with their figures, the Kazakh and the Russian bank
// of the chosen subject side by side (each a searchable, filterable list of its questions), the
// editor of the chosen question and its findings. Every change goes to the document; the page only
// shows what the document holds.
class BanksPage : public OfficePage
{
    Q_OBJECT

public:
    explicit BanksPage(BankDocument& document, QWidget* parent = nullptr);

    QString title() const override;
    void retranslate() override;

    // The bank and row being edited; -1 for none.
    int currentBank() const { return m_bank; }
    int currentRow() const { return m_row; }
    // The subject shown (0..5 in test order).
    int currentSubject() const { return m_subject; }
    // Shows a subject (0..5 in test order) and chooses a question of one of its banks.
    void showSubject(int subject);
    void chooseQuestion(int bank, int row);
    // Shows the subject of a bank of the document and chooses its question (from the item
    // statistics); false when there is no such question.
    bool showQuestion(int bank, int row);
    // The size of the workstations' screens the preview shows a question at (1024 x 768 unless set).
    void setWorkstationScreen(QSize size);
    // Shows the chosen question as the examinee will see it, in a window of its own.
    void showPreview();
    QuestionPreview* preview() const { return m_preview; }
    // The register's item statistics could not be read: why (shown as "no statistics").
    void setItemsProblem(const QString& problem);

private:
    struct Pane
    {
        QGroupBox* box = nullptr;
        QLabel* figures = nullptr;
        QLineEdit* search = nullptr;
        QComboBox* show = nullptr;
        QListView* list = nullptr;
        QuestionListModel* model = nullptr;
        QuestionFilter* filter = nullptr;
    };
    struct AnswerRow
    {
        QRadioButton* right = nullptr;
        QLineEdit* text = nullptr;
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
        QToolButton* remove = nullptr;
    };

    QString t(const char* key, const QString& builtIn) const;
    void rebuild();
    void refreshSubjects();
    void refreshPane(int pane);
    void refreshEditor();
    void refreshFindings();
    int paneOf(int bank) const;

    BankDocument& m_document;
    int m_subject = 0;
    int m_bank = -1;
    int m_row = -1;
    QListWidget* m_subjects = nullptr;
    std::array<Pane, 2> m_panes;
    QGroupBox* m_editor = nullptr;
    QLabel* m_questionLabel = nullptr;
    QLineEdit* m_question = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_answersLabel = nullptr;
    QButtonGroup* m_rightGroup = nullptr;
    std::array<AnswerRow, 5> m_answers;
    QPushButton* m_addAnswer = nullptr;
    QPushButton* m_addQuestion = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QComboBox* m_moveTarget = nullptr;
    QPushButton* m_move = nullptr;
    QLabel* m_findingsLabel = nullptr;
    QListWidget* m_findings = nullptr;
    QLabel* m_readOnly = nullptr;
    QPushButton* m_previewButton = nullptr;
    QuestionPreview* m_preview = nullptr;
    QLabel* m_previewReason = nullptr;
    QSize m_screen{1024, 768};
    void refreshPreview();
    void refreshItems();
    QLabel* m_items = nullptr;
    QString m_itemsProblem;
};

} // namespace kevo
