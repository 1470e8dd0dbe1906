#include "journal/journalformat.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSysInfo>

// The records, beside "seq", "prev", "at" and "type":
//
//   start     "version", "workstation", "sitting" (the register's id), "bankset" (the signed bank set's
//             version; only when there is one), "examinee" {"surname", "name",
//   "patronymic", "position",
//             "rank", "rankIndex"}, "language", "start" (ISO 8601), "startText" (as the protocol
//             prints it), "left" (seconds), "questions" (array of blocks, each an array of lines)
//   answer    "question" (index from 0), "slot" (2..6: the answer's line in its block, so answer k is stored
//   as k + 1), "text", "marker", "left" postpone  "question", "left" time      "left" resume    "from" (the
//   last record before the interruption), "consent", "left" end       "reason" ("last-answer", "time-up",
//   "exit-button", "as-it-stood"), "left",
//             "endText" (as the protocol prints it); for "as-it-stood" also "from" and "consent"
//
//   results   "sheet", "protocol" (file names; empty for one not written): the last record, once
//             the results of the ended test were made
//
// "consent" is "password" or "confirmed-no-password".
//
// Every line ends with "sum" (sealedLine): a record torn by a power cut, its end or a sector of
// it lost, no longer matches its check.

namespace kevo {

QString programVersion()
{
    return QStringLiteral(KEVO_VERSION);
}

QString workstationName()
{
    return QSysInfo::machineHostName();
}

QString journalFolder(const QString& outputDir)
{
    return joinPath(outputDir, QStringLiteral("journal"));
}

namespace journalformat {

QByteArray lineHash(QByteArrayView line)
{
    return QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex();
}

namespace {

constexpr QByteArrayView sealKey = ",\"sum\":\"";
constexpr qsizetype sealDigits = 16;

QByteArray sealOfText(QByteArrayView unsealed)
{
    return lineHash(unsealed).left(sealDigits);
}

} // namespace

QByteArray sealedLine(QByteArrayView json)
{
    QByteArray line = json.toByteArray();
    if (!line.endsWith('}'))
        return line;
    const QByteArray sum = sealOfText(line);
    line.chop(1);
    line.append(sealKey.data(), sealKey.size()).append(sum).append("\"}");
    return line;
}

Seal sealOf(QByteArrayView line)
{
    const qsizetype suffix = sealKey.size() + sealDigits + 2; // ,"sum":" digits "}
    if (line.size() < suffix + 1 || !line.endsWith("\"}"))
        return Seal::None;
    const qsizetype at = line.size() - suffix;
    if (line.sliced(at, sealKey.size()) != sealKey)
        return Seal::None;
    const QByteArray unsealed = line.first(at).toByteArray() + '}';
    return line.sliced(at + sealKey.size(), sealDigits) == sealOfText(unsealed) ? Seal::Whole : Seal::Broken;
}

bool hasImpossibleBytes(QByteArrayView line)
{
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return !line.isValidUtf8();
}

QString timeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime timeFromText(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

namespace {

struct Name
{
    EndReason reason;
    const char* text;
};
constexpr Name endReasonNames[] = {
    {EndReason::LastAnswer, "last-answer"},
    {EndReason::TimeUp, "time-up"},
    {EndReason::ExitButton, "exit-button"},
    {EndReason::FinishedAsItStood, "as-it-stood"},
};

} // namespace

QString endReasonName(EndReason reason)
{
    for (const Name& n : endReasonNames) {
        if (n.reason == reason)
            return QString::fromLatin1(n.text);
    }
    return {};
}

std::optional<EndReason> endReasonFromName(const QString& name)
{
    for (const Name& n : endReasonNames) {
        if (name == QLatin1String(n.text))
            return n.reason;
    }
    return std::nullopt;
}

QString consentName(SupervisorConsent consent)
{
    return consent == SupervisorConsent::Password ? QStringLiteral("password")
                                                  : QStringLiteral("confirmed-no-password");
}

std::optional<SupervisorConsent> consentFromName(const QString& name)
{
    if (name == QLatin1String("password"))
        return SupervisorConsent::Password;
    if (name == QLatin1String("confirmed-no-password"))
        return SupervisorConsent::ConfirmedNoPassword;
    return std::nullopt;
}

QJsonObject headerObject(const JournalHeader& header)
{
    const Examinee& e = header.examinee;
    QJsonArray questions;
    for (const QStringList& block : header.questions)
        questions.append(QJsonArray::fromStringList(block));
    QJsonObject object{
        {QStringLiteral("type"), QStringLiteral("start")},
        {QStringLiteral("version"), header.programVersion},
        {QStringLiteral("workstation"), header.workstation},
        {QStringLiteral("sitting"), header.sittingId},
        {QStringLiteral("examinee"), QJsonObject{{QStringLiteral("surname"), e.surname},
                                                 {QStringLiteral("name"), e.name},
                                                 {QStringLiteral("patronymic"), e.patronymic},
                                                 {QStringLiteral("position"), e.position},
                                                 {QStringLiteral("rank"), e.rankText},
                                                 {QStringLiteral("rankIndex"), e.rankIndex}}},
        {QStringLiteral("language"), header.language},
        {QStringLiteral("start"), timeText(header.startTime)},
        {QStringLiteral("startText"), header.startTimeText},
        {QStringLiteral("left"), header.secondsLeft},
        {QStringLiteral("questions"), questions},
    };
    if (!header.bankSet.isEmpty())
        object.insert(QStringLiteral("bankset"), header.bankSet);
    return object;
}

std::optional<JournalHeader> headerFromObject(const QJsonObject& o)
{
    const QJsonValue examinee = o.value(QStringLiteral("examinee"));
    const QJsonValue questions = o.value(QStringLiteral("questions"));
    const QJsonValue left = o.value(QStringLiteral("left"));
    if (!examinee.isObject() || !questions.isArray() || !left.isDouble())
        return std::nullopt;
    JournalHeader h;
    h.programVersion = o.value(QStringLiteral("version")).toString();
    h.workstation = o.value(QStringLiteral("workstation")).toString();
    h.sittingId = o.value(QStringLiteral("sitting")).toString();
    h.bankSet = o.value(QStringLiteral("bankset")).toString();
    const QJsonObject e = examinee.toObject();
    h.examinee.surname = e.value(QStringLiteral("surname")).toString();
    h.examinee.name = e.value(QStringLiteral("name")).toString();
    h.examinee.patronymic = e.value(QStringLiteral("patronymic")).toString();
    h.examinee.position = e.value(QStringLiteral("position")).toString();
    h.examinee.rankText = e.value(QStringLiteral("rank")).toString();
    h.examinee.rankIndex = e.value(QStringLiteral("rankIndex")).toInt(-1);
    h.language = o.value(QStringLiteral("language")).toString();
    h.startTime = timeFromText(o.value(QStringLiteral("start")).toString());
    h.startTimeText = o.value(QStringLiteral("startText")).toString();
    h.secondsLeft = left.toInt();
    for (const QJsonValue& block : questions.toArray()) {
        if (!block.isArray())
            return std::nullopt;
        QStringList lines;
        for (const QJsonValue& line : block.toArray()) {
            if (!line.isString())
                return std::nullopt;
            lines.append(line.toString());
        }
        if (lines.isEmpty() || lines.size() > 8)
            return std::nullopt; // a stored block has at most eight lines
        h.questions.append(lines);
    }
    if (h.questions.isEmpty())
        return std::nullopt;
    return h;
}

} // namespace journalformat
} // namespace kevo
