// The register's answers and item statistics: schema version 3's tables, the answers and running
// sums written in a finished sitting's transaction, reading them, and recomputing them.

#include "register/itemstatistics.h"

#include "register/questiondecisions.h"

#include "register/sittinganswers.h"
#include "register/sittingregister.h"
#include "register/storedvalues.h"

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <tuple>

namespace kevo {

namespace {

// Has to equal the length of ItemSums::chosen and chosenRest: the column names and the SQL are
// built from this constant, while sumValues and readSums walk the arrays themselves.
constexpr int kSlots = 6; // slot 0 (no answer) and the five answers

// The sums' columns of item_sums, in the order ItemSums holds them.
const QStringList& sumColumns()
{
    // Built once, on the first call: 5 + 6 + 6 = 17 names. sumValues, readSums and the sums in
    // recomputeSql follow the same order by position alone. As every column is a BIGINT, a name
    // moved in one place only would put figures under the wrong heading without any SQL error.
    static const QStringList list = [] {
        QStringList c = {QStringLiteral("answers"), QStringLiteral("rights"), QStringLiteral("rest_sum"),
                         QStringLiteral("rest_squares"), QStringLiteral("right_rest_sum")};
        for (int s = 0; s < kSlots; ++s)
            c << QStringLiteral("chosen_%1").arg(s);
        for (int s = 0; s < kSlots; ++s)
            c << QStringLiteral("chosen_rest_%1").arg(s);
        return c;
    }();
    return list;
}

// Reads the 17 sums from column c onwards. The lambda advances c at each call, so the order of
// these statements is the column order and must not be changed for looks.
void readSums(const QSqlQuery& q, int c, ItemSums& s)
{
    const auto number = [&] { return q.value(c++).toLongLong(); };
    s.answers = number();
    s.rights = number();
    s.restSum = number();
    s.restSquares = number();
    s.rightRestSum = number();
    for (qint64& v : s.chosen)
        v = number();
    for (qint64& v : s.chosenRest)
        v = number();
}

// The office's decisions from one bound JSON array of [question, kind, right slot] rows.
QString decisionsSelect(bool postgres)
{
    return QStringLiteral("SELECT e.value ->> 0 AS question_id, CAST(e.value ->> 1 AS INTEGER) AS kind, "
                          "CAST(e.value ->> 2 AS INTEGER) AS right_slot FROM %1 AS e")
        .arg(postgres ? QStringLiteral("json_array_elements(CAST(? AS json))")
                      : QStringLiteral("json_each(?)"));
}

// The recomputation's select: one pass over the answers (of the sittings the filter keeps), each
// answer's rest score taken from its sitting's answers in the same subject. With the office's
// decisions (one bound JSON array of [question, kind, right slot], kind 0 a corrected key, 1
// withdrawn as right, 2 withdrawn and left out) each decided answer is scored as the decision
// has it, for itself and in the rest scores of the sitting's other answers; the others' as they
// were graded.
QString recomputeSql(const ItemQuery& query, bool postgres = false, bool decided = false)
{
    QStringList where = {QStringLiteral("1 = 1")};
    if (query.from.isValid())
        where << QStringLiteral("s.started_at >= ?");
    if (query.to.isValid())
        where << QStringLiteral("s.started_at < ?");
    if (!query.language.isEmpty())
        where << QStringLiteral("s.language = ?");
    if (!query.subject.isEmpty())
        where << QStringLiteral("a.subject = ?");
    if (!query.bankSet.isEmpty())
        where << QStringLiteral("s.bank_set = ?");
    QStringList sums = {QStringLiteral("COUNT(*)"), QStringLiteral("SUM(r)"), QStringLiteral("SUM(rest)"),
                        QStringLiteral("SUM(rest * rest)"), QStringLiteral("SUM(r * rest)")};
    for (int s = 0; s < kSlots; ++s)
        sums << QStringLiteral("SUM(CASE WHEN slot = %1 THEN 1 ELSE 0 END)").arg(s);
    for (int s = 0; s < kSlots; ++s)
        sums << QStringLiteral("SUM(CASE WHEN slot = %1 THEN rest ELSE 0 END)").arg(s);
    for (QString& sum : sums)
        sum = QStringLiteral("CAST(%1 AS BIGINT)").arg(sum);
    if (!decided)
        return QStringLiteral(
                   "SELECT question_id, language, %1 FROM ("
                   "SELECT a.question_id AS question_id, s.language AS language, a.slot AS slot, "
                   "a.is_right AS r, "
                   "SUM(a.is_right) OVER (PARTITION BY a.sitting_id, a.subject) - a.is_right AS rest "
                   "FROM sitting_answers a JOIN sittings s ON s.sitting_id = a.sitting_id WHERE %2) x "
                   "GROUP BY question_id, language")
            .arg(sums.join(QLatin1Char(',')), where.join(QStringLiteral(" AND ")));
    const QString decisions = decisionsSelect(postgres);
    return QStringLiteral(
               "SELECT question_id, language, %1 FROM ("
               "SELECT question_id, language, slot, r, "
               "SUM(r) OVER (PARTITION BY sitting_id, subject) - r AS rest FROM ("
               "SELECT a.sitting_id AS sitting_id, a.subject AS subject, a.question_id AS question_id, "
               "s.language AS language, a.slot AS slot, "
               "CASE WHEN d.kind IS NULL THEN a.is_right "
               "WHEN d.kind = 0 THEN CASE WHEN a.slot = d.right_slot THEN 1 ELSE 0 END "
               "WHEN d.kind = 1 THEN 1 ELSE 0 END AS r "
               "FROM sitting_answers a JOIN sittings s ON s.sitting_id = a.sitting_id "
               "LEFT JOIN (%3) d ON d.question_id = a.question_id WHERE %2) y) x "
               "GROUP BY question_id, language")
        .arg(sums.join(QLatin1Char(',')), where.join(QStringLiteral(" AND ")), decisions);
}

// The running sums with the office's decisions, in one statement (one view of the register): the
// sittings that had a decided question (found by the answers' index by question) are taken out as
// they were graded and put in again scored as the decisions have it, in the decided questions'
// subjects alone (a decision changes no other subject's rest scores). One bound JSON array of the
// decisions, as for the recomputation.
QString decidedRunningSql(bool postgres)
{
    const QString decisions = decisionsSelect(postgres);
    QStringList delta = {QStringLiteral("0"), QStringLiteral("SUM(r) - SUM(raw)"),
                         QStringLiteral("SUM(rest) - SUM(raw_rest)"),
                         QStringLiteral("SUM(rest * rest) - SUM(raw_rest * raw_rest)"),
                         QStringLiteral("SUM(r * rest) - SUM(raw * raw_rest)")};
    for (int s = 0; s < kSlots; ++s)
        delta << QStringLiteral("0");
    for (int s = 0; s < kSlots; ++s)
        delta << QStringLiteral("SUM(CASE WHEN slot = %1 THEN rest - raw_rest ELSE 0 END)").arg(s);
    QStringList deltaColumns, totals;
    for (qsizetype i = 0; i < delta.size(); ++i) {
        deltaColumns << QStringLiteral("CAST(%1 AS BIGINT) AS %2").arg(delta[i], sumColumns()[i]);
        totals << QStringLiteral("CAST(SUM(%1) AS BIGINT)").arg(sumColumns()[i]);
    }
    return QStringLiteral(
               "WITH d AS (%1), "
               "affected AS (SELECT DISTINCT sitting_id FROM sitting_answers "
               "WHERE question_id IN (SELECT question_id FROM d)), "
               "decided_subjects AS (SELECT DISTINCT subject FROM sitting_answers a "
               "WHERE a.question_id IN (SELECT question_id FROM d)), "
               "base AS (SELECT a.sitting_id AS sitting_id, a.subject AS subject, a.question_id AS "
               "question_id, "
               "s.language AS language, a.slot AS slot, a.is_right AS raw, "
               "CASE WHEN d.kind IS NULL THEN a.is_right "
               "WHEN d.kind = 0 THEN CASE WHEN a.slot = d.right_slot THEN 1 ELSE 0 END "
               "WHEN d.kind = 1 THEN 1 ELSE 0 END AS r "
               "FROM sitting_answers a JOIN sittings s ON s.sitting_id = a.sitting_id "
               "LEFT JOIN d ON d.question_id = a.question_id "
               "WHERE a.sitting_id IN (SELECT sitting_id FROM affected) "
               "AND a.subject IN (SELECT subject FROM decided_subjects)), "
               "scored AS (SELECT question_id, language, slot, raw, r, "
               "SUM(raw) OVER (PARTITION BY sitting_id, subject) - raw AS raw_rest, "
               "SUM(r) OVER (PARTITION BY sitting_id, subject) - r AS rest FROM base) "
               "SELECT question_id, language, %2 FROM ("
               "SELECT question_id, language, %3 FROM item_sums "
               "UNION ALL SELECT question_id, language, %4 FROM scored GROUP BY question_id, language) u "
               "GROUP BY question_id, language")
        .arg(decisions, totals.join(QLatin1Char(',')), sumColumns().join(QLatin1Char(',')),
             deltaColumns.join(QLatin1Char(',')));
}

QVariantList recomputeBinds(const ItemQuery& query)
{
    QVariantList binds;
    const auto time = [](const QDateTime& t) {
        return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    };
    if (query.from.isValid())
        binds << time(query.from);
    if (query.to.isValid())
        binds << time(query.to);
    if (!query.language.isEmpty())
        binds << query.language;
    if (!query.subject.isEmpty())
        binds << query.subject;
    if (!query.bankSet.isEmpty())
        binds << query.bankSet;
    return binds;
}

// Rows for a statement that reads them from one bound JSON array of arrays: numbers and texts.
class JsonRows
{
public:
    void add(const QVariantList& values)
    {
        m_text += m_text.isEmpty() ? QLatin1Char('[') : QLatin1Char(',');
        m_text += QLatin1Char('[');
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                m_text += QLatin1Char(',');
            const QVariant& v = values[i];
            if (v.typeId() == QMetaType::QString)
                appendString(v.toString());
            else
                m_text += QString::number(v.toLongLong());
        }
        m_text += QLatin1Char(']');
    }
    QString text() const { return m_text.isEmpty() ? QStringLiteral("[]") : m_text + QLatin1Char(']'); }

private:
    void appendString(const QString& s)
    {
        m_text += QLatin1Char('"');
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if (u == u'"' || u == u'\\') {
                m_text += QLatin1Char('\\');
                m_text += c;
            } else if (u < 0x20) {
                m_text += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            } else {
                m_text += c;
            }
        }
        m_text += QLatin1Char('"');
    }

    QString m_text;
};

} // namespace

void addSittingToItemSums(const QList<SittingAnswer>& answers, QMap<QString, ItemSums>& sums)
{
    QHash<QString, int> subjectScore;
    for (const SittingAnswer& a : answers)
        subjectScore[a.subject] += int(a.right);
    for (const SittingAnswer& a : answers) {
        const int slot = std::clamp(a.slot, 0, kSlots - 1);
        const qint64 x = int(a.right), y = subjectScore.value(a.subject) - x;
        ItemSums& s = sums[a.questionId];
        s.answers += 1;
        s.rights += x;
        s.restSum += y;
        s.restSquares += y * y;
        s.rightRestSum += x * y;
        s.chosen[size_t(slot)] += 1;
        s.chosenRest[size_t(slot)] += y;
    }
}

// The answers have no index beyond their key: the statistics read them in one pass, and every
// further index would cost each finished sitting's write pages of its own.
bool SittingRegister::addItemStatisticsTables()
{
    // The columns come from sumColumns(), so a change to that list also changes the table this
    // schema step creates.
    QStringList sums;
    for (const QString& c : sumColumns())
        sums << c + QStringLiteral(" BIGINT NOT NULL DEFAULT 0");
    // The && chain stops at the first statement that fails, so the version row is written only
    // after all three tables have been created.
    return execText(QStringLiteral(
               "CREATE TABLE sitting_answers (sitting_id TEXT NOT NULL, position INTEGER NOT NULL, "
               "subject TEXT NOT NULL, question_id TEXT NOT NULL, bank TEXT NOT NULL, slot INTEGER NOT NULL, "
               "is_right INTEGER NOT NULL, PRIMARY KEY (sitting_id, position))")) &&
           execText(QStringLiteral(
               "CREATE TABLE questions (question_id TEXT PRIMARY KEY, subject TEXT NOT NULL, bank TEXT NOT "
               "NULL, "
               "key_slot INTEGER NOT NULL, choice_count INTEGER NOT NULL, question_start TEXT NOT NULL)")) &&
           execText(
               QStringLiteral("CREATE TABLE item_sums (question_id TEXT NOT NULL, language TEXT NOT NULL, "
                              "%1, PRIMARY KEY (question_id, language))")
                   .arg(sums.join(QLatin1Char(',')))) &&
           execText(QStringLiteral("INSERT INTO register_schema (version) VALUES (3)"));
}

// In the caller's transaction (SQLite reads ON CONFLICT after a SELECT with no WHERE as a join's ON,
// hence "WHERE true"). A sitting whose answers are already in the register (a queued row sent again)
// adds nothing. The sums are added by UPSERT (x = x + excluded.x), in the order of the
// questions' identities, so that concurrent workstations neither lose an update nor deadlock.
//
// Each table's rows go in one statement, prepared once per connection, whose rows are one bound
// JSON array: a statement of many bound values costs Qt a lookup and a string for every one of
// them, and a statement per row a round trip to a server each.
bool SittingRegister::writeAnswers(const SittingRow& row)
{
    if (row.answers.isEmpty())
        return true;
    const bool postgres = m_settings.postgres;
    const auto run = [this](const QString& sql, const QVariantList& binds, qint64* affected) {
        QSqlQuery& q = preparedStatement(sql);
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        if (!exec(q)) {
            m_prepared.erase(sql); // its error would stay with it
            return false;
        }
        if (affected)
            *affected = q.numRowsAffected();
        return true;
    };

    JsonRows answerRows;
    for (const SittingAnswer& a : row.answers)
        answerRows.add({a.position, a.subject, a.questionId, a.bank, a.slot, int(a.right)});
    static const QString answersSql[2] = {
        QStringLiteral("INSERT INTO sitting_answers (sitting_id, position, subject, question_id, bank, slot, "
                       "is_right) SELECT ?, e.value ->> 0, e.value ->> 1, e.value ->> 2, e.value ->> 3, "
                       "e.value ->> 4, e.value ->> 5 FROM json_each(?) AS e WHERE true "
                       "ON CONFLICT (sitting_id, position) DO NOTHING"),
        QStringLiteral("INSERT INTO sitting_answers (sitting_id, position, subject, question_id, bank, slot, "
                       "is_right) SELECT ?, CAST(e.value ->> 0 AS INTEGER), e.value ->> 1, e.value ->> 2, "
                       "e.value ->> 3, CAST(e.value ->> 4 AS INTEGER), CAST(e.value ->> 5 AS INTEGER) "
                       "FROM json_array_elements(CAST(? AS json)) AS e "
                       "ON CONFLICT (sitting_id, position) DO NOTHING"),
    };
    qint64 inserted = 0;
    if (!run(answersSql[postgres], {row.sittingId, answerRows.text()}, &inserted))
        return false;
    if (inserted <= 0)
        return true; // already in the register

    // The question of each identity once (its last answer's), in the order of the identities; only
    // those this connection has not seen in the register yet.
    QMap<QString, const SittingAnswer*> questions;
    for (const SittingAnswer& a : row.answers) {
        if (!m_questionsKnown.contains(a.questionId))
            questions.insert(a.questionId, &a);
    }
    JsonRows questionRows;
    for (const SittingAnswer* a : questions) {
        questionRows.add({a->questionId, a->subject, a->bank, a->keySlot, a->choiceCount,
                          a->questionStart.isNull() ? QStringLiteral("") : a->questionStart});
        m_questionsWritten.insert(a->questionId);
    }
    static const QString questionsSql[2] = {
        QStringLiteral(
            "INSERT INTO questions (question_id, subject, bank, key_slot, choice_count, question_start) "
            "SELECT e.value ->> 0, e.value ->> 1, e.value ->> 2, e.value ->> 3, e.value ->> 4, "
            "e.value ->> 5 FROM json_each(?) AS e WHERE true ON CONFLICT (question_id) DO NOTHING"),
        QStringLiteral(
            "INSERT INTO questions (question_id, subject, bank, key_slot, choice_count, question_start) "
            "SELECT e.value ->> 0, e.value ->> 1, e.value ->> 2, CAST(e.value ->> 3 AS INTEGER), "
            "CAST(e.value ->> 4 AS INTEGER), e.value ->> 5 "
            "FROM json_array_elements(CAST(? AS json)) AS e ON CONFLICT (question_id) DO NOTHING"),
    };
    if (!questions.isEmpty() && !run(questionsSql[postgres], {questionRows.text()}, nullptr))
        return false;

    // The sums of this sitting's answers as they now stand in the table: for each answer x (right
    // or not) and y, the rest of its subject's score (the subject's right answers but this one);
    // slots outside 0 to 5 count as the nearest.
    static const std::array<QString, 2> sumsSql = [] {
        QStringList updates;
        for (const QString& c : sumColumns())
            updates << QStringLiteral("%1 = item_sums.%1 + excluded.%1").arg(c);
        QStringList sums = {QStringLiteral("COUNT(*)"), QStringLiteral("SUM(r)"), QStringLiteral("SUM(rest)"),
                            QStringLiteral("SUM(rest * rest)"), QStringLiteral("SUM(r * rest)")};
        for (int slot = 0; slot < kSlots; ++slot)
            sums << QStringLiteral("SUM(CASE WHEN slot = %1 THEN 1 ELSE 0 END)").arg(slot);
        for (int slot = 0; slot < kSlots; ++slot)
            sums << QStringLiteral("SUM(CASE WHEN slot = %1 THEN rest ELSE 0 END)").arg(slot);
        const QString sql =
            QStringLiteral(
                "INSERT INTO item_sums (question_id, language, %1) SELECT question_id, ?, %2 FROM ("
                "SELECT question_id, CASE WHEN slot < 0 THEN 0 WHEN slot > %3 THEN %3 ELSE slot END AS slot, "
                "is_right AS r, SUM(is_right) OVER (PARTITION BY subject) - is_right AS rest "
                "FROM sitting_answers WHERE sitting_id = ?) x WHERE true GROUP BY question_id ORDER BY "
                "question_id "
                "ON CONFLICT (question_id, language) DO UPDATE SET %4")
                .arg(sumColumns().join(QLatin1Char(',')), sums.join(QLatin1Char(',')),
                     QString::number(kSlots - 1), updates.join(QLatin1Char(',')));
        return std::array<QString, 2>{sql, sql};
    }();
    return run(sumsSql[postgres], {row.language.isNull() ? QStringLiteral("") : row.language, row.sittingId},
               nullptr);
}

QSqlQuery& SittingRegister::preparedStatement(const QString& sql)
{
    std::unique_ptr<QSqlQuery>& query = m_prepared[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        query->setForwardOnly(true);
        query->prepare(sql);
    }
    return *query;
}

// The shared reader behind itemSums and recomputedItemSums. The SQL must yield question_id,
// language and then the 17 sums in the order of sumColumns(). No value means that the register is
// unavailable or a query failed; an empty list means that nothing matched.
std::optional<QList<ItemSums>> SittingRegister::readItemSums(const QString& sql, const QVariantList& binds,
                                                             const QString& subject)
{
    if (!isAvailable())
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QHash<QString, ItemSums> facts; // the questions' own columns
    {
        // The inner block ends this query before the second one starts on the same connection.
        // Forward-only spares Qt from caching rows that are read just once.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT question_id, subject, bank, key_slot, choice_count, question_start FROM questions"));
        if (!exec(q))
            return std::nullopt;
        while (q.next()) {
            ItemSums& f = facts[q.value(0).toString()];
            f.subject = q.value(1).toString();
            f.bank = q.value(2).toString();
            f.keySlot = q.value(3).toInt();
            f.choiceCount = q.value(4).toInt();
            f.questionStart = q.value(5).toString();
        }
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!exec(q))
        return std::nullopt;
    QList<ItemSums> list;
    while (q.next()) {
        // Starts from a copy of the question's facts, or from an empty ItemSums when the questions
        // table has no such row. The subject is tested here because item_sums has no subject
        // column; a question without facts drops out as soon as a subject is asked for.
        ItemSums s = facts.value(q.value(0).toString());
        if (!subject.isEmpty() && s.subject != subject)
            continue;
        s.questionId = q.value(0).toString();
        s.language = q.value(1).toString();
        readSums(q, 2, s);
        list.append(s);
    }
    std::sort(list.begin(), list.end(), [](const ItemSums& a, const ItemSums& b) {
        return std::tie(a.subject, a.language, a.questionId) < std::tie(b.subject, b.language, b.questionId);
    });
    return list;
}

namespace {

// The decisions in force as the recomputation binds them.
QString decisionsJson(const DecisionsInForce& decisions)
{
    JsonRows rows;
    for (auto it = decisions.cbegin(); it != decisions.cend(); ++it) {
        const int kind = it->kind == QuestionDecision::Kind::RightAnswer        ? 0
                         : it->kind == QuestionDecision::Kind::WithdrawnAsRight ? 1
                                                                                : 2;
        rows.add({it.key(), kind, it->rightSlot});
    }
    return rows.text();
}

// Marks each decided question's sums with its decision, the decided key its key.
void markDecisions(QList<ItemSums>& list, const DecisionsInForce& decisions)
{
    for (ItemSums& s : list) {
        s.sittingsKeySlot = s.keySlot;
        const auto d = decisions.constFind(s.questionId);
        if (d == decisions.cend())
            continue;
        switch (d->kind) {
        case QuestionDecision::Kind::RightAnswer:
            s.decision = ItemDecision::KeyCorrected;
            s.keySlot = d->rightSlot;
            break;
        case QuestionDecision::Kind::WithdrawnAsRight:
            s.decision = ItemDecision::WithdrawnAsRight;
            break;
        case QuestionDecision::Kind::WithdrawnLeftOut:
            s.decision = ItemDecision::WithdrawnLeftOut;
            break;
        case QuestionDecision::Kind::Revoked:
            break;
        }
    }
}

} // namespace

// The running sums count every answer as its sitting was graded; once the office has decided on
// a question, the sittings that had it are counted again with the decisions (a decision changes
// the rest scores of every other question of its subject in them).
std::optional<QList<ItemSums>> SittingRegister::itemSums(const ItemQuery& query)
{
    if (query.selectsSittings())
        return recomputedItemSums(query);
    const std::optional<QList<QuestionDecision>> recorded = decisions();
    if (!recorded)
        return std::nullopt;
    const DecisionsInForce inForce = decisionsInForce(*recorded);
    QString sql = inForce.isEmpty()
                      ? QStringLiteral("SELECT question_id, language, %1 FROM item_sums")
                            .arg(sumColumns().join(QLatin1Char(',')))
                      : QStringLiteral("SELECT * FROM (%1) t").arg(decidedRunningSql(m_settings.postgres));
    QVariantList binds;
    if (!inForce.isEmpty())
        binds << decisionsJson(inForce);
    if (!query.language.isEmpty()) {
        sql += QStringLiteral(" WHERE language = ?");
        binds << query.language;
    }
    std::optional<QList<ItemSums>> list = readItemSums(sql, binds, query.subject);
    if (list)
        markDecisions(*list, inForce);
    return list;
}

std::optional<QList<ItemSums>> SittingRegister::recomputedItemSums(const ItemQuery& query)
{
    const std::optional<QList<QuestionDecision>> recorded = decisions();
    if (!recorded)
        return std::nullopt;
    const DecisionsInForce inForce = decisionsInForce(*recorded);
    std::optional<QList<ItemSums>> list;
    if (inForce.isEmpty()) {
        list = readItemSums(recomputeSql(query), recomputeBinds(query), query.subject);
    } else {
        QVariantList binds = {decisionsJson(inForce)};
        binds << recomputeBinds(query);
        list = readItemSums(recomputeSql(query, m_settings.postgres, true), binds, query.subject);
    }
    if (list)
        markDecisions(*list, inForce);
    return list;
}

bool SittingRegister::rebuildItemSums()
{
    if (!isAvailable() || !begin())
        return false;
    // PostgreSQL: finishing sittings wait with their sums until the new ones are in; their answers,
    // not yet committed, are not in the recomputation either.
    const bool ok =
        (!m_settings.postgres || execText(QStringLiteral("LOCK TABLE item_sums IN EXCLUSIVE MODE"))) &&
        execText(QStringLiteral("DELETE FROM item_sums")) &&
        execText(QStringLiteral("INSERT INTO item_sums (question_id, language, %1) %2")
                     .arg(sumColumns().join(QLatin1Char(',')), recomputeSql(ItemQuery{})));
    // A failed commit is rolled back like a failed statement, so the old sums stay when the new
    // ones do not get in.
    if (!ok || !commit()) {
        rollback();
        return false;
    }
    return true;
}

std::optional<std::pair<QDateTime, QDateTime>> SittingRegister::itemSittingSpan(const ItemQuery& query)
{
    if (!isAvailable())
        return std::nullopt;
    QStringList where = {
        QStringLiteral("EXISTS (SELECT 1 FROM sitting_answers a WHERE a.sitting_id = s.sitting_id)")};
    QVariantList binds;
    if (query.from.isValid()) {
        where << QStringLiteral("s.started_at >= ?");
        binds << stored::timeText(query.from);
    }
    if (query.to.isValid()) {
        where << QStringLiteral("s.started_at < ?");
        binds << stored::timeText(query.to);
    }
    if (!query.language.isEmpty()) {
        where << QStringLiteral("s.language = ?");
        binds << query.language;
    }
    if (!query.bankSet.isEmpty()) {
        where << QStringLiteral("s.bank_set = ?");
        binds << query.bankSet;
    }
    // Each end by the index of the starts, from its own side.
    std::pair<QDateTime, QDateTime> span;
    for (const char* order : {"ASC", "DESC"}) {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        q.prepare(
            QStringLiteral("SELECT s.started_at FROM sittings s WHERE %1 ORDER BY s.started_at %2 LIMIT 1")
                .arg(where.join(QStringLiteral(" AND ")), QLatin1String(order)));
        for (const QVariant& v : binds)
            q.addBindValue(v);
        if (!exec(q))
            return std::nullopt;
        if (q.next())
            (qstrcmp(order, "ASC") == 0 ? span.first : span.second) = stored::timeFrom(q.value(0).toString());
    }
    return span;
}

} // namespace kevo
