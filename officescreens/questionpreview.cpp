#include "officescreens/questionpreview.h"

#include "core/examsession.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "core/textsource.h"
#include "questionpanel/questionpanel.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace kevo {

namespace {

// The test screen's right column and its progress bar.
constexpr int kRightColumn = 265;
constexpr int kProgressBar = 17;

// The language file's texts, for the session's reads.
class Texts : public TextSource
{
public:
    // The pointer may be null; ReadString then answers with the default it was given. The texts
    // behind it are not owned and must outlive the preview.
    explicit Texts(const TextSource* texts) : m_texts(texts) {}
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override
    {
        return m_texts ? m_texts->ReadString(section, key, defaultValue) : defaultValue;
    }

private:
    const TextSource* m_texts;
};

class NoBoxes : public MessageBoxes
{
public:
    void information(const QString&, const QString&) override {}
    void error(const QString&) override {}
};

// Gives 0 for each draw, so nothing in the preview depends on chance.
class NoRandom : public RandomSource
{
public:
    void reseed() override {}
    quint32 below(quint32) override { return 0; }
};

} // namespace

// A 1024 by 768 screen gives a panel of 759 by 751. Neither side goes below 200, however small the
// screen.
QSize questionPanelSize(QSize screen)
{
    return {std::max(screen.width() - kRightColumn, 200), std::max(screen.height() - kProgressBar, 200)};
}

// The test screen's operations the session uses to show a question, on the preview's panel.
class QuestionPreview::View : public NullTestView
{
public:
    View(QuestionPanel& panel, const TextSource* texts)
        : NullTestView(true), m_panel(panel), m_texts(std::make_shared<Texts>(texts))
    {
    }

    // The present captions serve as the defaults, so a key absent from the language file leaves
    // the caption as it is.
    std::shared_ptr<const TextSource> applyLanguage(const QString& code) override
    {
        // The captions the test screen takes from the language file.
        m_panel.questionBox()->setTitle(
            m_texts->ReadString(code, QStringLiteral("frmTestgrpQuestion"), m_panel.questionBox()->title()));
        m_panel.setAnswersCaption(
            m_texts->ReadString(code, QStringLiteral("frmTestgrpRb"), m_panel.answersCaption()));
        return m_texts;
    }
    void clearQuestion() override { m_panel.clearQuestion(); }
    void addQuestionLine(const QString& line) override { m_panel.addQuestionLine(line); }
    void setChoiceCaption(int choice, const QString& caption) override
    {
        m_panel.setChoiceCaption(choice, caption);
    }
    void setChoiceVisible(int choice, bool visible) override { m_panel.setChoiceVisible(choice, visible); }
    int chosenAnswer() const override { return m_panel.chosenAnswer(); }
    void clearChoiceSelection() override { m_panel.clearChoiceSelection(); }
    QString answersCaption() const override { return m_panel.answersCaption(); }
    void setAnswersCaption(const QString& caption) override { m_panel.setAnswersCaption(caption); }

private:
    QuestionPanel& m_panel;
    std::shared_ptr<const TextSource> m_texts;
};

QuestionPreview::QuestionPreview(const TextSource* texts, QSize screen, QWidget* parent)
    : QWidget(parent, Qt::Window), m_texts(texts)
{
    setObjectName(QStringLiteral("preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new QuestionPanel(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setFixedSize(questionPanelSize(screen));
    layout->addWidget(m_panel);
    // The view keeps a reference to the panel, so the panel has to exist first. On destruction the
    // member view goes before the base class deletes its child panel.
    m_view = std::make_unique<View>(*m_panel, texts);
}

// Defined here because View is incomplete in the header and unique_ptr needs the whole type to
// delete it.
QuestionPreview::~QuestionPreview() = default;

void QuestionPreview::showQuestion(const Bank::Question& question, const QString& language)
{
    m_reason.clear();
    QStringList lines;
    question.appendLines(lines);
    ExamRecord record;
    record.language = language;
    const Category* subject = question.subject();
    try {
        if (!subject)
            throw Failure(QStringLiteral("no subject"));
        // The subject's count is set before allocate, and the block is stored only afterwards. A
        // Failure from any of these steps lands in the catch below, before a session has touched
        // the panel.
        record.questionCount(subject->id) = 1;
        record.allocate();
        record.questions[0] = cutBlock(lines, 0);
        record.currentQuestion = 0;
        record.secondsLeft = 1;
    } catch (const Failure& failure) {
        m_reason = failure.message();
        m_panel->clearQuestion();
        // Choices are numbered from 1 to 5; hiding them removes the answers of the question shown
        // before.
        for (int slot = 1; slot <= 5; ++slot)
            m_panel->setChoiceVisible(slot, false);
        return;
    }
    NoBoxes boxes;
    NoRandom random;
    // The session lives only for this call; what it put on the panel stays.
    ExamSession session(*m_view, boxes, random);
    session.resume(record);
}

} // namespace kevo
