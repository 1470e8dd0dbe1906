#include "sitting/sitting.h"

#include "core/failure.h"
#include "core/verdicts.h"
#include "journal/journalreader.h"
#include "journal/journalwriter.h"
#include "localisation/languagefile.h"
#include "localisation/systemerror.h"
#include "output/interruptions.h"
#include "platform/textrules.h"
#include "register/sittinganswers.h"
#include "sitting/admission.h"
#include "sitting/banksetstate.h"
#include "sitting/registerlink.h"

#include <QFileInfo>
#include <QUuid>

namespace kevo {

namespace {

// A register that answers the claim within this time is not waited on before the screen.
constexpr std::chrono::milliseconds quietClaimWait{300};


} // namespace

Sitting::Sitting(const SittingServices& services, SittingHost& host, RandomSource& random, TestView* view)
    : m_services(services), m_host(host)
{
    if (!view) {
        m_noView = std::make_unique<NullTestView>();
        view = m_noView.get();
    }
    m_session = std::make_unique<ExamSession>(*view, *m_services.boxes, random, *m_services.clock);
}

Sitting::~Sitting()
{
    // m_row and m_journal are destroyed before m_session, being declared after it. Detaching first
    // keeps an event raised during teardown from reaching members that are gone.
    m_session->setEvents(nullptr);
}

bool Sitting::journalComplete() const
{
    return m_journal && m_journal->isComplete();
}

SittingRow Sitting::startingRow(const ExamRecord& record, const QString& workstation,
                                const QDateTime& start) const
{
    SittingRow row;
    row.examinee = record.examinee;
    row.sittingKey = sittingKey(record.examinee);
    row.language = record.language;
    row.workstation = workstation;
    row.programVersion = programVersion();
    row.bankSet = record.bankSet;
    row.start = start;
    return row;
}

bool Sitting::begin(const Registration& registration)
{
    MessageBoxes& boxes = *m_services.boxes;
    const Installation& installation = m_services.installation;
    const Examinee examinee =
        Examinee::fromEntries(registration.surname, registration.name, registration.patronymic,
                              registration.position, registration.rankText, registration.rankIndex);
    // A name with a sheet, or whose sitting was interrupted (the supervisor resumes or finishes
    // that one), gets no fresh draw.
    if (admissionOf(installation, examinee) != Admission::Admitted) {
        boxes.information(QString::fromUtf16(alreadySatCaption), QString::fromUtf16(alreadySatText));
        return false;
    }
    // The banks are the office's signed set, checked again as the test is drawn from them; where
    // the site file requires one and they are not, no test starts.
    const BankSetState bankSet = readBankSetState(installation);
    if (bankSet.refusesTests()) {
        const LanguageFile texts(installation.languageFilePath);
        boxes.error(texts.ReadString(registration.kazakh ? QStringLiteral("kz") : QStringLiteral("ru"),
                                     QStringLiteral("bankSetRefused"),
                                     QStringLiteral("Банки вопросов не совпадают с подписанным набором "
                                                    "управления: тест не начат. Позовите руководителя: "
                                                    "kevo --check назовёт банк и что сделать.")));
        return false;
    }
    try {
        m_session->compose(registration, installation.programFolder);
        m_session->setBankSet(bankSet.version());
        // A newer set copied in since the start check is the one to hold the others to.
        rememberBankSet(installation, bankSet);
    } catch (const Failure& failure) {
        boxes.error(failure.message());
        return false;
    } catch (const std::exception& error) {
        boxes.error(QString::fromLocal8Bit(error.what()));
        return false;
    }
    const ExamRecord& composed = m_session->record();
    const QString& language = composed.language;
    const LanguageFile texts(installation.languageFilePath);

    // The journal comes first and carries the register's id of the sitting: whenever the program
    // stops from here on, the sitting is taken up from its journal and finishes its own row.
    m_row = startingRow(composed, workstationName(), m_services.clock->now());
    m_row.sittingId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    JournalHeader header = journalHeaderOf(composed, m_row.start);
    header.sittingId = m_row.sittingId;
    m_journal = std::make_unique<JournalWriter>(*m_services.clock);
    if (!m_journal->start(installation.journalFolder(), header)) {
        const QString reason =
            texts
                .ReadString(
                    language, QStringLiteral("journalCannotStart"),
                    QStringLiteral("Журнал экзамена не может быть начат: %1\nБез журнала тест, прерванный "
                                   "сбоем, не продолжить и не завершить по данным ответам."))
                .replace(QLatin1String("\\n"), QLatin1String("\n"))
                .replace(QLatin1String("%1"), systemErrorText(&texts, language, m_journal->problem()));
        m_journal->discard();
        if (!m_host.allowWithoutJournal(language, reason)) {
            m_journal.reset();
            return false;
        }
        // The test runs without a journal; its results say that the journal is incomplete.
    }

    if (RegisterLink* link = m_services.registerLink) {
        // Nothing but the register's answer or the supervisor's decision lets the test start.
        RegisterClaim claim = link->claim(m_row);
        m_row = claim.row();
        std::optional<SittingRegister::BeginOutcome> begun = claim.answer(quietClaimWait);
        if (!begun || begun->result == SittingRegister::BeginResult::Unavailable) {
            const ClaimWait wait = m_host.waitForClaim(claim, language);
            // Going on alone: an answer that came first stands; none, the test goes on.
            begun = wait == ClaimWait::GoOnAlone ? claim.goOnWithout() : claim.answer();
            const bool unanswered = !begun || begun->result == SittingRegister::BeginResult::Unavailable;
            if (wait == ClaimWait::Back || (wait == ClaimWait::Answered && unanswered)) {
                claim.withdraw();
                if (m_journal)
                    m_journal->discard();
                m_journal.reset();
                return false;
            }
        }
        if (begun && begun->result == SittingRegister::BeginResult::AlreadyThere) {
            if (m_journal)
                m_journal->discard();
            m_journal.reset();
            const bool finished = begun->existing && begun->existing->state == SittingRow::State::Finished;
            if (finished || !begun->existing) {
                boxes.information(QString::fromUtf16(alreadySatCaption), QString::fromUtf16(alreadySatText));
            } else {
                boxes.information(QString::fromUtf16(alreadySatCaption),
                                  nameTakenText(texts, language, begun->existing->workstation));
            }
            return false;
        }
        // Started, or going on with this workstation's check alone by the supervisor's decision.
    }
    m_session->setEvents(this);
    sendProgress(composed.secondsLeft);
    return true;
}

Sitting::TakenUp Sitting::takeUp(const StoppedSitting& stopped, const SupervisorDecision& decision)
{
    const JournalContents& journal = *stopped.journal;
    const bool resume = decision.choice == SupervisorDecision::Resume;
    RegisterLink* link = m_services.registerLink;
    const QString& sittingId = journal.header.sittingId;
    if (resume && (stopped.release || (link && !sittingId.isEmpty()))) {
        // The sitting holds its name before it goes on. One whose name was released takes it back,
        // or does not go on; and a name that another sitting holds (released while the register
        // could not tell this workstation so) is never shared. A register that cannot answer
        // holds back only a sitting known to be released.
        const QString key =
            stopped.release ? stopped.release->sittingKey : sittingKey(journal.header.examinee);
        const RoomRegister::ReclaimOutcome reclaimed =
            link && !sittingId.isEmpty() ? link->reclaim(sittingId, key) : RoomRegister::ReclaimOutcome{};
        if (reclaimed.result == RoomRegister::ReclaimResult::Taken ||
            (reclaimed.result == RoomRegister::ReclaimResult::Unavailable && stopped.release)) {
            const LanguageFile texts(m_services.installation.languageFilePath);
            const QString& language = journal.header.language;
            TakenUp notTaken;
            if (reclaimed.result == RoomRegister::ReclaimResult::Taken) {
                notTaken.result = TakenUp::NameTaken;
                notTaken.takenByWorkstation = reclaimed.takenBy ? reclaimed.takenBy->workstation : QString();
                m_services.boxes->error(
                    texts
                        .ReadString(
                            language, QStringLiteral("supervisorReleasedLost"),
                            QStringLiteral("Имя этой сдачи тем временем занято другой сдачей (рабочее "
                                           "место %1): продолжить её нельзя, можно только завершить "
                                           "как есть."))
                        .replace(QLatin1String("%1"), notTaken.takenByWorkstation));
            } else {
                notTaken.result = TakenUp::Unconfirmed;
                m_services.boxes->error(texts.ReadString(
                    language, QStringLiteral("supervisorReleasedUnconfirmed"),
                    QStringLiteral("Реестр сдач не подтвердил, что имя этой сдачи свободно: продолжить её "
                                   "сейчас нельзя. Повторите позже или завершите сдачу как есть.")));
            }
            return notTaken;
        }
    }
    m_interruptedAt = journal.lastRecordTime;
    m_consent = decision.consent();
    ExamRecord record = recordFromJournal(journal);
    record.interruptions.append({m_interruptedAt, m_services.clock->now(), resume, m_consent});
    m_session->resume(record);
    m_journal = std::make_unique<JournalWriter>(*m_services.clock);
    m_journal->resumeFile(journal);
    m_row = startingRow(record, journal.header.workstation, journal.header.startTime);
    m_row.sittingId = journal.header.sittingId; // its own register row is finished
    m_session->setEvents(this);
    if (resume) {
        m_journal->recordResume(m_interruptedAt, m_consent, journal.secondsLeft);
        sendProgress(journal.secondsLeft);
    } else
        m_session->endAsItStood(); // the results are made and handed over
    return {};
}

// Works on a local record and leaves the session alone, so record() does not return what is graded
// here; the host gets it through resultsStarting.
void Sitting::makePendingResults(const StoppedSitting& stopped)
{
    const JournalContents& journal = *stopped.journal;
    ExamRecord record = recordFromJournal(journal);
    // The end's day, and its time as the end record has it; when the program stopped right after
    // the last answer, before the end record, the test ended with that answer.
    const QDateTime end = journal.lastRecordTime.toLocalTime();
    // A test that ended in the evening and is taken up the next morning keeps the evening's date.
    record.date = end.date();
    record.endTime = journal.finished ? journal.endTimeText : longTimeText(end.time(), record.language);
    const LanguageFile texts(m_services.installation.languageFilePath);
    gradeRecord(record, texts);
    m_journal = std::make_unique<JournalWriter>(*m_services.clock);
    m_journal->resumeFile(journal);
    // A missing end record is added before the hash is read below, so that the row's hash covers
    // the end of the test.
    if (!journal.finished)
        m_journal->recordEnd(EndReason::LastAnswer, journal.secondsLeft, record.endTime);
    m_row = startingRow(record, journal.header.workstation, journal.header.startTime);
    m_row.sittingId = journal.header.sittingId;
    m_row.journalLastHash = QString::fromLatin1(m_journal->lastLineHash());
    makeResults(record);
}

// The journal comes before the progress, so that the line count and hash sent already take in this
// answer.
void Sitting::onAnswered(int question, const GivenAnswer& answer, int secondsLeft)
{
    if (m_journal)
        m_journal->recordAnswer(question, answer, secondsLeft);
    sendProgress(secondsLeft);
}

void Sitting::onPostponed(int question, int secondsLeft)
{
    if (m_journal)
        m_journal->recordPostponement(question, secondsLeft);
    sendProgress(secondsLeft);
}

void Sitting::onTimeLeft(int secondsLeft)
{
    if (m_journal)
        m_journal->recordTimeLeft(secondsLeft);
    sendProgress(secondsLeft);
}

void Sitting::sendProgress(int secondsLeft)
{
    RegisterLink* link = m_services.registerLink;
    // Without an id the register could not tell which sitting the progress belongs to.
    if (!link || m_row.sittingId.isEmpty())
        return;
    SittingProgress progress;
    progress.sittingId = m_row.sittingId;
    progress.answered = m_session->record().answeredCount;
    progress.questions = int(m_session->record().questions.size());
    progress.secondsLeft = secondsLeft;
    progress.heardAt = m_services.clock->now();
    // The journal's last line that surely reached the disk (a journal that stopped being written
    // keeps its head at that line; later heartbeats still carry it).
    if (m_journal && m_journal->recordCount() > 0) {
        progress.journalLines = int(m_journal->recordCount());
        progress.journalHash = QString::fromLatin1(m_journal->lastLineHash());
    }
    link->sendProgress(progress);
}

// Has to run before onGraded: makeResults sends m_row, and the hash stored here is the one it
// carries. The results record comes later and is not covered by that hash.
void Sitting::onEnded(EndReason reason, int secondsLeft, const QString& endTime)
{
    if (!m_journal)
        return;
    if (reason == EndReason::FinishedAsItStood)
        m_journal->recordFinishedAsItStood(m_interruptedAt, m_consent, secondsLeft, endTime);
    else
        m_journal->recordEnd(reason, secondsLeft, endTime);
    m_row.journalLastHash = QString::fromLatin1(m_journal->lastLineHash());
}

void Sitting::onGraded()
{
    makeResults(m_session->record());
}

// The host hears 0, then the progress of the outputs, then -1 before any message box opens.
void Sitting::makeResults(const ExamRecord& record)
{
    m_host.resultsStarting(record);
    const LanguageFile texts(m_services.installation.languageFilePath);
    std::unique_ptr<Printer> printer = m_services.makePrinter();
    m_host.outputProgress(0);
    const ExaminationOutcome outcome = finishExamination(
        record, texts, m_services.installation.programFolder, m_services.installation.outputDir, *printer,
        [this](int percent) { m_host.outputProgress(percent); });
    m_host.outputProgress(-1);
    for (const QString& message : outcome.messages)
        m_services.boxes->error(message);
    // An empty path means that no sheet was written; the row, the journal and the host then all
    // get an empty name.
    const QString sheet = outcome.sheet.pdfWritten ? outcome.sheet.pdfPath : QString();
    const QString protocol = outcome.protocolPath;

    recordFinishedRow(record, texts, sheet, protocol);
    // Written after the row: a stop between the two leaves a journal without its results record,
    // so the sitting can still be found as unfinished.
    if (m_journal)
        m_journal->recordResultsMade(QFileInfo(sheet).fileName(), QFileInfo(protocol).fileName());
    // Checked after the last record, so a failure to write that one is reported too.
    if (m_journal && !m_journal->isComplete()) {
        m_services.boxes->error(texts
                                    .ReadString(record.language, QStringLiteral("journalIncomplete"),
                                                QStringLiteral("Журнал экзамена неполон: %1"))
                                    .replace(QLatin1String("%1"),
                                             systemErrorText(&texts, record.language, m_journal->problem())));
    }
    m_host.resultsMade(sheet, protocol);
}

// Completes the starting row and hands it to the register. Without a register link it does
// nothing, and the journal and files stand alone.
void Sitting::recordFinishedRow(const ExamRecord& record, const TextSource& texts, const QString& sheetPath,
                                const QString& protocolPath)
{
    RegisterLink* link = m_services.registerLink;
    if (!link)
        return;
    SittingRow& row = m_row;
    row.end = m_services.clock->now();
    // The same index means the same subject in the row and in the record, so the record's arrays
    // must keep the row's order and be at least as long.
    for (size_t i = 0; i < row.questions.size(); ++i) {
        row.questions[i] = record.questionCounts[i];
        row.correct[i] = record.rightCounts[i];
        row.percent[i] = record.percentages[i];
        row.verdict[i] = record.verdicts[i];
    }
    row.passed = record.passed;
    row.answers = answersOf(record); // written with the row, for the item statistics
    row.interruptions = interruptionLines(record, texts).join(QLatin1Char('\n'));
    // The row keeps the bare file name and a hash of the file's contents, not the folder. Both
    // stay unset when there is no sheet.
    if (!sheetPath.isEmpty()) {
        row.sheetFile = QFileInfo(sheetPath).fileName();
        row.sheetSha256 = fileSha256(sheetPath);
    }
    if (!protocolPath.isEmpty()) {
        row.protocolFile = QFileInfo(protocolPath).fileName();
        row.protocolSha256 = fileSha256(protocolPath);
    }
    const SittingRegister::FinishOutcome finished = link->finishSitting(row);
    if (finished.result == SittingRegister::FinishResult::Written)
        return;
    // Both remaining outcomes tell why the register was not written. A queued row puts the queue's
    // folder first; a row that could not be queued either adds the queue's own error.
    QString message = finished.problem.message(texts, record.language);
    if (finished.result == SittingRegister::FinishResult::Queued)
        message =
            registerQueuedText(texts, record.language, link->queueFolder()) + QLatin1Char('\n') + message;
    else
        message += QLatin1Char('\n') + systemErrorText(&texts, record.language, finished.queueError);
    m_services.boxes->error(message);
}

} // namespace kevo
