#pragma once

#include "core/examinee.h"
#include "core/textsource.h"

#include <QString>
#include <memory>

namespace kevo {

// What the exam session needs of the test screen. The test screen implements it; tests fake it.
// Choices are numbered by the answer they show: 1 to 5, the block's order, top to bottom.
class TestView
{
public:
    virtual ~TestView() = default;

    // Applies the language to the screen (its captions) and returns the screen's reader of the
    // language file.
    virtual std::shared_ptr<const TextSource> applyLanguage(const QString& code) = 0;
    // The question text.
    virtual void clearQuestion() = 0;
    virtual void addQuestionLine(const QString& line) = 0;
    // The answer choices.
    virtual void setChoiceCaption(int choice, const QString& caption) = 0;
    virtual void setChoiceVisible(int choice, bool visible) = 0;
    // The choice the examinee selected (1 to 5), 0 when none: the answer is this slot, never
    // found again by its caption (two answers of a block may read the same).
    virtual int chosenAnswer() const = 0;
    // No choice selected.
    virtual void clearChoiceSelection() = 0;
    // The caption over the choices: the current question's subject.
    virtual QString answersCaption() const = 0;
    virtual void setAnswersCaption(const QString& caption) = 0;
    // The question number and the clock.
    virtual void setNumberLabel(const QString& text) = 0;
    virtual void setTimeLabel(const QString& text) = 0;
    // Who is tested.
    virtual void showExaminee(const Examinee& examinee) = 0;
    // The progress bar: answered questions.
    virtual void setProgressMaximum(int maximum) = 0;
    virtual int progressPosition() const = 0;
    virtual void setProgressPosition(int position) = 0;
    // The answer and postpone buttons.
    virtual void setNextEnabled(bool enabled) = 0;
    virtual void setPrevEnabled(bool enabled) = 0;
    // The one-second timer of the exam clock.
    virtual void stopClock() = 0;
    // Whether the test screen is shown (the clock's warning and end act only then).
    virtual bool isTestShown() const = 0;
    // The hand-over at the end (the results are made in between, see ExamEvents::onGraded): the
    // test screen is hidden, the results are shown.
    virtual void hideTest() = 0;
    virtual void showResults() = 0;
};

// A view that shows nothing: a sitting that is not on screen, or the base of a view that shows
// only part of the test screen (the office's preview of a question overrides what it shows).
class NullTestView : public TestView
{
public:
    explicit NullTestView(bool shown = false) : m_shown(shown) {}

    std::shared_ptr<const TextSource> applyLanguage(const QString&) override { return {}; }
    void clearQuestion() override {}
    void addQuestionLine(const QString&) override {}
    void setChoiceCaption(int, const QString&) override {}
    void setChoiceVisible(int, bool) override {}
    int chosenAnswer() const override { return 0; }
    void clearChoiceSelection() override {}
    QString answersCaption() const override { return {}; }
    void setAnswersCaption(const QString&) override {}
    void setNumberLabel(const QString&) override {}
    void setTimeLabel(const QString&) override {}
    void showExaminee(const Examinee&) override {}
    void setProgressMaximum(int) override {}
    int progressPosition() const override { return 0; }
    void setProgressPosition(int) override {}
    void setNextEnabled(bool) override {}
    void setPrevEnabled(bool) override {}
    void stopClock() override {}
    bool isTestShown() const override { return m_shown; }
    void hideTest() override {}
    void showResults() override {}

private:
    bool m_shown;
};

} // namespace kevo
