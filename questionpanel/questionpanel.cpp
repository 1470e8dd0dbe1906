/*
 * Builds the question view as a tree of widgets: a question box of fixed height above a scrolling
 * column of six radio buttons. The widgets hold all the state: the setters write straight into
 * them, and the chosen answer is read back from the buttons' checked marks. A button's index in
 * the array is its slot number, which is also what choiceClicked carries.
 */
#include "questionpanel/questionpanel.h"

#include "questionpanel/choicebutton.h"
#include "questionpanel/screenstyle.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace kevo {

QuestionPanel::QuestionPanel(QWidget* parent) : QWidget(parent)
{
    auto* client = new QVBoxLayout(this);
    client->setContentsMargins(4, 4, 4, 4);
    client->setSpacing(6);

    m_questionBox = makeScreenGroup(this, "grpQuestion", QStringLiteral("Вопрос"));
    m_questionBox->setMinimumHeight(149);
    m_questionBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_questionBox->setFixedHeight(149);
    client->addWidget(m_questionBox);
    auto* question = new QVBoxLayout(m_questionBox);
    question->setContentsMargins(5, 3, 5, 5);
    m_questionText = new QPlainTextEdit(m_questionBox);
    m_questionText->setObjectName(QStringLiteral("mem_vopros"));
    QFont memo = sansFont();
    memo.setPixelSize(16);
    memo.setBold(false);
    m_questionText->setFont(memo);
    m_questionText->setReadOnly(true);
    m_questionText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_questionText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_questionText->setTabChangesFocus(true);
    QPalette sky = m_questionText->palette();
    sky.setColor(QPalette::Base, QColor(166, 202, 240));
    m_questionText->setPalette(sky);
    question->addWidget(m_questionText);

    m_answersBox = makeScreenGroup(this, "grpRb", QStringLiteral("Варианты ответов:"));
    // The stretch of 1 gives the answers all the height left over by the fixed question box.
    client->addWidget(m_answersBox, 1);
    auto* answers = new QVBoxLayout(m_answersBox);
    answers->setContentsMargins(3, 3, 3, 3);
    auto* scroll = new QScrollArea(m_answersBox);
    scroll->setObjectName(QStringLiteral("choiceArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so long captions wrap and grow downwards; this is
    // why the horizontal scroll bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Created without a parent: the scroll area takes ownership in setWidget below.
    m_choiceColumn = new QWidget;
    m_choiceColumn->setObjectName(QStringLiteral("choices"));
    auto* choiceColumn = new QVBoxLayout(m_choiceColumn);
    choiceColumn->setContentsMargins(2, 2, 2, 2);
    choiceColumn->setSpacing(6);
    QFont choiceFont = serifPixelFont(16, false);
    // Names run one ahead of slots: i = 2 makes Rb3, which holds answer 2. Sharing one parent
    // makes the buttons exclusive without a button group.
    for (int i = 0; i < 6; ++i) {
        auto* rb = new ChoiceButton(m_choiceColumn);
        rb->setObjectName(QStringLiteral("Rb%1").arg(i + 1));
        rb->setText(QStringLiteral("Rb%1").arg(i + 1));
        rb->setFont(choiceFont);
        rb->setMinimumRowHeight(80);
        m_choices[size_t(i)] = rb;
        connect(rb, &ChoiceButton::clicked, this, [this, i] { emit choiceClicked(i); });
        // A double click arrives as the same signal, after the click of its first press, so
        // receivers must accept repeats for one slot.
        connect(rb, &ChoiceButton::doubleClicked, this, [this, i] { emit choiceClicked(i); });
    }
    // Slot 0 is hidden but kept in the array, so that answer n sits at index n.
    m_choices[0]->hide();
    // Shown choices stand in slot order, top to bottom.
    for (ChoiceButton* rb : m_choices)
        choiceColumn->addWidget(rb);
    choiceColumn->addStretch(1);
    scroll->setWidget(m_choiceColumn);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the background fill on.
    m_choiceColumn->setAutoFillBackground(false);
    answers->addWidget(scroll);
    m_questionText->setAccessibleName(m_questionBox->title());
    m_choiceColumn->setAccessibleName(m_answersBox->title());
}

void QuestionPanel::clearQuestion()
{
    m_questionText->clear();
}

void QuestionPanel::addQuestionLine(const QString& line)
{
    m_questionText->appendPlainText(line);
}

void QuestionPanel::setChoiceCaption(int slot, const QString& caption)
{
    Q_ASSERT(slot >= 1 && slot <= 5);
    m_choices[size_t(slot)]->setText(caption);
}

// Hiding a button does not uncheck it: chosenAnswer still returns its slot until the selection is
// cleared.
void QuestionPanel::setChoiceVisible(int slot, bool visible)
{
    Q_ASSERT(slot >= 1 && slot <= 5);
    m_choices[size_t(slot)]->setVisible(visible);
}

int QuestionPanel::chosenAnswer() const
{
    for (int slot = 1; slot <= 5; ++slot) {
        if (m_choices[size_t(slot)]->isChecked())
            return slot;
    }
    return 0;
}

// Unchecking from code emits no clicked signal, so choiceClicked stays silent here.
void QuestionPanel::clearChoiceSelection()
{
    for (ChoiceButton* rb : m_choices) {
        if (!rb->isChecked())
            continue;
        // The checked button of an exclusive set cannot be unchecked while it is exclusive.
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
}

QString QuestionPanel::answersCaption() const
{
    return m_answersBox->title();
}

void QuestionPanel::setAnswersCaption(const QString& caption)
{
    m_answersBox->setTitle(caption);
    m_choiceColumn->setAccessibleName(caption);
}

} // namespace kevo
