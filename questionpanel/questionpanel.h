#pragma once

#include <QWidget>
#include <array>

class QGroupBox;
class QPlainTextEdit;

namespace kevo {

class ChoiceButton;

// The question as the test screen shows it: the question's text in its box, the answers on the
// choices below it under the subject's caption. The test screen shows its questions in one, and
// the office's preview shows a question being written in another: what the author sees is what the
// examinee will see. The controls keep the test screen's object names (the language file's keys).
class QuestionPanel : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionPanel(QWidget* parent = nullptr);

    QGroupBox* questionBox() const { return m_questionBox; }
    QPlainTextEdit* questionText() const { return m_questionText; }
    QGroupBox* answersBox() const { return m_answersBox; }
    // The choices Rb1 .. Rb6: Rb1 is never shown, Rb2 .. Rb6 hold answers 1 .. 5.
    const std::array<ChoiceButton*, 6>& choices() const { return m_choices; }
    QWidget* choiceColumn() const { return m_choiceColumn; }

    void clearQuestion();
    void addQuestionLine(const QString& line);
    // Answer slots 1 .. 5.
    void setChoiceCaption(int slot, const QString& caption);
    void setChoiceVisible(int slot, bool visible);
    // The checked slot, 0 when none.
    int chosenAnswer() const;
    void clearChoiceSelection();
    QString answersCaption() const;
    void setAnswersCaption(const QString& caption);

Q_SIGNALS:
    // A choice was clicked or double-clicked (its slot, 0 .. 5).
    void choiceClicked(int slot);

private:
    QGroupBox* m_questionBox = nullptr;
    QPlainTextEdit* m_questionText = nullptr;
    QGroupBox* m_answersBox = nullptr;
    QWidget* m_choiceColumn = nullptr;
    std::array<ChoiceButton*, 6> m_choices{};
};

} // namespace kevo
