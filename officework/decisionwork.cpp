/*
 * Checks a decision's effect against the protocol files and writes the corrected sheets and
 * protocols that carry it out. applyDecision drives the work: it previews the decision in the
 * register, calls checkAgainstProtocols, prepares each changed sitting on the calling thread, has
 * worker threads save the files, and records the results in the register last. The language file
 * is read on the calling thread; workers get their texts from a ProtocolTexts copy or from a job
 * already filled in. Workers take their items from an atomic counter and put each result in that
 * item's own slot or job.
 */
#include "officework/decisionwork.h"

#include "output/correcteddocuments.h"
#include "output/outputdir.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/safesave.h"
#include "register/sittingregister.h"
#include "officework/adminfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kevo {

namespace {

// The file name registered in the row wins; without one the path is built from the examinee's
// data. The result is a path to try, and the file need not exist.
QString protocolOf(const SittingRow& row, const QString& outputDir)
{
    return row.protocolFile.isEmpty()
               ? protocolPath(outputDir, row.examinee)
               : joinPath(joinPath(outputDir, QStringLiteral("appel")), row.protocolFile);
}

QString sheetOf(const SittingRow& row, const QString& outputDir)
{
    return row.sheetFile.isEmpty() ? sheetPath(outputDir, row.examinee)
                                   : joinPath(joinPath(outputDir, QStringLiteral("result")), row.sheetFile);
}

// "konst 6/10" for each subject whose count differs.
QString countsDifference(const SittingFigures& a, const SittingFigures& b)
{
    QStringList parts;
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        // The figures of a are printed first, so callers pass the protocol's as a and the
        // register's as b: 6 of 10 against 7 of 10 reads 6/10 ≠ 7/10.
        if (a.questions[i] != b.questions[i] || a.correct[i] != b.correct[i])
            parts << QStringLiteral("%1 %2/%3 ≠ %4/%5")
                         .arg(c.key)
                         .arg(a.correct[i])
                         .arg(a.questions[i])
                         .arg(b.correct[i])
                         .arg(b.questions[i]);
    }
    return parts.join(QStringLiteral(", "));
}

// SHA-256 of bytes in lower-case hexadecimal, as fileSha256 gives it of a file: libsodium's,
// about twice as fast as Qt's over a protocol's tens of kilobytes, which every check reads whole.
QString sha256Hex(const QByteArray& bytes)
{
    // A function-local static is set up once even when several reading threads arrive together.
    // sodium_init gives 0 the first time, 1 when already done and -1 on failure; after a failure
    // Qt's hash gives the same digest.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()))
            .toHex());
}

// The text's lines as split("\r\n") gives them, found by their line feed (a search the string
// class makes fast for a single character): a line feed without its carriage return stays inside
// its line.
QStringList splitAtCrLf(const QString& text)
{
    QStringList lines;
    const QStringView view(text);
    qsizetype start = 0;
    for (qsizetype feed = view.indexOf(QLatin1Char('\n')); feed >= 0;
         feed = view.indexOf(QLatin1Char('\n'), feed + 1)) {
        // The test feed > start keeps the look-back inside the current line. In "a\r\nb\nc\r\n"
        // the feed at 2 ends "a", the one at 4 follows b and is passed over, and the one at 7 ends
        // "b\nc".
        if (feed > start && view[feed - 1] == QLatin1Char('\r')) {
            lines << text.mid(start, feed - 1 - start);
            start = feed + 1;
        }
    }
    // The rest is added even when empty: a text ending in a carriage return and line feed gets an
    // empty last line, and an empty text gives one empty line.
    lines << text.mid(start);
    return lines;
}

// What the check needs of a protocol, without the rest that an import takes from it (its
// dates, the sheet beside it): the subjects' summaries and the answers, and the file's hash when
// withHash (only a row that registered its protocol's hash needs it).
std::optional<SittingRow> protocolForCheck(const QString& path, const TextSource& languageFile, bool withHash)
{
    QFile file(path);
    // The size is tested before anything is read, so a file above 64 MiB is never loaded into
    // memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of holding it
    // back for a next call; any error sends the whole file through the ANSI code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = fromAnsi(bytes);
    const QStringList lines = splitAtCrLf(text);
    if (lines.size() < 5 || !lines[0].startsWith(QStringLiteral("/\\")))
        return std::nullopt;
    SittingRow row;
    if (withHash)
        row.protocolSha256 = sha256Hex(bytes);
    // Compiled once per thread, so the reading threads share no pattern object. The greedy first
    // group runs to the last fitting quotation mark, which lets a subject's title contain
    // quotation marks itself.
    thread_local const QRegularExpression summary(
        QStringLiteral("^По предмету \"(.*)\" экзаменуемый ответил на (\\d+) вопрос\\(а\\) из (\\d+)$"));
    for (const QString& line : lines) {
        // A cheap prefix test that spares the many other lines of a protocol the regular
        // expression.
        if (!line.startsWith(QStringLiteral("По предмету")))
            continue;
        const QRegularExpressionMatch m = summary.match(line);
        for (const Category& c : categories()) {
            // The first number is the right answers, the second the questions asked. A title that
            // belongs to no category is passed over, and that subject's counts stay as they were.
            if (m.hasMatch() && c.summaryTitle == m.captured(1)) {
                row.correct[size_t(c.id)] = m.captured(2).toInt();
                row.questions[size_t(c.id)] = m.captured(3).toInt();
            }
        }
    }
    // Must come after the summaries: the answers are returned only when the question groups add up
    // to the counts set above. The call also sets the row's language.
    row.answers = answersFromProtocol(lines, row, languageFile);
    return row;
}

// Some of the language file's texts, read once, so that they can be read on several threads (the
// language file's own cache is not shared between threads): by default those that reading a
// protocol needs.
class ProtocolTexts : public TextSource
{
public:
    explicit ProtocolTexts(const TextSource& from, QStringList keys = {})
    {
        // A marker in place of a default tells a missing key from a present but empty text.
        // Missing keys are not stored, so ReadString later gives each caller its own default.
        const QString missing = QStringLiteral("\x01");
        if (keys.isEmpty()) {
            keys << QStringLiteral("appelanswer");
            for (const Category& c : categories())
                keys << c.languageKey();
        }
        for (const QString& section : {QStringLiteral("kz"), QStringLiteral("ru")}) {
            for (const QString& key : keys) {
                const QString value = from.ReadString(section, key, missing);
                if (value != missing)
                    m_values.insert(section + QLatin1Char('\n') + key, value);
            }
        }
    }
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override
    {
        // The table is filled in the constructor and only read afterwards, which is what lets
        // several threads use one object without a lock.
        return m_values.value(section + QLatin1Char('\n') + key, defaultValue);
    }

private:
    QHash<QString, QString> m_values;
};

// One sitting's corrected files as the calling thread prepares them (everything the language
// file gives), written on another.
struct CorrectionJob
{
    // Points into the preview's changes, so the preview must outlive the job.
    const SittingRow* row = nullptr;
    QString language;
    QString originalProtocol;
    QString sheetFile;
    QString protocolFile;
    ResultSheetData data;
    QStringList note;
    // Pairs of an answer's position and its score after the decision: 1, 0, or -1 for a question
    // left out.
    QList<std::pair<int, int>> rescored;
    CorrectionSide after;
    CorrectedResult result;
    // What became of it.
    QStringList messages;
    // Set as the last step of writing; a job that stopped earlier gives messages but no correction
    // for the register.
    bool written = false;
};

} // namespace

// Recomputes each changed sitting from its protocol file and compares the counts with the
// register's twice: as they stood originally and after the decision. The result is keyed by
// sitting id and has an entry for each change, also where no protocol file was found.
QHash<QString, ProtocolCheck> checkAgainstProtocols(const DecisionPreview& preview, const QString& outputDir,
                                                    const TextSource& languageFile, const QString& language,
                                                    const WorkProgress& progress)
{
    // The words of a disagreement, read here: the language file is not read from other threads.
    const auto text = [&](const char* key, const char* russian) {
        return languageFile.ReadString(language, QLatin1String(key), QString::fromUtf8(russian));
    };
    const QString unreadable = text("decisionProtocolUnreadable", "протокол не читается");
    const QString changed = text("decisionProtocolChanged", "файл протокола не тот, что в реестре");
    const QString differsBefore = text("decisionProtocolBefore", "до решения: протокол %1 реестр");
    const QString differsAfter = text("decisionProtocolAfter", "после решения: протокол %1 реестр");
    const ProtocolTexts protocolTexts(languageFile);

    // Runs on several threads at once, so it only reads what it captures and returns its findings
    // by value.
    const auto checkOne = [&](const SittingChange& change) {
        ProtocolCheck check;
        check.path = protocolOf(change.row, outputDir);
        // Without a file there is nothing to compare: the check goes back with its default state
        // and the path that was tried.
        if (!QFileInfo(check.path).isFile())
            return check;
        const std::optional<SittingRow> fromFile =
            protocolForCheck(check.path, protocolTexts, !change.row.protocolSha256.isEmpty());
        QStringList differences;
        // A protocol whose answers cannot be taken counts as unreadable too, since regrading needs
        // them.
        if (!fromFile || fromFile->answers.isEmpty()) {
            differences << unreadable;
        } else {
            // A different hash does not end the check; the counts are still compared, so the
            // detail can name both the changed file and what differs in it.
            if (!change.row.protocolSha256.isEmpty() && fromFile->protocolSha256 != change.row.protocolSha256)
                differences << changed;
            // Starts from the register's figures and puts the file's counts in their place, so
            // that regrade works from what the protocol says.
            SittingFigures original = change.original;
            original.questions = fromFile->questions;
            original.correct = fromFile->correct;
            // The rank comes from the register's row because a protocol does not carry it.
            const SittingFigures after =
                regrade(original, change.row.examinee.rankIndex, change.row.passed.has_value(),
                        fromFile->answers, preview.after);
            if (const QString d = countsDifference(original, change.original); !d.isEmpty())
                differences << differsBefore.arg(d);
            if (const QString d = countsDifference(after, change.after); !d.isEmpty())
                differences << differsAfter.arg(d);
        }
        check.state = differences.isEmpty() ? ProtocolCheck::State::Agrees : ProtocolCheck::State::Disagrees;
        check.detail = differences.join(QStringLiteral("; "));
        return check;
    };

    // The protocols are read and compared on every core the program may use, a few at a time
    // each, as they come; this thread tells the progress between its own.
    const qsizetype count = preview.changes.size();
    // Sized in full beforehand: each thread assigns only to the indices it drew, so the elements
    // need no lock, and the vector must not grow while the threads run.
    std::vector<ProtocolCheck> checked(static_cast<size_t>(count));
    constexpr qsizetype chunk = 16;
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> done{0};
    const auto work = [&](bool reporting) {
        for (;;) {
            // Each call draws the next 16 indices for this thread alone. With 40 changes the draws
            // start at 0, 16 and 32, the last is cut to 8 items, and a draw from 48 ends the
            // thread.
            const qsizetype from = next.fetch_add(chunk);
            if (from >= count)
                return;
            const qsizetype to = std::min(count, from + chunk);
            for (qsizetype i = from; i < to; ++i)
                checked[size_t(i)] = checkOne(preview.changes[i]);
            // fetch_add returns the value before the addition, so this thread's own share is added
            // once more to get the current total.
            const qsizetype now = done.fetch_add(to - from) + (to - from);
            if (reporting && progress)
                progress(int(now), int(count));
        }
    };
    // One thread per 64 changes, at least one and at most the core count: on 8 cores 100 changes
    // give 1 thread, 200 give 3, and 1000 give 15, cut to 8. The inner max keeps clamp's upper
    // bound from falling below its lower one.
    const int threads =
        int(std::clamp<qsizetype>(QThread::idealThreadCount(), 1, std::max<qsizetype>(1, count / 64)));
    std::vector<std::thread> readers;
    // Counts from 1 because the calling thread is itself a worker, and the one that reports, so
    // progress is called on the caller's thread.
    for (int part = 1; part < threads; ++part)
        readers.emplace_back(work, false);
    work(true);
    // The threads use this function's locals by reference and fill checked, so they must end
    // before the results are read.
    for (std::thread& t : readers)
        t.join();
    // Another thread may finish the last chunk, after this one's last report, so the full count is
    // told once more here.
    if (progress && count > 0)
        progress(int(count), int(count));

    QHash<QString, ProtocolCheck> checks;
    checks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        checks.insert(preview.changes[i].row.sittingId, std::move(checked[size_t(i)]));
    return checks;
}

// Words a decision in the given language for the corrected documents. The decision passed as
// revoked is used only when the kind is Revoked, for its number and date.
QString decisionText(const QuestionDecision& decision, const TextSource& texts, const QString& language,
                     const QuestionDecision& revoked)
{
    const auto text = [&](const char* key, const char* russian) {
        return texts.ReadString(language, QLatin1String(key), QString::fromUtf8(russian));
    };
    switch (decision.kind) {
    case QuestionDecision::Kind::RightAnswer: {
        QStringList keys;
        for (const QuestionDecision::Question& q : decision.questions) {
            // A slot shared by several questions is named once: slots 3 and 3 give "3", slots 3
            // and 1 give "3, 1".
            if (!keys.contains(QString::number(q.rightSlot)))
                keys << QString::number(q.rightSlot);
        }
        return text("decisionKindKey", "ключ был неверен, верный ответ — %1")
            .arg(keys.join(QStringLiteral(", ")));
    }
    case QuestionDecision::Kind::WithdrawnAsRight:
        return text("decisionKindWithdrawnRight", "вопрос снят и засчитан как верный всем, кому он выпал");
    case QuestionDecision::Kind::WithdrawnLeftOut:
        return text("decisionKindWithdrawnOut",
                    "вопрос снят и не учитывается; процент считается по оставшимся вопросам");
    case QuestionDecision::Kind::Revoked:
        return text("decisionKindRevoked", "отменено решение № %1 от %2")
            .arg(QString::number(revoked.number), revoked.date.toString(QStringLiteral("dd.MM.yyyy")));
    }
    return {};
}

CorrectionSide correctionSide(const SittingFigures& f, const TextSource& texts, const QString& language)
{
    const QString yes = texts.ReadString(language, QStringLiteral("yes"), QStringLiteral("пройден"));
    const QString no = texts.ReadString(language, QStringLiteral("no"), QStringLiteral("не пройден"));
    CorrectionSide side;
    side.questions = f.questions;
    side.correct = f.correct;
    side.percent = f.percent;
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        // Only graded subjects get a verdict. One without questions gets a space instead of yes or
        // no, for example when its questions were all left out.
        if (c.graded)
            side.verdict[i] = f.questions[i] == 0 ? QStringLiteral(" ") : (f.subjectPassed[i] ? yes : no);
    }
    // A sitting without an overall verdict leaves the field at its default, so that it is not
    // shown as failed.
    if (f.passed)
        side.overall = *f.passed ? yes : no;
    return side;
}

// Writes the corrected files of each sitting the decision changes, then registers them. The
// outcome's ok stays false when the register cannot be read or does not take the corrections; a
// file that cannot be saved only adds a message and leaves its sitting uncorrected. Sittings whose
// protocol disagrees are listed and skipped unless despiteProtocols is set.
ApplyOutcome applyDecision(SittingRegister& reg, const QuestionDecision& decision,
                           const TextSource& languageFile, const QString& officeLanguage,
                           const QString& programFolder, const QString& outputDir, const QDate& today,
                           bool despiteProtocols, const WorkProgress& progress)
{
    ApplyOutcome outcome;
    const std::optional<DecisionPreview> preview = reg.previewDecision(decision);
    const std::optional<QList<QuestionDecision>> recorded = reg.decisions();
    if (!preview || !recorded)
        return outcome;
    outcome.alreadyCorrected = preview->alreadyCorrected;
    QuestionDecision revoked;
    for (const QuestionDecision& d : *recorded) {
        if (d.decisionId == decision.revokes)
            revoked = d;
        // A decision that a recorded one revokes is not carried out: the caller gets the revoking
        // number and ok, with no files written. The test for an empty id keeps it from matching a
        // decision whose revokes is empty.
        if (!decision.decisionId.isEmpty() && d.revokes == decision.decisionId) {
            outcome.revokedBy = d.number;
            outcome.ok = true;
            return outcome;
        }
    }
    // Called without the progress callback, so the numbers the caller sees count the corrected
    // sittings alone.
    const QHash<QString, ProtocolCheck> checks =
        checkAgainstProtocols(*preview, outputDir, languageFile, officeLanguage);
    ensureOutputFolders(outputDir);

    // The texts the corrected protocol takes, for the threads that write it.
    const ProtocolTexts protocolTexts(languageFile,
                                      {QStringLiteral("appelbal"), QStringLiteral("correctionLeftOut")});
    // Runs on the calling thread because it reads the language file; it fills in all that write
    // needs later.
    const auto prepare = [&](const SittingChange& change, CorrectionJob& job) {
        const SittingRow& row = change.row;
        job.row = &row;
        const QString lang = row.language.isEmpty() ? QStringLiteral("ru") : row.language;
        job.language = lang;
        const QString originalSheet = sheetOf(row, outputDir);
        job.originalProtocol = protocolOf(row, outputDir);

        CorrectionFacts facts;
        facts.language = lang;
        facts.decisionText = decisionText(decision, languageFile, lang, revoked);
        facts.decisionNumber = decision.number;
        facts.documentNumber = decision.documentNumber;
        facts.decisionDate = decision.date;
        facts.reason = decision.reason;
        facts.correctedOn = today;
        facts.originalSheet = QFileInfo(originalSheet).fileName();
        facts.originalProtocol = QFileInfo(job.originalProtocol).fileName();
        facts.before = correctionSide(change.before, languageFile, lang);
        facts.after = correctionSide(change.after, languageFile, lang);
        for (const SittingAnswer& a : row.answers) {
            const auto d = preview->after.constFind(a.questionId);
            // The recorded score stands unless the preview holds a decision for the question. A
            // chosen slot 2 with right slot 2 gives 1, with right slot 3 gives 0, and slot 0, no
            // answer found, gives 0 whatever the key.
            int score = int(a.right);
            if (d != preview->after.cend()) {
                switch (d->kind) {
                case QuestionDecision::Kind::RightAnswer:
                    score = int(a.slot != 0 && a.slot == d->rightSlot);
                    break;
                case QuestionDecision::Kind::WithdrawnAsRight:
                    score = 1;
                    break;
                case QuestionDecision::Kind::WithdrawnLeftOut:
                    score = -1;
                    break;
                case QuestionDecision::Kind::Revoked:
                    break;
                }
            }
            job.rescored << std::pair{a.position, score};
            // The first 12 digits keep the note short and are still enough to type into
            // findQuestion, which takes 8 or more.
            facts.questions << QStringLiteral("№ %1 (%2)").arg(a.position).arg(a.questionId.left(12));
        }
        job.note = correctionNote(facts, languageFile);
        job.after = facts.after;

        ResultSheetData& data = job.data;
        data.first =
            languageFile.ReadString(lang, QStringLiteral("frmSecondlblFirst"), QStringLiteral("ЗАРМ"));
        data.states = languageFile.ReadString(lang, QStringLiteral("frmSecondlblStates"),
                                              QStringLiteral("Нелдорская область"));
        data.examinee = row.examinee;
        for (const Category& c : categories()) {
            const size_t i = size_t(c.id);
            data.captions[i] = languageFile.ReadString(lang, c.languageKey(), c.resultsCaptionDefault);
            data.counts[i] = change.after.questions[i];
            data.correct[i] = change.after.correct[i];
            // The sheet's verdicts may have fewer places than there are categories, so the index
            // is tested first.
            if (i < data.verdicts.size())
                data.verdicts[i] = facts.after.verdict[i];
        }
        data.yesno = facts.after.overall;
        data.interruptions = row.interruptions;
        // The local day is meant: a start held in UTC may fall on the day before or after.
        data.date = row.start.toLocalTime().date();
        data.language = lang;

        CorrectedResult& result = job.result;
        result.sittingId = row.sittingId;
        result.decisionId = decision.decisionId;
        result.decisionNumber = decision.number;
        result.figures = change.after;
        result.verdict = facts.after.verdict;

        job.sheetFile = correctedFilePath(originalSheet, decision.number);
        job.protocolFile = correctedFilePath(job.originalProtocol, decision.number);
    };
    // The sheet (its PDF, the most of the work) and the protocol, each saved whole and durable.
    const auto write = [&](CorrectionJob& job) {
        job.result.correctedAt = QDateTime::currentDateTimeUtc();
        try {
            QStringList messages;
            const QByteArray pdf = correctedSheetPdf(job.data, job.note, programFolder, messages);
            job.messages << messages;
            // An empty reason means the file was saved.
            const QString reason = saveFileWhole(job.sheetFile, pdf);
            if (!reason.isEmpty()) {
                job.messages << QStringLiteral("%1: %2").arg(job.sheetFile, reason);
                return;
            }
        } catch (const std::exception& e) {
            job.messages << QStringLiteral("%1: %2").arg(job.sheetFile, QString::fromLocal8Bit(e.what()));
            return;
        } catch (...) {
            // Nothing may leave a writing thread: the sitting stays as it is, its file named.
            job.messages << job.sheetFile;
            return;
        }
        // Built from the original protocol's lines, read here, with the new scores and the note;
        // the texts come from protocolTexts because this is not the calling thread.
        const QStringList protocol =
            correctedProtocolLines(readProtocolLines(job.originalProtocol), job.row->examinee, job.rescored,
                                   job.after, job.note, protocolTexts, job.language);
        if (const QString reason = saveProtocolLines(job.protocolFile, protocol); !reason.isEmpty()) {
            job.messages << QStringLiteral("%1: %2").arg(job.protocolFile, reason);
            return;
        }
        // Taken once both files are saved: bare names, as the rows hold them, and hashes read back
        // from the files themselves.
        job.result.sheetFile = QFileInfo(job.sheetFile).fileName();
        job.result.sheetSha256 = fileSha256(job.sheetFile);
        job.result.protocolFile = QFileInfo(job.protocolFile).fileName();
        job.result.protocolSha256 = fileSha256(job.protocolFile);
        job.written = true;
    };

    // A batch at a time: prepared here, written on every core the program may use, taken in
    // order; this thread tells the progress as each sitting is done.
    QList<CorrectedResult> results;
    const int total = int(preview->changes.size());
    const int threads = std::max(1, QThread::idealThreadCount());
    // Bounds how many prepared jobs are held at once: 600 changes go as 256, 256 and 88.
    constexpr int kBatch = 256;
    int done = 0;
    if (progress && total > 0)
        progress(0, total);
    for (int from = 0; from < total; from += kBatch) {
        const int to = std::min(total, from + kBatch);
        std::vector<CorrectionJob> jobs;
        jobs.reserve(size_t(to - from));
        for (int i = from; i < to; ++i) {
            const SittingChange& change = preview->changes[i];
            const ProtocolCheck check = checks.value(change.row.sittingId);
            if (check.state == ProtocolCheck::State::Disagrees && !despiteProtocols) {
                outcome.disagreeing << change.row.sittingId;
                // A skipped sitting counts as done, so the progress still reaches the total.
                ++done;
                continue;
            }
            jobs.emplace_back();
            prepare(change, jobs.back());
        }
        std::atomic<size_t> next{0};
        std::mutex lock;
        std::condition_variable finished;
        size_t written = 0;
        const auto work = [&] {
            for (size_t j = next.fetch_add(1); j < jobs.size(); j = next.fetch_add(1)) {
                write(jobs[j]);
                // The count changes under the same lock the waiting thread tests it with, so no
                // wake-up falls between its test and its wait.
                const std::lock_guard<std::mutex> hold(lock);
                ++written;
                finished.notify_one();
            }
        };
        std::vector<std::thread> writers;
        // No more threads than jobs; when the whole batch was skipped no thread starts and the
        // waiting loop below ends at once.
        const int count = std::min<int>(threads, int(jobs.size()));
        for (int t = 0; t < count; ++t)
            writers.emplace_back(work);
        {
            std::unique_lock<std::mutex> hold(lock);
            size_t told = 0;
            while (told < jobs.size()) {
                finished.wait(hold, [&] { return written > told; });
                // Several jobs may finish between two wake-ups, so the progress can jump, for
                // example from 1 to 3.
                told = written;
                // Released during the callback, so that a slow one does not hold up the writers.
                hold.unlock();
                if (progress)
                    progress(done + int(told), total);
                hold.lock();
            }
        }
        for (std::thread& t : writers)
            t.join();
        // Added only after the batch, because the reports above add told to it. With 6 of 256
        // skipped it goes from 6 to 256 here.
        done += int(jobs.size());
        // Read after the join and in job order, so messages, files and results follow the preview
        // whichever thread finished first.
        for (CorrectionJob& job : jobs) {
            outcome.messages << job.messages;
            if (!job.written)
                continue;
            outcome.files << job.sheetFile << job.protocolFile;
            results << job.result;
        }
    }
    if (progress)
        progress(total, total);
    // One call for all batches, after the last file is saved, so the register is given only
    // corrections whose two files were written.
    const std::optional<int> added = reg.addCorrections(results);
    if (!added)
        return outcome;
    outcome.corrected = *added;
    outcome.ok = true;
    return outcome;
}

} // namespace kevo
