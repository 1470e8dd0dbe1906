#pragma once

#include "journal/journalrecords.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace kevo {

// A journal read back: the sitting as far as its records go.
//
// A last line without its line end (the program was killed, or the power cut, while writing it)
// is dropped and the rest used; so is a last line that is not a whole record (bytes no record
// holds, not JSON, or not matching its check sum: the power cut took a sector of it), unless the
// register's head vouches for it. Every other line must be a whole record whose number is its line
// number and whose "prev" is the hash of the line before; since a changed line shows only in the
// next line's "prev", a line is trusted only when the line after it confirms it (the last line
// stands on its own). The first line that is not trusted breaks the chain: the sitting is taken
// from the lines before it only, and it cannot be resumed (it may be finished as it stood).
struct JournalContents
{
    QString path;
    QString readError; // the file could not be read (then nothing below is set)

    bool hasHeader = false; // the first record is a whole, well-formed start record
    JournalHeader header;

    // From the records before the chain break (all records when there is none):
    QVector<JournalAnswer> answers; // in the order given
    QVector<int> postponements;     // question indices, in order
    QVector<Interruption> interruptions;
    int currentQuestion = 0;  // the question on screen after the last record
    int secondsLeft = 0;      // the last time left recorded
    QDateTime lastRecordTime; // when the last record was written
    int validRecords = 0;     // records before the chain break

    // The end, when the file's last whole line is an end record, or the record that the results
    // were made right after one (also after a chain break: a damaged sitting finished as it stood).
    bool finished = false;
    // The results (screen, sheet, print, protocol) were made after the end.
    bool resultsMade = false;
    EndReason endReason = EndReason::LastAnswer;
    QString endTimeText;

    // Where the chain broke: the line number (from 1) of the first line that does not belong,
    // and what is wrong with it; 0 when the chain is whole.
    int chainBreakLine = 0;
    QString chainBreakReason;

    bool tornLastLine = false;  // a last line without its line end, or not a whole record, was dropped
    int lineCount = 0;          // whole lines in the file
    qint64 wholeLinesBytes = 0; // the file's size without the torn last line (where the next record goes)
    QByteArray lastLineHash;    // hex SHA-256 of the last whole line (what the next record chains to)

    int answeredCount() const { return int(answers.size()); }
    // Every question has its answer: the test was over, even when the program stopped before it
    // could write the end.
    bool allAnswered() const
    {
        return hasHeader && !header.questions.isEmpty() && answeredCount() == header.questions.size();
    }
    // The sitting may go on: a start record, no chain break, no end.
    bool canResume() const { return readError.isEmpty() && hasHeader && chainBreakLine == 0 && !finished; }
    // The sitting may be finished as it stood: a start record and no end.
    bool canFinishAsItStood() const { return readError.isEmpty() && hasHeader && !finished; }
    // The test ended but the program stopped before its results were made: they are made again
    // from the journal, with nothing to decide.
    bool resultsPending() const { return readError.isEmpty() && hasHeader && finished && !resultsMade; }
};

// What a journal's head, kept away from the workstation (the register's last heartbeat of the
// sitting), vouches for: the journal had lineCount whole lines, the last of them with this hash.
struct JournalHead
{
    int lineCount = 0;
    QByteArray lineHash; // hex SHA-256
};

// Reads a journal. Never throws; a file that cannot be read gives readError. With a head, the
// journal must hold the line it vouches for: a file whose line lineCount has another hash (a line
// changed, even the last one) breaks there, and a file with fewer lines (lines removed from its
// end) breaks after its last line.
JournalContents readJournal(const QString& path, const std::optional<JournalHead>& head = std::nullopt);
// The same, from the bytes of a journal held in memory.
JournalContents readJournalBytes(const QByteArray& bytes,
                                 const std::optional<JournalHead>& head = std::nullopt);

// The journals in `folder` with a start record whose sittings are not over: no end, or an end
// without the record that the results were made; oldest first. Only the last few kilobytes of a
// journal that ends with that record are read, so a folder of many finished sittings is looked
// through quickly.
QVector<JournalContents> findUnfinishedJournals(const QString& folder);

} // namespace kevo
