#include "journal/journalreader.h"

#include "journal/journalformat.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kevo {

namespace {

using namespace journalformat;

// A journal is never near this large (a 70-question sitting writes a few hundred kilobytes).
constexpr qint64 maxJournalBytes = 256LL * 1024 * 1024;

std::optional<QJsonObject> parseLine(QByteArrayView line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool isRecordOfType(QByteArrayView line, QLatin1String type)
{
    const std::optional<QJsonObject> record = parseLine(line);
    return record && record->value(QStringLiteral("type")).toString() == type;
}

bool isEndRecord(QByteArrayView line)
{
    return isRecordOfType(line, QLatin1String("end"));
}

bool isResultsRecord(QByteArrayView line)
{
    return isRecordOfType(line, QLatin1String("results"));
}

// The sitting as the records tell it, record by record; a record that does not fit it is refused
// with the reason.
class Replay
{
public:
    explicit Replay(JournalContents& out) : m_out(out) {}

    QString take(const QJsonObject& r)
    {
        const QString type = r.value(QStringLiteral("type")).toString();
        const QDateTime at = timeFromText(r.value(QStringLiteral("at")).toString());
        if (!at.isValid())
            return QStringLiteral("the record has no valid time");
        if (!m_out.hasHeader) {
            if (type != QLatin1String("start"))
                return QStringLiteral("the first record is not a start record");
            std::optional<JournalHeader> header = headerFromObject(r);
            if (!header)
                return QStringLiteral("the start record is not complete");
            m_out.header = std::move(*header);
            m_out.hasHeader = true;
            m_out.secondsLeft = m_out.header.secondsLeft;
            m_answered.fill(false, m_out.header.questions.size());
            m_out.lastRecordTime = at;
            return {};
        }
        if (m_ended) {
            // After the end only the record that its results were made.
            if (type != QLatin1String("results") || m_out.resultsMade)
                return QStringLiteral("a record after the end");
            m_out.resultsMade = true;
            return {};
        }
        const QJsonValue left = r.value(QStringLiteral("left"));
        if (!left.isDouble())
            return QStringLiteral("the record has no time left");
        const int n = int(m_answered.size());
        if (type == QLatin1String("answer") || type == QLatin1String("postpone")) {
            const int question = r.value(QStringLiteral("question")).toInt(-1);
            if (question < 0 || question >= n)
                return QStringLiteral("question %1 is not in the test").arg(question);
            if (m_answered[question])
                return QStringLiteral("question %1 was answered already").arg(question + 1);
            if (type == QLatin1String("answer")) {
                JournalAnswer a;
                a.question = question;
                const int line = r.value(QStringLiteral("slot")).toInt(-1); // the answer's line in its block
                a.slot = line - 1;
                a.text = r.value(QStringLiteral("text")).toString();
                a.marker = r.value(QStringLiteral("marker")).toString();
                a.at = at;
                if (line < 2 || line >= m_out.header.questions[question].size())
                    return QStringLiteral("the answer's slot %1 is not an answer line").arg(line);
                // An answer counts by its block's marker as the start record holds it: a record
                // with another marker was changed.
                const QString& blockLine = m_out.header.questions[question][line];
                const QString blockMarker = blockLine.isEmpty() ? QString() : QString(blockLine.front());
                if (a.marker != blockMarker)
                    return QStringLiteral("the answer's marker \"%1\" is not its block's \"%2\"")
                        .arg(a.marker, blockMarker);
                m_answered[question] = true;
                m_out.answers.append(a);
            } else {
                m_out.postponements.append(question);
            }
            if (m_out.answers.size() < n)
                m_out.currentQuestion = kevo::nextOpenQuestion(m_answered, question);
        } else if (type == QLatin1String("time")) {
        } else if (type == QLatin1String("resume") || type == QLatin1String("end")) {
            std::optional<EndReason> reason;
            if (type == QLatin1String("end")) {
                reason = endReasonFromName(r.value(QStringLiteral("reason")).toString());
                if (!reason)
                    return QStringLiteral("the end record has no known reason");
            }
            if (type == QLatin1String("resume") || reason == EndReason::FinishedAsItStood) {
                Interruption gap;
                gap.from = timeFromText(r.value(QStringLiteral("from")).toString());
                gap.to = at;
                gap.resumed = type == QLatin1String("resume");
                const std::optional<SupervisorConsent> consent =
                    consentFromName(r.value(QStringLiteral("consent")).toString());
                if (!gap.from.isValid() || !consent)
                    return QStringLiteral("the interruption is not complete");
                gap.consent = *consent;
                m_out.interruptions.append(gap);
            }
            if (reason) {
                m_ended = true;
                m_out.endReason = *reason;
                m_out.endTimeText = r.value(QStringLiteral("endText")).toString();
            }
        } else {
            return QStringLiteral("unknown record type \"%1\"").arg(type);
        }
        m_out.secondsLeft = left.toInt();
        m_out.lastRecordTime = at;
        return {};
    }

private:
    JournalContents& m_out;
    QVector<bool> m_answered;
    bool m_ended = false;
};

// The hash a line says it was written after: its "prev", also from a line damaged so that it is
// no longer a record.
QByteArray claimedPrevious(QByteArrayView line, const std::optional<QJsonObject>& record)
{
    if (record)
        return record->value(QStringLiteral("prev")).toString().toLatin1();
    static const QByteArrayView key = "\"prev\":\"";
    const qsizetype at = line.indexOf(key);
    if (at < 0 || line.size() < at + key.size() + 64)
        return {};
    return line.sliced(at + key.size(), 64).toByteArray();
}

struct Line
{
    QByteArrayView bytes;
    std::optional<QJsonObject> record;
    QByteArray hash;
    QString damage; // why the line is not a whole record as the writer made it; empty when it is
};

// What is wrong with a line as a record, before its place in the chain is looked at. A journal
// whose start record carries its check (sealed) has it on every line.
QString damageOf(const Line& line, bool sealed)
{
    if (hasImpossibleBytes(line.bytes))
        return QStringLiteral("the line holds bytes no record has (control characters or text that is "
                              "not UTF-8)");
    if (!line.record)
        return QStringLiteral("the line is not a record");
    const Seal seal = sealOf(line.bytes);
    if (seal == Seal::Broken || (sealed && seal == Seal::None))
        return QStringLiteral("the record does not match its check sum");
    return {};
}

// A line is trusted when it is a record with its own line number, chained to the trusted line
// before it, and confirmed by the line after it (whose "prev" is its hash): a changed line shows
// in its own hash, so the line after an edit no longer confirms it. The last line has no line
// after it and stands on its own.
void readBytes(JournalContents& out, const QByteArray& bytes, const std::optional<JournalHead>& head)
{
    QVector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            out.tornLastLine = true;
            break;
        }
        Line line;
        line.bytes = QByteArrayView(bytes.constData() + start, end - start);
        if (!hasImpossibleBytes(line.bytes))
            line.record = parseLine(line.bytes);
        line.hash = lineHash(line.bytes);
        lines.append(std::move(line));
        start = end + 1;
    }
    const bool sealed = !lines.isEmpty() && sealOf(lines.front().bytes) != Seal::None;
    for (Line& line : lines)
        line.damage = damageOf(line, sealed);
    // The last record is written after every other one was on the disk, so a power cut can leave
    // it damaged (its end, or a sector of it, lost) but no other: a damaged last line is torn,
    // dropped like one without its line end, unless the register's head vouches that it was
    // whole.
    if (!lines.isEmpty() && !lines.back().damage.isEmpty() && (!head || head->lineCount < lines.size())) {
        out.tornLastLine = true;
        start = lines.back().bytes.data() - bytes.constData();
        lines.removeLast();
    }
    out.wholeLinesBytes = start;
    out.lineCount = int(lines.size());
    out.lastLineHash = lines.isEmpty() ? QByteArray() : lines.back().hash;

    Replay replay(out);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        QString reason;
        if (!line.damage.isEmpty())
            reason = line.damage;
        else if (line.record->value(QStringLiteral("seq")).toInteger(-1) != i)
            reason = QStringLiteral("the record's number is not its line's: lines were removed or added");
        else if (claimedPrevious(line.bytes, line.record) != (i == 0 ? QByteArray() : lines[i - 1].hash))
            reason = QStringLiteral("the record was not written after the line before it");
        else if (head && i + 1 == head->lineCount && line.hash != head->lineHash)
            reason = QStringLiteral("the line is not the one the register holds as the journal's line %1")
                         .arg(head->lineCount);
        else if (i + 1 < lines.size() &&
                 claimedPrevious(lines[i + 1].bytes, lines[i + 1].record) != line.hash)
            reason = QStringLiteral("the line was changed, or the line after it, or lines were removed or "
                                    "added after it");
        else
            reason = replay.take(*line.record);
        if (!reason.isEmpty()) {
            out.chainBreakLine = int(i) + 1;
            out.chainBreakReason = reason;
            break;
        }
        ++out.validRecords;
    }
    if (head && out.chainBreakLine == 0 && lines.size() < head->lineCount) {
        out.chainBreakLine = int(lines.size()) + 1;
        out.chainBreakReason =
            QStringLiteral("lines were removed from the end: the register holds the journal's "
                           "line %1")
                .arg(head->lineCount);
    }

    // The end is the last whole line, or the one before the record that its results were made.
    const qsizetype n = lines.size();
    const bool resultsLast = n >= 2 && isResultsRecord(lines[n - 1].bytes) && isEndRecord(lines[n - 2].bytes);
    out.finished = resultsLast || (n >= 1 && isEndRecord(lines[n - 1].bytes));
    if (resultsLast)
        out.resultsMade = true;
    if (out.finished && out.chainBreakLine != 0) {
        // A damaged sitting finished as it stood: its end lies after the break.
        const QJsonObject& end = *lines[resultsLast ? n - 2 : n - 1].record;
        out.endReason = endReasonFromName(end.value(QStringLiteral("reason")).toString())
                            .value_or(EndReason::FinishedAsItStood);
        out.endTimeText = end.value(QStringLiteral("endText")).toString();
    }
}

// True when the file's last whole line, found in its last few kilobytes, is the record that the
// sitting's results were made, and nothing follows it.
bool endsWithResultsRecord(const QString& path)
{
    constexpr qint64 tail = 8192;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const qint64 from = std::max<qint64>(0, size - tail);
    if (!file.seek(from))
        return false;
    const QByteArray bytes = file.read(size - from);
    if (bytes.isEmpty() || !bytes.endsWith('\n'))
        return false;
    const qsizetype before = bytes.lastIndexOf('\n', bytes.size() - 2);
    if (before < 0 && from > 0)
        return false; // a last line longer than the tail: read the whole file
    return isResultsRecord(QByteArrayView(bytes).sliced(before + 1, bytes.size() - before - 2));
}

} // namespace

JournalContents readJournal(const QString& path, const std::optional<JournalHead>& head)
{
    JournalContents out;
    out.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.readError = file.errorString();
        return out;
    }
    if (file.size() > maxJournalBytes) {
        out.readError = QStringLiteral("the file is larger than a journal can be");
        return out;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        out.readError = file.errorString();
        return out;
    }
    readBytes(out, bytes, head);
    return out;
}

JournalContents readJournalBytes(const QByteArray& bytes, const std::optional<JournalHead>& head)
{
    JournalContents out;
    readBytes(out, bytes, head);
    return out;
}

QVector<JournalContents> findUnfinishedJournals(const QString& folder)
{
    QVector<JournalContents> found;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList{QStringLiteral("*") + QLatin1String(fileSuffix)}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (endsWithResultsRecord(path))
            continue;
        JournalContents contents = readJournal(path);
        if (contents.readError.isEmpty() && contents.hasHeader && !contents.resultsMade)
            found.append(std::move(contents));
    }
    std::stable_sort(found.begin(), found.end(), [](const JournalContents& a, const JournalContents& b) {
        return a.header.startTime < b.header.startTime;
    });
    return found;
}

} // namespace kevo
