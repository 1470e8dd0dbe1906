/*
 * Turns the scores of finished sittings into figures per subject: how far they can be relied on
 * and how they spread. SittingRegister::subjectReliability() reads the question and right-answer
 * counts of the sittings a query selects, lets corrected results replace the stored ones, and
 * sorts the pairs by subject. reliabilityOf() then works on one subject's pairs without touching
 * the database, and the caller adds the period, which the pairs do not carry.
 */
#include "register/scorereliability.h"

#include "core/category.h"
#include "register/questiondecisions.h"
#include "register/sittingregister.h"
#include "register/storedvalues.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace kevo {

SubjectReliability reliabilityOf(const QString& subject, const QList<std::pair<int, int>>& scores)
{
    SubjectReliability r;
    r.subject = subject;
    QList<double> p;
    double errorSum = 0;
    QHash<int, int> forms;
    // A pair with fewer than two questions is left out altogether, as the error variance divides
    // by n − 1.
    for (const auto& [x, n] : scores) {
        if (n < 2)
            continue;
        const double share = double(x) / n;
        p << share;
        // For 56 right of 70 the share is 0.8 and this term is 56·14/(70²·69), about 0.0023.
        errorSum += double(x) * (n - x) / (double(n) * n * (n - 1));
        ++forms[n];
        // Floor puts 13 of 20 (0.65) in bin 6; a full score would give 10, so the clamp keeps it
        // in bin 9.
        const int bin = std::clamp(int(std::floor(share * 10)), 0, 9);
        ++r.histogram[size_t(bin)];
    }
    r.sittings = int(p.size());
    if (p.isEmpty())
        return r;
    int most = 0;
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        // QHash has no fixed order, so a tie goes to the larger form to make the result the same
        // on each run.
        if (it.value() > most || (it.value() == most && it.key() > r.questions)) {
            most = it.value();
            r.questions = it.key();
        }
    }
    double sum = 0;
    for (double v : p)
        sum += v;
    const double mean = sum / double(p.size());
    double squares = 0;
    for (double v : p)
        squares += (v - mean) * (v - mean);
    const double variance = squares / double(p.size());
    const double error = errorSum / double(p.size());
    // The figure can fall below zero, when the scores vary less than the model's error alone would
    // make them.
    if (p.size() > 1 && variance > 0)
        r.reliability = 1 - error / variance;
    r.semPercent = 100 * std::sqrt(error);
    r.semQuestions = std::sqrt(error) * r.questions;
    std::sort(p.begin(), p.end());
    const qsizetype n = p.size();
    r.mean = 100 * mean;
    // An even count takes the middle of two: shares 0.6, 0.7, 0.8 and 0.9 give 75. The sort above
    // is needed for this and for the extremes.
    r.median = 100 * (n % 2 ? p[n / 2] : (p[n / 2 - 1] + p[n / 2]) / 2);
    r.standardDeviation = 100 * std::sqrt(variance);
    r.lowest = 100 * p.first();
    r.highest = 100 * p.last();
    return r;
}

std::optional<QList<SubjectReliability>> SittingRegister::subjectReliability(const ItemQuery& query)
{
    if (!isAvailable())
        return std::nullopt;
    // Without the corrections the figures would mix old and current scores, so a failure here ends
    // the whole call.
    const std::optional<QHash<QString, CorrectedResult>> current = currentResults();
    if (!current)
        return std::nullopt;
    QStringList where = {QStringLiteral("state = 'finished'")};
    QVariantList binds;
    if (query.from.isValid()) {
        where << QStringLiteral("started_at >= ?");
        binds << stored::timeText(query.from);
    }
    if (query.to.isValid()) {
        where << QStringLiteral("started_at < ?");
        binds << stored::timeText(query.to);
    }
    if (!query.language.isEmpty()) {
        where << QStringLiteral("language = ?");
        binds << query.language;
    }
    QStringList columns = {QStringLiteral("sitting_id"), QStringLiteral("started_at")};
    // Two columns per subject follow the id and the start, so subject i is read at 2 + 2i and 3 +
    // 2i; this needs categories() to run in the order of the ids.
    for (const Category& c : categories())
        columns << c.key + QStringLiteral("_questions") << c.key + QStringLiteral("_correct");
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM sittings WHERE %2 ORDER BY started_at")
                  .arg(columns.join(QLatin1Char(',')), where.join(QStringLiteral(" AND "))));
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!exec(q))
        return std::nullopt;
    std::array<QList<std::pair<int, int>>, subjectCount> scores;
    std::array<QDateTime, subjectCount> first, last;
    while (q.next()) {
        const auto corrected = current->constFind(q.value(0).toString());
        const QDateTime start = stored::timeFrom(q.value(1).toString());
        for (size_t i = 0; i < subjectCount; ++i) {
            int n = q.value(2 + 2 * int(i)).toInt();
            int x = q.value(3 + 2 * int(i)).toInt();
            // Both counts are replaced together, so that x and n belong to the same scoring.
            if (corrected != current->cend()) {
                n = corrected->figures.questions[i];
                x = corrected->figures.correct[i];
            }
            if (n < 2)
                continue;
            scores[i] << std::pair{x, n};
            // Rows come by start time, so the first one that counts opens the subject's period and
            // the latest one closes it.
            if (!first[i].isValid())
                first[i] = start;
            last[i] = start;
        }
    }
    QList<SubjectReliability> list;
    // A subject without scores still gets its entry, with zero sittings and an empty period.
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        SubjectReliability r = reliabilityOf(c.key, scores[i]);
        r.first = first[i];
        r.last = last[i];
        list << r;
    }
    return list;
}

} // namespace kevo
