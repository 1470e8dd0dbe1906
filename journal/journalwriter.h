#pragma once

#include "core/clock.h"
#include "journal/journalrecords.h"
#include "platform/durablefile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace kevo {

struct JournalContents;

// Writes the journal of one sitting: one record per event, each on the disk (written, flushed
// and synced) before the record call returns, so the screen may take the next input knowing the
// event survives a kill or a power cut.
//
// Nothing here throws. When a record cannot be written (no folder, a full disk, a read-only
// file system ...) the writer stops writing, so the journal never skips an event silently, and
// reports the journal as incomplete with the reason; the test goes on without it.
class JournalWriter
{
public:
    // Records are stamped with the clock's moment (in UTC).
    explicit JournalWriter(const Clock& clock = Clock::system()) : m_clock(&clock) {}
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Starts the journal of a new sitting in `folder` (made when missing), in a file of its own
    // (time, workstation, process and a random part in its name), with the header as its first
    // record. False when that record is not on the disk.
    bool start(const QString& folder, const JournalHeader& header);

    // Goes on with an interrupted sitting's journal, read back by readJournal: a torn last line
    // is cut off, and the next record follows the file's last whole line. False when the file
    // cannot be opened for that.
    bool resumeFile(const JournalContents& contents);

    // Closes and removes the journal of a sitting that did not begin after all (the register
    // found its name taken). True when the file is gone.
    bool discard();

    // The events. Each returns true once its record is on the disk; secondsLeft is the time
    // still left on the clock.
    bool recordAnswer(int question, const GivenAnswer& answer, int secondsLeft);
    bool recordPostponement(int question, int secondsLeft);
    bool recordTimeLeft(int secondsLeft);
    // The sitting goes on after an interruption that began at interruptedAt (the last record
    // before it: JournalContents::lastRecordTime).
    bool recordResume(const QDateTime& interruptedAt, SupervisorConsent consent, int secondsLeft);
    // The end of the test, with the end time as the protocol prints it.
    bool recordEnd(EndReason reason, int secondsLeft, const QString& endTimeText);
    // The supervisor has the interrupted sitting finished as it stood.
    bool recordFinishedAsItStood(const QDateTime& interruptedAt, SupervisorConsent consent, int secondsLeft,
                                 const QString& endTimeText);

    // The results were made after the end: the sheet's and the protocol's file names (empty for
    // one that could not be written). The sitting is over.
    bool recordResultsMade(const QString& sheetFile, const QString& protocolFile);

    // False once a record could not be written (or no journal was started); problem() says why.
    bool isComplete() const { return m_started && m_problem.isEmpty(); }
    // Why the journal is incomplete: the step, the file and the system's reason, in English
    // (e.g. "write /srv/kevo/journal/….journal: No space left on device"); empty when complete.
    const QString& problem() const { return m_problem; }
    const QString& path() const { return m_path; }
    // The hex SHA-256 of the last line on the disk (the register keeps it).
    const QByteArray& lastLineHash() const { return m_previousHash; }
    // Records in the file so far.
    qint64 recordCount() const { return m_sequence; }

private:
    bool append(QJsonObject record);
    bool failed(const QString& step, const QString& reason);

    const Clock* m_clock;
    AppendOnlyFile m_file;
    QString m_path;
    QString m_problem;
    QByteArray m_previousHash;
    qint64 m_sequence = 0;
    bool m_started = false;
    bool m_created = false; // the file at m_path is this writer's
};

} // namespace kevo
