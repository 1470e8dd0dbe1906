/*
 * Turns the events of a sitting into a file of JSON lines, each chained to the one before by its
 * hash. start() or resumeFile() opens the file and sets the sequence number and previous hash; the
 * record methods then build a JSON object apiece and hand it to append(), which numbers, seals and
 * writes it. The first failure is kept in m_problem, and from then on append() refuses further
 * records until start() or resumeFile() clears it.
 */
#include "journal/journalwriter.h"

#include "journal/journalformat.h"
#include "journal/journalreader.h"
#include "platform/paths.h"
#include "platform/textrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace kevo {

namespace {

using namespace journalformat;

// time_workstation_process_random.journal: two sittings never share a name, even on two
// workstations writing to one shared folder in the same millisecond.
QString newFileName(const QDateTime& now)
{
    // Cleaned on its own first, so that a host name with nothing usable left is noticed here and
    // replaced; in the joined name the gap would go unseen.
    QString host = safeNamePart(workstationName());
    if (host.isEmpty())
        host = QStringLiteral("workstation");
    const QString name = QStringLiteral("%1_%2_%3_%4")
                             .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")), host,
                                  QString::number(QCoreApplication::applicationPid()),
                                  QString::number(QRandomGenerator::system()->generate64(), 16));
    // The suffix is added after the cleaning, so it always stands unaltered at the end of the
    // name.
    return safeNamePart(name) + QLatin1String(fileSuffix);
}

} // namespace

bool JournalWriter::failed(const QString& step, const QString& reason)
{
    // Only the first reason is kept. The result is always false, so a caller can return it
    // directly.
    if (m_problem.isEmpty())
        m_problem =
            step + QLatin1Char(' ') + QDir::toNativeSeparators(m_path) + QStringLiteral(": ") + reason;
    m_file.close();
    return false;
}

bool JournalWriter::start(const QString& folder, const JournalHeader& header)
{
    // Set with an empty m_problem before the header is written, because append() refuses records
    // while isComplete() is false.
    m_started = true;
    m_created = false;
    m_problem.clear();
    m_sequence = 0;
    m_previousHash.clear();
    // Until a file name is chosen, a failure to make the folder is reported with the folder's own
    // path.
    m_path = folder;
    QString reason;
    if (!forceDirectories(folder, reason))
        return failed(QStringLiteral("make folder"), reason);
    // A clash is all but impossible; a second name settles it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_path = joinPath(folder, newFileName(m_clock->now()));
        if (m_file.create(m_path)) {
            m_created = true;
            // Only a failed create tries another name; a header that cannot be written ends the
            // start at once.
            return append(headerObject(header));
        }
    }
    return failed(m_file.errorStep(), m_file.errorText());
}

bool JournalWriter::discard()
{
    // Closed before the removal, since Windows does not normally delete a file that is still open.
    m_file.close();
    m_started = false;
    // Only a file this writer made is removed: after a failed start the path may name whatever
    // stood in the journal's way.
    if (!m_created)
        return true;
    // Cleared so that a second call leaves the disk alone.
    m_created = false;
    return !QFileInfo(m_path).isFile() || QFile::remove(m_path);
}

bool JournalWriter::resumeFile(const JournalContents& contents)
{
    m_started = true;
    m_created = true;
    m_problem.clear();
    m_path = contents.path;
    // Numbers start at 0, so the line count is the next number: a file of 12 lines holds 0 to 11
    // and goes on with 12.
    m_sequence = contents.lineCount;
    m_previousHash = contents.lastLineHash;
    if (!m_file.openAt(contents.path, contents.wholeLinesBytes))
        return failed(m_file.errorStep(), m_file.errorText());
    return true;
}

// Takes the record by value and adds "seq", "prev" and "at" to the copy; insert() replaces an
// existing key, so no event may use these names for its own data.
bool JournalWriter::append(QJsonObject record)
{
    if (!isComplete())
        return false;
    record.insert(QStringLiteral("seq"), m_sequence);
    record.insert(QStringLiteral("prev"), QString::fromLatin1(m_previousHash));
    record.insert(QStringLiteral("at"), timeText(m_clock->now().toUTC()));
    // Compact JSON has no line breaks and escapes those inside strings, so a record stays on one
    // line.
    QByteArray line = sealedLine(QJsonDocument(record).toJson(QJsonDocument::Compact));
    // Hashed before the newline is added: the next record's "prev" covers the sealed line without
    // its line end.
    const QByteArray hash = lineHash(line);
    line.append('\n');
    if (!m_file.append(line))
        return failed(m_file.errorStep(), m_file.errorText());
    // Hash and number move on only after a successful write, so both keep describing the last
    // record written.
    m_previousHash = hash;
    ++m_sequence;
    return true;
}

bool JournalWriter::recordAnswer(int question, const GivenAnswer& answer, int secondsLeft)
{
    return append(
        QJsonObject{{QStringLiteral("type"), QStringLiteral("answer")},
                    {QStringLiteral("question"), question},
                    {QStringLiteral("slot"), answer.slot + 1}, // the answer's line in its block
                    {QStringLiteral("text"), answer.text},
                    {QStringLiteral("marker"), answer.marker.isNull() ? QString() : QString(answer.marker)},
                    {QStringLiteral("left"), secondsLeft}});
}

bool JournalWriter::recordPostponement(int question, int secondsLeft)
{
    return append(QJsonObject{{QStringLiteral("type"), QStringLiteral("postpone")},
                              {QStringLiteral("question"), question},
                              {QStringLiteral("left"), secondsLeft}});
}

bool JournalWriter::recordTimeLeft(int secondsLeft)
{
    return append(
        QJsonObject{{QStringLiteral("type"), QStringLiteral("time")}, {QStringLiteral("left"), secondsLeft}});
}

bool JournalWriter::recordResume(const QDateTime& interruptedAt, SupervisorConsent consent, int secondsLeft)
{
    return append(QJsonObject{{QStringLiteral("type"), QStringLiteral("resume")},
                              {QStringLiteral("from"), timeText(interruptedAt)},
                              {QStringLiteral("consent"), consentName(consent)},
                              {QStringLiteral("left"), secondsLeft}});
}

bool JournalWriter::recordEnd(EndReason reason, int secondsLeft, const QString& endTimeText)
{
    return append(QJsonObject{{QStringLiteral("type"), QStringLiteral("end")},
                              {QStringLiteral("reason"), endReasonName(reason)},
                              {QStringLiteral("left"), secondsLeft},
                              {QStringLiteral("endText"), endTimeText}});
}

bool JournalWriter::recordResultsMade(const QString& sheetFile, const QString& protocolFile)
{
    return append(QJsonObject{{QStringLiteral("type"), QStringLiteral("results")},
                              {QStringLiteral("sheet"), sheetFile},
                              {QStringLiteral("protocol"), protocolFile}});
}

// Writes an "end" record like recordEnd(), with the interruption's start and the consent added, so
// one line holds what would otherwise take a "resume" and an "end".
bool JournalWriter::recordFinishedAsItStood(const QDateTime& interruptedAt, SupervisorConsent consent,
                                            int secondsLeft, const QString& endTimeText)
{
    return append(QJsonObject{{QStringLiteral("type"), QStringLiteral("end")},
                              {QStringLiteral("reason"), endReasonName(EndReason::FinishedAsItStood)},
                              {QStringLiteral("from"), timeText(interruptedAt)},
                              {QStringLiteral("consent"), consentName(consent)},
                              {QStringLiteral("left"), secondsLeft},
                              {QStringLiteral("endText"), endTimeText}});
}

} // namespace kevo
