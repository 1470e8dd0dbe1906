/*
 * Converts between an examination record and the journal that preserves it. journalHeaderOf takes
 * down what is fixed when a test begins; recordFromJournal rebuilds a record from that header and
 * the answers and interruptions read back. sittingHasStopped is the question to ask before taking
 * such a sitting up. Lines keep their slot positions both ways.
 */
#include "screens/sittingjournal.h"

#include "core/category.h"
#include "journal/journalrecords.h"

namespace kevo {

JournalHeader journalHeaderOf(const ExamRecord& record, const QDateTime& startTime)
{
    JournalHeader header;
    header.programVersion = programVersion();
    header.workstation = workstationName();
    header.examinee.serName = record.examinee.surname;
    header.examinee.name = record.examinee.name;
    header.examinee.lastName = record.examinee.patronymic;
    header.examinee.position = record.examinee.position;
    header.examinee.rank = record.examinee.rankText;
    header.examinee.rankIndex = record.examinee.rankIndex;
    header.language = record.language;
    header.startTime = startTime;
    header.startTimeText = record.startTime;
    header.secondsLeft = record.clock.secondsLeft();
    for (const QuestionBlock& block : record.questions) {
        // The block's lines up to its terminator (all eight when it has none).
        int count = int(block.lines.size());
        // The search begins at slot 2, so the first two lines are kept whatever they hold. A
        // terminator in slot 5 gives a count of 6: the terminator is stored too.
        for (int slot = 2; slot < int(block.lines.size()); ++slot) {
            if (isTerminator(block[slot])) {
                count = slot + 1;
                break;
            }
        }
        QStringList lines;
        for (int slot = 0; slot < count; ++slot)
            lines << block[slot];
        header.questions << lines;
    }
    return header;
}

bool sittingHasStopped(const JournalContents& journal, const QDateTime& now)
{
    constexpr qint64 silentSeconds = 60;
    // A silence of 60 seconds is not yet enough, 61 is. A last record later than now gives a
    // negative span and counts as still running.
    return journal.header.workstation == workstationName() ||
           journal.lastRecordTime.secsTo(now) > silentSeconds;
}

ExamRecord recordFromJournal(const JournalContents& journal)
{
    const JournalHeader& header = journal.header;
    ExamRecord record;
    record.examinee.surname = header.examinee.serName;
    record.examinee.name = header.examinee.name;
    record.examinee.patronymic = header.examinee.lastName;
    record.examinee.position = header.examinee.position;
    record.examinee.rankText = header.examinee.rank;
    record.examinee.rankIndex = header.examinee.rankIndex;
    record.language = header.language;
    record.startTime = header.startTimeText;

    record.questions.resize(header.questions.size());
    for (qsizetype i = 0; i < header.questions.size(); ++i) {
        const QStringList& lines = header.questions[i];
        // Lines past the eighth are ignored; a shorter list leaves the remaining slots as they
        // were made.
        for (int slot = 0; slot < 8 && slot < lines.size(); ++slot)
            record.questions[i][slot] = lines[slot];
        // A question whose tag line matches no category stays in the test but is counted for no
        // subject.
        if (const Category* c = categoryOfLine(record.questions[i].tagLine()))
            ++record.questionCount(c->id);
    }
    record.answers.resize(record.questions.size());
    for (const JournalAnswer& given : journal.answers) {
        // An answer to a question outside the header's list is dropped before it can index the
        // arrays.
        if (given.question < 0 || given.question >= record.answers.size())
            continue;
        GivenAnswer& answer = record.answers[given.question];
        answer.answered = true;
        // The journal numbers slots one higher than the record: 3 there is 2 here.
        answer.slot = given.slot - 1;
        answer.text = given.text;
        answer.marker = given.marker.isEmpty() ? QChar() : given.marker.front();
        ++record.answeredCount;
        if (answer.right()) {
            if (const Category* c = categoryOfLine(record.questions[given.question].tagLine()))
                ++record.rightCount(c->id);
        }
    }
    for (const JournalInterruption& stop : journal.interruptions)
        record.interruptions.append({stop.from, stop.to, stop.resumed,
                                     stop.consent == SupervisorConsent::ConfirmedNoPassword});
    record.journalBreakLine = journal.chainBreakLine;
    record.currentQuestion = journal.currentQuestion;
    // A negative remainder becomes 0. For example, 3725 seconds gives 1 hour, 2 minutes and 5
    // seconds.
    const int left = qMax(0, journal.secondsLeft);
    record.clock = {left / 3600, left / 60 % 60, left % 60};
    return record;
}

} // namespace kevo
