#pragma once

#include "officescreens/officepage.h"
#include "officework/decisionwork.h"
#include "register/itemstatistics.h"
#include "register/questiondecisions.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QThread;
class QTreeWidget;

namespace kevo {

class BankDocument;
class OfficeDialogs;

// Where the page finds the register, the supervisor's password and the output folder: the
// installation's language file and site file, its program folder (the sheet's template), and the
// output folder (empty: the one the site file names).
struct DecisionsPlace
{
    QString languageFile;
    QString siteFile;
    QString programFolder;
    QString outputDir;
};

// The page of the office's decisions on questions, for the lawyers and personnel officers: a
// question (chosen by its identity, from the recorded decisions, or by the item statistics) with
// its text and answers, the form of a decision on it, what the decision changes before anything
// is changed (every finished sitting that had the question, the verdicts that change first, the
// counts by rank and by day, each against its protocol on disk), and the decision recorded and
// applied: the corrected sheets and protocols written beside the originals. Every reading and
// writing of the register runs on a thread of its own; the window never waits for it.
class DecisionsPage : public OfficePage
{
    Q_OBJECT

public:
    DecisionsPage(BankDocument& document, OfficeDialogs& dialogs, DecisionsPlace place,
                  QWidget* parent = nullptr);
    ~DecisionsPage() override;

    QString title() const override;
    void retranslate() override;

    // True while the register is being read or written for the page.
    bool busy() const { return m_running > 0; }
    // The decisions recorded, as last read.
    const QList<QuestionDecision>& recorded() const { return m_recorded; }
    // The last preview shown and its protocols' checks.
    const DecisionPreview& preview() const { return m_preview; }
    const QHash<QString, ProtocolCheck>& checks() const { return m_checks; }
    // The last application's outcome.
    const ApplyOutcome& outcome() const { return m_outcome; }

public slots:
    // Shows the question (by its identity in the register, or its first digits) and the form of a
    // decision on it.
    void decideOn(const QString& questionId);
    // Reads the recorded decisions again.
    void refreshDecisions();
    // What the decision of the form changes, read in a thread.
    void showChanges();
    // Records the decision previewed (after the supervisor's password or a confirmation) and
    // applies it.
    void recordAndApply();
    // Applies the decision chosen in the list again: to the sittings finished since, or despite
    // their protocols when that is ticked.
    void applyAgain();
    // Opens the output folder of the corrected files.
    void openFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Loaded;
    struct Previewed;
    struct Applied;

    QString t(const char* key, const QString& builtIn) const;
    template <typename Result>
    void runInThread(std::function<Result()> work, std::function<void(Result)> done);
    // The decision the form describes (without its questions' identities for a revocation).
    QuestionDecision formDecision() const;
    void formChanged();
    void makeLinkedSlots();
    void nameLinkedSlots();
    void showQuestion();
    void showPreview();
    void showDecisions();
    void showOutcome();
    void startApply(const QuestionDecision& decision, bool record, const QString& password);
    void setBusy(bool busy);
    void tellRegisterProblem(const QString& problem);

    BankDocument& m_document;
    OfficeDialogs& m_dialogs;
    DecisionsPlace m_place;
    QList<QPointer<QThread>> m_threads;
    int m_running = 0;
    bool m_shownOnce = false;

    // What the page shows.
    QString m_questionId;
    QList<QuestionDecision::Question> m_questions; // the question and those linked to it
    QList<ItemSums> m_sums;                        // the register's figures of them
    QList<QuestionDecision> m_recorded;
    QHash<QString, int> m_correctedBy; // decision id: sittings it corrected
    bool m_previewed = false;          // the preview is of the form as it stands
    QuestionDecision m_previewedDecision;
    DecisionPreview m_preview;
    QHash<QString, ProtocolCheck> m_checks;
    ApplyOutcome m_outcome;
    bool m_applied = false;
    QString m_outcomeText;
    QString m_leftAsIs; // the sittings left as they are, in words

    QLabel* m_questionLabel = nullptr;
    QLineEdit* m_questionEdit = nullptr;
    QPushButton* m_showQuestion = nullptr;
    QLabel* m_questionText = nullptr;
    QTreeWidget* m_answers = nullptr;
    QGroupBox* m_form = nullptr;
    QRadioButton* m_kindKey = nullptr;
    QSpinBox* m_rightSlot = nullptr;
    QFormLayout* m_linkedSlots = nullptr;
    QList<QLabel*> m_linkedLabels;
    QList<QSpinBox*> m_linkedSpins;
    QRadioButton* m_kindRight = nullptr;
    QRadioButton* m_kindOut = nullptr;
    QRadioButton* m_kindRevoke = nullptr;
    QComboBox* m_revokeChoice = nullptr;
    QLabel* m_dateLabel = nullptr;
    QDateEdit* m_date = nullptr;
    QLabel* m_documentLabel = nullptr;
    QLineEdit* m_documentNumber = nullptr;
    QLabel* m_reasonLabel = nullptr;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_previewButton = nullptr;
    QProgressBar* m_busy = nullptr;
    QGroupBox* m_changesBox = nullptr;
    QLabel* m_summary = nullptr;
    QTreeWidget* m_changes = nullptr;
    QLabel* m_counts = nullptr;
    QCheckBox* m_despite = nullptr;
    QPushButton* m_apply = nullptr;
    QLabel* m_outcomeLabel = nullptr;
    QListWidget* m_files = nullptr;
    QPushButton* m_openFolder = nullptr;
    QGroupBox* m_recordedBox = nullptr;
    QTreeWidget* m_decisions = nullptr;
    QPushButton* m_applyAgain = nullptr;
    QProgressDialog* m_progress = nullptr;
};

} // namespace kevo
