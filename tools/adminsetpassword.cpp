/*
 * Reads a new supervisor's password and stores it, and offers the prompt functions that the
 * release command uses for its own questions. runSetPassword parses the arguments, loads the
 * texts, reads the password and hands it on to be written to the site file, or to the language
 * file when no site file belongs to it. At a terminal, askHidden keeps a HiddenInput alive for one
 * line; piped input goes straight to readLine. Outside Windows, HiddenInput and the signal handler
 * share the saved terminal state, so no two of them may live at once.
 */
#include "tools/adminsetpassword.h"

#include "localisation/languagefile.h"
#include "localisation/sitefile.h"
#include "localisation/supervisorpassword.h"
#include "localisation/systemerror.h"
#include "platform/paths.h"
#include "tools/adminarguments.h"
#include "officework/admintexts.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <functional>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace kevo {

namespace {

enum ExitCode { Success = 0, Failed = 1, WrongArguments = 2 };

const char synopsis[] = "kevo-admin set-password [--lang FILE] [--site FILE] [--language kz|ru]\n";
// A raw string, so the \n in the printf example reaches the reader as a backslash and an n.
const char helpText[] = R"(Sets the supervisor's password, which resuming or finishing an interrupted test asks for.
It speaks the language file's texts of the given language (default: the office's language,
[office] language= of the site file, else ru).
From a terminal the password is asked twice without being shown; otherwise the first line of
standard input is the password:
  printf '%s\n' "$PASSWORD" | kevo-admin set-password
Only a salted PBKDF2-SHA256 hash of it is kept, in the section [supervisor] of the site file, the
office's own settings, which an upgrade of the package keeps: /etc/kevo/kevo.ini for the installed
package, kevo.ini beside the program otherwise (with --lang, the site file of the installation that
language file belongs to; --site names another). The file and its folder are made when missing;
every other byte of the file stays as it was. A language file (default: lang/lang.ini beside the
program) that lies in no folder named lang belongs to no installation: the hash then goes into it.
Exit status: 0 set, 1 not set (passwords differ, empty, file not written), 2 wrong arguments.
)";

// Prompts end in a space and not in a line end, so the flush makes sure they show before the
// program waits for input.
void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

int usageError(const AdminTexts& t, const QString& message)
{
    print(stderr, QStringLiteral("kevo-admin set-password: ") + message + QLatin1Char('\n') +
                      usageHintText(t, QStringLiteral("kevo-admin set-password")) + QLatin1Char('\n'));
    return WrongArguments;
}

// One line of standard input without its line end; false at the end of input before any line.
bool readLine(QByteArray& line)
{
    line.clear();
    // An int, so that EOF stays distinct from every byte value. Both "abc\r\n" and a last "abc"
    // without a line end give abc.
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.append(char(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    // An empty line still returns true, which lets runSetPassword tell an empty password from no
    // input at all.
    return any;
}

#ifdef Q_OS_WIN
bool inputIsTerminal()
{
    return _isatty(_fileno(stdin));
}

// Echo of the console input off while it lives.
class HiddenInput
{
public:
    HiddenInput()
    {
        m_console = GetStdHandle(STD_INPUT_HANDLE);
        // If the mode cannot be read, m_saved stays false and neither end touches the console.
        m_saved = GetConsoleMode(m_console, &m_mode);
        if (m_saved)
            SetConsoleMode(m_console, m_mode & ~DWORD(ENABLE_ECHO_INPUT));
    }
    ~HiddenInput()
    {
        if (m_saved)
            SetConsoleMode(m_console, m_mode);
    }

private:
    HANDLE m_console = nullptr;
    DWORD m_mode = 0;
    bool m_saved = false;
};
#else
bool inputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

// Global because a signal handler receives nothing but the signal's number. The flag tells it
// whether savedTerminal has to be written back.
struct termios savedTerminal;
volatile std::sig_atomic_t terminalChanged = 0;

// Interrupted while the echo is off: the terminal gets its echo back.
extern "C" void restoreTerminalAndExit(int signal)
{
    if (terminalChanged)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    // With the default action back, raising the signal again ends the process by that signal, and
    // its parent sees this instead of an ordinary exit status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo of the terminal off while it lives.
class HiddenInput
{
public:
    HiddenInput()
    {
        // savedTerminal has to be filled before the handler is installed, since the handler writes
        // it back. If it cannot be read, the echo is left alone.
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(s, restoreTerminalAndExit);
        struct termios hidden = savedTerminal;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the line end, so the next prompt starts on a new line although the
        // password is not shown.
        hidden.c_lflag |= ECHONL;
        terminalChanged = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0;
    }
    ~HiddenInput()
    {
        // The echo comes back first, then the flag falls, then the handlers go, so a signal during
        // these steps does not leave the echo off. TCSAFLUSH also drops anything typed beyond the
        // line that was read.
        if (terminalChanged)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        terminalChanged = 0;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            std::signal(s, SIG_DFL);
    }
};
#endif

bool askHidden(const QString& prompt, QByteArray& answer)
{
    // Echo off before the prompt shows, so nothing typed after it is shown or flushed away.
    const HiddenInput hidden;
    print(stderr, prompt);
    // The line is read before hidden is destroyed, so the echo stays off until the line is
    // complete.
    return readLine(answer);
}

} // namespace

int runSetPassword(const QStringList& arguments)
{
    QString languageFile = joinPath(programFolder(), QStringLiteral("lang/lang.ini"));
    QString siteFile;
    QString language;
    bool help = false;
    // The first wrong argument, worded once the office's language is known.
    std::function<QString(const AdminTexts&)> wrong;
    const QStringList options = {QStringLiteral("--lang"), QStringLiteral("--site"), QStringLiteral("--language")};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            help = true;
            continue;
        }
        // A missing value is ruled out first, so each ++i below stays within the list.
        if (options.contains(a) && i + 1 >= arguments.size()) {
            if (!wrong)
                wrong = [a](const AdminTexts& t) { return needsValueText(t, a); };
        } else if (a == QLatin1String("--lang")) {
            languageFile = arguments[++i];
        } else if (a == QLatin1String("--site")) {
            siteFile = arguments[++i];
        } else if (a == QLatin1String("--language")) {
            language = arguments[++i];
            if (language != QLatin1String("kz") && language != QLatin1String("ru") && !wrong)
                wrong = [language](const AdminTexts& t) { return languageArgumentText(t, language); };
        } else if (a.startsWith(QLatin1String("--"))) {
            if (!wrong)
                wrong = [a, options](const AdminTexts& t) {
                    return unknownOptionText(t, a, QStringLiteral("set-password"), options);
                };
        } else if (!wrong) {
            wrong = [a](const AdminTexts& t) {
                return unexpectedArgumentText(t, a, QStringLiteral("set-password"));
            };
        }
    }
    // The office's language unless --language names another.
    const SiteSettings settings(languageFile,
                                siteFile.isEmpty() ? siteFileOfLanguageFile(languageFile) : siteFile);
    const AdminTexts office(settings);
    if (help) {
        print(stdout, QString::fromUtf8(synopsis) + office.help("adminHelpSetPassword", QString::fromUtf8(helpText)));
        return Success;
    }
    if (wrong)
        return usageError(office, wrong(office));
    if (language.isEmpty())
        language = office.language();
    // Needed even when --site is given, and tested before the prompt, so nobody types a password
    // in vain. isFile turns down a folder as well.
    if (!QFileInfo(languageFile).isFile()) {
        print(stderr, QStringLiteral("kevo-admin: ") +
                          office.text("adminNoLanguageFile", QStringLiteral("нет файла языков %1"),
                                      {QDir::toNativeSeparators(languageFile)}) +
                          QLatin1Char('\n'));
        return Failed;
    }

    // The texts, read before the file is changed; the Russian ones stand in for any missing.
    const LanguageFile texts(languageFile);
    const auto text = [&](const char* key, const char* fallback) {
        return texts.ReadString(language, QLatin1String(key), QString::fromUtf8(fallback));
    };
    const auto fail = [&](const QString& message) {
        print(stderr, QStringLiteral("kevo-admin: ") + message + QLatin1Char('\n'));
        return Failed;
    };
    const QString notEntered = text("adminPasswordMissing", "пароль не введён");

    QByteArray password;
    if (inputIsTerminal()) {
        QByteArray repeated;
        // The second question is not asked when the first got no line.
        if (!askHidden(text("adminPasswordNew", "Новый пароль руководителя:") + QLatin1Char(' '), password) ||
            !askHidden(text("adminPasswordAgain", "Ещё раз:") + QLatin1Char(' '), repeated))
            return fail(notEntered);
        if (password != repeated)
            return fail(text("adminPasswordsDiffer", "пароли не совпадают, пароль не изменён"));
    } else if (!readLine(password)) {
        return fail(notEntered);
    }
    // Two empty answers are equal and pass the comparison, so this check serves the terminal as
    // well as piped input.
    if (password.isEmpty())
        return fail(text("adminPasswordEmpty", "пустой пароль не принимается"));

    // The site file as the program finds it; a language file of no installation keeps the hash.
    if (siteFile.isEmpty())
        siteFile = siteFileOfLanguageFile(languageFile);
    // An empty result means the hash was written; otherwise it holds the problem that
    // systemErrorText words below. The buffer is overwritten before the result is looked at, so on
    // failure too.
    const QString problem = siteFile.isEmpty()
                                ? setSupervisorPassword(languageFile, QString::fromLocal8Bit(password))
                                : setSiteSupervisorPassword(siteFile, QString::fromLocal8Bit(password));
    password.fill('\0');
    const QString file = QDir::toNativeSeparators(siteFile.isEmpty() ? languageFile : siteFile);
    // Both values go in with one arg call, so a %2 within the path is not replaced by the error
    // text.
    if (!problem.isEmpty())
        return fail(text("adminPasswordNotWritten", "пароль не записан в %1: %2")
                        .arg(file, systemErrorText(&texts, language, problem)));
    print(stdout, text("adminPasswordSet", "Пароль руководителя записан в %1").arg(file) + QLatin1Char('\n'));
    return Success;
}

} // namespace kevo

namespace kevo {

// ---- for the other commands that ask the supervisor (release)

bool readSecretLine(const QString& prompt, QByteArray& answer)
{
    // Without a terminal no prompt is printed, so a script that pipes the password in gets no
    // stray text on stderr. False means the input ended before any line, which runRelease treats
    // as a refusal.
    if (inputIsTerminal())
        return askHidden(prompt, answer);
    return readLine(answer);
}

bool readAnswerLine(const QString& prompt, QByteArray& answer)
{
    // The echo stays on, because this answer is a confirmation word and not a secret.
    if (inputIsTerminal())
        print(stderr, prompt);
    return readLine(answer);
}

} // namespace kevo
