#pragma once

#include "core/examstate.h"
#include "core/messageboxes.h"
#include "core/randomsource.h"
#include "core/testview.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace kevo {

// What composition reads from the registration screen.
struct Registration
{
    bool kz = true;          // the Kazakh language button is selected
    QString EdSerName;       // raw texts of the four edits (trimmed by composition)
    QString EdName;
    QString EdLastName;
    QString EdDolzhnost;
    QString cbbZvanie;       // selected rank text, unchanged
    int cbbZvanieIndex = -1; // selected rank position, -1 when none
};

// The logic of one test screen: composition, answering and navigation, the exam clock's count.
// Holds the ExamState; reaches the screen only through TestView and the boxes through
// MessageBoxes. One instance per test.
class ExamSession
{
public:
    ExamSession(TestView& view, MessageBoxes& boxes, RandomSource& random);

    ExamState& state() { return m_state; }
    const ExamState& state() const { return m_state; }

    // Composition (the test screen's FormCreate): language, counts and clock, progress maximum,
    // storage, drawing, clearing, first question, podschetotvetov, number label, timebegin,
    // examinee labels. programFolder ends in a separator; banks are read from it.
    // Throws Failure on a bank that cannot be read or cut, and on a bank with fewer different
    // questions left to draw than its quota (the message names language, bank, found, needed);
    // the steps done before keep their effect. Never loops without end: a draw that keeps missing
    // (64 times the bank's line count in a row) takes a question uniformly from those still open.
    void FormCreate(const Registration& registration, const QString& programFolder);

    // Answering and navigation.
    void RadioBtn();
    void DoRadioBtn();
    // Index of the next unanswered question in cyclic order from vse + 1 (vse itself last);
    // vse when no question is open.
    int FindOtvechenie() const;
    void ShowCategoryCaption();
    // Both do nothing once the test has ended.
    void btnNextClick();
    void btnPrevClick();
    // Rb1Click .. Rb6Click and Rb1DblClick .. Rb6DblClick: each enables btnNext.
    void RbClick(int choice);

    // The exam clock: one call is one tick of Timer1. Ticks may arrive from inside the clock's own
    // message boxes; the end of the test runs once only, whichever path reaches it first.
    void Timer1Timer();
    // The hidden exit button: stop, hide, create, show (once; nothing after the test has ended).
    void BitBtn1Click();

    // Whether the test has ended: the last answer, the time-up or the exit button has begun the
    // hand-over to the results screen. timeend holds the moment of that end.
    bool finished() const { return m_finished; }

    // The clock label text "H:M:S" without leading zeros.
    static QString clockText(qint32 hours, qint32 minutes, qint32 seconds);

    // The time text stored in timebegin and timeend (the system's long time of the current time
    // of day by default); tests replace it.
    std::function<QString()> timeText;

private:
    QString readText(const QString& key, const QString& defaultValue) const;
    // Draws the category's quota from its loaded bank into blocks s, s + 1, ...
    void drawCategory(const Category& category, const QStringList& lines, int& s, QSet<QString>& placed);
    // The block on screen, or nullptr before a composition has placed one.
    const QuestionBlock* currentBlock() const;
    // Stops the clock and passes to the results screen; hideFirst hides the test screen before
    // the results screen is made (clock and exit button), else after (last answer). A failure
    // while the results screen is made is reported through MessageBoxes::error and the hand-over
    // goes on to show it.
    void handOver(bool hideFirst);

    TestView& m_view;
    MessageBoxes& m_boxes;
    RandomSource& m_random;
    ExamState m_state;
    bool m_finished = false;
};

} // namespace kevo
