/*
 * Turns an examination into the header of its journal, and an unfinished journal back into an
 * examination or into the summary a supervisor decides on. At program start, control runs from
 * startProgram to findStoppedSittings, which leaves out journals of sittings that may still be
 * running and summarises the others with StoppedSitting::of. When a register link is given,
 * journals are also held against the register, and markReleased narrows the choices for a sitting
 * whose name was released. Each summary shares its journal as const, so recordFromJournal can
 * later rebuild the examination from the same contents.
 */
#include "sitting/sittingjournal.h"

#include "core/category.h"
#include "journal/journalrecords.h"
#include "sitting/registerlink.h"

namespace kevo {

JournalHeader journalHeaderOf(const ExamRecord& record, const QDateTime& startTime)
{
    JournalHeader header;
    header.programVersion = programVersion();
    header.workstation = workstationName();
    header.examinee = record.examinee;
    header.language = record.language;
    header.bankSet = record.bankSet;
    header.startTime = startTime;
    header.startTimeText = record.startTime;
    header.secondsLeft = record.secondsLeft;
    for (const QuestionBlock& block : record.questions) {
        // The block's lines up to its terminator (all eight when it has none).
        int count = int(block.lines.size());
        // The search starts at the third line, so a tag or question line that looks like a
        // terminator does not cut the block. With two answers at indexes 2 and 3 and the
        // terminator at 4, count becomes 5 and the terminator is stored too.
        for (int line = 2; line < int(block.lines.size()); ++line) {
            if (isTerminator(block[line])) {
                count = line + 1;
                break;
            }
        }
        QStringList lines;
        for (int line = 0; line < count; ++line)
            lines << block[line];
        header.questions << lines;
    }
    return header;
}

// For another workstation the comparison is strict: 60 seconds of silence still counts as running,
// 61 as stopped. A last record later than now gives a negative difference, so that sitting is left
// alone as well.
bool sittingHasStopped(const JournalContents& journal, const QDateTime& now)
{
    constexpr qint64 silentSeconds = 60;
    return journal.header.workstation == workstationName() ||
           journal.lastRecordTime.secsTo(now) > silentSeconds;
}

ExamRecord recordFromJournal(const JournalContents& journal)
{
    const JournalHeader& header = journal.header;
    ExamRecord record;
    record.examinee = header.examinee;
    record.language = header.language;
    record.bankSet = header.bankSet;
    record.startTime = header.startTimeText;

    record.questions.resize(header.questions.size());
    for (qsizetype i = 0; i < header.questions.size(); ++i) {
        const QStringList& lines = header.questions[i];
        // Stored blocks end at their terminator, so fewer than eight lines is normal; the rest of
        // the block keeps its default content.
        for (int line = 0; line < 8 && line < lines.size(); ++line)
            record.questions[i][line] = lines[line];
        // A tag line that names no category leaves the question in the record but adds it to no
        // subject's count.
        if (const Category* c = categoryOfLine(record.questions[i].tagLine()))
            ++record.questionCount(c->id);
    }
    record.answers.resize(record.questions.size());
    for (const JournalAnswer& given : journal.answers) {
        // Answers that point outside the drawn questions are dropped before they reach any
        // counter.
        if (given.question < 0 || given.question >= record.answers.size())
            continue;
        GivenAnswer& answer = record.answers[given.question];
        answer.answered = true;
        answer.slot = given.slot;
        answer.text = given.text;
        answer.marker = given.marker.isEmpty() ? QChar() : given.marker.front();
        ++record.answeredCount;
        // right() is asked after slot, text and marker are filled in, since it judges the answer
        // as it stands at that moment.
        if (answer.right()) {
            if (const Category* c = categoryOfLine(record.questions[given.question].tagLine()))
                ++record.rightCount(c->id);
        }
    }
    record.interruptions = journal.interruptions;
    record.journalBreakLine = journal.chainBreakLine;
    record.currentQuestion = journal.currentQuestion;
    record.secondsLeft = qMax(0, journal.secondsLeft);
    return record;
}

// The journal is taken by value and moved into the shared pointer at the end; everything read from
// it has to be read before that move.
StoppedSitting StoppedSitting::of(JournalContents journal)
{
    StoppedSitting stopped;
    stopped.examinee = journal.header.examinee;
    stopped.language = journal.header.language;
    stopped.startTimeText = journal.header.startTimeText;
    stopped.answered = journal.answeredCount();
    stopped.questions = int(journal.header.questions.size());
    stopped.secondsLeft = qMax(0, journal.secondsLeft);
    stopped.lastRecordTime = journal.lastRecordTime;
    stopped.brokenAtLine = journal.chainBreakLine;
    stopped.canResume = journal.canResume();
    stopped.canFinishAsItStood = journal.canFinishAsItStood();
    // Results are also pending when the journal has no end but every question was answered and it
    // could be resumed: nothing is left to ask the examinee. testOver starts equal to this value
    // but survives markReleased, which clears resultsPending.
    stopped.resultsPending = journal.resultsPending() || (journal.canResume() && journal.allAnswered());
    stopped.testOver = stopped.resultsPending;
    stopped.journal = std::make_shared<const JournalContents>(std::move(journal));
    return stopped;
}

QVector<StoppedSitting> findStoppedSittings(const Installation& installation, const QDateTime& now)
{
    QVector<StoppedSitting> found;
    for (JournalContents& journal : findUnfinishedJournals(installation.journalFolder())) {
        if (sittingHasStopped(journal, now))
            found.append(StoppedSitting::of(std::move(journal)));
    }
    return found;
}

// registerAnswers is shared by the whole loop: once a query finds the register silent, the
// remaining journals are summarised without it.
QVector<StoppedSitting> findStoppedSittings(const Installation& installation, const QDateTime& now,
                                            RegisterLink* registerLink)
{
    QVector<StoppedSitting> found;
    bool registerAnswers = registerLink != nullptr;
    for (JournalContents& journal : findUnfinishedJournals(installation.journalFolder())) {
        if (!sittingHasStopped(journal, now))
            continue;
        if (registerAnswers && !journal.header.sittingId.isEmpty()) {
            const std::optional<SittingProgress> progress =
                registerLink->progressOf(journal.header.sittingId, &registerAnswers);
            // A head without lines or hash vouches for nothing, so the first reading stands.
            // Otherwise the journal is read again before it is summarised, because canResume and
            // the line of the break must come from the reading that was checked against the head.
            if (progress && progress->journalLines > 0 && !progress->journalHash.isEmpty())
                journal = readJournal(journal.path,
                                      JournalHead{progress->journalLines, progress->journalHash.toLatin1()});
        }
        // Copied now, because the journal is moved away on the next line and the id is still
        // needed for the release query.
        const QString sittingId = journal.header.sittingId;
        StoppedSitting stopped = StoppedSitting::of(std::move(journal));
        if (registerAnswers && !sittingId.isEmpty()) {
            const std::optional<RoomRegister::ReleaseSince> since = registerLink->releaseSince(sittingId);
            // An empty optional means no answer and ends the queries; an answer without a release
            // keeps them going and leaves the sitting unmarked.
            registerAnswers = since.has_value();
            if (since && since->release)
                markReleased(stopped, *since->release, since->takenBy);
        }
        found.append(std::move(stopped));
    }
    return found;
}

void markReleased(StoppedSitting& stopped, const NameRelease& release,
                  const std::optional<SittingRow>& takenBy)
{
    stopped.release = release;
    stopped.nameTakenSince = takenBy.has_value();
    stopped.takenByWorkstation = takenBy ? takenBy->workstation : QString();
    if (stopped.nameTakenSince)
        stopped.canResume = false;
    // Pending results would be made without a decision, so a released sitting is turned into one
    // that can be finished but not resumed. For example, a sitting with all questions answered
    // goes from pending and resumable to finish as it stood, with testOver still true.
    if (stopped.resultsPending) {
        stopped.resultsPending = false;
        stopped.canResume = false;
        stopped.canFinishAsItStood = true;
    }
}

ProgramStart startProgram(const Installation& installation, RegisterLink& registerLink, const QDateTime& now)
{
    return startProgram(installation, registerLink, registerLink.open(), now);
}

ProgramStart startProgram(const Installation& installation, RegisterLink& registerLink,
                          const RegisterLink::Opened& opened, const QDateTime& now)
{
    ProgramStart start;
    start.registerProblem = opened.problem;
    start.waiting = opened.waiting;
    // A null link makes the search skip every register query, so a register that failed to open
    // does not keep stopped sittings from being found.
    start.stopped = findStoppedSittings(installation, now, opened.problem ? nullptr : &registerLink);
    return start;
}

} // namespace kevo
