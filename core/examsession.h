#pragma once

#include "core/bank.h"
#include "core/clock.h"
#include "core/examevents.h"
#include "core/examrecord.h"
#include "core/messageboxes.h"
#include "core/randomsource.h"
#include "core/testview.h"
#include "core/textsource.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace kevo {

// What the registration screen hands to composition.
struct Registration
{
    bool kazakh = true; // the Kazakh language is chosen
    QString surname;    // the raw texts of the four edits (trimmed by composition)
    QString name;
    QString patronymic;
    QString position;
    QString rankText;   // the chosen rank as the list shows it
    int rankIndex = -1; // its position in the list, -1 when none
};

// One examination: composition, answering and navigation, the exam clock's count, the end. Owns
// the ExamRecord and alone changes it; reaches the test screen only through TestView, the boxes
// through MessageBoxes, the time of day through Clock.
class ExamSession
{
public:
    ExamSession(TestView& view, MessageBoxes& boxes, RandomSource& random,
                const Clock& clock = Clock::system());

    const ExamRecord& record() const { return m_record; }
    // The listener told of answers, postponements, the clock and the end; null for none. It
    // must outlive the session or be replaced by null first.
    void setEvents(ExamEvents* events) { m_events = events; }
    // The test language's texts (the screen's reader of the language file), once composed.
    const std::shared_ptr<const TextSource>& texts() const { return m_texts; }

    // Composition: language, counts and clock (testLengthSeconds), progress maximum, drawing, the first
    // question, start time, examinee. programFolder ends in a separator; banks are read from it.
    // Throws Failure on a bank that cannot be read or cut, and on a bank with fewer different
    // questions left to draw than its quota (the message names language, bank, found, needed).
    // Never loops without end: a draw that keeps missing (64 times the bank's line count in a
    // row) takes a question uniformly from those still open. Each question is drawn after a
    // reseed of the generator.
    void compose(const Registration& registration, const QString& programFolder);
    // The same with the banks taken from `banks` (the installed ones, or banks in memory).
    void compose(const Registration& registration, const BankSource& banks);

    // The version of the office's signed bank set the composed test was drawn from (empty: none).
    void setBankSet(const QString& version) { m_record.bankSet = version; }

    // Takes up an examination where it stood (a sitting resumed after an interruption): the same
    // questions in the same order, the answers given, the question that was on screen, the time
    // that was left. The record must come from a composed test that has not ended.
    void resume(const ExamRecord& record);

    // Shows the current question: its text, its answers on choices 2 onwards, none selected.
    void showQuestion();
    // Keeps the chosen answer as the current question's answer: the slot the view reports, with
    // that slot's text and marker.
    void recordAnswer();
    // The next unanswered question in cyclic order after the current one (the current one last);
    // the current one when none is open.
    int nextOpenQuestion() const;
    // Sets the answers' caption to the current question's subject.
    void showSubjectCaption();

    // The answer button: keeps the answer, counts it, moves on or ends the test. Nothing once the
    // test has ended.
    void answer();
    // The postpone button: moves on to the next open question. Nothing once the test has ended.
    void postpone();
    // A click or double click on a choice: the answer button becomes usable.
    void choiceClicked(int choice);

    // One tick of the exam clock. Ticks may arrive from inside the clock's own message boxes;
    // the warning comes at 0:05:00, the end at 0:00:00, once.
    void tick();
    // Sets the clock's count in seconds (a test resumed with the time that was left) and shows it.
    void setClock(qint32 secondsLeft);
    // The hidden exit button: ends the test at once (nothing after the test has ended).
    void exitNow();

    // Ends a resumed test where it stands (the supervisor's choice after an interruption): the
    // unanswered questions count as not right.
    void endAsItStood();

    // Whether the test has ended (last answer, time up or exit button): from then on the record
    // is graded and holds its end time and date.
    bool finished() const { return m_finished; }

protected:
    // The record itself, for tests that set up a situation directly.
    ExamRecord& mutableRecord() { return m_record; }

private:
    QString readText(const QString& key, const QString& defaultValue) const;
    // Draws the category's quota from its loaded bank into the blocks from next on.
    void drawCategory(const Category& category, const QStringList& lines, int& next, QSet<QString>& placed);
    // The block on screen, or nullptr before a composition has placed one.
    const QuestionBlock* currentBlock() const;
    QString timeNow() const;
    // Ends the test: end time, date, grading; stops the clock, has the results made
    // (ExamEvents::onGraded) and hands over to them. hideFirst hides the test screen before the
    // results are made (clock and exit button), else after (last answer). A failure while the
    // results are made is reported through MessageBoxes::error and the hand-over goes on.
    void finish(bool hideFirst, EndReason reason);

    TestView& m_view;
    MessageBoxes& m_boxes;
    RandomSource& m_random;
    const Clock& m_clock;
    ExamEvents* m_events = nullptr;
    std::shared_ptr<const TextSource> m_texts;
    ExamRecord m_record;
    int m_shownAnswerCount = 0; // answers of the question on screen
    bool m_finished = false;
};

} // namespace kevo
