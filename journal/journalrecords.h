#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kevo {

// What a journal holds about one sitting, as plain data. The journal stores the drawn questions
// as text, so a sitting can be resumed or finished the same way after its banks have changed.

// The person tested, as registered (texts as the registration screen gave them).
struct JournalExaminee
{
    QString serName;  // surname
    QString name;     // given name
    QString lastName; // patronymic
    QString position; // position held
    QString rank;     // rank, as the list shows it
    int rankIndex = -1; // position in the language's rank list

    bool operator==(const JournalExaminee&) const = default;
};

// The first record of a journal.
struct JournalHeader
{
    QString programVersion;
    QString workstation;  // the machine's host name
    QString sittingId;    // the sitting's id in the register (empty in journals of older versions)
    JournalExaminee examinee;
    QString language;     // "kz" or "ru"
    QDateTime startTime;  // when the test was composed
    QString startTimeText; // the same moment as the protocol prints it
    int secondsLeft = 4200; // time left at the start
    QVector<QStringList> questions; // the drawn question blocks in test order, each its stored lines (1 to 8)

    bool operator==(const JournalHeader&) const = default;
};

// One answer given: the question (index from 0 in test order), the slot of its block that was
// chosen (2 to 6), the answer's text without its marker, and the marker ("+" for the right one).
struct JournalAnswer
{
    int question = -1;
    int slot = -1;
    QString text;
    QString marker;
    QDateTime at;

    bool operator==(const JournalAnswer&) const = default;
};

// How a test ended.
enum class EndReason {
    LastAnswer,        // the last open question was answered
    TimeUp,            // the clock reached 0:00:00
    ExitButton,        // the test was left with the exit button
    FinishedAsItStood, // after an interruption, the supervisor had it finished as it stood
};

// How the supervisor allowed a resume or a finish after an interruption.
enum class SupervisorConsent {
    Password,           // with the supervisor's password
    ConfirmedNoPassword // no password was set; the choice was confirmed
};

// A time when the sitting stood still: from its last record before the interruption to the
// supervisor's choice, and what was chosen.
struct JournalInterruption
{
    QDateTime from;
    QDateTime to;
    bool resumed = true; // false: finished as it stood
    SupervisorConsent consent = SupervisorConsent::Password;

    bool operator==(const JournalInterruption&) const = default;
};

// The program's version as the journal records it.
QString programVersion();
// The workstation's name as the journal records it (the machine's host name).
QString workstationName();
// OutputDir + "journal": the folder of the journals.
QString journalFolder(const QString& outputDir);

} // namespace kevo
