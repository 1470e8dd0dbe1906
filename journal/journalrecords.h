#pragma once

#include "core/examinee.h"
#include "core/examrecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kevo {

// What a journal holds about one sitting, as plain data. The journal stores the drawn questions
// as text, so a sitting can be resumed or finished the same way after its banks have changed.

// The first record of a journal.
struct JournalHeader
{
    QString programVersion;
    QString workstation;   // the machine's host name
    QString sittingId;     // the sitting's id in the register (empty in journals of older versions)
    QString bankSet;       // the signed bank set's version; empty: none (and in older journals)
    Examinee examinee;     // as registered
    QString language;      // "kz" or "ru"
    QDateTime startTime;   // when the test was composed
    QString startTimeText; // the same moment as the protocol prints it
    int secondsLeft = testLengthSeconds; // time left at the start
    QVector<QStringList> questions; // the drawn question blocks in test order, each its stored lines (1 to 8)

    bool operator==(const JournalHeader&) const = default;
};

// One answer given: the question (index from 0 in test order), the answer of its block that was
// chosen (1 to 5), the answer's text without its marker, and the marker ("+" for the right one).
struct JournalAnswer
{
    int question = -1;
    int slot = -1;
    QString text;
    QString marker;
    QDateTime at;

    bool operator==(const JournalAnswer&) const = default;
};

// The program's version as the journal records it.
QString programVersion();
// The workstation's name as the journal records it (the machine's host name).
QString workstationName();
// OutputDir + "journal": the folder of the journals.
QString journalFolder(const QString& outputDir);

} // namespace kevo
