// The journal written and read back: the round trip, torn and damaged files, write failures.

#include "journal/journalformat.h"
#include "journalfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace kevo;
using namespace kevo::testing;

namespace {

// The answer to question q in its right slot (or the slot after it when wrong).
bool answer(JournalWriter& w, const JournalHeader& h, int q, bool right, int left)
{
    // The inner remainder gives the right answer's offset and the outer one wraps a wrong choice
    // from the last slot to the first: question 2 wrong gives 1 + 3 = slot 4, question 4 wrong
    // gives 1 + 5 % 5 = slot 1.
    const int slot = 1 + (q % 5 + (right ? 0 : 1)) % 5;
    const QString line = h.questions[q][slot + 1]; // answer k stands on line k + 1 of its block
    // The block line carries its marker as its first character, so the text is recorded without it
    // and the marker on its own.
    return w.recordAnswer(q, GivenAnswer{true, slot, line.mid(1), line.front()}, left);
}

QStringList journalFiles(const QString& folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral("*.journal")}, QDir::Files);
}

// Follows one sitting through two writers on the same file. The first stops without an end record,
// the second takes over from what the reader recovered, and both halves must read back as a single
// unbroken chain.
TEST(JournalRoundTrip, TheSittingIsReadBackAsWrittenAcrossAnInterruption)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("out/journal")); // made when missing
    const JournalHeader header = sampleHeader();

    JournalWriter first;
    ASSERT_TRUE(first.start(folder, header)) << first.problem().toStdString();
    EXPECT_TRUE(answer(first, header, 0, true, 4190));
    EXPECT_TRUE(first.recordPostponement(1, 4185));
    EXPECT_TRUE(answer(first, header, 2, false, 4170));
    EXPECT_TRUE(first.recordTimeLeft(4160));
    EXPECT_TRUE(first.recordPostponement(69, 4150)); // wraps round to the first open question
    ASSERT_TRUE(first.isComplete());

    const JournalContents interrupted = readJournal(first.path());
    EXPECT_EQ(interrupted.readError, QString());
    EXPECT_TRUE(interrupted.hasHeader);
    EXPECT_EQ(interrupted.header, header);
    EXPECT_EQ(interrupted.answeredCount(), 2);
    EXPECT_EQ(interrupted.postponements, (QVector<int>{1, 69}));
    // Question 69 is the last, so the search starts again from 0; 0 is answered and 1, though
    // postponed before, is still open.
    EXPECT_EQ(interrupted.currentQuestion, 1);
    EXPECT_EQ(interrupted.secondsLeft, 4150);
    EXPECT_FALSE(interrupted.finished);
    EXPECT_TRUE(interrupted.canResume());
    // The reader must arrive at the hash the writer holds in memory, because the next record
    // appended after a resume has to link to it.
    EXPECT_EQ(interrupted.lastLineHash, first.lastLineHash());
    EXPECT_EQ(interrupted.validRecords, 6);
    EXPECT_EQ(interrupted.chainBreakLine, 0);

    JournalWriter second;
    ASSERT_TRUE(second.resumeFile(interrupted)) << second.problem().toStdString();
    EXPECT_TRUE(
        second.recordResume(interrupted.lastRecordTime, SupervisorConsent::ConfirmedNoPassword, 4150));
    // Questions 0 and 2 were answered before the interruption and a second answer to either would
    // break the chain, so the loop adds the other 68.
    for (int q = 1; q < 70; ++q) {
        if (q != 2) {
            EXPECT_TRUE(answer(second, header, q, q % 3 != 0, 4000 - q));
        }
    }
    EXPECT_TRUE(second.recordEnd(EndReason::LastAnswer, 3931, QStringLiteral("15:20:01")));

    const JournalContents done = readJournal(first.path());
    EXPECT_EQ(done.header, header);
    ASSERT_EQ(done.answeredCount(), 70);
    QVector<int> order;
    for (const JournalAnswer& a : done.answers)
        order.append(a.question);
    // Answers are kept in the order given, not by question number: 0 and 2 from before the
    // interruption, then the postponed 1.
    QVector<int> expected{0, 2, 1};
    for (int q = 3; q < 70; ++q)
        expected.append(q);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(done.answers[0].slot, 1);
    EXPECT_EQ(done.answers[0].marker, QStringLiteral("+"));
    EXPECT_EQ(done.answers[0].text, QStringLiteral("Жауап 1"));
    EXPECT_EQ(done.answers[1].slot, 4);
    EXPECT_EQ(done.answers[1].marker, QStringLiteral("-"));
    ASSERT_EQ(done.interruptions.size(), 1);
    EXPECT_EQ(done.interruptions[0].from, interrupted.lastRecordTime);
    EXPECT_TRUE(done.interruptions[0].resumed);
    EXPECT_EQ(done.interruptions[0].consent, SupervisorConsent::ConfirmedNoPassword);
    EXPECT_LE(done.interruptions[0].from, done.interruptions[0].to);
    EXPECT_TRUE(done.finished);
    EXPECT_EQ(done.endReason, EndReason::LastAnswer);
    EXPECT_EQ(done.endTimeText, QStringLiteral("15:20:01"));
    EXPECT_EQ(done.secondsLeft, 3931);
    EXPECT_FALSE(done.canResume());
    EXPECT_EQ(done.lastLineHash, second.lastLineHash());
    EXPECT_EQ(done.validRecords, done.lineCount);

    // Every record is one line of JSON; another sitting gets a file of its own.
    JournalWriter other;
    ASSERT_TRUE(other.start(folder, header));
    EXPECT_NE(other.path(), first.path());
    EXPECT_EQ(journalFiles(folder).size(), 2);
}

// Fills one folder with journals in different states and checks which the search returns: the one
// that can be resumed and the one that ended without a record of its results. A finished journal
// with its results recorded is passed over.
TEST(JournalRoundTrip, UnfinishedJournalsAreFoundAndFinishedOnesPassedOver)
{
    QTemporaryDir dir;
    const JournalHeader header = sampleHeader();
    JournalWriter finished, running, asItStood, ended;
    ASSERT_TRUE(finished.start(dir.path(), header));
    finished.recordEnd(EndReason::TimeUp, 0, QStringLiteral("10:10:00"));
    finished.recordResultsMade(QStringLiteral("A.PDF"), QStringLiteral("A.TXT"));
    // Stopped after its end, before its results were made.
    ASSERT_TRUE(ended.start(dir.path(), header));
    ended.recordEnd(EndReason::LastAnswer, 100, QStringLiteral("10:50:00"));
    ASSERT_TRUE(running.start(dir.path(), header));
    answer(running, header, 0, true, 4000);
    ASSERT_TRUE(asItStood.start(dir.path(), header));
    const JournalContents before = readJournal(asItStood.path());
    JournalWriter finisher;
    ASSERT_TRUE(finisher.resumeFile(before));
    finisher.recordFinishedAsItStood(before.lastRecordTime, SupervisorConsent::Password, 4200,
                                     QStringLiteral("11:00:00"));
    finisher.recordResultsMade(QStringLiteral("B.PDF"), QString());
    // Killed during its first record: nobody to name, nothing to resume.
    writeBytes(dir.filePath(QStringLiteral("20260302-000000-000_x_1_1.journal")),
               "{\"seq\":0,\"prev\":\"\",\"ty");
    writeBytes(dir.filePath(QStringLiteral("notes.txt")), fileBytes(running.path()));

    QVector<JournalContents> found = findUnfinishedJournals(dir.path());
    // The order of the search result is not relied on. False sorts before true, so the unfinished
    // sitting comes first and the ended one second.
    std::sort(found.begin(), found.end(),
              [](const JournalContents& a, const JournalContents& b) { return a.finished < b.finished; });
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].path, running.path());
    EXPECT_EQ(found[0].header.examinee, header.examinee);
    EXPECT_EQ(found[0].answeredCount(), 1);
    EXPECT_TRUE(found[0].canResume());
    EXPECT_FALSE(found[0].resultsPending());
    EXPECT_EQ(found[1].path, ended.path());
    EXPECT_TRUE(found[1].resultsPending());
    EXPECT_FALSE(found[1].canResume());
    EXPECT_FALSE(found[1].canFinishAsItStood());
    EXPECT_EQ(found[1].endTimeText, "10:50:00");

    const JournalContents done = readJournal(finished.path());
    EXPECT_TRUE(done.finished);
    EXPECT_TRUE(done.resultsMade);
    EXPECT_EQ(done.chainBreakLine, 0) << done.chainBreakReason.toStdString();
    EXPECT_EQ(done.endReason, EndReason::TimeUp);

    const JournalContents stood = readJournal(asItStood.path());
    EXPECT_TRUE(stood.finished);
    EXPECT_EQ(stood.endReason, EndReason::FinishedAsItStood);
    ASSERT_EQ(stood.interruptions.size(), 1);
    EXPECT_FALSE(stood.interruptions[0].resumed);
    EXPECT_EQ(stood.interruptions[0].consent, SupervisorConsent::Password);
}

// Two writers in one folder with the same header get separate files, so discarding one must leave
// the other in place and findable.
TEST(JournalRoundTrip, ADiscardedJournalIsGoneAndNeverSupervised)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    JournalWriter kept;
    ASSERT_TRUE(kept.start(folder, sampleHeader()));
    JournalWriter refused; // its sitting did not begin: the register found the name taken
    ASSERT_TRUE(refused.start(folder, sampleHeader()));
    EXPECT_TRUE(refused.discard());
    EXPECT_FALSE(QFileInfo::exists(refused.path()));
    const QVector<JournalContents> unfinished = findUnfinishedJournals(folder);
    ASSERT_EQ(unfinished.size(), 1);
    EXPECT_EQ(unfinished.first().path, kept.path());
}

// Guards against the writer and the reader drifting together: a round trip would still pass if
// both changed the format in the same way, a fixed file would not.
TEST(JournalRoundTrip, AJournalInTheDocumentedFormatIsRead)
{
    // Written by hand (a script), not by the writer: the format is a contract with other tools.
    const JournalContents c = readJournal(QStringLiteral(KEVO_TEST_DATA_DIR "/finished.journal"));
    ASSERT_EQ(c.chainBreakLine, 0) << c.chainBreakReason.toStdString();
    EXPECT_EQ(c.validRecords, 8);
    EXPECT_EQ(c.header.examinee.surname, QStringLiteral("ӘБІЛ"));
    EXPECT_EQ(c.header.examinee.rankIndex, 7);
    EXPECT_EQ(c.header.startTimeText, QStringLiteral("14:15:30"));
    ASSERT_EQ(c.header.questions.size(), 3);
    EXPECT_EQ(c.header.questions[2][1], QStringLiteral("Сұрақ 2?"));
    // The closing line stands at index 5 here, which leaves three answers after the question: a
    // block need not have five.
    EXPECT_EQ(c.header.questions[2][5], QStringLiteral("\\/"));
    ASSERT_EQ(c.answeredCount(), 3);
    EXPECT_EQ(c.answers[1], (JournalAnswer{2, 2, QStringLiteral("Жоқ"), QStringLiteral("-"),
                                           QDateTime::fromString(QStringLiteral("2026-03-02T09:30:10.000Z"),
                                                                 Qt::ISODateWithMs)}));
    EXPECT_EQ(c.postponements, QVector<int>{1});
    ASSERT_EQ(c.interruptions.size(), 1);
    EXPECT_EQ(c.interruptions[0].from.toUTC().time(), QTime(9, 16, 20));
    EXPECT_EQ(c.interruptions[0].to.toUTC().time(), QTime(9, 30, 0));
    EXPECT_TRUE(c.finished);
    EXPECT_EQ(c.endReason, EndReason::LastAnswer);
    EXPECT_EQ(c.endTimeText, QStringLiteral("14:30:20"));
    EXPECT_EQ(c.secondsLeft, 4130);
}

// The same journal with each line's check sum, made by a script from the format's description.
TEST(JournalRoundTrip, AJournalWithCheckSumsInTheDocumentedFormatIsRead)
{
    const JournalContents plain = readJournal(QStringLiteral(KEVO_TEST_DATA_DIR "/finished.journal"));
    const JournalContents sealed = readJournal(QStringLiteral(KEVO_TEST_DATA_DIR "/finished-sealed.journal"));
    ASSERT_EQ(sealed.chainBreakLine, 0) << sealed.chainBreakReason.toStdString();
    EXPECT_EQ(sealed.validRecords, 8);
    EXPECT_EQ(sealed.header, plain.header);
    EXPECT_EQ(sealed.answers, plain.answers);
    EXPECT_EQ(sealed.postponements, plain.postponements);
    EXPECT_EQ(sealed.endTimeText, plain.endTimeText);
    EXPECT_TRUE(sealed.finished);
    // Once the start record carries its check, every line must: one without it is damaged.
    QByteArray bytes = fileBytes(QStringLiteral(KEVO_TEST_DATA_DIR "/finished-sealed.journal"));
    const qsizetype third = bytes.indexOf(",\"sum\"", bytes.indexOf("\"seq\":2"));
    bytes.remove(third, 25);
    EXPECT_EQ(readJournalBytes(bytes).chainBreakLine, 3);
}

// A sitting of 14 questions: the header and twelve events, its file's bytes and line starts.
struct WrittenJournal
{
    // Removes the folder together with this object, so the path is good only while the fixture
    // lives.
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    QVector<qsizetype> lineStarts;

    WrittenJournal()
    {
        const JournalHeader header = sampleHeader(14);
        JournalWriter w;
        w.start(dir.path(), header);
        for (int q = 0; q < 12; ++q) {
            if (q % 4 == 3)
                w.recordPostponement(q, 4100 - q);
            else
                answer(w, header, q, q % 2 == 0, 4100 - q);
        }
        path = w.path();
        bytes = fileBytes(path);
        // A start is noted after each newline that has a byte behind it, so the newline ending the
        // file adds no empty fourteenth line.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i == 0 || bytes[i - 1] == '\n')
                lineStarts.append(i);
        }
    }
};

// Imitates a write cut short at each possible byte. What stands up to the last newline must be
// kept, the remainder dropped, and the next record must join the chain.
TEST(DamagedJournal, CutAtEveryByteOfItsLastThreeLinesItResumesFromTheLongestWholePrefix)
{
    WrittenJournal written;
    ASSERT_EQ(written.lineStarts.size(), 13);
    const QString copy = written.dir.filePath(QStringLiteral("cut.journal"));
    for (qsizetype cut = written.lineStarts[10]; cut <= written.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeBytes(copy, written.bytes.left(cut));
        // Only lines with their newline count. A cut just before the last newline leaves a record
        // whose text is complete, yet 12 lines are whole and the last one is torn.
        const int wholeLines = int(std::count(written.bytes.begin(), written.bytes.begin() + cut, '\n'));
        const JournalContents c = readJournal(copy);
        // With n whole lines the next one starts at lineStarts[n], and a cut beyond that leaves a
        // torn tail. After all 13 there is no next start, so the file size takes its place.
        EXPECT_EQ(c.tornLastLine, cut != written.lineStarts.value(wholeLines, written.bytes.size()));
        EXPECT_EQ(c.chainBreakLine, 0);
        EXPECT_EQ(c.validRecords, wholeLines);
        EXPECT_EQ(c.answeredCount() + c.postponements.size(), wholeLines - 1);
        ASSERT_TRUE(c.canResume());

        JournalWriter w;
        ASSERT_TRUE(w.resumeFile(c));
        ASSERT_TRUE(w.recordResume(c.lastRecordTime, SupervisorConsent::Password, c.secondsLeft));
        const JournalContents resumed = readJournal(copy);
        // Resuming has to remove the torn bytes before appending; the new record would otherwise
        // run on from them and spoil its own line.
        EXPECT_FALSE(resumed.tornLastLine);
        EXPECT_EQ(resumed.chainBreakLine, 0);
        EXPECT_EQ(resumed.validRecords, wholeLines + 1);
        EXPECT_EQ(resumed.answers, c.answers);
        EXPECT_EQ(resumed.interruptions.size(), 1);
    }
}

// Each line carries the hash of the line before, so a change comes to light at the following line,
// but the line reported is the one whose hash failed to match. A line that cannot be parsed is
// reported itself.
TEST(DamagedJournal, AChangedOrRemovedLineInTheMiddleBreaksTheChainThere)
{
    struct Case
    {
        const char* what;
        int line;           // from 0
        QByteArray find;    // the first occurrence in that line is changed
        QByteArray replace; // empty: the line is removed
        int expectedBreak;  // line number from 1
    };
    const Case cases[] = {
        {"an answer's text", 6, "Жауап", "Жаyап", 7},
        {"a slot number", 6, "\"slot\":", "\"slot\" :", 7},
        {"a line made unreadable", 6, "{", "[", 7},
        {"the time left", 9, "\"left\":40", "\"left\":41", 10},
        // The link itself: the line before cannot be told from the changed one.
        {"the hash of the line before", 6, "\"prev\":\"", "\"prev\":\"0", 6},
        {"a line removed", 6, "", "", 6},
    };
    WrittenJournal written;
    const QString copy = written.dir.filePath(QStringLiteral("changed.journal"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype start = written.lineStarts[c.line];
        // Needs a line after the chosen one, both for this index and for the link that exposes the
        // change.
        const qsizetype end = written.lineStarts[c.line + 1];
        QByteArray line = written.bytes.mid(start, end - start);
        if (c.find.isEmpty()) {
            line.clear();
        } else {
            const qsizetype at = line.indexOf(c.find);
            ASSERT_GE(at, 0);
            line.replace(at, c.find.size(), c.replace);
        }
        writeBytes(copy, written.bytes.left(start) + line + written.bytes.mid(end));

        const JournalContents damaged = readJournal(copy);
        EXPECT_EQ(damaged.chainBreakLine, c.expectedBreak) << damaged.chainBreakReason.toStdString();
        EXPECT_FALSE(damaged.chainBreakReason.isEmpty());
        EXPECT_EQ(damaged.validRecords, c.expectedBreak - 1);
        EXPECT_FALSE(damaged.canResume());
        ASSERT_TRUE(damaged.canFinishAsItStood());
        // Finished as it stood from the part before the break: its events only.
        EXPECT_EQ(damaged.answeredCount() + damaged.postponements.size(), c.expectedBreak - 2);

        // Finishing does not repair the break: the later read still reports it at the same line,
        // yet takes the end and the results recorded past it.
        JournalWriter finisher;
        ASSERT_TRUE(finisher.resumeFile(damaged));
        finisher.recordFinishedAsItStood(damaged.lastRecordTime, SupervisorConsent::Password,
                                         damaged.secondsLeft, QStringLiteral("12:00:00"));
        EXPECT_TRUE(readJournal(copy).resultsPending());
        finisher.recordResultsMade(QStringLiteral("C.PDF"), QStringLiteral("C.TXT"));
        const JournalContents after = readJournal(copy);
        EXPECT_TRUE(after.finished);
        EXPECT_TRUE(after.resultsMade);
        EXPECT_EQ(after.chainBreakLine, c.expectedBreak);
        EXPECT_TRUE(findUnfinishedJournals(written.dir.path()).size() == 1); // the undamaged original
    }
}

// The writer puts these records in the file although they contradict the sitting. It is the reader
// that rejects them, even with their hashes in order, and it keeps only what comes before.
TEST(DamagedJournal, RecordsThatDoNotFitTheSittingEndItsTrustedPart)
{
    struct Case
    {
        const char* what;
        std::function<void(JournalWriter&)> write;
        const char* reason;
    };
    const Case cases[] = {
        {"a question outside the test",
         [](JournalWriter& w) {
             w.recordAnswer(14, GivenAnswer{true, 1, "x", QLatin1Char('+')}, 10);
         },
         "not in the test"},
        {"a slot past the block",
         [](JournalWriter& w) {
             w.recordAnswer(1, GivenAnswer{true, 7, "x", QLatin1Char('+')}, 10);
         },
         "slot 8"},
        {"the same question answered twice",
         [](JournalWriter& w) {
             w.recordAnswer(0, GivenAnswer{true, 2, "x", QLatin1Char('-')}, 10);
         },
         "answered already"},
        {"a record after the end",
         [](JournalWriter& w) {
             w.recordEnd(EndReason::ExitButton, 10, QString());
             w.recordTimeLeft(9);
         },
         "after the end"},
    };
    QTemporaryDir dir;
    const JournalHeader header = sampleHeader(14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalWriter w;
        ASSERT_TRUE(w.start(dir.path(), header));
        answer(w, header, 0, true, 20);
        c.write(w);
        const JournalContents read = readJournal(w.path());
        // The offending record is written last, so the break must fall on the last line; in the
        // final case the end record before it is still valid.
        EXPECT_EQ(read.chainBreakLine, read.lineCount);
        EXPECT_TRUE(read.chainBreakReason.contains(QLatin1String(c.reason)))
            << read.chainBreakReason.toStdString();
        EXPECT_EQ(read.answeredCount(), 1);
        EXPECT_FALSE(read.canResume());
    }
}

// The last line has no line after it to vouch for it: its answer's marker must be its block's,
// and the register's head (the last heartbeat's line count and hash) vouches for the rest.
TEST(DamagedJournal, TheLastLineIsHeldToItsBlockAndToTheRegistersHead)
{
    QTemporaryDir dir;
    const JournalHeader header = sampleHeader(14);
    JournalWriter w;
    ASSERT_TRUE(w.start(dir.path(), header));
    for (int q = 0; q < 5; ++q)
        ASSERT_TRUE(answer(w, header, q, q != 4, 4100 - q)); // the last answer is wrong
    const QByteArray original = fileBytes(w.path());
    const JournalHead head{int(w.recordCount()), w.lastLineHash()};
    const qsizetype lastStart = original.lastIndexOf('\n', original.size() - 2) + 1;
    const qsizetype beforeLastStart = original.lastIndexOf('\n', lastStart - 2) + 1;
    // Edited as a forger who knows the format would: the line's check sum made again.
    const auto lastLineEdited = [&](const QByteArray& find, const QByteArray& replace) {
        QByteArray line = original.mid(lastStart, original.size() - lastStart - 1);
        const qsizetype at = line.indexOf(find);
        EXPECT_GE(at, 0);
        line.replace(at, find.size(), replace);
        line.chop(line.size() - line.lastIndexOf(",\"sum\""));
        return original.left(lastStart) + journalformat::sealedLine(line + '}') + '\n';
    };

    struct Case
    {
        const char* what;
        QByteArray bytes;
        int breakWithout; // line from 1; 0: whole
        int breakWithHead;
        const char* headReason;
        int answersWithHead; // taken when finished as it stood
    };
    const Case cases[] = {
        {"untouched", original, 0, 0, "", 5},
        {"the last answer's marker made right", lastLineEdited("\"marker\":\"-\"", "\"marker\":\"+\""), 6, 6,
         "register", 4},
        {"the last line's time left", lastLineEdited("\"left\":4096", "\"left\":4196"), 0, 6, "register", 4},
        {"the last line removed", original.left(lastStart), 0, 6, "removed from the end", 4},
        {"the last two lines removed", original.left(beforeLastStart), 0, 5, "removed from the end", 3},
        // Without its check made again the line reads as torn: as good as removed, which the
        // register's head alone can tell.
        {"the last answer's marker made right, its check sum not",
         QByteArray(original).replace(original.lastIndexOf("\"marker\":\"-\""), 12, "\"marker\":\"+\""), 0, 6,
         "check sum", 4},
    };
    const QString copy = dir.filePath(QStringLiteral("copy.journal"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(copy, c.bytes);
        const JournalContents alone = readJournal(copy);
        EXPECT_EQ(alone.chainBreakLine, c.breakWithout) << alone.chainBreakReason.toStdString();
        if (c.breakWithout != 0) {
            EXPECT_TRUE(alone.chainBreakReason.contains(QLatin1String("marker")))
                << alone.chainBreakReason.toStdString();
        }

        const JournalContents held = readJournal(copy, head);
        EXPECT_EQ(held.chainBreakLine, c.breakWithHead) << held.chainBreakReason.toStdString();
        EXPECT_TRUE(held.chainBreakReason.contains(QLatin1String(c.headReason)))
            << held.chainBreakReason.toStdString();
        EXPECT_EQ(held.canResume(), c.breakWithHead == 0);
        EXPECT_TRUE(held.canFinishAsItStood());
        EXPECT_EQ(held.answeredCount(), c.answersWithHead);
        // Every answer taken counts by its block's marker: the changed one is not among them.
        for (const JournalAnswer& a : held.answers)
            EXPECT_EQ(a.marker, QString(header.questions[a.question][a.slot + 1].front()));
    }
    // A head of an earlier heartbeat vouches for the lines up to it; the later ones stand as written.
    writeBytes(copy, original);
    EXPECT_EQ(readJournal(copy, JournalHead{2, QByteArray(64, 'f')}).chainBreakLine, 2);
    JournalHead earlier{3, {}};
    {
        const qsizetype third =
            original.indexOf('\n', original.indexOf('\n', original.indexOf('\n') + 1) + 1);
        const qsizetype thirdStart = original.lastIndexOf('\n', third - 1) + 1;
        earlier.lineHash =
            journalformat::lineHash(QByteArrayView(original).sliced(thirdStart, third - thirdStart));
    }
    EXPECT_EQ(readJournal(copy, earlier).chainBreakLine, 0);
}

// What a power cut does to the record being written when the disk kept the file's new size but
// not all of its sectors: the lost ones read as zeros, or as what the sectors held before. The
// last record is then torn, never altered: the sitting resumes from the records before it, the
// next record goes where it began. Only a register that vouches for the line, or a line that had
// a line after it, makes the damage a break.
TEST(DamagedJournal, ALastRecordThePowerCutDamagedIsTornNotAltered)
{
    WrittenJournal written;
    const int last = int(written.lineStarts.size()) - 1;
    auto lineOf = [&](int i) {
        const qsizetype end = i + 1 < written.lineStarts.size() ? written.lineStarts[i + 1] : written.bytes.size();
        return std::pair(written.lineStarts[i], end - 1); // without its line end
    };
    // The bytes with [from, to) of line i overwritten by `fill` (zeros when empty), its line end kept.
    auto overwritten = [&](int i, qsizetype from, qsizetype to, char fill) {
        const auto [start, end] = lineOf(i);
        QByteArray bytes = written.bytes;
        to = std::min(to, end - start);
        for (qsizetype k = start + from; k < start + to; ++k)
            bytes[k] = fill;
        return bytes;
    };
    // Line i with its time left changed, its check sum not made again: it still reads as JSON.
    auto staleLeft = [&](int i) {
        QByteArray bytes = written.bytes;
        const qsizetype at = bytes.indexOf("\"left\":40", lineOf(i).first);
        EXPECT_TRUE(at > 0 && at < lineOf(i).second);
        return bytes.replace(at, 9, "\"left\":99");
    };
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool vouched;     // the register's head holds every line
        int expectBreak;  // 0: read whole, the last line torn
        int expectLines;  // whole lines kept
        const char* reason;
    };
    const Case cases[] = {
        {"its first sector lost", overwritten(last, 0, 100, '\0'), false, 0, last, ""},
        {"a sector inside it lost", overwritten(last, 60, 90, '\0'), false, 0, last, ""},
        {"its end lost", overwritten(last, 40, 10000, '\0'), false, 0, last, ""},
        // Stale bytes that read as text: only the check sum tells.
        {"a sector of it holding other text", staleLeft(last), false, 0, last, ""},
        {"its first bytes lost, the register vouching for it", overwritten(last, 0, 20, '\0'), true,
         last + 1, last + 1, "control characters"},
        {"a changed sector in the middle", staleLeft(6), false, 7, 13, "check sum"},
        {"a zeroed sector in the middle", overwritten(6, 0, 20, '\0'), false, 7, 13, "control characters"},
    };
    const QString copy = written.dir.filePath(QStringLiteral("damaged.journal"));
    const JournalHead head{last + 1, journalformat::lineHash(QByteArrayView(written.bytes).sliced(lineOf(last).first,
                                                                                   lineOf(last).second -
                                                                                       lineOf(last).first))};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(copy, c.bytes);
        const JournalContents j = readJournal(copy, c.vouched ? std::optional(head) : std::nullopt);
        EXPECT_EQ(j.chainBreakLine, c.expectBreak) << j.chainBreakReason.toStdString();
        EXPECT_TRUE(j.chainBreakReason.contains(QLatin1String(c.reason))) << j.chainBreakReason.toStdString();
        EXPECT_EQ(j.lineCount, c.expectLines);
        if (c.expectBreak != 0)
            continue;
        EXPECT_TRUE(j.tornLastLine);
        EXPECT_EQ(j.wholeLinesBytes, written.lineStarts[last]);
        ASSERT_TRUE(j.canResume());
        JournalWriter w;
        ASSERT_TRUE(w.resumeFile(j));
        ASSERT_TRUE(w.recordResume(j.lastRecordTime, SupervisorConsent::Password, j.secondsLeft));
        const JournalContents resumed = readJournal(copy);
        EXPECT_EQ(resumed.chainBreakLine, 0) << resumed.chainBreakReason.toStdString();
        EXPECT_FALSE(resumed.tornLastLine);
        EXPECT_EQ(resumed.lineCount, last + 1);
    }
}

// The start record is taken only whole: a sector of it lost never gives a sitting whose question
// lines hold zeros, in a journal of this version or of one before it (no check sums), where the
// zeros fall inside a question's text and the line still parses as JSON.
TEST(DamagedJournal, AStartRecordWithALostSectorIsNoSitting)
{
    const JournalHeader header = sampleHeader(14);
    QTemporaryDir dir;
    JournalWriter w;
    ASSERT_TRUE(w.start(dir.path(), header));
    const QByteArray sealed = fileBytes(w.path());
    // The same record as an earlier version wrote it: no check sum.
    QByteArray unsealed = sealed;
    unsealed.remove(unsealed.lastIndexOf(",\"sum\""), 25);
    ASSERT_TRUE(readJournalBytes(unsealed).hasHeader);
    for (const QByteArray& whole : {sealed, unsealed}) {
        const qsizetype inQuestion = whole.indexOf("Сұрақ 5");
        ASSERT_GT(inQuestion, 0);
        QByteArray bytes = whole;
        for (qsizetype k = inQuestion; k < inQuestion + 8; ++k)
            bytes[k] = '\0';
        const JournalContents j = readJournalBytes(bytes);
        EXPECT_FALSE(j.hasHeader);
        EXPECT_TRUE(j.tornLastLine);
        EXPECT_EQ(j.lineCount, 0);
        // Followed by a record, the line is damaged where a power cut cannot have reached.
        const JournalContents followed = readJournalBytes(bytes + "{}\n");
        EXPECT_EQ(followed.chainBreakLine, 1);
        EXPECT_FALSE(followed.canFinishAsItStood());
    }
}

// Covers failures at three stages: making the folder, writing to an opened file, and the middle of
// a record. Each must show in the return value and in problem(), and leave the writer incomplete.
TEST(JournalWriteFailure, TheWriterStopsAndSaysWhyWithoutThrowing)
{
    QTemporaryDir dir;
    const JournalHeader header = sampleHeader();

    {
        SCOPED_TRACE("the folder cannot be made: a file stands in its place");
        writeBytes(dir.filePath(QStringLiteral("blocked")), "x");
        JournalWriter w;
        EXPECT_FALSE(w.start(dir.filePath(QStringLiteral("blocked/journal")), header));
        EXPECT_FALSE(w.isComplete());
        EXPECT_TRUE(w.problem().startsWith(QStringLiteral("make folder"))) << w.problem().toStdString();
        EXPECT_FALSE(w.recordTimeLeft(100));
    }
    {
        SCOPED_TRACE("a full disk");
        JournalContents full;
        // Opening this Linux device succeeds and writing to it fails with no space left, which is
        // why the resume is asserted to work and the first record to fail.
        full.path = QStringLiteral("/dev/full");
        JournalWriter w;
        ASSERT_TRUE(w.resumeFile(full));
        EXPECT_FALSE(w.recordTimeLeft(100));
        EXPECT_FALSE(w.isComplete());
        EXPECT_EQ(w.problem(), QStringLiteral("write /dev/full: No space left on device"));
    }
    {
        SCOPED_TRACE("the file may grow no further, in the middle of a record");
        JournalWriter w;
        ASSERT_TRUE(w.start(dir.path(), header));
        answer(w, header, 0, true, 4100);
        const qint64 size = fileBytes(w.path()).size();
        struct rlimit old
        {
        };
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        // Leaves room for 40 bytes, fewer than the record needs, so part of it can reach the file.
        // Only the soft limit is lowered, since an unprivileged process could not raise the hard
        // one again.
        small.rlim_cur = static_cast<rlim_t>(size + 40);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default; when it is
        // ignored, the write returns an error the writer can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = answer(w, header, 1, true, 4090);
        const bool later = w.recordTimeLeft(4080);
        // The limit holds for the whole process, so it is lifted before the expectations run and
        // may print to a file.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
        EXPECT_FALSE(later);
        EXPECT_FALSE(w.isComplete());
        EXPECT_TRUE(w.problem().endsWith(QStringLiteral(": File too large"))) << w.problem().toStdString();
        // The part of the record that was written is taken back: the journal stays whole.
        const JournalContents c = readJournal(w.path());
        EXPECT_FALSE(c.tornLastLine);
        EXPECT_EQ(c.chainBreakLine, 0);
        EXPECT_EQ(c.answeredCount(), 1);
        EXPECT_EQ(fileBytes(w.path()).size(), size);
    }
}

} // namespace
