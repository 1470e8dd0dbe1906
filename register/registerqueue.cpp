/*
 * Keeps rows of sittings as JSON files in one folder, one file per sitting, until they are
 * removed. save() turns a row into JSON, writes it under a temporary name and renames it into
 * place, so a reader finds either the earlier file or the complete new one. rows() reads the
 * folder back, and remove() deletes the file of one row. The sitting id ties these together: it is
 * both a field inside the file and the file's name, so it is checked before a path is built from
 * it and again when a file is read.
 */
#include "register/registerqueue.h"

#include "platform/durablefile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kevo {

namespace {

const QString kSuffix = QStringLiteral(".json");

// Times are stored in UTC with milliseconds: 09:00 at UTC+3 becomes 06:00:00.000Z. An invalid
// time, such as an end not yet set, becomes an empty string.
QString dateText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime dateFrom(const QJsonValue& value)
{
    // A missing key or a value that is not a string also gives empty text here, and so a null
    // time. Text that does not parse gives an invalid time; the row is still accepted.
    const QString text = value.toString();
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODateWithMs);
}

// A sitting id becomes a file name only when it is made of safe characters.
bool isSafeId(const QString& id)
{
    // The limit leaves room for the suffix and for a temporary name within the usual 255 bytes of
    // a file name.
    if (id.isEmpty() || id.size() > 100)
        return false;
    // Compares with ASCII ranges because QChar::isLetter() would also accept Cyrillic and other
    // letters. Dots and slashes are refused, so an id such as "../x" cannot lead out of the
    // folder.
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
               c == QLatin1Char('_');
    });
}

// The answers as an array of arrays: [position, subject, question id, bank, slot, right, key
// slot, choice count, question start]; compact, for a queue file of 70 of them.
QJsonArray answersToJson(const QList<SittingAnswer>& answers)
{
    QJsonArray list;
    for (const SittingAnswer& a : answers)
        list.append(QJsonArray{a.position, a.subject, a.questionId, a.bank, a.slot, a.right, a.keySlot,
                               a.choiceCount, a.questionStart});
    return list;
}

// Reads by index, so the order must match answersToJson(). One bad entry discards the whole list
// and sets ok to false; an empty list with ok true means that there were no answers.
QList<SittingAnswer> answersFromJson(const QJsonArray& list, bool& ok)
{
    QList<SittingAnswer> answers;
    ok = true;
    for (const QJsonValue& value : list) {
        const QJsonArray f = value.toArray();
        // The length must be exactly 9, so adding a field to the writer alone makes every file
        // with answers unreadable. Only the position's type and a non-empty question id are
        // checked; another field of the wrong type falls back to 0, false or empty text.
        if (f.size() != 9 || !f[0].isDouble() || !f[2].isString() || f[2].toString().isEmpty()) {
            ok = false;
            return {};
        }
        SittingAnswer a;
        a.position = f[0].toInt();
        a.subject = f[1].toString();
        a.questionId = f[2].toString();
        a.bank = f[3].toString();
        a.slot = f[4].toInt();
        a.right = f[5].toBool();
        a.keySlot = f[6].toInt();
        a.choiceCount = f[7].toInt();
        a.questionStart = f[8].toString();
        answers.append(a);
    }
    return answers;
}

} // namespace

QByteArray sittingRowToJson(const SittingRow& row)
{
    QJsonObject o;
    o[QStringLiteral("sittingId")] = row.sittingId;
    o[QStringLiteral("sittingKey")] = row.sittingKey;
    o[QStringLiteral("state")] =
        row.state == SittingRow::State::Finished ? QStringLiteral("finished") : QStringLiteral("running");
    o[QStringLiteral("surname")] = row.examinee.surname;
    o[QStringLiteral("name")] = row.examinee.name;
    o[QStringLiteral("patronymic")] = row.examinee.patronymic;
    o[QStringLiteral("position")] = row.examinee.position;
    o[QStringLiteral("rankText")] = row.examinee.rankText;
    o[QStringLiteral("rankIndex")] = row.examinee.rankIndex;
    o[QStringLiteral("language")] = row.language;
    o[QStringLiteral("workstation")] = row.workstation;
    o[QStringLiteral("programVersion")] = row.programVersion;
    o[QStringLiteral("start")] = dateText(row.start);
    o[QStringLiteral("end")] = dateText(row.end);
    o[QStringLiteral("interruptions")] = row.interruptions;
    // Four parallel arrays in subject order: index i means the same subject in each, and the
    // reader relies on that.
    QJsonArray questions, correct, percent, verdict;
    for (size_t i = 0; i < subjectCount; ++i) {
        questions.append(row.questions[i]);
        correct.append(row.correct[i]);
        percent.append(row.percent[i]);
        verdict.append(row.verdict[i]);
    }
    o[QStringLiteral("questions")] = questions;
    o[QStringLiteral("correct")] = correct;
    o[QStringLiteral("percent")] = percent;
    o[QStringLiteral("verdict")] = verdict;
    // Three states are kept: true, false, and null for a row without an overall verdict.
    o[QStringLiteral("passed")] = row.passed ? QJsonValue(*row.passed) : QJsonValue();
    o[QStringLiteral("sheetFile")] = row.sheetFile;
    o[QStringLiteral("sheetSha256")] = row.sheetSha256;
    o[QStringLiteral("protocolFile")] = row.protocolFile;
    o[QStringLiteral("protocolSha256")] = row.protocolSha256;
    o[QStringLiteral("journalLastHash")] = row.journalLastHash;
    o[QStringLiteral("imported")] = row.imported;
    if (!row.bankSet.isEmpty())
        o[QStringLiteral("bankSet")] = row.bankSet;
    if (!row.answers.isEmpty())
        o[QStringLiteral("answers")] = answersToJson(row.answers);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Gives nothing when the JSON does not parse, is not an object, has an unusable sitting id, lacks
// the sitting key or holds a malformed answer. Other missing fields take defaults and do not
// reject the row.
std::optional<SittingRow> sittingRowFromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    SittingRow row;
    row.sittingId = o[QStringLiteral("sittingId")].toString();
    row.sittingKey = o[QStringLiteral("sittingKey")].toString();
    if (!isSafeId(row.sittingId) || row.sittingKey.isEmpty())
        return std::nullopt;
    // Any text other than "finished", a missing one included, is read as running.
    row.state = o[QStringLiteral("state")].toString() == QLatin1String("finished")
                    ? SittingRow::State::Finished
                    : SittingRow::State::Running;
    row.examinee.surname = o[QStringLiteral("surname")].toString();
    row.examinee.name = o[QStringLiteral("name")].toString();
    row.examinee.patronymic = o[QStringLiteral("patronymic")].toString();
    row.examinee.position = o[QStringLiteral("position")].toString();
    row.examinee.rankText = o[QStringLiteral("rankText")].toString();
    // A missing index becomes -1, since the usual default of 0 could not be told from a stored
    // index 0.
    row.examinee.rankIndex = o[QStringLiteral("rankIndex")].toInt(-1);
    row.language = o[QStringLiteral("language")].toString();
    row.workstation = o[QStringLiteral("workstation")].toString();
    row.programVersion = o[QStringLiteral("programVersion")].toString();
    row.start = dateFrom(o[QStringLiteral("start")]);
    row.end = dateFrom(o[QStringLiteral("end")]);
    row.interruptions = o[QStringLiteral("interruptions")].toString();
    const QJsonArray questions = o[QStringLiteral("questions")].toArray();
    const QJsonArray correct = o[QStringLiteral("correct")].toArray();
    const QJsonArray percent = o[QStringLiteral("percent")].toArray();
    const QJsonArray verdict = o[QStringLiteral("verdict")].toArray();
    // at() past the end gives an undefined value, so a short or missing array fills the remaining
    // subjects with 0 or empty text.
    for (size_t i = 0; i < subjectCount; ++i) {
        row.questions[i] = questions.at(i).toInt();
        row.correct[i] = correct.at(i).toInt();
        row.percent[i] = percent.at(i).toDouble();
        row.verdict[i] = verdict.at(i).toString();
    }
    // Null or a missing key leaves the optional empty; reading it with toBool() alone would turn
    // "no verdict" into "failed".
    const QJsonValue passed = o[QStringLiteral("passed")];
    if (passed.isBool())
        row.passed = passed.toBool();
    row.sheetFile = o[QStringLiteral("sheetFile")].toString();
    row.sheetSha256 = o[QStringLiteral("sheetSha256")].toString();
    row.protocolFile = o[QStringLiteral("protocolFile")].toString();
    row.protocolSha256 = o[QStringLiteral("protocolSha256")].toString();
    row.journalLastHash = o[QStringLiteral("journalLastHash")].toString();
    row.imported = o[QStringLiteral("imported")].toBool();
    row.bankSet = o[QStringLiteral("bankSet")].toString();
    // A file whose answers cannot be read is not taken for a row without answers.
    bool answersOk = true;
    // The writer leaves the key out for a row without answers; toArray() then gives an empty array
    // and answersOk stays true.
    row.answers = answersFromJson(o[QStringLiteral("answers")].toArray(), answersOk);
    if (!answersOk)
        return std::nullopt;
    return row;
}

RegisterQueue::RegisterQueue(QString folder) : m_folder(std::move(folder)) {}

// The path depends on the id alone, so saving a sitting again replaces its earlier file. Callers
// check the id first.
QString RegisterQueue::pathOf(const QString& sittingId) const
{
    return joinPath(m_folder, sittingId + kSuffix);
}

// Returns true only once the file and its folder entry are both synced. After false, m_error holds
// the reason, and a file may still be in place if only the folder's sync failed.
bool RegisterQueue::save(const SittingRow& row)
{
    m_error.clear();
    if (!isSafeId(row.sittingId)) {
        m_error = QStringLiteral("неверный номер сдачи");
        return false;
    }
    if (!forceDirectories(m_folder)) {
        m_error = QStringLiteral("не удалось создать папку %1").arg(m_folder);
        return false;
    }
    const QString path = pathOf(row.sittingId);
    // QSaveFile follows a symbolic link and would replace the link's target. Removing the link
    // first makes the row land in this folder.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile file(path);
    // Without a temporary file open() must fail: writing directly would destroy the earlier file
    // before the new one is complete.
    file.setDirectWriteFallback(false);
    const QByteArray bytes = sittingRowToJson(row);
    // A short write, as on a full disk, counts as a failure too. The error text is taken before
    // cancelWriting(), which drops the temporary file and leaves an earlier one untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        m_error = file.errorString();
        file.cancelWriting();
        return false;
    }
#ifdef Q_OS_UNIX
    // flush() only hands the bytes to the system; this waits until they are on the disk. It comes
    // before commit() so that the final name is not given to data that could still be lost.
    if (::fdatasync(file.handle()) != 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        file.cancelWriting();
        return false;
    }
#endif
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    // The file's name survives a power cut only with its folder. The file stays when that fails:
    // it is sent all the same if the name holds.
    if (!syncFolder(m_folder)) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

// Returns the readable rows, oldest file first by modification time. The list of unreadable files
// is rebuilt on each call, so it describes the latest one only.
QList<SittingRow> RegisterQueue::rows()
{
    m_unreadable.clear();
    QList<SittingRow> result;
    const QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files,
                                                             QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        std::optional<SittingRow> row;
        // A file of 1 MiB or more is not read at all; like one that cannot be opened, it leaves
        // row empty and is listed as unreadable.
        if (file.open(QIODevice::ReadOnly) && file.size() < 1024 * 1024)
            row = sittingRowFromJson(file.readAll());
        // The name must match the id inside, because remove() finds the file by id. A copy named
        // "a1-copy.json" holding the id "a1" would otherwise give the row twice and stay behind
        // after its removal.
        if (row && row->sittingId + kSuffix == info.fileName())
            result.append(*row);
        else
            m_unreadable.append(info.filePath());
    }
    return result;
}

void RegisterQueue::remove(const SittingRow& row)
{
    // The folder is synced only after a real deletion; without that, a power cut could bring the
    // file back and rows() would return the row again. Failures are not reported.
    if (isSafeId(row.sittingId) && QFile::remove(pathOf(row.sittingId)))
        syncFolder(m_folder);
}

int RegisterQueue::count() const
{
    // Counts by name without opening the files, so unreadable ones are included: with three files,
    // one of them damaged, this gives 3 while rows() returns 2.
    return QDir(m_folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files).size();
}

} // namespace kevo
