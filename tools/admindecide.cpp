/*
 * Runs the office's commands on the sitting register: deciding on a question, listing decisions,
 * linking questions and reporting score reliability. Each command parses its words with
 * readArguments, opens settings, texts and register together through open, asks the register for
 * its data and prints the result on standard output; refusals and failures go to standard error
 * and become the exit code. A new decision follows a fixed order: the arguments are checked, the
 * questions resolved, the effect previewed and compared with the protocols, the user authorises
 * it, and only then is it recorded and applied. The preview must come first, because it is what
 * the user confirms, and a dry run ends right after it.
 */
#include "tools/admindecide.h"

#include "localisation/languagefile.h"
#include "localisation/sitefile.h"
#include "localisation/supervisorpassword.h"
#include "output/outputdir.h"
#include "platform/paths.h"
#include "register/scorereliability.h"
#include "register/sittingregister.h"
#include "tools/adminsetpassword.h"
#include "officework/admintexts.h"
#include "officework/decisionsteps.h"
#include "officework/decisionwork.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <optional>

namespace kevo {

namespace {

// Scripts see these numbers and the help text of decide promises them, so they must keep their
// values. Failed also covers work that was done but left something for the office to look at.
enum ExitCode { Success = 0, Failed = 1, WrongArguments = 2 };

// The option names are written out here and again in the list runDecide hands to readArguments.
// Nothing ties the two together, so a new option has to be added in both places.
const char decideHelp[] =
    R"(kevo-admin decide QUESTION (--right N | --withdraw right|out) --document TEXT --reason TEXT
           [--date YYYY-MM-DD] [--linked QUESTION[:N],...] [--dry-run] [--despite-protocols]
kevo-admin decide --revoke NUMBER --document TEXT --reason TEXT [--date YYYY-MM-DD] [--dry-run]
           [--lang FILE] [--site FILE] [--output DIR]
The office's decision on a question (QUESTION: its identity as kevo-admin items shows it, at
least 8 of its first digits): the key was wrong and the right answer is N (1 to 5, in the
bank's order of answers); or the question is withdrawn, counted as right for everyone who had it
(--withdraw right) or left out of the subject's count (--withdraw out: the pass mark's
percentage then applies to the questions left). --revoke takes back an earlier decision. The
decision applies to every finished sitting that had the question, and to the questions linked
to it (kevo-admin link-questions, or --linked: the same question in the other language's bank,
with its own right answer after a colon when it differs). --date is the office's decision's
date (default today), --document its number.
First shows what it changes: every sitting whose figures change with its figures and verdict
before and after (the verdicts that change first), the counts by rank and by day, and each
against its appeal protocol in the output folder where that is there; a protocol that
disagrees is named. With --dry-run nothing more is done. Otherwise the decision is recorded
(the supervisor's password is asked for, or a confirmation when none is set) and applied: for
each sitting whose figures change, a corrected result sheet and a corrected protocol beside
the originals (NAME_CORRECTED_<number>.pdf, .txt; the originals are never written), and the
corrected result in the register beside the original row. Sittings whose protocol disagrees
are left as they are unless --despite-protocols. kevo-admin decide --apply NUMBER applies a
recorded decision again: to the sittings finished since; the others are left alone.
Exit status: 0 done, 1 failed or something left as it is, 2 wrong arguments.
)";

const char decisionsHelp[] =
    R"(kevo-admin decisions [--lang FILE] [--site FILE] [--output DIR]
Lists the decisions recorded in the register, in their order: number, date, document, what was
decided, the questions, who decided, and how many sittings each corrected.
)";

const char linkHelp[] =
    R"(kevo-admin link-questions QUESTION OTHER [--lang FILE] [--site FILE] [--output DIR]
Records that two questions (in the two languages' banks) are the same question, so that a
decision on one applies to both.
)";

// The formula holds characters outside ASCII, which is why readArguments decodes the help texts as
// UTF-8 before printing them.
const char reliabilityHelp[] =
    R"(kevo-admin reliability [--from DATE] [--to DATE] [--language kz|ru] [--lang FILE] [--site FILE] [--output DIR]
Per subject: the reliability of its score, the standard error of measurement, and the
distribution of the scores (mean, median, standard deviation, lowest and highest, a histogram by
tens of percent), with the number of sittings and their period; the current (corrected) scores
of the finished sittings. Every examinee has a form of their own, drawn at random from the
bank, so the reliability is that of randomly parallel forms: Lord's binomial error model (KR-21
for forms drawn at random), 1 − mean(x(n−x)/(n²(n−1))) over the variance of x/n;
KR-20 and alpha would need everyone to answer the same questions.
)";

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    // Flushed at once so that progress on standard error and results on standard output appear in
    // the order they were written, and a prompt never comes up ahead of the preview it refers to.
    std::fflush(stream);
}

int usageError(const char* command, const QString& message)
{
    // The two-argument form of arg fills both places in one pass, so a percent sign inside the
    // message, which may quote what the user typed, is not taken for a placeholder.
    print(stderr, QStringLiteral("kevo-admin %1: %2\nkevo-admin %1 --help: usage\n")
                      .arg(QLatin1String(command), message));
    return WrongArguments;
}

// The words of one command line, sorted but not yet judged. A flag is stored in values with the
// text "yes", so presence is tested with contains and not by the value. An option given twice
// keeps its last value.
struct Arguments
{
    QStringList positional;
    QHash<QString, QString> values;
    bool help = false;
};

const QStringList commonOptions = {QStringLiteral("--lang"), QStringLiteral("--site"),
                                   QStringLiteral("--output")};
// Options that take no value. Being listed here does not make one allowed: the command must also
// name it among its own options.
const QStringList flags = {QStringLiteral("--dry-run"), QStringLiteral("--despite-protocols")};

// Returns an exit code when the command should stop at once, after help or a usage error, and
// nothing when it should go on with parsed filled in. The caller checks how many positional words
// there are.
std::optional<int> readArguments(const char* command, const char* help, const QStringList& args,
                                 const QStringList& own, Arguments& parsed)
{
    const QStringList allowed = own + commonOptions;
    QString error;
    // The loop ends at the first error, so the order of the words matters: "--help --bogus" shows
    // the help, while "--bogus --help" reports the unknown option.
    for (qsizetype i = 0; i < args.size() && error.isEmpty(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // A flag this command does not take fails this test and drops to the next branch,
            // where it is reported as unknown; "decisions --dry-run" ends that way.
            parsed.help = true;
        } else if (flags.contains(a) && allowed.contains(a)) {
            parsed.values.insert(a, QStringLiteral("yes"));
        } else if (a.startsWith(QLatin1String("--"))) {
            if (!allowed.contains(a))
                error = QStringLiteral("unknown option %1").arg(a);
            else if (i + 1 >= args.size())
                error = QStringLiteral("%1 needs a value").arg(a);
            else
                parsed.values.insert(a, args[++i]);
        } else {
            parsed.positional << a;
        }
    }
    // Help is tested before the error, so a mistake later on the line does not hide the usage
    // text.
    if (parsed.help) {
        print(stdout, QString::fromUtf8(help));
        return Success;
    }
    if (!error.isEmpty())
        return usageError(command, error);
    return std::nullopt;
}

// What a command works with once its arguments are accepted. The objects sit behind pointers, so
// their addresses stay the same when open returns this by value. Members are destroyed in reverse
// order, so the register and the texts go before the settings they were made from; keep the
// declaration order.
struct Opened
{
    QString languagePath;
    QString sitePath;
    QString outputDir;
    std::unique_ptr<LanguageFile> languageFile;
    std::unique_ptr<SiteSettings> settings;
    std::unique_ptr<AdminTexts> texts;
    std::unique_ptr<SittingRegister> reg;
};

// Builds the parts in the order they depend on each other: paths, language file, settings, output
// folder, register, texts. Trouble with the register is not reported here; callers learn of it
// from isAvailable or from an empty result, and then call registerFailure.
Opened open(const Arguments& args)
{
    Opened o;
    o.languagePath = args.values.value(QStringLiteral("--lang"),
                                       joinPath(programFolder(), QStringLiteral("lang/lang.ini")));
    // The default site file is derived from the language path chosen just above, so --lang on its
    // own moves both files and --site is needed only to separate them.
    o.sitePath = args.values.value(QStringLiteral("--site"), siteFileOfLanguageFile(o.languagePath));
    o.languageFile = std::make_unique<LanguageFile>(o.languagePath);
    o.settings = std::make_unique<SiteSettings>(o.languagePath, o.sitePath);
    // Written as a choice and not as a default value, so that the output folder is worked out from
    // the settings only when --output is not given.
    o.outputDir = args.values.contains(QStringLiteral("--output"))
                      ? args.values.value(QStringLiteral("--output"))
                      : OutputDir(*o.settings);
    o.reg = SittingRegister::open(*o.settings, o.outputDir);
    o.texts = std::make_unique<AdminTexts>(*o.settings);
    return o;
}

// For use right after a register call has come back empty or failed: the wording comes from the
// problem the register holds at that moment.
int registerFailure(const Opened& o)
{
    print(stderr, QStringLiteral("kevo-admin: ") +
                      o.reg->problem().message(*o.languageFile, o.texts->language()) + QLatin1Char('\n'));
    return Failed;
}

// For requests that were well formed but cannot be carried out, which is why it gives Failed and
// not WrongArguments and does not point to the usage text.
int refuse(const QString& message)
{
    print(stderr, QStringLiteral("kevo-admin: ") + message + QLatin1Char('\n'));
    return Failed;
}

QString moment(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                          : QStringLiteral("-");
}

// The one question of the register a typed identity names; an error text in message otherwise.
std::optional<QString> questionOf(Opened& o, const QString& typed, QString& message)
{
    // The message tells callers which kind of failure they have. No identity with a message means
    // the typed text is to be refused with that message; no identity and an empty message means
    // the register itself failed.
    FoundQuestion found = findQuestion(*o.reg, typed, o.texts->settings(), o.texts->language());
    message = found.message;
    return found.id;
}

QString verdictText(const AdminTexts& t, const std::optional<bool>& passed)
{
    return verdictWord(passed, t.settings(), t.language());
}

// Prints one line per changed sitting, in the order the preview holds them, then the counts by
// rank, by day and in total. A star ends the line when the verdict changes. Everything is gathered
// into one text and printed once.
void printPreview(const Opened& o, const DecisionPreview& p, const QHash<QString, ProtocolCheck>& checks)
{
    const AdminTexts& t = *o.texts;
    QString text;
    for (const SittingChange& c : p.changes) {
        text +=
            QStringLiteral("%1  %2 %3 %4  %5  %6 → %7  %8%9\n")
                .arg(moment(c.row.start), c.row.examinee.surname, c.row.examinee.name,
                     c.row.examinee.patronymic,
                     c.row.examinee.rankText.isEmpty() ? QStringLiteral("-") : c.row.examinee.rankText,
                     verdictText(t, c.before.passed), verdictText(t, c.after.passed),
                     figuresChangeText(c.before, c.after), c.verdictChanges() ? QStringLiteral("  *") : QString());
        // A sitting with no entry in checks yields a default-made ProtocolCheck here, so a missing
        // key is not an error.
        const ProtocolCheck check = checks.value(c.row.sittingId);
        if (check.state == ProtocolCheck::State::Disagrees)
            text += QStringLiteral("    ") +
                    t.text("decideProtocolDisagrees", QStringLiteral("протокол %1 не совпадает: %2"))
                        .arg(check.path, check.detail) +
                    QLatin1Char('\n');
    }
    const PreviewCounts counts = previewCounts(p, checks, t.settings(), t.language());
    for (const QString& line : counts.byRank + counts.byDay + QStringList{counts.summary, counts.protocols})
        text += line + QLatin1Char('\n');
    print(stdout, text);
}

// The progress of a long step over many sittings, on the standard error: every tenth of them, as
// an import of many protocols tells it.
WorkProgress tenthsOnStandardError(const AdminTexts& texts, const char* key, const QString& russian)
{
    // Below this many sittings nothing is told. The same test keeps a total of zero away from the
    // division further down.
    constexpr int kMany = 200;
    // The count is held through a shared pointer, so copies of the callback go on from one count
    // and no tenth is told twice.
    auto shown = std::make_shared<int>(0); // the tenths told so far
    // The texts are captured by reference and the key as a bare pointer, so both must outlive the
    // callback. The callers here pass texts owned by Opened and string literals.
    return [&texts, key, russian, shown](int done, int total) {
        if (total < kMany || done <= 0)
            return;
        // Widened to 64 bits so that the multiplication cannot overflow. With 250 sittings, 24
        // done gives 240 / 250 = 0 and stays silent, while 25 gives 1 and prints 10 %. A jump over
        // several tenths prints a single line.
        const int tenths = int(qint64(done) * 10 / total);
        if (tenths <= *shown)
            return;
        *shown = tenths;
        print(stderr, QStringLiteral("kevo-admin: ") +
                          texts.text(key, russian,
                                     {QString::number(done), QString::number(total),
                                      QString::number(qint64(done) * 100 / total)}) +
                          QLatin1Char('\n'));
    };
}

WorkProgress checkProgress(const AdminTexts& texts)
{
    return tenthsOnStandardError(texts, "decideCheckProgress",
                                 QStringLiteral("сверено с протоколами сдач: %1 из %2 (%3 %)"));
}

WorkProgress applyProgress(const AdminTexts& texts)
{
    return tenthsOnStandardError(texts, "decideApplyProgress",
                                 QStringLiteral("обработано сдач: %1 из %2 (%3 %)"));
}

// The supervisor's password, or a confirmation when none is set; the way it was given, or none.
std::optional<QString> authorise(const Opened& o, const QString& what)
{
    const AdminTexts& t = *o.texts;
    // Whether a password is set decides which way is open: once there is one, a typed confirmation
    // is not offered. The text returned goes into the decision's decidedBy, so the register shows
    // how it was authorised.
    if (supervisorPasswordIsSet(o.languagePath, o.sitePath)) {
        QByteArray password;
        const bool entered = readSecretLine(
            t.text("decidePassword", QStringLiteral("Пароль руководителя:")) + QLatin1Char(' '), password);
        const bool right =
            entered && checkSupervisorPassword(o.languagePath, o.sitePath, QString::fromLocal8Bit(password));
        // The typed bytes are overwritten before the result is looked at, so that both the refusal
        // and the success pass through this step.
        password.fill('\0');
        if (!right) {
            refuse(t.text("decideWrongPassword",
                          QStringLiteral("Пароль руководителя неверен; решение не записано.")));
            return std::nullopt;
        }
        return QStringLiteral("password");
    }
    QByteArray answer;
    const QString word = t.text("decideConfirmWord", QStringLiteral("да"));
    const bool entered = readAnswerLine(
        t.text(
             "decideConfirm",
             QStringLiteral("Пароль руководителя не задан. Записать и применить решение: %1? Введите «%2»:"))
                .arg(what, word) +
            QLatin1Char(' '),
        answer);
    // The answer is compared with the word from the texts, which may be translated, ignoring case
    // and surrounding blanks. Anything else, an empty line included, counts as no.
    if (!entered || QString::fromLocal8Bit(answer).trimmed().compare(word, Qt::CaseInsensitive) != 0) {
        refuse(t.text("decideNotConfirmed", QStringLiteral("Не подтверждено; решение не записано.")));
        return std::nullopt;
    }
    return QStringLiteral("confirmed-no-password");
}

// Turns the outcome of applying into messages and an exit code, for a new decision and for --apply
// alike. The register failure is tested first, since the counts are reported only for a run that
// went through.
int reportApplied(const Opened& o, const ApplyOutcome& a)
{
    const AdminTexts& t = *o.texts;
    if (!a.ok)
        return registerFailure(o);
    // Reached when --apply names a decision that a later one has taken back: the number of that
    // later decision is shown and no counts are printed.
    if (a.revokedBy > 0)
        return refuse(t.text("decideRevokedAlready",
                             QStringLiteral("Решение отменено решением № %1 и больше не применяется."))
                          .arg(a.revokedBy));
    for (const QString& m : a.messages)
        print(stderr, QStringLiteral("kevo-admin: ") + m + QLatin1Char('\n'));
    print(stdout,
          t.text("decideApplied",
                 QStringLiteral("Исправлено сдач: %1; уже были исправлены этим решением: %2; записано "
                                "файлов: %3."))
                  .arg(a.corrected)
                  .arg(a.alreadyCorrected)
                  .arg(a.files.size()) +
              QLatin1Char('\n'));
    if (!a.disagreeing.isEmpty())
        print(stdout,
              t.text("decideLeftAsIs",
                     QStringLiteral("Оставлены без исправления, их протокол не совпадает с реестром: %1 "
                                    "(проверьте; --despite-protocols исправит и их)."))
                      .arg(a.disagreeing.join(QStringLiteral(", "))) +
                  QLatin1Char('\n'));
    // Sittings left alone or messages from the work give Failed even though other sittings were
    // corrected, so a script can tell that something remains to be looked at.
    return a.disagreeing.isEmpty() && a.messages.isEmpty() ? Success : Failed;
}

} // namespace

// Checks whatever the command line alone can show before opening anything, then resolves numbers
// and identities against the register. The kinds share one QuestionDecision that is filled in step
// by step; --apply leaves early and works with the recorded decision instead.
int runDecide(const QStringList& arguments)
{
    Arguments args;
    if (const std::optional<int> status = readArguments(
            "decide", decideHelp, arguments,
            {QStringLiteral("--right"), QStringLiteral("--withdraw"), QStringLiteral("--revoke"),
             QStringLiteral("--apply"), QStringLiteral("--document"), QStringLiteral("--reason"),
             QStringLiteral("--date"), QStringLiteral("--linked"), QStringLiteral("--dry-run"),
             QStringLiteral("--despite-protocols")},
            args))
        return *status;
    const auto has = [&](const char* name) { return args.values.contains(QLatin1String(name)); };
    const auto value = [&](const char* name) { return args.values.value(QLatin1String(name)); };
    // Presence is counted, not value, so exactly one of the four must be given: none makes 0,
    // "--right 2 --revoke 5" makes 2, and both are refused.
    const int kinds =
        int(has("--right")) + int(has("--withdraw")) + int(has("--revoke")) + int(has("--apply"));
    if (kinds != 1)
        return usageError("decide",
                          QStringLiteral("decide takes one of --right, --withdraw, --revoke, --apply"));
    const bool onQuestion = has("--right") || has("--withdraw");
    // A question must be there exactly when the kind needs one. "--right 3" with no question fails
    // the first test, as does "--revoke 4" with one extra word; "--revoke 4" with two extra words
    // passes the first test and is caught by the second.
    if (onQuestion != (args.positional.size() == 1) || args.positional.size() > 1)
        return usageError(
            "decide", onQuestion ? QStringLiteral("decide needs the QUESTION")
                                 : QStringLiteral("unexpected argument %1").arg(args.positional.value(0)));
    QuestionDecision d;
    if (has("--right")) {
        bool ok = false;
        d.kind = QuestionDecision::Kind::RightAnswer;
        const int slot = value("--right").toInt(&ok);
        if (!ok || slot < 1 || slot > 5)
            return usageError("decide", QStringLiteral("--right needs an answer's number, 1 to 5"));
        // The identity stays empty until the register has been asked; only the slot is known so
        // far. The entry has to exist already, because the later step writes into the first
        // element.
        d.questions << QuestionDecision::Question{QString(), slot};
    } else if (has("--withdraw")) {
        if (value("--withdraw") == QLatin1String("right"))
            d.kind = QuestionDecision::Kind::WithdrawnAsRight;
        else if (value("--withdraw") == QLatin1String("out"))
            d.kind = QuestionDecision::Kind::WithdrawnLeftOut;
        else
            return usageError("decide", QStringLiteral("--withdraw needs right or out"));
        d.questions << QuestionDecision::Question{};
    } else {
        // Also reached with --apply, where the kind set here has no effect: that branch returns
        // before the kind is looked at. Keep it ahead of the test for a revocation.
        d.kind = QuestionDecision::Kind::Revoked;
    }
    // Text of blanks only counts as missing. --apply is excused because it uses a decision already
    // in the register.
    if (!has("--apply") && (value("--document").trimmed().isEmpty() || value("--reason").trimmed().isEmpty()))
        return usageError("decide", QStringLiteral("decide needs --document TEXT and --reason TEXT"));
    d.documentNumber = value("--document").trimmed();
    d.reason = value("--reason").trimmed();
    d.date = has("--date") ? QDate::fromString(value("--date"), QStringLiteral("yyyy-MM-dd"))
                           : QDate::currentDate();
    if (!d.date.isValid())
        return usageError("decide",
                          QStringLiteral("--date: not a date (YYYY-MM-DD): %1").arg(value("--date")));

    Opened o = open(args);
    const AdminTexts& t = *o.texts;
    if (!o.reg->isAvailable())
        return registerFailure(o);
    // Read once and used three times: to find the decision for --apply, to find the one for
    // --revoke, and to describe the revoked one when asking for authorisation.
    const std::optional<QList<QuestionDecision>> recorded = o.reg->decisions();
    if (!recorded)
        return registerFailure(o);
    // Text that is not a number matches no decision, so it gets the same answer as a number that
    // was never given out.
    const auto byNumber = [&](const QString& typed) -> std::optional<QuestionDecision> {
        bool ok = false;
        const int n = typed.toInt(&ok);
        for (const QuestionDecision& r : *recorded) {
            if (ok && r.number == n)
                return r;
        }
        return std::nullopt;
    };
    const QString noDecision = t.text("decideNoDecision", QStringLiteral("В реестре нет решения № %1."));
    if (has("--apply")) {
        const std::optional<QuestionDecision> again = byNumber(value("--apply"));
        if (!again)
            return refuse(noDecision.arg(value("--apply")));
        // The recorded decision is passed on as it stands, with today as the date of the work; a
        // --date on the command line plays no part here.
        return reportApplied(o, applyDecision(*o.reg, *again, *o.languageFile, t.language(), programFolder(),
                                              o.outputDir, QDate::currentDate(), has("--despite-protocols"),
                                              applyProgress(t)));
    }
    if (d.kind == QuestionDecision::Kind::Revoked) {
        const std::optional<QuestionDecision> revoked = byNumber(value("--revoke"));
        // A revocation cannot itself be revoked. It gets the same answer as a number that is not
        // in the register.
        if (!revoked || revoked->kind == QuestionDecision::Kind::Revoked)
            return refuse(noDecision.arg(value("--revoke")));
        d.revokes = revoked->decisionId;
    } else {
        QString message;
        const std::optional<QString> id = questionOf(o, args.positional.first(), message);
        if (!id)
            return message.isEmpty() ? registerFailure(o) : refuse(message);
        // From here on the first element is the question the user typed. Its slot is the default
        // for the linked ones, and the removal below starts after it.
        d.questions.first().questionId = *id;
        // The other language's question: linked in the register, or named here.
        const std::optional<QList<QuestionDecision::Question>> named =
            decidedQuestions(*o.reg, *id, d.questions.first().rightSlot);
        if (!named)
            return registerFailure(o);
        d.questions = *named;
        // With "--right 3 --linked A:2,B" question A gets slot 2 and B takes slot 3 from the first
        // question. Empty parts are skipped, so a trailing comma does no harm.
        for (const QString& item : value("--linked").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(QLatin1Char(':'));
            const std::optional<QString> other = questionOf(o, parts.first(), message);
            if (!other)
                return message.isEmpty() ? registerFailure(o) : refuse(message);
            int slot = d.questions.first().rightSlot;
            if (parts.size() > 1) {
                bool ok = false;
                slot = parts[1].toInt(&ok);
                if (!ok || slot < 1 || slot > 5)
                    return usageError("decide", QStringLiteral("--linked: an answer's number is 1 to 5"));
            }
            // An entry for the same question, from the register's links or from earlier in this
            // list, is dropped first, so the slot named last wins and no question stands twice.
            // The first element is kept out of the search.
            d.questions.erase(std::remove_if(d.questions.begin() + 1, d.questions.end(),
                                             [&](const auto& q) { return q.questionId == *other; }),
                              d.questions.end());
            // Naming the decided question itself adds nothing, and a slot given with it is ignored
            // in favour of the one from --right.
            if (*other != *id)
                d.questions << QuestionDecision::Question{*other, slot};
        }
    }

    // Worked out from the decision before it is recorded, so nothing needs undoing when the user
    // stops here. Revocations take the same path.
    const std::optional<DecisionPreview> preview = o.reg->previewDecision(d);
    if (!preview)
        return registerFailure(o);
    printPreview(
        o, *preview,
        checkAgainstProtocols(*preview, o.outputDir, *o.languageFile, t.language(), checkProgress(t)));
    // Ends ahead of the password prompt, so a dry run needs no authorisation.
    if (has("--dry-run")) {
        print(stdout, t.text("decideDryRun", QStringLiteral("Пробный прогон: ничего не записано.")) +
                          QLatin1Char('\n'));
        return Success;
    }
    // For a revocation, finds the decision being taken back, so that the text the user confirms
    // can be built from both.
    QuestionDecision revoked;
    for (const QuestionDecision& r : *recorded) {
        if (r.decisionId == d.revokes)
            revoked = r;
    }
    const std::optional<QString> by = authorise(o, decisionText(d, *o.languageFile, t.language(), revoked));
    if (!by)
        return Failed;
    // Set last, because it is known only after authorisation, but it must be in place before the
    // decision is recorded.
    d.decidedBy = *by;
    // The number is not set on d here, so the message and the work below use the decision the
    // register returns. Recording comes before applying: if applying fails, the decision stands
    // and can be taken up again with --apply and its number.
    const std::optional<QuestionDecision> written = o.reg->recordDecision(d);
    if (!written)
        return registerFailure(o);
    print(stdout,
          t.text("decideRecorded", QStringLiteral("Решение № %1 записано в реестр.")).arg(written->number) +
              QLatin1Char('\n'));
    return reportApplied(o, applyDecision(*o.reg, *written, *o.languageFile, t.language(), programFolder(),
                                          o.outputDir, QDate::currentDate(), has("--despite-protocols"),
                                          applyProgress(t)));
}

// Joins two lists from the register: the decisions, and the corrected results counted by the
// decision they belong to.
int runDecisions(const QStringList& arguments)
{
    Arguments args;
    if (const std::optional<int> status = readArguments("decisions", decisionsHelp, arguments, {}, args))
        return *status;
    Opened o = open(args);
    const std::optional<QList<QuestionDecision>> list = o.reg->decisions();
    const std::optional<QList<CorrectedResult>> corrections = o.reg->corrections();
    if (!list || !corrections)
        return registerFailure(o);
    QHash<QString, int> counts;
    for (const CorrectedResult& c : *corrections)
        ++counts[c.decisionId];
    // Lets a revocation find the decision it takes back, whatever their order in the list. For
    // other decisions the lookup yields a default-made one.
    QHash<QString, QuestionDecision> byId;
    for (const QuestionDecision& d : *list)
        byId.insert(d.decisionId, d);
    QString text;
    for (const QuestionDecision& d : *list) {
        QStringList questions;
        // Twelve characters keep the line short and are still more than the eight that decide asks
        // for, so they can be copied back as a QUESTION.
        for (const QuestionDecision::Question& q : d.questions)
            questions << q.questionId.left(12);
        text +=
            o.texts
                ->text(
                    "decisionsLine",
                    QStringLiteral(
                        "№ %1  %2  документ %3  %4  вопросы: %5  (%6)  исправлено сдач: %7  основание: %8"))
                .arg(QString::number(d.number), d.date.toString(QStringLiteral("dd.MM.yyyy")),
                     d.documentNumber,
                     decisionText(d, *o.languageFile, o.texts->language(), byId.value(d.revokes)),
                     questions.isEmpty() ? QStringLiteral("-") : questions.join(QStringLiteral(", ")),
                     d.decidedBy, QString::number(counts.value(d.decisionId)), d.reason) +
            QLatin1Char('\n');
    }
    print(stdout, text);
    return Success;
}

int runLinkQuestions(const QStringList& arguments)
{
    Arguments args;
    if (const std::optional<int> status = readArguments("link-questions", linkHelp, arguments, {}, args))
        return *status;
    if (args.positional.size() != 2)
        return usageError("link-questions", QStringLiteral("link-questions needs two questions"));
    Opened o = open(args);
    QString message;
    const std::optional<QString> a = questionOf(o, args.positional[0], message);
    // The second question is looked up only if the first was found; otherwise its message would
    // replace the one that explains the failure.
    const std::optional<QString> b = a ? questionOf(o, args.positional[1], message) : std::nullopt;
    if (!a || !b)
        return message.isEmpty() ? registerFailure(o) : refuse(message);
    if (!o.reg->linkQuestions(*a, *b))
        return registerFailure(o);
    print(stdout,
          o.texts->text("linkDone",
                        QStringLiteral("Вопросы %1 и %2 связаны: решение об одном относится и к другому."))
                  .arg(a->left(12), b->left(12)) +
              QLatin1Char('\n'));
    return Success;
}

// Turns the options into a query, lets the register work out the figures and only formats them
// here: two lines per subject, the figures and then the histogram.
int runReliability(const QStringList& arguments)
{
    Arguments args;
    if (const std::optional<int> status = readArguments(
            "reliability", reliabilityHelp, arguments,
            {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--language")}, args))
        return *status;
    ItemQuery query;
    for (const char* name : {"--from", "--to"}) {
        if (!args.values.contains(QLatin1String(name)))
            continue;
        const QDate date =
            QDate::fromString(args.values.value(QLatin1String(name)), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return usageError("reliability",
                              QStringLiteral("%1: not a date (YYYY-MM-DD)").arg(QLatin1String(name)));
        (qstrcmp(name, "--from") == 0 ? query.from : query.to) =
            qstrcmp(name, "--from") == 0 ? date.startOfDay() : date.addDays(1).startOfDay();
    }
    // Empty when the option is not given, which passes the check below and is handed to the
    // register as it is.
    query.language = args.values.value(QStringLiteral("--language"));
    if (!query.language.isEmpty() && query.language != QLatin1String("kz") &&
        query.language != QLatin1String("ru"))
        return usageError("reliability", QStringLiteral("--language needs kz or ru"));
    Opened o = open(args);
    const std::optional<QList<SubjectReliability>> figures = o.reg->subjectReliability(query);
    if (!figures)
        return registerFailure(o);
    const AdminTexts& t = *o.texts;
    QString text =
        t.text("reliabilityMethod",
               QStringLiteral("Надёжность: модель биномиальной ошибки Лорда (KR-21 для вариантов, "
                              "случайно выбранных из банка); ошибка измерения в процентах и в вопросах.")) +
        QLatin1Char('\n');
    const auto f = [](double v) { return QString::number(v, 'f', 1); };
    for (const SubjectReliability& r : *figures) {
        // One call of arg takes at most nine texts, so the first fills %1 to %9 and the second the
        // four that remain, %10 to %13. The order of the arguments must follow the numbers in the
        // text.
        text += t.text("reliabilityLine",
                       QStringLiteral(
                           "%1: сдач %2 (%3 — %4); вопросов %5; надёжность %6; ошибка измерения %7 % "
                           "(%8 вопр.); среднее %9 %, медиана %10 %, ст. отклонение %11 %, от %12 до %13 %"))
                    .arg(r.subject, QString::number(r.sittings), moment(r.first), moment(r.last),
                         QString::number(r.questions),
                         r.reliability ? QString::number(*r.reliability, 'f', 3) : QStringLiteral("-"),
                         f(r.semPercent), QString::number(r.semQuestions, 'f', 2), f(r.mean))
                    .arg(f(r.median), f(r.standardDeviation), f(r.lowest), f(r.highest)) +
                QLatin1Char('\n');
        QStringList bars;
        // Each bar is labelled with its range of percent: index 0 gives 0–9 and index 8 gives
        // 80–89. The last one, index 9, reads 90–100, so that a full score has a place. The labels
        // fit a histogram of ten parts.
        for (size_t b = 0; b < r.histogram.size(); ++b)
            bars << QStringLiteral("%1–%2 %: %3")
                        .arg(b * 10)
                        .arg(b == 9 ? 100 : b * 10 + 9)
                        .arg(r.histogram[b]);
        text += QStringLiteral("    ") + bars.join(QStringLiteral("; ")) + QLatin1Char('\n');
    }
    print(stdout, text);
    return Success;
}

} // namespace kevo
