/*
 * Carries out two kevo-admin commands: one prints the table of sittings once, the other frees a
 * name whose sitting has gone silent. Both start alike: readArguments parses and may end the
 * command with help or a usage error, then open finds the language file, site file and register,
 * and a RoomRegister over that register does the work. The release goes through its refusals
 * before it asks for a password or a confirmation, and calls the register's release after that.
 * Results go to stdout, errors and prompts to stderr, and the returned number is the exit code.
 */
#include "tools/adminroom.h"

#include "core/clock.h"
#include "localisation/languagefile.h"
#include "localisation/sitefile.h"
#include "localisation/supervisorpassword.h"
#include "output/outputdir.h"
#include "platform/paths.h"
#include "register/roomregister.h"
#include "register/sittingregister.h"
#include "sitting/roomview.h"
#include "tools/adminarguments.h"
#include "tools/adminsetpassword.h"
#include "officework/admintexts.h"

#include <QHash>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace kevo {

namespace {

enum ExitCode { Success = 0, Failed = 1, WrongArguments = 2 };

const char roomSynopsis[] = "kevo-admin room [--language kz|ru] [--lang FILE] [--site FILE] [--output DIR]\n";
const char roomHelp[] =
    R"(Prints the room once: one line per sitting of today (and per running sitting of an earlier day
that still holds its name): workstation, examinee, language, start, questions answered of 70
with a bar, time left, and its state: testing, silent for over a minute, interrupted (silent for
longer than the test can last, or its name released), or finished with its verdict. The silent
come first. Texts in the language kz or ru of --language (default: the office's language,
[office] language= of the site file, else ru).
)";

const char releaseSynopsis[] =
    "kevo-admin release SURNAME NAME PATRONYMIC [--reason TEXT] [--language kz|ru] "
    "[--lang FILE] [--site FILE] [--output DIR]\n";
// States the rules runRelease keeps, exit statuses included, so a change to its checks or to
// keyOfTypedName has to be carried over here.
const char releaseHelp[] =
    R"(Frees a name that a running sitting holds in the register although its workstation has been
silent for longer than the test can last (it died with its disk, or the sitting was never taken
up): the name may then sit again on any workstation. The release is recorded in the register
with its time and reason. A sitting whose workstation was heard from within the test's length
may still be resumed or finished from its journal, and is refused. The name may also be given as
the sheet's name, SURNAME_NAME_PATRONYMIC.
Asks for the supervisor's password (kevo-admin set-password); when none is set, for a
confirmation. From a terminal the password is not shown; otherwise the first line of standard
input is the password (or the confirmation word).
Exit status: 0 released, 1 refused or failed, 2 wrong arguments.
)";

void print(FILE* stream, const QString& text)
{
    // fputs takes the text as data, so a percent sign in a name or a reason is not read as a
    // format. The flush keeps stdout and stderr in order when both go to the same place.
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// What parse collects. Options are keyed by their full spelling, dashes included; one that was not
// given has no entry, so its reader can supply a default.
struct Arguments
{
    QStringList positional;
    QHash<QString, QString> values;
    bool help = false;
};

// The installation's language file and site file as the options name them.
QString languagePathOf(const Arguments& args)
{
    return args.values.value(QStringLiteral("--lang"),
                             joinPath(programFolder(), QStringLiteral("lang/lang.ini")));
}

QString sitePathOf(const Arguments& args)
{
    // The default follows --lang: naming another language file also moves the site file to the one
    // belonging to it, unless --site is given too.
    return args.values.value(QStringLiteral("--site"), siteFileOfLanguageFile(languagePathOf(args)));
}

int usageError(const Arguments& args, const QString& command,
               const std::function<QString(const AdminTexts&)>& message)
{
    // The wording depends on the site file that --lang and --site point to, so callers pass a
    // function and not a finished string. It is called before this returns, so they may capture
    // their locals by reference.
    const SiteSettings settings(languagePathOf(args), sitePathOf(args));
    const AdminTexts t(settings);
    print(stderr, QStringLiteral("kevo-admin %1: ").arg(command) + message(t) + QLatin1Char('\n') +
                      usageHintText(t, QStringLiteral("kevo-admin ") + command) + QLatin1Char('\n'));
    return WrongArguments;
}

// The first wrong argument, worded once the office's language is known; empty when none.
std::function<QString(const AdminTexts&)> parse(const QString& command, const QStringList& args,
                                                const QStringList& allowed, Arguments& parsed)
{
    // Holds the first error while the loop runs on to the end: a later --lang or --site still
    // decides the language of the message, and a later --help still has to be seen.
    std::function<QString(const AdminTexts&)> error;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            parsed.help = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            if (!allowed.contains(a)) {
                // The message function captures by value because it is called after parse has
                // returned. A value following the unknown option is not skipped and is read as the
                // next argument.
                if (!error)
                    error = [a, command, allowed](const AdminTexts& t) {
                        return unknownOptionText(t, a, command, allowed);
                    };
                continue;
            }
            if (i + 1 >= args.size()) {
                if (!error)
                    error = [a](const AdminTexts& t) { return needsValueText(t, a); };
                continue;
            }
            // The next argument is taken whatever it looks like: --lang --site x stores --site as
            // the language file and leaves x as a positional. An option given twice keeps its last
            // value.
            parsed.values.insert(a, args[++i]);
        } else {
            parsed.positional << a;
        }
    }
    // Checked after the loop, so the last --language counts. The ru here just passes the check
    // when the option is absent; open takes the real default from the office's settings.
    const QString language = parsed.values.value(QStringLiteral("--language"), QStringLiteral("ru"));
    if (language != QLatin1String("kz") && language != QLatin1String("ru") && !error)
        error = [language](const AdminTexts& t) { return languageArgumentText(t, language); };
    return error;
}

// The command's arguments, its own options besides those of every command here (--language,
// --lang, --site, --output); an exit status when the command ends at them: its help shown, or
// wrong arguments.
std::optional<int> readArguments(const char* command, const char* synopsis, const char* helpKey,
                                 const char* help, const QStringList& arguments,
                                 const QStringList& ownOptions, Arguments& args)
{
    const auto error = parse(QLatin1String(command), arguments,
                             ownOptions + QStringList{QStringLiteral("--language"), QStringLiteral("--lang"),
                                                      QStringLiteral("--site"), QStringLiteral("--output")},
                             args);
    // Help comes before the error, so a command line with both a mistake and --help prints the
    // help and returns 0.
    if (args.help) {
        const SiteSettings settings(languagePathOf(args), sitePathOf(args));
        print(stdout,
              QString::fromUtf8(synopsis) + AdminTexts(settings).help(helpKey, QString::fromUtf8(help)));
        return Success;
    }
    if (error)
        return usageError(args, QLatin1String(command), error);
    return std::nullopt;
}

// The installation's files as the other commands find them, and its register.
struct Opened
{
    QString languagePath;
    QString sitePath;
    QString section;
    std::unique_ptr<LanguageFile> texts;
    std::unique_ptr<SittingRegister> reg;
};

Opened open(const Arguments& args)
{
    Opened o;
    o.languagePath = languagePathOf(args);
    o.sitePath = sitePathOf(args);
    o.texts = std::make_unique<LanguageFile>(o.languagePath);
    const SiteSettings settings(o.languagePath, o.sitePath);
    // The office's language unless --language names another.
    o.section = args.values.value(QStringLiteral("--language"), AdminTexts(settings).language());
    const QString outputDir = args.values.contains(QStringLiteral("--output"))
                                  ? args.values.value(QStringLiteral("--output"))
                                  : OutputDir(settings);
    // Whether the register opened is not checked here: runRelease asks isAvailable, and runRoom
    // learns of a failure when room returns no list.
    o.reg = SittingRegister::open(settings, outputDir);
    return o;
}

int registerFailure(const Opened& o)
{
    print(stderr, QStringLiteral("kevo-admin: ") + o.reg->problem().problemText(*o.texts, o.section) +
                      QLatin1Char('\n'));
    return Failed;
}

QString moment(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : QStringLiteral("-");
}

// The register's key of a name typed as three words, or as the sheet's name.
QString keyOfTypedName(const QStringList& words)
{
    // Joining and splitting again brings both forms to one: the words A B C and the single word
    // A_B_C each give A, B and C. Skipping empty parts drops doubled or trailing separators.
    const QStringList parts =
        words.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("[\\s_]+")), Qt::SkipEmptyParts);
    // Two parts are a name without a patronymic, for which value(2) gives an empty string. One
    // part, or more than three, yields an empty key, which runRelease reports as a usage error.
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    return sittingKey(parts[0], parts[1], parts.value(2));
}

} // namespace

int runRoom(const QStringList& arguments)
{
    Arguments args;
    if (const std::optional<int> status =
            readArguments("room", roomSynopsis, "adminHelpRoom", roomHelp, arguments, {}, args))
        return *status;
    if (!args.positional.isEmpty())
        return usageError(args, QStringLiteral("room"), [&](const AdminTexts& t) {
            return unexpectedArgumentText(t, args.positional.first(), QStringLiteral("room"));
        });
    Opened o = open(args);
    // One reading of the clock serves the start of the day, the query and the heading, so the
    // table agrees with the time printed above it.
    const QDateTime now = Clock::system().now();
    const std::optional<QList<RoomLine>> lines = RoomRegister(*o.reg).room(roomDayStart(now), now);
    // No list means failure, while an empty list is a normal result and still goes to roomTable.
    if (!lines)
        return registerFailure(o);
    const RoomTexts texts = RoomTexts::read(*o.texts, o.section);
    print(stdout,
          texts.title + QStringLiteral(" — ") + moment(now) + QLatin1Char('\n') + roomTable(*lines, texts));
    return Success;
}

int runRelease(const QStringList& arguments)
{
    Arguments args;
    if (const std::optional<int> status =
            readArguments("release", releaseSynopsis, "adminHelpRelease", releaseHelp, arguments,
                          {QStringLiteral("--reason")}, args))
        return *status;
    // Worked out before open, so a name of the wrong form is answered with status 2 without
    // touching the register.
    const QString key = keyOfTypedName(args.positional);
    if (key.isEmpty())
        return usageError(args, QStringLiteral("release"), [](const AdminTexts& t) {
            return t.text("adminArgReleaseName",
                          QStringLiteral("release требует ФАМИЛИЯ ИМЯ ОТЧЕСТВО (или ФАМИЛИЯ_ИМЯ_ОТЧЕСТВО)"));
        });

    Opened o = open(args);
    const auto text = [&](const char* k, const char* fallback) {
        return o.texts->ReadString(o.section, QLatin1String(k), QString::fromUtf8(fallback));
    };
    const auto refuse = [&](const QString& message) {
        print(stderr, QStringLiteral("kevo-admin: ") + message + QLatin1Char('\n'));
        return Failed;
    };
    if (!o.reg->isAvailable())
        return registerFailure(o);

    // Refused before anyone is asked: a name no running sitting holds, or one that may come back.
    const QDateTime now = Clock::system().now();
    const std::optional<SittingRow> holder = o.reg->sittingOfKey(key);
    // A missing row has two meanings: with a problem set the lookup failed, without one nobody
    // holds the name. Telling them apart keeps a read error from being reported as a free name.
    if (!holder && o.reg->problem())
        return registerFailure(o);
    const auto notHeld = [&] {
        return refuse(
            text("releaseNotHeld", "Имя %1 не занято ни одной идущей сдачей; освобождать нечего.").arg(key));
    };
    if (!holder || holder->state != SittingRow::State::Running)
        return notHeld();
    RoomLine line;
    line.row = *holder;
    line.progress = RoomRegister(*o.reg).progressOf(holder->sittingId);
    // Without progress, or with progress that has no valid time, the start of the sitting counts
    // as the last sign of life, so the messages below have a time to show.
    const QDateTime lastHeard =
        line.progress && line.progress->heardAt.isValid() ? line.progress->heardAt : holder->start;
    // The fourth value is the last sign of life plus roomGoneSeconds(): heard at 10:00:00, a limit
    // of 3600 seconds would give 11:00:00.
    const auto stillThere = [&] {
        return refuse(text("releaseStillThere",
                           "Имя %1 не освобождено: рабочее место %2 выходило на связь %3, сдачу ещё можно "
                           "продолжить или завершить по журналу. Освободить имя можно после %4.")
                          .arg(key, holder->workstation, moment(lastHeard),
                               moment(lastHeard.addSecs(roomGoneSeconds()))));
    };
    // Interrupted is the one state that goes on to the prompt; a workstation silent for a short
    // while is refused like one still testing.
    if (roomStateOf(line, now) != RoomLine::State::Interrupted)
        return stillThere();

    // The supervisor's password, or a confirmation when none is set.
    const bool withPassword = supervisorPasswordIsSet(o.languagePath, o.sitePath);
    if (withPassword) {
        QByteArray password;
        const bool entered =
            readSecretLine(text("releasePassword", "Пароль руководителя:") + QLatin1Char(' '), password);
        // When input ends before any line, the check is skipped and the release is refused as for
        // a wrong password. The buffer is overwritten before the verdict is looked at, so that
        // happens on the refusing path too.
        const bool right =
            entered && checkSupervisorPassword(o.languagePath, o.sitePath, QString::fromLocal8Bit(password));
        password.fill('\0');
        if (!right)
            return refuse(text("releaseWrongPassword", "Пароль руководителя неверен; имя не освобождено."));
    } else {
        QByteArray answer;
        // The word shown in the prompt is the one compared with, so a translation changes both at
        // once. Case and surrounding spaces do not matter: with the default word, " Да " is
        // accepted and an empty line is not.
        const QString word = text("releaseConfirmWord", "да");
        const bool entered = readAnswerLine(
            text("releaseConfirm",
                 "Пароль руководителя не задан. Освободить имя %1, занятое рабочим местом %2? Введите «%3»:")
                    .arg(key, holder->workstation, word) +
                QLatin1Char(' '),
            answer);
        if (!entered || QString::fromLocal8Bit(answer).trimmed().compare(word, Qt::CaseInsensitive) != 0)
            return refuse(text("releaseNotConfirmed", "Не подтверждено; имя не освобождено."));
    }

    // The default applies when the option is absent; an explicitly empty --reason is passed on
    // empty.
    const QString reason =
        args.values.value(QStringLiteral("--reason"),
                          text("releaseReason", "рабочее место молчит дольше, чем может длиться тест"));
    // Here now is still the time taken before the prompt, so the release gets the same moment as
    // the check above, however long the answer took.
    const RoomRegister::ReleaseOutcome outcome = RoomRegister(*o.reg).release(
        key, reason, withPassword ? QStringLiteral("password") : QStringLiteral("confirmed-no-password"),
        now);
    // The register can change while the prompt waits, so the outcome may still be a refusal,
    // worded by the same lambdas as before. Unavailable leaves the switch and ends in the
    // register's own problem.
    switch (outcome.result) {
    case RoomRegister::ReleaseResult::Released:
        // A single arg call replaces the markers in one pass, so a %1 typed in the reason stays as
        // typed.
        print(stdout, text("releaseDone", "Имя %1 освобождено: рабочее место %2 молчит с %3. Причина: %4.")
                              .arg(key, holder->workstation, moment(lastHeard), reason) +
                          QLatin1Char('\n'));
        return Success;
    case RoomRegister::ReleaseResult::NotHeld:
        return notHeld();
    case RoomRegister::ReleaseResult::StillThere:
        return stillThere();
    case RoomRegister::ReleaseResult::Unavailable:
        break;
    }
    return registerFailure(o);
}

} // namespace kevo
