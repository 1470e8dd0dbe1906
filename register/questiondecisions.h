#pragma once

#include "core/category.h"
#include "register/sittingrow.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kevo {

// The office's decision on a question after an appeal or a finding of the item statistics, as the
// register keeps it (table question_decisions, with the questions it names in decision_questions).
// A decision names questions by their identity in the register (questionIdentity), so it applies
// to every sitting that asked them: the question itself and, where the office links them, the
// same question in the other language's bank.
struct QuestionDecision
{
    enum class Kind {
        RightAnswer,      // the key was wrong: the right answer is the named slot
        WithdrawnAsRight, // the question is withdrawn and counted as right for everyone who had it
        WithdrawnLeftOut, // the question is withdrawn and left out of the subject's count
        Revoked,          // an earlier decision is revoked (revokes names it)
    };
    struct Question
    {
        QString questionId;
        int rightSlot = 0; // RightAnswer: 1 to 5
        bool operator==(const Question&) const = default;
    };

    QString decisionId; // made when it is recorded
    int number = 0;     // the register's order of decisions, from 1; made when it is recorded
    Kind kind = Kind::RightAnswer;
    QList<Question> questions; // empty for Revoked: it takes those of the decision it revokes
    QString revokes;           // Revoked: the decision id
    QDate date;                // of the office's decision
    QString documentNumber;    // the office's document
    QString reason;
    QString decidedBy; // "password" or "confirmed-no-password"
    QDateTime recordedAt;

    bool operator==(const QuestionDecision&) const = default;
};

QString decisionKindName(QuestionDecision::Kind kind); // as stored: key, withdrawn-right, ...
std::optional<QuestionDecision::Kind> decisionKindFromName(const QString& name);

// A sitting's figures: per subject its questions, right answers, percentage and verdict, and the
// overall verdict (empty for a row without a rank).
struct SittingFigures
{
    std::array<int, subjectCount> questions{};
    std::array<int, subjectCount> correct{};
    std::array<double, subjectCount> percent{};
    std::array<bool, subjectCount> subjectPassed{}; // graded subjects only; true when count is 0
    std::optional<bool> passed;

    bool operator==(const SittingFigures&) const = default;
    static SittingFigures ofRow(const SittingRow& row);
};

// The rule: which of a question's answers count as right, and whether the question counts at all.
// decisions maps a question id to its decision in force (the latest one not revoked).
struct DecidedQuestion
{
    QuestionDecision::Kind kind = QuestionDecision::Kind::RightAnswer;
    int rightSlot = 0;
};
using DecisionsInForce = QHash<QString, DecidedQuestion>;

// The figures of a sitting from its original figures and the original scores of its answers to
// the decided questions: each decided answer's original score is taken out and its decided score
// put in (or the question taken out of the count). Verdicts by the rank's pass mark; a row without
// a rank keeps none.
SittingFigures regrade(const SittingFigures& original, int rankIndex, bool hasRank,
                       const QList<SittingAnswer>& decidedAnswers, const DecisionsInForce& decisions);

// The decisions in force after the given ones (in their order): the latest per question wins,
// and a revocation takes its decision's questions back to the previous decision, or to none.
DecisionsInForce decisionsInForce(const QList<QuestionDecision>& decisions);

// A corrected result the register keeps beside the sitting's original row (table
// corrected_results), never in its place: which sitting, by which decision, when, the figures
// after it and the files of the corrected sheet and protocol.
struct CorrectedResult
{
    QString sittingId;
    QString decisionId;
    int decisionNumber = 0;
    QDateTime correctedAt;
    SittingFigures figures;
    std::array<QString, subjectCount> verdict; // the verdict texts, in the test's language
    QString sheetFile;
    QString sheetSha256;
    QString protocolFile;
    QString protocolSha256;

    bool operator==(const CorrectedResult&) const = default;
};

// What a decision changes for one finished sitting.
struct SittingChange
{
    SittingRow row;          // the original row, with its answers to the decided questions
    SittingFigures original; // the row's own figures
    SittingFigures before;   // as they stand now (the latest correction, else the original)
    SittingFigures after;
    int previousDecision = 0; // the number of the decision behind before; 0 for the original
    bool verdictChanges() const { return before.passed != after.passed; }
    bool figuresChange() const { return before != after; }
};

// The changes of a decision over the register, the verdicts that change first, then by start.
struct DecisionPreview
{
    QList<SittingChange> changes; // only the sittings whose figures change
    int sittingsWithQuestion = 0; // finished sittings that had any of the decision's questions
    int alreadyCorrected = 0;     // of those, corrected by this decision before
    int verdictChanges = 0;
    int passedNow = 0; // of the verdict changes: failed before, passed after
    int failedNow = 0;
    QMap<int, std::pair<int, int>> byRank;  // rank index: (figures change, verdict changes)
    QMap<QDate, std::pair<int, int>> byDay; // start day (local): the same
    DecisionsInForce after;                 // the decisions in force with this one
};

// Puts the current figures (the latest correction) of corrected sittings into their rows, for the
// lists and reports.
void applyCurrentResults(QList<SittingRow>& rows, const QHash<QString, CorrectedResult>& current);

} // namespace kevo
