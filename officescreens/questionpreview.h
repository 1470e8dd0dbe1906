#pragma once

#include "core/bank.h"

#include <QSize>
#include <QWidget>
#include <memory>

namespace kevo {

class QuestionPanel;
class TextSource;

// A question as the examinee will see it: the test screen's own question panel, at the size it has
// on a workstation's screen, shown by the exam session's own steps (its text, its answers on the
// choices, the subject's caption in the bank's language).
class QuestionPreview : public QWidget
{
    Q_OBJECT
public:
    // texts: the language file (may be null: the built-in captions); screen: the workstation's
    // screen size.
    QuestionPreview(const TextSource* texts, QSize screen, QWidget* parent = nullptr);
    ~QuestionPreview() override;

    // Shows the question in the language ("kz", "ru"); a question the test screen could not
    // show (it does not fit a test's block) leaves the panel empty and says why in reason.
    void showQuestion(const Bank::Question& question, const QString& language);
    const QString& reason() const { return m_reason; }
    QuestionPanel* panel() const { return m_panel; }

private:
    class View;
    const TextSource* m_texts;
    QuestionPanel* m_panel;
    std::unique_ptr<View> m_view;
    QString m_reason;
};

// The panel's size on a test screen of the given size: the screen less the right column and the
// progress bar.
QSize questionPanelSize(QSize screen);

} // namespace kevo
