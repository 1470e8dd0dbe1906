#pragma once

// Stand-ins for the test screen, the message boxes, the generator and the language file, for
// driving the examination core without widgets. Free of GoogleTest so the benchmarks use them too.

#include "core/clock.h"
#include "core/examevents.h"
#include "core/messageboxes.h"
#include "core/randomsource.h"
#include "core/testview.h"
#include "core/textsource.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kevo::testing {

// Texts by (section, key); a missing pair gives the default.
class MapTextSource : public TextSource
{
public:
    void set(const QString& section, const QString& key, const QString& value)
    {
        m_values[{section, key}] = value;
    }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override
    {
        const auto it = m_values.constFind({section, key});
        return it == m_values.constEnd() ? defaultValue : *it;
    }

private:
    QHash<QPair<QString, QString>, QString> m_values;
};

// The test screen as plain fields. Choice k (answer k, 1 to 5) is held at index k (index 0
// unused). The hand-over steps are recorded in `steps` in the order they arrive, the results'
// making among them (as the session's listener, when set as one); hideTest makes isTestShown()
// false.
class FakeTestView : public TestView, public ExamEvents
{
public:
    std::shared_ptr<MapTextSource> texts = std::make_shared<MapTextSource>();
    QStringList langCodes; // every applyLanguage call

    QStringList question;
    std::array<QString, 6> caption{};
    std::array<bool, 6> visible{};
    std::array<bool, 6> selected{};
    QString answersCaptionText = QStringLiteral("Варианты ответов:");
    QString numberLabel = QStringLiteral("lblNumberQuestion");
    QString timeLabel = QStringLiteral("00");
    QStringList examinee; // surname, name, patronymic, rank, position
    int progressMax = 0;
    int progressPos = 0;
    bool nextEnabled = false; // the design: disabled at start
    bool prevEnabled = true;
    bool timerRunning = true;
    bool shown = true;
    QStringList steps;                   // "stopClock", "makeResults", "hideTest", "showResults"
    std::function<void()> onMakeResults; // runs inside makeResults

    std::shared_ptr<const TextSource> applyLanguage(const QString& code) override
    {
        langCodes << code;
        return texts;
    }
    void clearQuestion() override { question.clear(); }
    void addQuestionLine(const QString& line) override { question << line; }
    void setChoiceCaption(int choice, const QString& text) override { caption.at(choice) = text; }
    QString choiceCaption(int choice) const { return caption.at(choice); }
    void setChoiceVisible(int choice, bool v) override { visible.at(choice) = v; }
    int chosenAnswer() const override
    {
        for (int k = 1; k <= 5; ++k) {
            if (selected.at(k))
                return k;
        }
        return 0;
    }
    void clearChoiceSelection() override { selected.fill(false); }
    QString answersCaption() const override { return answersCaptionText; }
    void setAnswersCaption(const QString& text) override { answersCaptionText = text; }
    void setNumberLabel(const QString& text) override { numberLabel = text; }
    void setTimeLabel(const QString& text) override { timeLabel = text; }
    void showExaminee(const Examinee& e) override
    {
        examinee = QStringList{e.surname, e.name, e.patronymic, e.rankText, e.position};
    }
    void setProgressMaximum(int maximum) override { progressMax = maximum; }
    int progressPosition() const override { return progressPos; }
    void setProgressPosition(int position) override { progressPos = std::min(position, progressMax); }
    void setNextEnabled(bool enabled) override { nextEnabled = enabled; }
    void setPrevEnabled(bool enabled) override { prevEnabled = enabled; }
    void stopClock() override
    {
        timerRunning = false;
        steps << QStringLiteral("stopClock");
    }
    bool isTestShown() const override { return shown; }
    // ExamEvents: only the results' making is recorded.
    void onAnswered(int, const GivenAnswer&, int) override {}
    void onPostponed(int, int) override {}
    void onTimeLeft(int) override {}
    void onEnded(EndReason, int, const QString&) override {}
    void onGraded() override
    {
        steps << QStringLiteral("makeResults");
        if (onMakeResults)
            onMakeResults();
    }
    void hideTest() override
    {
        shown = false;
        steps << QStringLiteral("hideTest");
    }
    void showResults() override { steps << QStringLiteral("showResults"); }

    // The shown choices, in choice order.
    std::vector<int> shownChoices() const
    {
        std::vector<int> out;
        for (int k = 1; k <= 5; ++k) {
            if (visible.at(k))
                out.push_back(k);
        }
        return out;
    }
    // Selects one choice as a radio group does (the others lose their selection).
    void select(int choice)
    {
        selected.fill(false);
        selected.at(choice) = true;
    }
    // The shown choice with this caption, or 0.
    int choiceWithCaption(const QString& text) const
    {
        for (int k = 1; k <= 5; ++k) {
            if (visible.at(k) && caption.at(k) == text)
                return k;
        }
        return 0;
    }
};

// Records every box. While a box is "open", whileOpen (when set) runs with the box's index in
// `boxes`, as the real event loop delivers clock ticks during a modal box.
// A clock whose time of day moves on by one second at every reading, from 10:00:00; its date is
// 16 December 2026.
class SteppingClock : public Clock
{
public:
    QTime timeOfDay() const override { return QTime(10, 0, 0).addSecs(++readings); }
    QDate today() const override { return QDate(2026, 12, 16); }
    // The time of day of a reading, counted from 1.
    static QTime reading(int n) { return QTime(10, 0, 0).addSecs(n); }

    mutable int readings = 0;
};

class FakeBoxes : public MessageBoxes
{
public:
    struct Box
    {
        QString kind; // "information" or "error"
        QString caption;
        QString text;
    };
    std::vector<Box> boxes;
    std::function<void(size_t index)> whileOpen;

    void information(const QString& caption, const QString& text) override
    {
        boxes.push_back({QStringLiteral("information"), caption, text});
        if (whileOpen)
            whileOpen(boxes.size() - 1);
    }
    void error(const QString& text) override
    {
        boxes.push_back({QStringLiteral("error"), QString(), text});
        if (whileOpen)
            whileOpen(boxes.size() - 1);
    }
};

// A repeatable generator: each reseed starts a new, fixed stream (seed, seed + 1, ...). Counts
// its reseeds and its draws.
class FixedRandom : public RandomSource
{
public:
    explicit FixedRandom(quint32 seed = 12345) : m_seed(seed), m_engine(seed) {}
    void reseed() override { m_engine.seed(m_seed + ++m_reseeds); }
    quint32 below(quint32 n) override
    {
        ++m_draws;
        return std::uniform_int_distribution<quint32>(0, n - 1)(m_engine);
    }
    quint32 reseeds() const { return m_reseeds; }
    quint64 draws() const { return m_draws; }

private:
    quint32 m_seed;
    quint32 m_reseeds = 0;
    quint64 m_draws = 0;
    std::mt19937 m_engine;
};

// A generator that always gives the same number (clamped to the range): it hits one line only.
class ConstantRandom : public RandomSource
{
public:
    explicit ConstantRandom(quint32 value) : m_value(value) {}
    void reseed() override {}
    quint32 below(quint32 n) override { return std::min(m_value, n - 1); }

private:
    quint32 m_value;
};

// One question as a bank holds it: tag line, question line, answer lines with their markers.
struct BankQuestion
{
    QString tagLine;
    QString question;
    QStringList answers;
};

// The decoded lines of a bank: each question followed by its terminator line.
inline QStringList bankLines(const std::vector<BankQuestion>& questions)
{
    QStringList lines;
    for (const BankQuestion& q : questions) {
        lines << q.tagLine << q.question << q.answers << QStringLiteral("\\/");
    }
    return lines;
}

// The bank file text of decoded lines: every UTF-16 code unit of the lines joined with CR LF
// becomes "x" + four hex digits + "y", all on one line.
inline QByteArray encodeBank(const QStringList& lines)
{
    static const char digits[] = "0123456789abcdef";
    const QString text = lines.join(QStringLiteral("\r\n"));
    QByteArray out;
    out.reserve(text.size() * 6);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out += 'x';
        out += digits[(u >> 12) & 0xF];
        out += digits[(u >> 8) & 0xF];
        out += digits[(u >> 4) & 0xF];
        out += digits[u & 0xF];
        out += 'y';
    }
    return out;
}

// Writes programFolder + "subdivision/<lang>/<key>.tst".
inline bool writeBank(const QString& programFolder, const QString& lang, const QString& key,
                      const QStringList& lines)
{
    const QString folder = programFolder + QStringLiteral("subdivision/") + lang;
    if (!QDir().mkpath(folder))
        return false;
    QFile file(folder + QLatin1Char('/') + key + QStringLiteral(".tst"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(encodeBank(lines)) >= 0;
}

// count questions of one subject: "<tag> <i>", "<key> вопрос <i>", 2 to 5 answers of which one
// reads "верно ..." and carries "+", the others "неверно ..." with "-".
inline std::vector<BankQuestion> subjectQuestions(const QString& tag, const QString& key, int count,
                                                  int first = 0)
{
    std::vector<BankQuestion> out;
    for (int i = first; i < first + count; ++i) {
        BankQuestion q;
        q.tagLine = tag + QLatin1Char(' ') + QString::number(i);
        q.question = key + QStringLiteral(" вопрос ") + QString::number(i);
        const int answers = 2 + i % 4;
        for (int a = 0; a < answers; ++a) {
            q.answers << (a == i % answers ? QStringLiteral("+верно %1 %2").arg(key).arg(i)
                                           : QStringLiteral("-неверно %1 %2 %3").arg(key).arg(i).arg(a));
        }
        out.push_back(q);
    }
    return out;
}

} // namespace kevo::testing
