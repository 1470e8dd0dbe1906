#include "core/examsession.h"

#include "core/category.h"
#include "core/examinee.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "platform/textrules.h"

#include <QTime>

#include <algorithm>
#include <exception>

namespace kevo {

namespace {

constexpr int choiceCount = 6;

// How many attempts in a row may miss before a draw takes a question directly from the open
// ones: a multiple of the bank's line count, so a generator that works misses this often only
// with a probability of about e^-64.
constexpr quint64 missesPerLine = 64;

} // namespace

ExamSession::ExamSession(TestView& view, MessageBoxes& boxes, RandomSource& random)
    : timeText([this] { return longTimeText(QTime::currentTime(), m_state.str_lang); }), m_view(view),
      m_boxes(boxes),
      m_random(random)
{
}

QString ExamSession::clockText(qint32 hours, qint32 minutes, qint32 seconds)
{
    // Formatted by hand: the label is rewritten every second, and QString::arg parses its pattern.
    char16_t text[3 * 12];
    qsizetype length = 0;
    const auto append = [&](qint32 value) {
        quint32 magnitude = value < 0 ? 0u - static_cast<quint32>(value) : static_cast<quint32>(value);
        if (value < 0)
            text[length++] = u'-';
        char16_t digits[10];
        int count = 0;
        do {
            digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0)
            text[length++] = digits[--count];
    };
    append(hours);
    text[length++] = u':';
    append(minutes);
    text[length++] = u':';
    append(seconds);
    return QString(reinterpret_cast<const QChar*>(text), length);
}

QString ExamSession::readText(const QString& key, const QString& defaultValue) const
{
    if (!m_state.LangIniFile)
        return defaultValue;
    return m_state.LangIniFile->ReadString(m_state.str_lang, key, defaultValue);
}

const QuestionBlock* ExamSession::currentBlock() const
{
    if (m_state.vse < 0 || m_state.vse >= m_state.voprosi_block.size())
        return nullptr;
    return &m_state.voprosi_block[m_state.vse];
}

// ---------------------------------------------------------------------------------------------
// Composition

void ExamSession::FormCreate(const Registration& registration, const QString& programFolder)
{
    ExamState& st = m_state;

    st.str_lang = registration.kz ? QStringLiteral("kz") : QStringLiteral("ru");
    st.ProgramPath = programFolder;
    st.LangIniFile = m_view.ChangeLang(st.str_lang);

    for (const Category& c : categories()) {
        st.countOf(c.id) = c.count;
        st.resultOf(c.id) = 0;
    }
    st.Hours = 1;
    st.Minutes = 10;
    st.Seconds = 0;

    const int n = st.N();
    m_view.setProgressMaximum(n);
    st.allocate();

    int s = 0;
    QSet<QString> placed;
    placed.reserve(n);
    for (const Category& c : categories()) {
        const QStringList lines = loadBank(programFolder, st.str_lang, c);
        drawCategory(c, lines, s, placed);
    } // each bank's lines are released before the next is read

    std::fill(st.otvechenie.begin(), st.otvechenie.begin() + n, quint8(0));
    std::fill(st.result.begin(), st.result.end(), 0);
    st.vse = 0;
    ShowCategoryCaption();
    RadioBtn();
    st.podschetotvetov = 0;
    m_view.setNumberLabel(QString::number(st.vse + 1));
    st.timebegin = timeText ? timeText() : QString();
    m_view.setExamineeLabels(trimControl(registration.EdSerName), trimControl(registration.EdName),
                             trimControl(registration.EdLastName), registration.cbbZvanie,
                             trimControl(registration.EdDolzhnost));
}

void ExamSession::drawCategory(const Category& category, const QStringList& lines, int& s,
                               QSet<QString>& placed)
{
    const int quota = m_state.countOf(category.id);
    const qsizetype lineCount = lines.size();
    const auto isOpenTagLine = [&](qsizetype g) {
        return g + 1 < lineCount && lines[g].contains(category.tag) && !placed.contains(lines[g + 1]);
    };

    // The different questions still open decide whether the quota can be met at all; counting
    // stops once the quota is reached, so only a short bank is read to its end here.
    QSet<QString> open;
    for (qsizetype g = 0; g + 1 < lineCount && open.size() < quota; ++g) {
        if (isOpenTagLine(g))
            open.insert(lines[g + 1]);
    }
    if (open.size() < quota) {
        throw Failure(readText(QStringLiteral("bankShort"),
                               QStringLiteral("В банке вопросов \"%1\" (язык %2) недостаточно вопросов с "
                                              "меткой %3: найдено %4, нужно %5. Повторы и вопросы, уже "
                                              "выбранные из других банков, не засчитываются."))
                          .arg(bankRelativePath(m_state.str_lang, category), m_state.str_lang, category.tag)
                          .arg(open.size())
                          .arg(quota));
    }
    open.clear();

    const quint64 missLimit = missesPerLine * static_cast<quint64>(lineCount);
    for (int q = 0; q < quota; ++q) {
        m_random.reseed();
        qsizetype g = -1;
        for (quint64 attempt = 0; attempt < missLimit; ++attempt) {
            const qsizetype pick = m_random.below(static_cast<quint32>(lineCount));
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
            const quint32 k = m_random.below(static_cast<quint32>(candidates.size()));
            g = candidates[std::min<qsizetype>(k, candidates.size() - 1)];
        }
        QuestionBlock block = cutBlock(lines, static_cast<int>(g));
        placed.insert(block.question());
        m_state.voprosi_block[s] = std::move(block);
        ++s;
    }
}

// ---------------------------------------------------------------------------------------------
// Answering and navigation

void ExamSession::RadioBtn()
{
    for (int choice = 1; choice <= choiceCount; ++choice)
        m_view.setChoiceVisible(choice, false);
    const QuestionBlock* block = currentBlock();
    if (!block)
        return;
    m_state.schetvarotvetov = block->answerCount();
    m_view.clearQuestion();
    m_view.addQuestionLine(block->question());
    for (int k = 1; k <= m_state.schetvarotvetov && k + 1 <= choiceCount; ++k) {
        m_view.setChoiceCaption(k + 1, block->answerText(k));
        m_view.setChoiceVisible(k + 1, true);
    }
    for (int choice = 1; choice <= choiceCount; ++choice)
        m_view.clearChoiceSelection(choice);
}

void ExamSession::DoRadioBtn()
{
    const QuestionBlock* block = currentBlock();
    if (!block)
        return;
    int selected = 0;
    for (int choice = 1; choice <= choiceCount && selected == 0; ++choice) {
        if (m_view.choiceSelected(choice))
            selected = choice;
    }
    if (selected == 0)
        return;
    const QString caption = m_view.choiceCaption(selected);
    for (int k = 1; k <= m_state.schetvarotvetov && k + 1 < 8; ++k) {
        if (block->answerText(k) == caption) {
            if (block->isCorrect(k))
                m_state.result[m_state.vse] = 1;
            m_state.Result_block[m_state.vse] = caption;
            return;
        }
    }
}

int ExamSession::FindOtvechenie() const
{
    const int n = m_state.N();
    if (m_state.otvechenie.size() < n)
        return m_state.vse;
    int i = m_state.vse;
    for (int step = 0; step < n; ++step) {
        ++i;
        if (i >= n)
            i = 0;
        if (m_state.otvechenie[i] == 0)
            return i;
    }
    return m_state.vse;
}

void ExamSession::ShowCategoryCaption()
{
    const QuestionBlock* block = currentBlock();
    if (!block)
        return;
    if (const Category* c = categoryOfLine(block->tagLine()))
        m_view.setAnswersCaption(readText(c->languageKey(), m_view.answersCaption()));
}

void ExamSession::btnNextClick()
{
    if (m_finished || !currentBlock())
        return;
    ExamState& st = m_state;
    m_view.setNextEnabled(false);
    DoRadioBtn();
    if (st.result[st.vse] == 1) {
        if (const Category* c = categoryOfLine(st.voprosi_block[st.vse].tagLine()))
            ++st.resultOf(c->id);
    }
    m_view.setProgressPosition(m_view.progressPosition() + 1);
    st.otvechenie[st.vse] = 1;
    ++st.podschetotvetov;
    const int n = st.N();
    if (st.podschetotvetov >= n) {
        m_finished = true;
        st.timeend = timeText ? timeText() : QString();
        handOver(false);
    } else {
        st.vse = FindOtvechenie();
    }
    ShowCategoryCaption();
    m_view.setNumberLabel(QString::number(st.vse + 1));
    if (st.podschetotvetov >= n - 1)
        m_view.setPrevEnabled(false);
    RadioBtn();
}

void ExamSession::btnPrevClick()
{
    if (m_finished || !currentBlock())
        return;
    m_state.vse = FindOtvechenie();
    ShowCategoryCaption();
    m_view.setNumberLabel(QString::number(m_state.vse + 1));
    RadioBtn();
    m_view.setNextEnabled(false);
}

void ExamSession::RbClick(int /*choice*/)
{
    m_view.setNextEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Exam clock and the ends of the test

void ExamSession::Timer1Timer()
{
    ExamState& st = m_state;
    --st.Seconds;
    if (st.Seconds < 0) {
        --st.Minutes;
        st.Seconds = 59;
    }
    if (st.Minutes < 0) {
        --st.Hours;
        st.Minutes = 59;
    }

    // Ticks go on while the boxes below are open, so every test reads the clock afresh.
    if (!m_finished && st.Hours == 0 && st.Minutes == 5 && st.Seconds == 0 && m_view.isTestShown()) {
        m_boxes.information(readText(QStringLiteral("testendtitle"), QStringLiteral("Выход")),
                            readText(QStringLiteral("fiveminutes"), QStringLiteral("Осталось 5 минут!!!")));
    }
    if (!m_finished && st.Hours == 0 && st.Minutes == 0 && st.Seconds == 0 && m_view.isTestShown()) {
        m_finished = true;
        st.timeend = timeText ? timeText() : QString();
        m_boxes.information(readText(QStringLiteral("testendtitle"), QStringLiteral("Внимание")),
                            readText(QStringLiteral("testend"), QStringLiteral("Ваше время закончилось")));
        handOver(true);
    }
    m_view.setTimeLabel(clockText(st.Hours, st.Minutes, st.Seconds));
}

void ExamSession::BitBtn1Click()
{
    if (m_finished)
        return;
    m_finished = true;
    m_state.timeend = timeText ? timeText() : QString();
    handOver(true);
}

void ExamSession::handOver(bool hideFirst)
{
    m_finished = true;
    m_view.stopTimer();
    if (hideFirst)
        m_view.hideTest();
    // A results screen that fails while it builds still exists and is shown; its failure is
    // reported and the hand-over goes on.
    try {
        m_view.createResults();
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
