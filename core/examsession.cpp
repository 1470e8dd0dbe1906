/*
 * Runs one test from the drawing of its questions to the showing of its results. The state lives
 * in m_record, which compose() fills from the banks or resume() takes from an earlier record;
 * after that, answers, postponements and clock ticks change it and the view is redrawn from it.
 * The ways to end meet in finish(), which tells the listener, grades the record and hands over to
 * the results. m_finished makes later answers, postponements and exits do nothing. The listener
 * hears of an answer or a postponement before the current question moves on.
 */
#include "core/examsession.h"

#include "core/category.h"
#include "core/examinee.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "core/verdicts.h"
#include "platform/textrules.h"

#include <QTime>

#include <algorithm>
#include <exception>

namespace kevo {

namespace {

// Answers a block holds at most, and so the choices the screen offers.
constexpr int choiceCount = 5;

// The texts of a session that was never composed: every read gives its default.
class NoTexts : public TextSource
{
public:
    QString ReadString(const QString&, const QString&, const QString& defaultValue) const override
    {
        return defaultValue;
    }
};

// How many attempts in a row may miss before a draw takes a question directly from the open
// ones: a multiple of the bank's line count, so a generator that works misses this often only
// with a probability of about e^-64.
constexpr quint64 missesPerLine = 64;

} // namespace

ExamSession::ExamSession(TestView& view, MessageBoxes& boxes, RandomSource& random, const Clock& clock)
    : m_view(view), m_boxes(boxes), m_random(random), m_clock(clock)
{
}

QString ExamSession::timeNow() const
{
    return longTimeText(m_clock.timeOfDay(), m_record.language);
}

QString ExamSession::readText(const QString& key, const QString& defaultValue) const
{
    if (!m_texts)
        return defaultValue;
    return m_texts->ReadString(m_record.language, key, defaultValue);
}

const QuestionBlock* ExamSession::currentBlock() const
{
    // A session without drawn questions also fails this test, since index 0 is not below size 0.
    // Callers take the nullptr as "nothing to show or answer".
    if (m_record.currentQuestion < 0 || m_record.currentQuestion >= m_record.questions.size())
        return nullptr;
    return &m_record.questions[m_record.currentQuestion];
}

// ---------------------------------------------------------------------------------------------
// Composition

void ExamSession::compose(const Registration& registration, const QString& programFolder)
{
    compose(registration, InstalledBanks(programFolder));
}

void ExamSession::compose(const Registration& registration, const BankSource& banks)
{
    ExamRecord& r = m_record;

    r.language = registration.kazakh ? QStringLiteral("kz") : QStringLiteral("ru");
    // The language and its texts come before the banks are read, because the message for a short
    // bank is worded through them.
    m_texts = m_view.applyLanguage(r.language);

    for (const Category& c : categories()) {
        r.questionCount(c.id) = c.count;
        r.rightCount(c.id) = 0;
    }
    r.secondsLeft = testLengthSeconds;

    const int n = r.questionTotal();
    m_view.setProgressMaximum(n);
    // The counts must be set by now, as they size the arrays: five subjects of 10 and one of 20
    // make 70 places, which drawCategory fills by index.
    r.allocate();

    int next = 0;
    // One set serves all six subjects, so a question text that occurs in two banks can enter the
    // test only once.
    QSet<QString> placed;
    placed.reserve(n);
    for (const Category& c : categories()) {
        const QStringList lines = banks.bankLines(r.language, c);
        drawCategory(c, lines, next, placed);
    } // each bank's lines are released before the next is read

    r.currentQuestion = 0;
    showSubjectCaption();
    showQuestion();
    r.answeredCount = 0;
    m_view.setNumberLabel(QString::number(r.currentQuestion + 1));
    r.startTime = timeNow();
    r.examinee = Examinee::fromEntries(registration.surname, registration.name, registration.patronymic,
                                       registration.position, registration.rankText, registration.rankIndex);
    m_view.showExaminee(r.examinee);
}

void ExamSession::resume(const ExamRecord& record)
{
    m_record = record;
    m_finished = false;
    m_texts = m_view.applyLanguage(m_record.language);
    const int n = m_record.questionTotal();
    m_view.setProgressMaximum(n);
    m_view.setProgressPosition(m_record.answeredCount);
    showSubjectCaption();
    showQuestion();
    m_view.setNumberLabel(QString::number(m_record.currentQuestion + 1));
    m_view.setNextEnabled(false);
    // Postponing needs another open question to go to. Of 70 questions, 68 answered leave two open
    // and the button on; 69 leave one and turn it off, as answer() does.
    m_view.setPrevEnabled(m_record.answeredCount < n - 1);
    m_view.showExaminee(m_record.examinee);
    setClock(m_record.secondsLeft);
}

void ExamSession::drawCategory(const Category& category, const QStringList& lines, int& next,
                               QSet<QString>& placed)
{
    const int quota = m_record.questionCount(category.id);
    const qsizetype lineCount = lines.size();
    // A question is known by its text, the line after the tag. A tag on the bank's last line has
    // no such text and does not count as open.
    const auto isOpenTagLine = [&](qsizetype g) {
        return g + 1 < lineCount && lines[g].contains(category.tag) && !placed.contains(lines[g + 1]);
    };

    // The different questions still open decide whether the quota can be met at all; counting
    // stops once the quota is reached, so only a short bank is read to its end here.
    QSet<QString> open;
    // Repeats count once: 12 tag lines that hold 9 different questions give 9, which is short of a
    // quota of 10.
    for (qsizetype g = 0; g + 1 < lineCount && open.size() < quota; ++g) {
        if (isOpenTagLine(g))
            open.insert(lines[g + 1]);
    }
    if (open.size() < quota) {
        throw Failure(readText(QStringLiteral("bankShort"),
                               QStringLiteral("В банке вопросов \"%1\" (язык %2) недостаточно вопросов с "
                                              "меткой %3: найдено %4, нужно %5. Повторы и вопросы, уже "
                                              "выбранные из других банков, не засчитываются."))
                          .arg(bankRelativePath(m_record.language, category), m_record.language, category.tag,
                               QString::number(open.size()), QString::number(quota)));
    }
    open.clear();

    // For a bank of 700 lines this allows 44800 attempts for each question; the count is 64 bits
    // wide so that the product cannot overflow.
    const quint64 missLimit = missesPerLine * static_cast<quint64>(lineCount);
    for (int q = 0; q < quota; ++q) {
        m_random.reseed();
        qsizetype g = -1;
        for (quint64 attempt = 0; attempt < missLimit; ++attempt) {
            const qsizetype pick = m_random.below(static_cast<quint32>(lineCount));
            // A miss is drawn again instead of moving to the nearest tag line, which would favour
            // a question that follows a long block. The range test keeps a generator that returns
            // its bound or more from reading past the end.
            if (pick >= lineCount || !lines[pick].contains(category.tag))
                continue;
            if (pick + 1 < lineCount && placed.contains(lines[pick + 1]))
                continue;
            g = pick;
            break;
        }
        if (g < 0) {
            // The generator keeps missing: take one of the open tag lines, all equally likely.
            QVector<qsizetype> candidates;
            for (qsizetype i = 0; i < lineCount; ++i) {
                if (isOpenTagLine(i))
                    candidates.append(i);
            }
            // The list cannot be empty: at least `quota` different questions were open at the
            // start, and fewer than that have been drawn. The clamp below keeps a generator that
            // returns too large a number inside the list.
            const quint32 k = m_random.below(static_cast<quint32>(candidates.size()));
            g = candidates[std::min<qsizetype>(k, candidates.size() - 1)];
        }
        QuestionBlock block = cutBlock(lines, static_cast<int>(g));
        // The text is noted before the block is moved from, and before the next draw looks for
        // open questions.
        placed.insert(block.question());
        m_record.questions[next] = std::move(block);
        ++next;
    }
}

// ---------------------------------------------------------------------------------------------
// Answering and navigation

void ExamSession::showQuestion()
{
    for (int choice = 1; choice <= choiceCount; ++choice)
        m_view.setChoiceVisible(choice, false);
    const QuestionBlock* block = currentBlock();
    if (!block)
        return;
    // recordAnswer() checks the chosen slot against this count, so it has to belong to the block
    // on screen.
    m_shownAnswerCount = block->answerCount();
    m_view.clearQuestion();
    m_view.addQuestionLine(block->question());
    for (int k = 1; k <= m_shownAnswerCount && k <= choiceCount; ++k) {
        m_view.setChoiceCaption(k, block->answerText(k));
        m_view.setChoiceVisible(k, true);
    }
    m_view.clearChoiceSelection();
}

// Must run while the answered question is still on screen, since showQuestion() clears the
// selection. Without a valid choice the entry keeps slot 0 and a null marker, which is not right,
// yet answer() still counts the question as answered.
void ExamSession::recordAnswer()
{
    const QuestionBlock* block = currentBlock();
    if (!block)
        return;
    const int slot = m_view.chosenAnswer();
    if (slot < 1 || slot > m_shownAnswerCount || slot > choiceCount)
        return;
    GivenAnswer& given = m_record.answers[m_record.currentQuestion];
    given.slot = slot;
    given.text = block->answerText(slot);
    given.marker = block->marker(slot);
}

int ExamSession::nextOpenQuestion() const
{
    if (m_record.answers.size() < m_record.questionTotal())
        return m_record.currentQuestion;
    // The kevo:: is needed, because inside the class the plain name finds this member and not the
    // free function.
    return kevo::nextOpenQuestion(m_record.answeredFlags(), m_record.currentQuestion);
}

void ExamSession::showSubjectCaption()
{
    const QuestionBlock* block = currentBlock();
    if (!block)
        return;
    // When the language has no text for the subject, the caption on screen serves as the default
    // and so stays as it is.
    if (const Category* c = categoryOfLine(block->tagLine()))
        m_view.setAnswersCaption(readText(c->languageKey(), m_view.answersCaption()));
}

void ExamSession::answer()
{
    if (m_finished || !currentBlock())
        return;
    ExamRecord& r = m_record;
    m_view.setNextEnabled(false);
    recordAnswer();
    GivenAnswer& given = r.answers[r.currentQuestion];
    if (given.right()) {
        if (const Category* c = categoryOfLine(r.questions[r.currentQuestion].tagLine()))
            ++r.rightCount(c->id);
    }
    m_view.setProgressPosition(m_view.progressPosition() + 1);
    given.answered = true;
    ++r.answeredCount;
    if (m_events)
        m_events->onAnswered(r.currentQuestion, given, r.secondsLeft);
    const int n = r.questionTotal();
    if (r.answeredCount >= n) {
        // The end time is set before finish(), which passes it to the listener. The current
        // question stays at the last one answered.
        r.endTime = timeNow();
        finish(false, EndReason::LastAnswer);
    } else {
        r.currentQuestion = nextOpenQuestion();
    }
    showSubjectCaption();
    m_view.setNumberLabel(QString::number(r.currentQuestion + 1));
    if (r.answeredCount >= n - 1)
        m_view.setPrevEnabled(false);
    showQuestion();
}

// Nothing is marked in the record: the question stays open and comes round again in cyclic order.
// With questions 1 and 3 of 0 to 3 open, postponing 3 wraps round to 1.
void ExamSession::postpone()
{
    if (m_finished || !currentBlock())
        return;
    if (m_events)
        m_events->onPostponed(m_record.currentQuestion, m_record.secondsLeft);
    m_record.currentQuestion = nextOpenQuestion();
    showSubjectCaption();
    m_view.setNumberLabel(QString::number(m_record.currentQuestion + 1));
    showQuestion();
    m_view.setNextEnabled(false);
}

void ExamSession::choiceClicked(int /*choice*/)
{
    m_view.setNextEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Exam clock and the ends of the test

void ExamSession::tick()
{
    qint32& left = m_record.secondsLeft;
    --left;

    if (!m_finished && m_events && left > 0 && left % 10 == 0)
        m_events->onTimeLeft(left);
    // Ticks go on while the boxes below are open, so every test reads the clock afresh.
    if (!m_finished && left == 5 * 60 && m_view.isTestShown()) {
        m_boxes.information(readText(QStringLiteral("testendtitle"), QStringLiteral("Выход")),
                            readText(QStringLiteral("fiveminutes"), QStringLiteral("Осталось 5 минут!!!")));
    }
    if (!m_finished && left == 0 && m_view.isTestShown()) {
        // Set before the box opens, since ticks and input may arrive while it waits: the end time
        // stays that of the zero count, and no answer or second ending is taken.
        m_finished = true;
        m_record.endTime = timeNow();
        m_boxes.information(readText(QStringLiteral("testendtitle"), QStringLiteral("Внимание")),
                            readText(QStringLiteral("testend"), QStringLiteral("Ваше время закончилось")));
        finish(true, EndReason::TimeUp);
    }
    // `left` refers to the record, so after a box closes this shows the current count, not the one
    // from when the box opened.
    m_view.setTimeLabel(clockText(left));
}

// Only sets the count; the notices belong to tick(). After setClock(301) the next tick reaches 300
// and gives the five-minute notice if the test is shown.
void ExamSession::setClock(qint32 secondsLeft)
{
    m_record.secondsLeft = secondsLeft;
    m_view.setTimeLabel(clockText(secondsLeft));
}

void ExamSession::exitNow()
{
    if (m_finished)
        return;
    m_finished = true;
    m_record.endTime = timeNow();
    finish(true, EndReason::ExitButton);
}

// Questions without an answer stay unanswered, and the end time is the moment of this call, not
// that of the interruption.
void ExamSession::endAsItStood()
{
    if (m_finished)
        return;
    m_finished = true;
    m_record.endTime = timeNow();
    finish(true, EndReason::FinishedAsItStood);
}

// The order matters: the listener learns of the end before grading starts, and onGraded() needs
// the date and verdicts already in the record. hideFirst decides whether the test screen goes
// before the results are made or, after a last answer, stays until they are.
void ExamSession::finish(bool hideFirst, EndReason reason)
{
    m_finished = true;
    m_view.stopClock();
    if (m_events)
        m_events->onEnded(reason, m_record.secondsLeft, m_record.endTime);
    // Taken at the end, so a test begun at 23:30 and ended at 00:20 bears the later day's date.
    m_record.date = m_clock.today();
    // The temporary lives only until this call returns, so gradeRecord must not keep the
    // reference.
    gradeRecord(m_record, m_texts ? *m_texts : static_cast<const TextSource&>(NoTexts()));
    if (hideFirst)
        m_view.hideTest();
    // Results that fail while they are made are reported and the hand-over goes on to show them.
    try {
        if (m_events)
            m_events->onGraded();
    } catch (const Failure& failure) {
        m_boxes.error(failure.message());
    } catch (const std::exception& error) {
        m_boxes.error(QString::fromLocal8Bit(error.what()));
    }
    if (!hideFirst)
        m_view.hideTest();
    m_view.showResults();
}

} // namespace kevo
