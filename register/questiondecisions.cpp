// The office's decisions on questions and the corrected results they give: schema version 4's
// tables, recording a decision, what it changes (from the register's answers), the corrected
// results kept beside the original rows.

#include "register/questiondecisions.h"

#include "core/verdicts.h"
#include "register/sittingregister.h"
#include "register/storedvalues.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>

namespace kevo {

using stored::textValue;
using stored::timeFrom;
using stored::timeText;

namespace {

// Serialises the decisions' numbers on a server; SQLite's BEGIN IMMEDIATE does it for a file.
constexpr int kDecisionLock = 4716002;

// Four columns per subject, in the order of categories(): questions, correct, percent, verdict.
// correctionFrom and addCorrections step through the same four by index up to subjectCount, so
// categories() has to list the subjects in index order, and a column added here needs a matching
// read and bind there.
QStringList figureColumns()
{
    QStringList c;
    for (const Category& s : categories())
        c << s.key + QStringLiteral("_questions") << s.key + QStringLiteral("_correct")
          << s.key + QStringLiteral("_percent") << s.key + QStringLiteral("_verdict");
    return c;
}

// The one column order that the CREATE TABLE, INSERT and SELECT of corrected_results share. Values
// are bound and read by position, so a column moved here alone would land in another field without
// an error. The list is built once, on the first call.
const QStringList& correctionColumns()
{
    static const QStringList list = [] {
        QStringList c = {QStringLiteral("sitting_id"), QStringLiteral("decision_id"),
                         QStringLiteral("decision_no"), QStringLiteral("corrected_at")};
        c << figureColumns();
        c << QStringLiteral("passed") << QStringLiteral("sheet_file") << QStringLiteral("sheet_sha256")
          << QStringLiteral("protocol_file") << QStringLiteral("protocol_sha256");
        return c;
    }();
    return list;
}

// Picks the SQL type by the column's ending, and anything not recognised becomes text. Only passed
// may be NULL: that is how a result without an overall verdict is stored, as opposed to 0 for
// failed.
QString figureColumnType(const QString& column)
{
    if (column.endsWith(QLatin1String("_percent")))
        return QStringLiteral("DOUBLE PRECISION NOT NULL DEFAULT 0");
    if (column.endsWith(QLatin1String("_questions")) || column.endsWith(QLatin1String("_correct")) ||
        column == QLatin1String("decision_no"))
        return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    if (column == QLatin1String("passed"))
        return QStringLiteral("INTEGER");
    return QStringLiteral("TEXT NOT NULL DEFAULT ''");
}

// A subject that is not graded, or has no questions left, cannot fail anyone. The second case
// arises when a decision leaves out a subject's only questions: 0 of 0 has no percentage to hold
// against the pass mark. Otherwise the percentage must reach the mark of the rank, and equality
// passes.
bool passesSubject(const Category& c, int count, int right, int rankIndex)
{
    return !c.graded || count == 0 || percentage(count, right) >= passMark(rankIndex);
}

// Reads one row by position with a running index, so the reads must stay in the order of
// correctionColumns(). The per-subject passes are not among the columns; corrections() fills them
// in afterwards with settleSubjects.
CorrectedResult correctionFrom(const QSqlQuery& q)
{
    CorrectedResult r;
    int c = 0;
    r.sittingId = q.value(c++).toString();
    r.decisionId = q.value(c++).toString();
    r.decisionNumber = q.value(c++).toInt();
    r.correctedAt = timeFrom(q.value(c++).toString());
    for (size_t i = 0; i < subjectCount; ++i) {
        r.figures.questions[i] = q.value(c++).toInt();
        r.figures.correct[i] = q.value(c++).toInt();
        r.figures.percent[i] = q.value(c++).toDouble();
        r.verdict[i] = q.value(c++).toString();
    }
    const QVariant passed = q.value(c++);
    // NULL leaves passed without a value, which is different from a failed result.
    if (!passed.isNull())
        r.figures.passed = passed.toInt() != 0;
    r.sheetFile = q.value(c++).toString();
    r.sheetSha256 = q.value(c++).toString();
    r.protocolFile = q.value(c++).toString();
    r.protocolSha256 = q.value(c++).toString();
    return r;
}

// The per-subject verdicts of figures read back, from the rank.
void settleSubjects(SittingFigures& f, int rankIndex)
{
    // These flags are not stored with a correction, so they are worked out again from the counts
    // and the pass mark of the rank.
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        f.subjectPassed[i] = passesSubject(c, f.questions[i], f.correct[i], rankIndex);
    }
}

// Placeholders for a prepared statement: 3 gives "?,?,?" and 0 gives an empty string.
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

} // namespace

// These names are what the kind column of question_decisions holds. Changing one would leave rows
// already written with a name that decisionKindFromName no longer knows.
QString decisionKindName(QuestionDecision::Kind kind)
{
    switch (kind) {
    case QuestionDecision::Kind::RightAnswer:
        return QStringLiteral("key");
    case QuestionDecision::Kind::WithdrawnAsRight:
        return QStringLiteral("withdrawn-right");
    case QuestionDecision::Kind::WithdrawnLeftOut:
        return QStringLiteral("withdrawn-out");
    case QuestionDecision::Kind::Revoked:
        return QStringLiteral("revoked");
    }
    return {};
}

std::optional<QuestionDecision::Kind> decisionKindFromName(const QString& name)
{
    // Compares against decisionKindName itself, so writing and reading cannot drift apart. A new
    // kind has to be added to this list as well as to the switch there.
    for (auto kind : {QuestionDecision::Kind::RightAnswer, QuestionDecision::Kind::WithdrawnAsRight,
                      QuestionDecision::Kind::WithdrawnLeftOut, QuestionDecision::Kind::Revoked}) {
        if (decisionKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

SittingFigures SittingFigures::ofRow(const SittingRow& row)
{
    SittingFigures f;
    f.questions = row.questions;
    f.correct = row.correct;
    f.percent = row.percent;
    // Only the subjects' passes are derived here. The overall verdict is taken as the row holds
    // it, so a row without one stays without one.
    settleSubjects(f, row.examinee.rankIndex);
    f.passed = row.passed;
    return f;
}

// Grades a sitting again from its original figures, touching only the answers to decided
// questions. Each such answer first loses the point it had, then is counted by the decision. Say
// 15 right of 20: a wrong answer withdrawn as right gives 16 of 20, a right answer left out gives
// 14 of 19, and a right answer whose slot is no longer the key gives 14 of 20. The figures must be
// the original ones, since already corrected figures would count a decision twice.
SittingFigures regrade(const SittingFigures& original, int rankIndex, bool hasRank,
                       const QList<SittingAnswer>& decidedAnswers, const DecisionsInForce& decisions)
{
    SittingFigures f = original;
    for (const SittingAnswer& a : decidedAnswers) {
        const auto d = decisions.constFind(a.questionId);
        // Answers to questions without a decision in force keep the point they were given, so
        // passing extra answers does no harm.
        if (d == decisions.cend())
            continue;
        const Category* c = categoryByKey(a.subject);
        if (!c)
            continue;
        const size_t i = size_t(c->id);
        f.correct[i] -= int(a.right);
        switch (d->kind) {
        case QuestionDecision::Kind::RightAnswer:
            // Slot 0 means no answer, so it never earns the point, even if the decided slot were 0
            // too.
            f.correct[i] += int(a.slot != 0 && a.slot == d->rightSlot);
            break;
        case QuestionDecision::Kind::WithdrawnAsRight:
            f.correct[i] += 1;
            break;
        case QuestionDecision::Kind::WithdrawnLeftOut:
            // The question leaves the total, and the point it may have earned was already taken
            // off above.
            f.questions[i] -= 1;
            break;
        case QuestionDecision::Kind::Revoked:
            // Puts back the point taken off above, so the answer counts as it originally did.
            // decisionsInForce does not hand out this kind, as revocations only remove entries
            // there.
            f.correct[i] += int(a.right);
            break;
        }
    }
    bool passed = true;
    // Every subject is settled again, including those no decision touched, because the overall
    // verdict needs all of them to pass.
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        // Questions are bounded first, since they are the upper limit for the right answers. The
        // bounds keep counts that do not fit the answers from giving a negative figure or more
        // than 100 percent.
        f.questions[i] = std::max(0, f.questions[i]);
        f.correct[i] = std::clamp(f.correct[i], 0, f.questions[i]);
        f.percent[i] = f.questions[i] == 0 ? 0.0 : percentage(f.questions[i], f.correct[i]);
        f.subjectPassed[i] = passesSubject(c, f.questions[i], f.correct[i], rankIndex);
        passed = passed && f.subjectPassed[i];
    }
    // Without a rank there is no overall verdict, whatever the subjects gave.
    f.passed = hasRank ? std::optional<bool>(passed) : std::nullopt;
    return f;
}

// Works out which decision counts for each question. The list must come in the order of the
// decision numbers, as decisions() returns it, because the last entry of a question wins. For
// example, decision 1 sets the key to 3, decision 2 withdraws the question and decision 3 revokes
// decision 2: the question is back to key 3.
DecisionsInForce decisionsInForce(const QList<QuestionDecision>& decisions)
{
    // Each question's decisions in order; a revocation drops its decision from every question's
    // list, so the one before it (if any) is in force again.
    QHash<QString, QList<std::pair<QString, DecidedQuestion>>> perQuestion;
    for (const QuestionDecision& d : decisions) {
        // A revocation is not put in any list itself, so a later one that names it finds nothing
        // to drop.
        if (d.kind == QuestionDecision::Kind::Revoked) {
            for (auto& list : perQuestion) {
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](const auto& entry) { return entry.first == d.revokes; }),
                           list.end());
            }
            continue;
        }
        for (const QuestionDecision::Question& q : d.questions)
            perQuestion[q.questionId].append({d.decisionId, DecidedQuestion{d.kind, q.rightSlot}});
    }
    DecisionsInForce inForce;
    for (auto it = perQuestion.cbegin(); it != perQuestion.cend(); ++it) {
        // A question whose decisions were all revoked has an empty list here and is left out, so
        // it is graded as the sitting had it.
        if (!it->isEmpty())
            inForce.insert(it.key(), it->last().second);
    }
    return inForce;
}

// Overwrites the figures and verdicts of the rows in memory with those of their correction; the
// register is not written. Rows without a correction keep their own figures. Do not pass rows
// changed here to SittingFigures::ofRow as the original ones.
void applyCurrentResults(QList<SittingRow>& rows, const QHash<QString, CorrectedResult>& current)
{
    for (SittingRow& row : rows) {
        const auto c = current.constFind(row.sittingId);
        if (c == current.cend())
            continue;
        row.questions = c->figures.questions;
        row.correct = c->figures.correct;
        row.percent = c->figures.percent;
        row.verdict = c->verdict;
        row.passed = c->figures.passed;
    }
}

// ---- the register's side

// Version 4: the decisions, the questions they name, the office's links between the languages'
// questions, and the corrected results. The answers get an index by question: a decision reads the
// answers to its questions among all.
bool SittingRegister::addDecisionTables()
{
    // Built from the same list as the INSERT and SELECT, so the table has exactly the columns they
    // name. The key on sitting_id and decision_id allows one correction per sitting and decision,
    // which addCorrections relies on for its conflict clause.
    QStringList defs;
    for (const QString& c : correctionColumns())
        defs << c + QLatin1Char(' ') + figureColumnType(c);
    return execText(QStringLiteral(
               "CREATE TABLE question_decisions (decision_id TEXT PRIMARY KEY, decision_no INTEGER NOT NULL "
               "UNIQUE, kind TEXT NOT NULL, revokes TEXT NOT NULL DEFAULT '', decided_on TEXT NOT NULL, "
               "document_number TEXT NOT NULL, reason TEXT NOT NULL, decided_by TEXT NOT NULL, "
               "recorded_at TEXT NOT NULL)")) &&
           execText(QStringLiteral(
               "CREATE TABLE decision_questions (decision_id TEXT NOT NULL, question_id TEXT NOT NULL, "
               "right_slot INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (decision_id, question_id))")) &&
           execText(QStringLiteral("CREATE TABLE question_links (question_id TEXT NOT NULL, linked_id TEXT "
                                   "NOT NULL, PRIMARY KEY (question_id, linked_id))")) &&
           execText(
               QStringLiteral("CREATE TABLE corrected_results (%1, PRIMARY KEY (sitting_id, decision_id))")
                   .arg(defs.join(QLatin1Char(',')))) &&
           execText(
               QStringLiteral("CREATE INDEX sitting_answers_by_question ON sitting_answers (question_id)")) &&
           execText(QStringLiteral("INSERT INTO register_schema (version) VALUES (7)"));
}

std::optional<QStringList> SittingRegister::questionsStartingWith(const QString& prefix)
{
    if (!isAvailable())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // A prefix of lower-case hexadecimal digits only, so that LIKE takes nothing else from it.
    QString digits = prefix.trimmed().toLower();
    // "12-AB" becomes "12ab". A prefix with no such digit at all becomes empty, and the pattern is
    // then a bare % that matches every question.
    digits.remove(QRegularExpression(QStringLiteral("[^0-9a-f]")));
    q.prepare(
        QStringLiteral("SELECT question_id FROM questions WHERE question_id LIKE ? ORDER BY question_id"));
    q.addBindValue(digits + QLatin1Char('%'));
    if (!exec(q))
        return std::nullopt;
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

std::optional<QStringList> SittingRegister::linkedQuestions(const QString& questionId)
{
    if (!isAvailable())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // A link is stored once, in one direction, so both columns are searched. UNION also removes
    // duplicates, so each linked question appears once.
    q.prepare(QStringLiteral("SELECT linked_id FROM question_links WHERE question_id = ? UNION "
                             "SELECT question_id FROM question_links WHERE linked_id = ?"));
    q.addBindValue(questionId);
    q.addBindValue(questionId);
    if (!exec(q))
        return std::nullopt;
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    ids.sort();
    return ids;
}

bool SittingRegister::linkQuestions(const QString& questionId, const QString& linkedId)
{
    if (!isAvailable() || !begin())
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral(
        "INSERT INTO question_links (question_id, linked_id) VALUES (?, ?) ON CONFLICT DO NOTHING"));
    // The smaller id goes first, so linking A to B and B to A give the same row, and the second
    // attempt falls under ON CONFLICT DO NOTHING and still succeeds.
    q.addBindValue(std::min(questionId, linkedId));
    q.addBindValue(std::max(questionId, linkedId));
    if (!exec(q) || !commit()) {
        rollback();
        return false;
    }
    return true;
}

// Writes the decision and its questions in one transaction: either all rows are there or none. The
// returned copy carries the number, and the id and time if they were not given. A number set by
// the caller is replaced. It does not touch any result; corrections are written separately by
// addCorrections.
std::optional<QuestionDecision> SittingRegister::recordDecision(QuestionDecision decision)
{
    if (!isAvailable() || !begin())
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const auto failed = [&]() -> std::optional<QuestionDecision> {
        rollback();
        return std::nullopt;
    };
    if (m_settings.postgres) {
        QSqlQuery lock(db);
        // Two writers could otherwise read the same highest number and one would then fail on the
        // UNIQUE column. The lock is held until the transaction ends, so commit and rollback both
        // release it.
        lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kDecisionLock));
        if (!exec(lock))
            return failed();
    }
    QSqlQuery next(db);
    // COALESCE makes the first decision in an empty table number 1.
    next.prepare(QStringLiteral("SELECT COALESCE(MAX(decision_no), 0) + 1 FROM question_decisions"));
    if (!exec(next) || !next.next())
        return failed();
    decision.number = next.value(0).toInt();
    // Ends the read before the same connection goes on to write and commit.
    next.finish();
    if (decision.decisionId.isEmpty())
        decision.decisionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!decision.recordedAt.isValid())
        decision.recordedAt = m_clock->now().toUTC();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO question_decisions (decision_id, decision_no, kind, revokes, decided_on, "
        "document_number, reason, decided_by, recorded_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(decision.decisionId);
    insert.addBindValue(decision.number);
    insert.addBindValue(decisionKindName(decision.kind));
    insert.addBindValue(textValue(decision.revokes));
    insert.addBindValue(decision.date.toString(Qt::ISODate));
    insert.addBindValue(textValue(decision.documentNumber));
    insert.addBindValue(textValue(decision.reason));
    insert.addBindValue(textValue(decision.decidedBy));
    insert.addBindValue(timeText(decision.recordedAt));
    if (!exec(insert))
        return failed();
    QSqlQuery question(db);
    question.prepare(QStringLiteral(
        "INSERT INTO decision_questions (decision_id, question_id, right_slot) VALUES (?, ?, ?)"));
    // The statement is prepared once and bound by position for each question. A question named
    // twice breaks the primary key, and the whole decision is rolled back.
    for (const QuestionDecision::Question& q : decision.questions) {
        question.bindValue(0, decision.decisionId);
        question.bindValue(1, q.questionId);
        question.bindValue(2, q.rightSlot);
        if (!exec(question))
            return failed();
    }
    if (!commit())
        return failed();
    return decision;
}

// Reads the questions of all decisions first, grouped by decision id, then the decisions
// themselves, which avoids a query per decision. The result is in number order, which
// decisionsInForce depends on. No value means the read failed; an empty list means there are no
// decisions.
std::optional<QList<QuestionDecision>> SittingRegister::decisions()
{
    if (!isAvailable())
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QHash<QString, QList<QuestionDecision::Question>> questions;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT decision_id, question_id, right_slot FROM decision_questions ORDER BY decision_id, "
            "question_id"));
        if (!exec(q))
            return std::nullopt;
        while (q.next())
            questions[q.value(0).toString()].append({q.value(1).toString(), q.value(2).toInt()});
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT decision_id, decision_no, kind, revokes, decided_on, document_number, "
                             "reason, decided_by, recorded_at FROM question_decisions ORDER BY decision_no"));
    if (!exec(q))
        return std::nullopt;
    QList<QuestionDecision> list;
    while (q.next()) {
        QuestionDecision d;
        d.decisionId = q.value(0).toString();
        d.number = q.value(1).toInt();
        // A stored name that is not known is read as Revoked, so it does not put any question's
        // decision in force.
        d.kind = decisionKindFromName(q.value(2).toString()).value_or(QuestionDecision::Kind::Revoked);
        d.revokes = q.value(3).toString();
        d.date = QDate::fromString(q.value(4).toString(), Qt::ISODate);
        d.documentNumber = q.value(5).toString();
        d.reason = q.value(6).toString();
        d.decidedBy = q.value(7).toString();
        d.recordedAt = timeFrom(q.value(8).toString());
        // A decision without question rows gets an empty list.
        d.questions = questions.value(d.decisionId);
        list.append(d);
    }
    return list;
}

// Picks each sitting's correction with the highest decision number. Sittings that were never
// corrected are absent from the result, so callers must fall back on the original row, as
// applyCurrentResults does.
std::optional<QHash<QString, CorrectedResult>> SittingRegister::currentResults()
{
    std::optional<QList<CorrectedResult>> all = corrections();
    if (!all)
        return std::nullopt;
    QHash<QString, CorrectedResult> current;
    for (const CorrectedResult& r : *all) {
        auto it = current.find(r.sittingId);
        if (it == current.end())
            current.insert(r.sittingId, r);
        else if (it->decisionNumber < r.decisionNumber)
            *it = r;
    }
    return current;
}

// Gives the corrections of one sitting, or of all sittings when the id is empty, oldest decision
// first. A sitting appears once for each decision that corrected it.
std::optional<QList<CorrectedResult>> SittingRegister::corrections(const QString& sittingId)
{
    if (!isAvailable())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // The rank of each, for the per-subject verdicts.
    QStringList cols;
    // The prefix is needed because both joined tables have a sitting_id.
    for (const QString& c : correctionColumns())
        cols << QStringLiteral("c.") + c;
    q.prepare(QStringLiteral("SELECT %1, s.rank_index FROM corrected_results c JOIN sittings s ON "
                             "s.sitting_id = c.sitting_id%2 ORDER BY c.decision_no, c.sitting_id")
                  .arg(cols.join(QLatin1Char(',')),
                       sittingId.isEmpty() ? QString() : QStringLiteral(" WHERE c.sitting_id = ?")));
    if (!sittingId.isEmpty())
        q.addBindValue(sittingId);
    if (!exec(q))
        return std::nullopt;
    QList<CorrectedResult> list;
    // The rank is selected right after the correction's columns, so its position equals their
    // count.
    const int rankColumn = int(correctionColumns().size());
    while (q.next()) {
        CorrectedResult r = correctionFrom(q);
        settleSubjects(r.figures, q.value(rankColumn).toInt());
        list.append(r);
    }
    return list;
}

// Works out what a decision changes without writing anything. It serves both a decision not yet
// recorded (number 0) and a recorded one. Every sitting concerned is graded again from its
// original figures under all decisions in force, then compared with the result that stood before.
// No value means a read failed.
std::optional<DecisionPreview> SittingRegister::previewDecision(const QuestionDecision& decision)
{
    const std::optional<QList<QuestionDecision>> recorded = decisions();
    if (!recorded)
        return std::nullopt;
    // The decisions before this one, and this one after them.
    QList<QuestionDecision> prior;
    QuestionDecision revoked;
    for (const QuestionDecision& d : *recorded) {
        if (d.decisionId == decision.revokes)
            revoked = d;
        // A numbered decision is seen as of its own time, so later ones are ignored. One without a
        // number follows everything recorded, and the id check keeps it from being counted twice.
        if (decision.number > 0 ? d.number < decision.number : d.decisionId != decision.decisionId)
            prior << d;
    }
    QList<QuestionDecision> withThis = prior;
    withThis << decision;
    const DecisionsInForce after = decisionsInForce(withThis);

    QSet<QString> ofThis; // the questions this decision changes
    for (const QuestionDecision::Question& q :
         decision.kind == QuestionDecision::Kind::Revoked ? revoked.questions : decision.questions)
        ofThis.insert(q.questionId);
    QSet<QString> decided = ofThis; // every question whose answers the figures need
    for (const QuestionDecision& d : withThis) {
        // Grading starts from the original figures, so answers to earlier decided questions are
        // needed too. Say a sitting had 10 right, and wrong answers to two questions are both
        // withdrawn as right, one earlier and one now: the result goes from 11 to 12. Reading only
        // this decision's question would give 11 again.
        for (const QuestionDecision::Question& q : d.questions)
            decided.insert(q.questionId);
    }
    DecisionPreview preview;
    preview.after = after;
    if (ofThis.isEmpty())
        return preview;

    // Each sitting's latest correction, and those this decision made.
    const std::optional<QList<CorrectedResult>> made = corrections();
    if (!made)
        return std::nullopt;
    QHash<QString, CorrectedResult> latest;
    QSet<QString> correctedByThis;
    for (const CorrectedResult& r : *made) {
        auto it = latest.find(r.sittingId);
        if (it == latest.end())
            latest.insert(r.sittingId, r);
        else if (it->decisionNumber < r.decisionNumber)
            *it = r;
        // A decision not yet recorded may have an empty id, which must not match anything.
        if (!decision.decisionId.isEmpty() && r.decisionId == decision.decisionId)
            correctedByThis.insert(r.sittingId);
    }
    const QHash<QString, CorrectedResult>* current = &latest;

    // The finished sittings with their answers to the decided questions, one line per answer.
    const QStringList ids(decided.cbegin(), decided.cend());
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // The order by sitting keeps the answers of one sitting together, which the loop below needs
    // to build one entry per sitting. The answer's columns follow the sitting's, starting at
    // sittingColumnCount().
    q.prepare(QStringLiteral("SELECT %1, a.position, a.subject, a.question_id, a.slot, a.is_right "
                             "FROM sitting_answers a JOIN sittings s ON s.sitting_id = a.sitting_id "
                             "WHERE a.question_id IN (%2) AND s.state = 'finished' "
                             "ORDER BY a.sitting_id, a.position")
                  .arg(sittingSelectColumns(QStringLiteral("s.")), marks(ids.size())));
    for (const QString& id : ids)
        q.addBindValue(id);
    if (!exec(q))
        return std::nullopt;
    const int first = sittingColumnCount();
    QList<SittingChange> all;
    QList<bool> hasThis;
    while (q.next()) {
        const QString sittingId = q.value(0).toString();
        // A new sitting id starts a new entry; hasThis grows in step, so both lists share their
        // indexes.
        if (all.isEmpty() || all.last().row.sittingId != sittingId) {
            SittingChange change;
            change.row = sittingRowFrom(q);
            all << change;
            hasThis << false;
        }
        SittingAnswer a;
        a.position = q.value(first).toInt();
        a.subject = q.value(first + 1).toString();
        a.questionId = q.value(first + 2).toString();
        a.slot = q.value(first + 3).toInt();
        a.right = q.value(first + 4).toInt() != 0;
        all.last().row.answers << a;
        if (ofThis.contains(a.questionId))
            hasThis.last() = true;
    }
    for (qsizetype i = 0; i < all.size(); ++i) {
        // This sitting only has answers to questions of other decisions, so it is not counted at
        // all.
        if (!hasThis[i])
            continue;
        SittingChange& c = all[i];
        ++preview.sittingsWithQuestion;
        // Counted but not offered again, so repeating a run that was interrupted leaves only the
        // sittings still to be corrected.
        if (correctedByThis.contains(c.row.sittingId)) {
            ++preview.alreadyCorrected;
            continue;
        }
        c.original = SittingFigures::ofRow(c.row);
        // Before means the latest correction if there is one, else the original result. The
        // grading below starts from the original in both cases.
        c.before = c.original;
        if (const auto now = current->constFind(c.row.sittingId); now != current->cend()) {
            if (decision.number > 0 && now->decisionNumber > decision.number)
                continue; // a later decision's correction stands
            c.before = now->figures;
            c.previousDecision = now->decisionNumber;
        }
        c.after =
            regrade(c.original, c.row.examinee.rankIndex, c.row.passed.has_value(), c.row.answers, after);
        if (!c.figuresChange())
            continue;
        preview.changes << c;
    }
    std::stable_sort(
        preview.changes.begin(), preview.changes.end(), [](const SittingChange& a, const SittingChange& b) {
            // Changed verdicts come first, then the earliest start. The sitting id settles equal
            // starts, so the order is the same on each run.
            if (a.verdictChanges() != b.verdictChanges())
                return a.verdictChanges();
            return std::tie(a.row.start, a.row.sittingId) < std::tie(b.row.start, b.row.sittingId);
        });
    for (const SittingChange& c : preview.changes) {
        const bool verdict = c.verdictChanges();
        preview.verdictChanges += int(verdict);
        if (verdict && c.after.passed.value_or(false))
            ++preview.passedNow;
        else if (verdict)
            ++preview.failedNow;
        // In both groupings the first number counts changed sittings and the second those among
        // them whose verdict changed. Days are local dates of the sitting's start.
        auto& rank = preview.byRank[c.row.examinee.rankIndex];
        ++rank.first;
        rank.second += int(verdict);
        auto& day = preview.byDay[c.row.start.toLocalTime().date()];
        ++day.first;
        day.second += int(verdict);
    }
    return preview;
}

// Stores the corrected results in one transaction and returns how many were new. A sitting already
// corrected by the same decision is skipped, not overwritten, so the call can be repeated: 10
// results of which 4 are stored give 6. Any failure rolls back the whole batch.
std::optional<int> SittingRegister::addCorrections(const QList<CorrectedResult>& results)
{
    if (!isAvailable() || !begin())
        return std::nullopt;
    QSqlQuery insert(QSqlDatabase::database(m_connection, false));
    insert.prepare(QStringLiteral("INSERT INTO corrected_results (%1) VALUES (%2) ON CONFLICT (sitting_id, "
                                  "decision_id) DO NOTHING")
                       .arg(correctionColumns().join(QLatin1Char(',')), marks(correctionColumns().size())));
    int added = 0;
    for (const CorrectedResult& r : results) {
        // The values must follow correctionColumns() exactly, as they are bound by position.
        QVariantList v = {r.sittingId, r.decisionId, r.decisionNumber, timeText(r.correctedAt)};
        for (size_t i = 0; i < subjectCount; ++i)
            v << r.figures.questions[i] << r.figures.correct[i] << r.figures.percent[i]
              << textValue(r.verdict[i]);
        // A result without an overall verdict is bound as a typed NULL, so that it reads back as
        // no value and not as failed.
        v << (r.figures.passed ? QVariant(int(*r.figures.passed)) : QVariant(QMetaType(QMetaType::Int)))
          << textValue(r.sheetFile) << textValue(r.sheetSha256) << textValue(r.protocolFile)
          << textValue(r.protocolSha256);
        for (int i = 0; i < v.size(); ++i)
            insert.bindValue(i, v[i]);
        if (!exec(insert)) {
            rollback();
            return std::nullopt;
        }
        // A row skipped by the conflict clause affects no rows and is not counted.
        added += int(insert.numRowsAffected() == 1);
    }
    if (!commit()) {
        rollback();
        return std::nullopt;
    }
    return added;
}

} // namespace kevo
