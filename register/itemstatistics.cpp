// The register's answers and item statistics: schema version 3's tables, the answers and running
// sums written in a finished sitting's transaction, reading them, and recomputing them.

#include "register/itemstatistics.h"

#include "register/sittinganswers.h"
#include "register/sittingregister.h"
#include "register/storedvalues.h"

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <tuple>

namespace kevo {

namespace {

constexpr int kSlots = 6; // slot 0 (no answer) and the five answers

// The sums' columns of item_sums, in the order ItemSums holds them.
const QStringList& sumColumns()
{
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

QVariantList sumValues(const ItemSums& s)
{
    QVariantList v = {s.answers, s.rights, s.restSum, s.restSquares, s.rightRestSum};
    for (qint64 c : s.chosen)
        v << c;
    for (qint64 c : s.chosenRest)
        v << c;
    return v;
}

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

QString tuples(int rows, int columns)
{
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << one;
    return all.join(QLatin1Char(','));
}

// The recomputation's select: one pass over the answers (of the sittings the filter keeps), each
// answer's rest score taken from its sitting's answers in the same subject.
QString recomputeSql(const ItemQuery& query)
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
    return QStringLiteral("SELECT question_id, language, %1 FROM ("
                          "SELECT a.question_id AS question_id, s.language AS language, a.slot AS slot, "
                          "a.is_right AS r, "
                          "SUM(a.is_right) OVER (PARTITION BY a.sitting_id, a.subject) - a.is_right AS rest "
                          "FROM sitting_answers a JOIN sittings s ON s.sitting_id = a.sitting_id WHERE %2) x "
                          "GROUP BY question_id, language")
        .arg(sums.join(QLatin1Char(',')), where.join(QStringLiteral(" AND ")));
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
    QStringList sums;
    for (const QString& c : sumColumns())
        sums << c + QStringLiteral(" BIGINT NOT NULL DEFAULT 0");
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

// In the caller's transaction. A sitting whose answers are already in the register (a queued row
// sent again) adds nothing. The sums are added by UPSERT (x = x + excluded.x), in the order of the
// questions' identities, so that concurrent workstations neither lose an update nor deadlock.
bool SittingRegister::writeAnswers(const SittingRow& row)
{
    if (row.answers.isEmpty())
        return true;
    // Rows go in a few at a time, by statements prepared once per connection: one statement per
    // row costs a round trip to a server each, and SQLite looks its parameters up one by one, slow
    // for a statement of many hundreds.
    const auto insertInChunks = [&](const QString& head, const QString& tail, int columns,
                                    const QList<QVariantList>& rows, qint64* inserted) {
        const int perStatement = std::max(1, 200 / columns);
        for (qsizetype first = 0; first < rows.size(); first += perStatement) {
            const int count = int(std::min<qsizetype>(perStatement, rows.size() - first));
            const QString sql = head + tuples(count, columns) + tail;
            QSqlQuery& q = preparedStatement(sql);
            int bound = 0;
            for (int i = 0; i < count; ++i) {
                for (const QVariant& v : rows[first + i])
                    q.bindValue(bound++, v);
            }
            if (!exec(q)) {
                m_prepared.erase(sql); // its error would stay with it
                return false;
            }
            if (inserted)
                *inserted += q.numRowsAffected();
        }
        return true;
    };

    QList<QVariantList> answerRows;
    for (const SittingAnswer& a : row.answers)
        answerRows << QVariantList{row.sittingId, a.position, a.subject,   a.questionId,
                                   a.bank,        a.slot,     int(a.right)};
    qint64 inserted = 0;
    if (!insertInChunks(
            QStringLiteral("INSERT INTO sitting_answers (sitting_id, position, subject, question_id, "
                           "bank, slot, is_right) VALUES "),
            QStringLiteral(" ON CONFLICT (sitting_id, position) DO NOTHING"), 7, answerRows, &inserted))
        return false;
    if (inserted <= 0)
        return true; // already in the register

    QMap<QString, ItemSums> sums;
    addSittingToItemSums(row.answers, sums);
    QMap<QString, const SittingAnswer*> questions;
    for (const SittingAnswer& a : row.answers)
        questions.insert(a.questionId, &a);

    QList<QVariantList> questionRows;
    for (const SittingAnswer* a : questions)
        questionRows << QVariantList{
            a->questionId, a->subject,     a->bank,
            a->keySlot,    a->choiceCount, a->questionStart.isNull() ? QStringLiteral("") : a->questionStart};
    if (!insertInChunks(
            QStringLiteral("INSERT INTO questions (question_id, subject, bank, key_slot, choice_count, "
                           "question_start) VALUES "),
            QStringLiteral(" ON CONFLICT (question_id) DO NOTHING"), 6, questionRows, nullptr))
        return false;

    QList<QVariantList> sumRows;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        sumRows << (QVariantList{it.key(), row.language.isNull() ? QStringLiteral("") : row.language} +
                    sumValues(it.value()));
    QStringList updates;
    for (const QString& c : sumColumns())
        updates << QStringLiteral("%1 = item_sums.%1 + excluded.%1").arg(c);
    return insertInChunks(QStringLiteral("INSERT INTO item_sums (question_id, language, %1) VALUES ")
                              .arg(sumColumns().join(QLatin1Char(','))),
                          QStringLiteral(" ON CONFLICT (question_id, language) DO UPDATE SET ") +
                              updates.join(QLatin1Char(',')),
                          2 + int(sumColumns().size()), sumRows, nullptr);
}

QSqlQuery& SittingRegister::preparedStatement(const QString& sql)
{
    std::unique_ptr<QSqlQuery>& query = m_prepared[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        query->prepare(sql);
    }
    return *query;
}

std::optional<QList<ItemSums>> SittingRegister::readItemSums(const QString& sql, const QVariantList& binds,
                                                             const QString& subject)
{
    if (!isAvailable())
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QHash<QString, ItemSums> facts; // the questions' own columns
    {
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

std::optional<QList<ItemSums>> SittingRegister::itemSums(const ItemQuery& query)
{
    if (query.selectsSittings())
        return recomputedItemSums(query);
    QString sql = QStringLiteral("SELECT question_id, language, %1 FROM item_sums")
                      .arg(sumColumns().join(QLatin1Char(',')));
    QVariantList binds;
    if (!query.language.isEmpty()) {
        sql += QStringLiteral(" WHERE language = ?");
        binds << query.language;
    }
    return readItemSums(sql, binds, query.subject);
}

std::optional<QList<ItemSums>> SittingRegister::recomputedItemSums(const ItemQuery& query)
{
    return readItemSums(recomputeSql(query), recomputeBinds(query), query.subject);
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
