/*
 * Judges the decoded lines of one question bank as a test would cut them, and weighs its different
 * questions against the quota. analyseBank runs a Walker over the lines, which goes from block to
 * block and gathers findings, the block count and the different questions in one BankAnalysis; the
 * reader's own check follows only when no error was found. mostTakenByEarlier takes such question
 * lists and works out the worst loss to earlier subjects, the figure quotaShortfall subtracts.
 * Indexes into the lines are 0-based, line numbers in findings 1-based.
 */
#include "banks/bankanalysis.h"

#include "core/failure.h"
#include "core/questionbank.h"
#include "core/questionblock.h"
#include "core/textsource.h"

#include <QHash>
#include <algorithm>

namespace kevo {

namespace {

QString q(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The first of the six tags found in the line other than the category's own, or nullptr.
const Category* foreignTag(const QString& line, const Category& own)
{
    // Categories are told apart by address, so own must be the very object tagOrder() points to; a
    // copy with the same tag would count as foreign.
    for (const Category* c : tagOrder()) {
        if (c != &own && holdsTag(line, *c))
            return c;
    }
    return nullptr;
}

// Serves for one run: nothing clears m_result or m_firstQuestionLine, so a second run() would add
// to the first one's findings. The lines and the category are held by reference and must outlive
// the object.
class Walker
{
    using Kind = BankProblem::Kind;

public:
    Walker(const QStringList& lines, const Category& category) : m_lines(lines), m_category(category) {}

    BankAnalysis run()
    {
        if (m_lines.isEmpty()) {
            error(0, Kind::NoLines, QStringLiteral("the bank holds no lines"));
            return m_result;
        }
        qsizetype i = 0;
        bool strayText = false; // inside a paragraph of text outside any question, already reported
        while (i < m_lines.size()) {
            const QString& line = m_lines[i];
            // The bank's own tag is tried first, so a line that also holds a foreign tag is still
            // judged as a question of this bank.
            if (holdsTag(line, m_category)) {
                strayText = false;
                i = block(i);
            } else if (const Category* other = foreignTag(line, m_category)) {
                strayText = false;
                warning(int(i + 1), Kind::OtherSubjectQuestion,
                        QStringLiteral("a question of another subject (%1) in the bank of %2: a test never "
                                       "draws it from here; it belongs in %3"),
                        {q(other->tag), m_category.key, other->bankFile});
                // Its lines are passed over up to its terminator, unless one of them holds this
                // bank's own tag: a test takes that line for the start of a question of its own,
                // and it is judged as one from there on.
                ++i;
                while (i < m_lines.size() && !isTerminator(m_lines[i]) && !holdsTag(m_lines[i], m_category))
                    ++i;
                // A terminator is consumed with the question it ends. A line with this bank's tag
                // is not: i stays on it and the next turn hands it to block().
                if (i < m_lines.size() && isTerminator(m_lines[i]))
                    ++i;
                else if (i < m_lines.size())
                    error(int(i + 1), Kind::TagInOtherQuestion,
                          QStringLiteral(
                              "a line of the question of %1 holds the tag %2: a test takes it for the "
                              "start of a question of %3"),
                          {other->key, q(m_category.tag), m_category.key});
            } else if (line.trimmed().isEmpty()) {
                strayText = false;
                ++i;
            } else {
                if (!strayText) {
                    strayText = true;
                    warning(int(i + 1), Kind::TextOutside,
                            QStringLiteral("text outside any question is never used (is the tag line %1 "
                                           "missing above it?)"),
                            {q(m_category.tag)});
                }
                ++i;
            }
        }
        // Findings are not appended in line order: a missing right answer is reported at the tag
        // line after the warnings on the answer lines. The stable sort keeps the order of
        // appending among findings of one line.
        std::stable_sort(m_result.problems.begin(), m_result.problems.end(),
                         [](const BankProblem& a, const BankProblem& b) { return a.line < b.line; });
        return m_result;
    }

private:
    // Checks the block whose tag line is g; returns the line after it.
    qsizetype block(qsizetype g)
    {
        const QString& tagLine = m_lines[g];
        const int tagNo = int(g + 1);
        if (isTerminator(tagLine)) {
            error(
                tagNo, Kind::TagLineIsTerminator,
                QStringLiteral("a tag line must not begin with \"\\/\": it would end the question before its "
                               "question line"));
            return g + 1;
        }
        // This error neither returns nor clears fits, so the rest of the block is still checked
        // and, if it fits, cut and counted.
        if (const Category* filed = categoryOfLine(tagLine); filed != &m_category) {
            error(
                tagNo, Kind::TagLineOtherSubject,
                QStringLiteral("the tag line also holds %1, which the test screen tries first: the question "
                               "would be counted for %2"),
                {q(filed->tag), filed->key});
        }
        // Has to come before the first read of line g + 1, which would otherwise lie past the end
        // of the list.
        if (g + 1 >= m_lines.size()) {
            error(
                tagNo, Kind::TagLineIsLast,
                QStringLiteral("the tag line is the last line: the question line and the terminator \"\\/\" "
                               "are missing"));
            return g + 1;
        }
        if (isTerminator(m_lines[g + 1])) {
            error(tagNo, Kind::NoQuestionLine,
                  QStringLiteral("no question line: the terminator \"\\/\" follows the tag line"));
            return g + 2;
        }
        // Line g + 1 is known not to be a terminator here, so end is at least g + 2 and the count
        // of answers cannot be negative. The loops below read each line before end, so it must not
        // exceed the size of the list.
        const qsizetype end = nextTerminator(m_lines, g + 1);
        const bool terminated = end < m_lines.size();
        bool fits = true;
        if (!terminated) {
            error(tagNo, Kind::NoTerminator,
                  QStringLiteral("the question runs to the end of the bank without a terminator \"\\/\""));
            fits = false;
        }
        // With the tag at index 0, the question at 1, answers at 2 to 4 and the terminator at 5,
        // this is 5 - 0 - 2 = 3.
        const qsizetype answers = end - g - 2;
        if (answers > maxAnswers) {
            // Without a terminator the span covers the rest of the bank and its count says nothing
            // about this question; the missing terminator is already reported.
            if (terminated)
                error(tagNo, Kind::TooManyAnswers,
                      QStringLiteral("%1 answers: a question holds at most five (is a terminator \"\\/\" "
                                     "missing?)"),
                      {QString::number(answers)});
            fits = false;
        }

        for (qsizetype j = g + 1; j < end; ++j) {
            const QString& line = m_lines[j];
            const QString what =
                j == g + 1 ? QStringLiteral("the question line") : QStringLiteral("an answer line");
            // The walk does not restart at a tag found here: when a terminator is missing, the
            // next question's tag line is reported as an answer line and that question is passed
            // over with this block. A foreign tag only warns and leaves fits as it is.
            if (holdsTag(line, m_category)) {
                error(int(j + 1), j == g + 1 ? Kind::TagInQuestionLine : Kind::TagInAnswerLine,
                      what + QStringLiteral(
                                 " holds the tag %1: a test can take it for the start of a question (is "
                                 "a terminator \"\\/\" missing above it?)"),
                      {q(m_category.tag)});
                fits = false;
            } else if (const Category* other = foreignTag(line, m_category)) {
                warning(int(j + 1), j == g + 1 ? Kind::OtherTagInQuestionLine : Kind::OtherTagInAnswerLine,
                        what + QStringLiteral(" holds the tag %1: the appeal protocol shows the name of "
                                              "that subject in its place"),
                        {q(other->tag)});
            }
        }

        if (m_lines[g + 1].trimmed().isEmpty())
            warning(int(g + 2), Kind::EmptyQuestionLine, QStringLiteral("empty question line"));
        for (qsizetype j = g + 2; j < end; ++j) {
            if (m_lines[j].isEmpty())
                warning(int(j + 1), Kind::EmptyAnswerLine,
                        QStringLiteral("empty answer line: it shows as an empty wrong answer "
                                       "(remove it, or write \"-\" or \"+\" before the text)"));
        }
        // Only a block that fits is cut, counted and compared with earlier questions, so one with
        // no terminator, too many answers or the bank's own tag in its lines adds nothing to
        // blocks or questions.
        if (fits) {
            // The block as a test cuts it, and its answers as the test screen shows them.
            const QuestionBlock cut = cutBlock(m_lines, int(g));
            const QString& question = cut.question();
            bool anyCorrect = false;
            for (int k = 1; k <= cut.answerCount(); ++k)
                anyCorrect = anyCorrect || cut.isCorrect(k);
            // Without answers anyCorrect is false as well; testing this case first gives one
            // warning and not two.
            if (answers == 0)
                warning(tagNo, Kind::NoAnswers,
                        QStringLiteral("the question has no answers: it cannot be answered, only put off"));
            else if (!anyCorrect)
                warning(tagNo, Kind::NoRightAnswer, QStringLiteral("no answer is marked \"+\": no choice scores"));
            sameAnswers(cut, g);

            ++m_result.blocks;
            const auto seen = m_firstQuestionLine.constFind(question);
            if (seen != m_firstQuestionLine.cend()) {
                warning(int(g + 2), Kind::SameQuestion,
                        QStringLiteral("the same question as line %1: a test takes only one of them"),
                        {QString::number(*seen)});
            } else {
                m_firstQuestionLine.insert(question, int(g + 2));
                m_result.questions.append(question);
            }
        }
        return terminated ? end + 1 : m_lines.size();
    }

    // Two answers of one block that read the same on the screen (the marker stripped): the
    // examinee cannot tell them apart. Each is named once, with the first answer it repeats.
    void sameAnswers(const QuestionBlock& cut, qsizetype g)
    {
        const auto lineOf = [g](int k) { return int(g) + k + 2; }; // answer k lies in slot k + 1
        for (int k = 2; k <= cut.answerCount(); ++k) {
            for (int earlier = 1; earlier < k; ++earlier) {
                if (cut.answerText(earlier) != cut.answerText(k))
                    continue;
                // Built here and not through warning(), because firstLine has to be set too.
                BankProblem same = BankProblem::make(
                    lineOf(k), false, Kind::SameAnswer,
                    QStringLiteral("the same answer as line %1: the examinee cannot tell the two apart"),
                    {QString::number(lineOf(earlier))});
                same.firstLine = lineOf(earlier);
                m_result.problems.append(same);
                // When answers 1, 2 and 3 are alike, 2 and 3 each name 1; without the break 3
                // would be reported against 2 as well.
                break;
            }
        }
    }

    void error(int line, Kind kind, const QString& english, const QStringList& args = {})
    {
        m_result.problems.append(BankProblem::make(line, true, kind, english, args));
    }
    void warning(int line, Kind kind, const QString& english, const QStringList& args = {})
    {
        m_result.problems.append(BankProblem::make(line, false, kind, english, args));
    }

    const QStringList& m_lines;
    const Category& m_category;
    BankAnalysis m_result;
    QHash<QString, int> m_firstQuestionLine;
};

} // namespace

BankProblem BankProblem::make(int line, bool error, Kind kind, const QString& english,
                              const QStringList& args)
{
    BankProblem problem;
    problem.line = line;
    problem.error = error;
    problem.text = fillIn(english, args);
    problem.kind = kind;
    problem.args = args;
    return problem;
}

bool BankAnalysis::hasErrors() const
{
    return std::any_of(problems.begin(), problems.end(), [](const BankProblem& p) { return p.error; });
}

BankAnalysis analyseBank(const QStringList& lines, const Category& category)
{
    BankAnalysis result = Walker(lines, category).run();
    if (!result.hasErrors()) {
        // What the question bank reader itself refuses, should a rule above have missed it.
        try {
            checkBlocks(lines, category, category.bankFile);
        } catch (const Failure& failure) {
            result.problems.append(BankProblem::make(0, true, BankProblem::Kind::RefusedByReader,
                                                     QStringLiteral("%1"), {failure.message()}));
        }
    }
    return result;
}

std::optional<BankProblem> quotaShortfall(const Category& category, qsizetype different, qsizetype taken,
                                          qsizetype shared, const QStringList& earlier)
{
    // With a quota of 10, 12 different questions and 3 taken leave 9, which is short; 2 taken
    // leave exactly 10, which is enough.
    if (different - taken >= category.count)
        return std::nullopt;
    if (taken == 0)
        return BankProblem::make(0, true, BankProblem::Kind::QuotaShort,
                                 QStringLiteral("only %1 different questions can be drawn, a test draws %2"),
                                 {QString::number(different), QString::number(category.count)});
    return BankProblem::make(
        0, true, BankProblem::Kind::QuotaShortShared,
        QStringLiteral("only %1 different questions are sure to be left, a test draws %2: "
                       "the draws of %3 can take %4 of the %5 questions shared with earlier "
                       "banks"),
        {QString::number(different - taken), QString::number(category.count),
         earlier.join(QStringLiteral(", ")), QString::number(taken), QString::number(shared)});
}

namespace {

// Places for questions, a subject's quota of them each, filled by augmenting paths: a question
// finds a subject with a free place, or one whose question can move on to another subject.
class Assignment
{
public:
    // Both lists are kept by reference and must outlive the object. The numbers in drawnBy are
    // positions in earlier and index m_load and m_visited unchecked.
    Assignment(const QList<QList<int>>& drawnBy, const QList<EarlierDraw>& earlier)
        : m_drawnBy(drawnBy), m_earlier(earlier), m_holder(drawnBy.size(), -1), m_load(earlier.size(), 0)
    {
    }

    qsizetype largest()
    {
        qsizetype capacity = 0;
        for (const EarlierDraw& e : m_earlier)
            capacity += e.category->count;
        qsizetype placed = 0;
        // No more questions can be placed than the quotas add up to, so the loop stops once each
        // place is filled.
        for (qsizetype k = 0; k < m_drawnBy.size() && placed < capacity; ++k) {
            // Each question starts a new search; marks left from the previous one would hide
            // subjects it could use.
            m_visited.fill(false, m_earlier.size());
            if (place(k))
                ++placed;
        }
        return placed;
    }

private:
    // Tries to find a place for question k, moving placed questions if need be. On failure no
    // holder and no load has changed; on success one subject's load has grown by one, however many
    // questions moved.
    bool place(qsizetype k)
    {
        for (const int i : m_drawnBy[k]) {
            if (m_visited[i])
                continue;
            // Marked before the recursion, or two full subjects could send the search back and
            // forth without end.
            m_visited[i] = true;
            if (m_load[i] < m_earlier[i].category->count) {
                ++m_load[i];
                m_holder[k] = i;
                return true;
            }
            // Subject i is full, so one of its questions has to move. Say A and B have a quota of
            // 1, question 0 is in both and holds A, and question 1 is in A only: place(0) skips
            // the visited A and takes B, then question 1 takes A. The load of A stays 1, since one
            // question left and one came.
            for (qsizetype other = 0; other < m_holder.size(); ++other) {
                if (m_holder[other] == i && place(other)) {
                    m_holder[k] = i;
                    return true;
                }
            }
        }
        return false;
    }

    const QList<QList<int>>& m_drawnBy;
    const QList<EarlierDraw>& m_earlier;
    QList<int> m_holder; // the subject drawing question k, or -1
    QList<int> m_load;   // the questions given to subject i
    QList<bool> m_visited;
};

} // namespace

// The list must name each question once, as BankAnalysis::questions does; a repeat would count as
// one more question to take.
qsizetype mostTakenByEarlier(const QStringList& questions, const QList<EarlierDraw>& earlier)
{
    QList<QList<int>> drawnBy; // for each shared question, the earlier subjects whose banks hold it
    for (const QString& question : questions) {
        QList<int> subjects;
        for (int i = 0; i < earlier.size(); ++i) {
            if (earlier[i].questions.contains(question))
                subjects.append(i);
        }
        // A question in no earlier bank cannot be taken, so it gets no entry; k in Assignment
        // numbers the shared questions only.
        if (!subjects.isEmpty())
            drawnBy.append(subjects);
    }
    return Assignment(drawnBy, earlier).largest();
}

} // namespace kevo
