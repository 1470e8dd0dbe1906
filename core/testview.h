#pragma once

#include "core/textsource.h"

#include <QString>
#include <memory>

namespace kevo {

// The test screen's operations that the answering logic and the clock need. TfrmTest implements
// it; tests fake it. Choices are numbered 1 to 6 (Rb1 to Rb6, in child order).
class TestView
{
public:
    virtual ~TestView() = default;

    // Applies the language to the screen (translation of its captions) and returns the screen's
    // new reader of the language file.
    virtual std::shared_ptr<const TextSource> ChangeLang(const QString& code) = 0;

    // mem_vopros
    virtual void clearQuestion() = 0;
    virtual void addQuestionLine(const QString& line) = 0;
    // Rb1 .. Rb6
    virtual void setChoiceCaption(int choice, const QString& caption) = 0;
    virtual QString choiceCaption(int choice) const = 0;
    virtual void setChoiceVisible(int choice, bool visible) = 0;
    virtual bool choiceSelected(int choice) const = 0;
    virtual void clearChoiceSelection(int choice) = 0;
    // grpRb
    virtual QString answersCaption() const = 0;
    virtual void setAnswersCaption(const QString& caption) = 0;
    // lblNumberQuestion, lblTime
    virtual void setNumberLabel(const QString& text) = 0;
    virtual void setTimeLabel(const QString& text) = 0;
    // grpInfo labels: surname, name, patronymic, rank, position
    virtual void setExamineeLabels(const QString& serName, const QString& name, const QString& lastName,
                                   const QString& zvanie, const QString& dolzhnost) = 0;
    // ProgBar
    virtual void setProgressMaximum(int maximum) = 0;
    virtual int progressPosition() const = 0;
    virtual void setProgressPosition(int position) = 0;
    // btnNext, btnPrev
    virtual void setNextEnabled(bool enabled) = 0;
    virtual void setPrevEnabled(bool enabled) = 0;
    // Timer1
    virtual void stopTimer() = 0;
    // Whether the test screen is shown (the clock's warning and end act only then).
    virtual bool isTestShown() const = 0;
    // Hand-over: make the results screen (its creation grades and writes the outputs), hide the
    // test screen, show the results screen.
    virtual void createResults() = 0;
    virtual void hideTest() = 0;
    virtual void showResults() = 0;
};

} // namespace kevo
