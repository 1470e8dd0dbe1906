#include "core/examrecord.h"

#include <QJsonArray>
#include <numeric>

namespace kevo {

int ExamRecord::questionTotal() const
{
    return std::accumulate(questionCounts.begin(), questionCounts.end(), 0);
}

void ExamRecord::allocate()
{
    const int n = questionTotal();
    questions = QVector<QuestionBlock>(n);
    answers = QVector<GivenAnswer>(n);
}

namespace {

template <typename T, size_t N, typename Convert>
QJsonArray arrayOf(const std::array<T, N>& values, Convert convert)
{
    QJsonArray out;
    for (const T& v : values)
        out.append(convert(v));
    return out;
}

template <typename T, size_t N, typename Convert>
bool readArray(const QJsonValue& value, std::array<T, N>& into, Convert convert)
{
    const QJsonArray a = value.toArray();
    if (a.size() != qsizetype(N))
        return false;
    for (size_t i = 0; i < N; ++i)
        into[i] = convert(a[qsizetype(i)]);
    return true;
}

} // namespace

QJsonObject ExamRecord::toJson() const
{
    QJsonObject e{{"surname", examinee.surname},       {"name", examinee.name},
                  {"patronymic", examinee.patronymic}, {"position", examinee.position},
                  {"rankText", examinee.rankText},     {"rankIndex", examinee.rankIndex}};
    QJsonArray blocks;
    for (const QuestionBlock& b : questions)
        blocks.append(arrayOf(b.lines, [](const QString& s) { return QJsonValue(s); }));
    QJsonArray given;
    for (const GivenAnswer& a : answers) {
        given.append(QJsonObject{{"answered", a.answered},
                                 {"slot", a.slot},
                                 {"text", a.text},
                                 {"marker", a.marker.isNull() ? QString() : QString(a.marker)}});
    }
    QJsonArray stops;
    for (const Interruption& i : interruptions) {
        stops.append(QJsonObject{{"from", i.from.toString(Qt::ISODateWithMs)},
                                 {"to", i.to.toString(Qt::ISODateWithMs)},
                                 {"resumed", i.resumed},
                                 {"confirmedWithoutPassword", i.confirmedWithoutPassword}});
    }
    return QJsonObject{
        {"examinee", e},
        {"language", language},
        {"questions", blocks},
        {"answers", given},
        {"currentQuestion", currentQuestion},
        {"answeredCount", answeredCount},
        {"questionCounts", arrayOf(questionCounts, [](qint32 v) { return QJsonValue(v); })},
        {"rightCounts", arrayOf(rightCounts, [](qint32 v) { return QJsonValue(v); })},
        {"percentages", arrayOf(percentages, [](double v) { return QJsonValue(v); })},
        {"verdicts", arrayOf(verdicts, [](const QString& v) { return QJsonValue(v); })},
        {"overallVerdict", overallVerdict},
        {"passed", passed},
        {"startTime", startTime},
        {"endTime", endTime},
        {"date", date.toString(Qt::ISODate)},
        {"clock", QJsonArray{clock.hours, clock.minutes, clock.seconds}},
        {"interruptions", stops},
        {"journalBreakLine", journalBreakLine},
    };
}

std::optional<ExamRecord> ExamRecord::fromJson(const QJsonObject& o)
{
    if (!o.value("examinee").isObject() || !o.value("questions").isArray() || !o.value("answers").isArray())
        return std::nullopt;
    ExamRecord r;
    const QJsonObject e = o.value("examinee").toObject();
    r.examinee.surname = e.value("surname").toString();
    r.examinee.name = e.value("name").toString();
    r.examinee.patronymic = e.value("patronymic").toString();
    r.examinee.position = e.value("position").toString();
    r.examinee.rankText = e.value("rankText").toString();
    r.examinee.rankIndex = e.value("rankIndex").toInt(-1);
    r.language = o.value("language").toString();
    for (const QJsonValue& b : o.value("questions").toArray()) {
        QuestionBlock block;
        if (!readArray(b, block.lines, [](const QJsonValue& v) { return v.toString(); }))
            return std::nullopt;
        r.questions.append(block);
    }
    for (const QJsonValue& v : o.value("answers").toArray()) {
        const QJsonObject a = v.toObject();
        GivenAnswer given;
        given.answered = a.value("answered").toBool();
        given.slot = a.value("slot").toInt();
        given.text = a.value("text").toString();
        const QString marker = a.value("marker").toString();
        if (!marker.isEmpty())
            given.marker = marker[0];
        r.answers.append(given);
    }
    r.currentQuestion = o.value("currentQuestion").toInt();
    r.answeredCount = o.value("answeredCount").toInt();
    const auto toInt = [](const QJsonValue& v) { return qint32(v.toInt()); };
    if (!readArray(o.value("questionCounts"), r.questionCounts, toInt) ||
        !readArray(o.value("rightCounts"), r.rightCounts, toInt) ||
        !readArray(o.value("percentages"), r.percentages, [](const QJsonValue& v) { return v.toDouble(); }) ||
        !readArray(o.value("verdicts"), r.verdicts, [](const QJsonValue& v) { return v.toString(); }))
        return std::nullopt;
    r.overallVerdict = o.value("overallVerdict").toString();
    r.passed = o.value("passed").toBool(true);
    r.startTime = o.value("startTime").toString();
    r.endTime = o.value("endTime").toString();
    r.date = QDate::fromString(o.value("date").toString(), Qt::ISODate);
    const QJsonArray c = o.value("clock").toArray();
    if (c.size() == 3)
        r.clock = {c[0].toInt(), c[1].toInt(), c[2].toInt()};
    for (const QJsonValue& v : o.value("interruptions").toArray()) {
        const QJsonObject i = v.toObject();
        r.interruptions.append({QDateTime::fromString(i.value("from").toString(), Qt::ISODateWithMs),
                                QDateTime::fromString(i.value("to").toString(), Qt::ISODateWithMs),
                                i.value("resumed").toBool(true), i.value("confirmedWithoutPassword").toBool()});
    }
    r.journalBreakLine = o.value("journalBreakLine").toInt();
    if (r.questions.size() != r.answers.size() || r.questions.size() != r.questionTotal())
        return std::nullopt;
    return r;
}

} // namespace kevo
