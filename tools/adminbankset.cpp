/*
 * Runs two commands of kevo-admin: one makes a key pair, the other signs a folder of banks with
 * it. Both take the same path: parse the arguments, answer --help or a usage error, load the
 * office's settings and texts, read the passphrase, and only then do the work. Argument errors are
 * in English because they come before the texts are loaded; later messages go through Office.
 * Helpers that write files return an empty string for success and the error text otherwise. Keygen
 * wipes the passphrase and the secret key from memory as soon as they have been used.
 */
#include "tools/adminbankset.h"

#include "banks/bankpublish.h"
#include "banks/bankset.h"
#include "localisation/sitefile.h"
#include "platform/paths.h"
#include "tools/adminsetpassword.h"
#include "officework/admintexts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <memory>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kevo {

namespace {

// These values are the exit statuses that both help texts promise, so scripts may rely on them.
enum ExitCode { Success = 0, Failed = 1, WrongArguments = 2 };

// A passphrase shorter than this protects the office's key from nobody who has its file.
constexpr qsizetype minimumPassphrase = 12;

// The passphrase length, the options and the exit statuses are written out by hand here; a change
// to minimumPassphrase or to the list of options in runKeygen must be made in this text too.
const char keygenHelp[] = R"(kevo-admin keygen --key FILE [--passphrase-fd N] [--lang FILE] [--site FILE]
Makes the office's key pair for signing bank sets: FILE holds the secret key, encrypted with a key
derived from a passphrase (Argon2id, then XSalsa20-Poly1305); FILE.pub holds the public key. The
secret key is never written in the clear, and an existing FILE is never overwritten. Keep FILE on
the office's machine only; the public key goes into the site file of every workstation:
  [banks]
  publickey=<the public key>
  required=yes
From a terminal the passphrase (at least 12 characters) is asked twice without being shown;
--passphrase-fd N reads it as the first line of the open file descriptor N; otherwise it is the
first line of standard input. It is never an argument. Messages in the office's language
([office] language=).
Exit status: 0 made, 1 not made, 2 wrong arguments.
)";

// The options must agree with the list that runSignBanks passes to parse, since parse refuses
// whatever is not in that list.
const char signHelp[] =
    R"(kevo-admin sign-banks --key FILE [--banks FOLDER] [--version N] [--unit TEXT] [--passphrase-fd N]
[--lang FILE] [--site FILE]
Signs the twelve banks of FOLDER (the folder that holds kz/ and ru/; default: subdivision/ of the
installation) with the office's secret key FILE (kevo-admin keygen): writes FOLDER/bankset.txt,
the manifest that names the set's version, today's date, the unit (--unit, else [office] unit=)
and each bank's SHA-256, signed with Ed25519. The version is one above that of the set already
in FOLDER (1 for the first); --version gives it, and a version not above the old one is refused,
since workstations refuse a set older than one they have seen. The passphrase is read as by
keygen (asked once). A wrong passphrase signs nothing. Copy the whole folder to the workstations.
Exit status: 0 signed, 1 not signed, 2 wrong arguments.
)";

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

int usageError(const QString& command, const QString& message)
{
    // Both values go into one arg call, which fills the marks in a single pass; with chained
    // calls, a percent sign and digit in the user's argument could be taken for a mark.
    print(stderr, QStringLiteral("kevo-admin %1: %2\nkevo-admin %1 --help: usage\n").arg(command, message));
    return WrongArguments;
}

struct Arguments
{
    // Keyed by the option with its dashes. An option given twice keeps its last value, and one not
    // given is absent, which lets callers supply a default.
    QHash<QString, QString> values;
    bool help = false;
};

// Returns an empty string when all is well, else an English message. It stops at the first error,
// so "--help --foo" still shows the help, because callers look at the help flag first, while
// "--foo --help" is an error.
QString parse(const QStringList& arguments, const QStringList& allowed, Arguments& parsed)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            parsed.help = true;
        } else if (!allowed.contains(a)) {
            return QStringLiteral("unexpected argument %1").arg(a);
        } else if (i + 1 >= arguments.size()) {
            return QStringLiteral("%1 needs a value").arg(a);
        } else {
            // The value is taken as it stands and skipped by the loop, even if it looks like an
            // option: "--unit --help" sets the unit to "--help".
            parsed.values.insert(a, arguments[++i]);
        }
    }
    return {};
}

// The office's settings and texts the commands speak.
struct Office
{
    QString languagePath;
    // Declared before texts, which are built from it: members are destroyed in reverse order, so
    // the settings outlive the texts.
    std::unique_ptr<SiteSettings> settings;
    std::unique_ptr<AdminTexts> texts;

    explicit Office(const Arguments& a)
    {
        // The site file defaults to the one that belongs to the language file, so --lang alone
        // selects another installation's settings as well as its words; --site overrides only the
        // settings.
        languagePath = a.values.value(QStringLiteral("--lang"),
                                      joinPath(programFolder(), QStringLiteral("lang/lang.ini")));
        settings = std::make_unique<SiteSettings>(
            languagePath, a.values.value(QStringLiteral("--site"), siteFileOfLanguageFile(languagePath)));
        texts = std::make_unique<AdminTexts>(*settings);
    }
    QString text(const char* key, const char* russian) const
    {
        return texts->text(key, QString::fromUtf8(russian));
    }
    // Returns the exit status, so a command can report and leave in one statement. readPassphrase
    // ignores the value and returns false instead.
    int fail(const QString& message) const
    {
        print(stderr, QStringLiteral("kevo-admin: ") + message + QLatin1Char('\n'));
        return Failed;
    }
};

bool inputIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin));
#else
    return ::isatty(STDIN_FILENO) == 1;
#endif
}

// The first line of an open file descriptor, without its line end.
bool readLineFromDescriptor(int descriptor, QByteArray& line)
{
    line.clear();
#ifdef Q_OS_WIN
    Q_UNUSED(descriptor);
    return false;
#else
    char c = 0;
    bool any = false;
    // Reads one byte at a time so that nothing after the line end is taken from the descriptor.
    // End of file and a read error both end the loop.
    while (::read(descriptor, &c, 1) == 1) {
        // Tells an empty line from no input at all: a lone line end gives true with an empty line,
        // an immediate end of file gives false.
        any = true;
        if (c == '\n')
            break;
        line.append(c);
    }
    // Drops the carriage return of a line that ended in CR LF: "abc\r\n" gives "abc".
    if (line.endsWith('\r'))
        line.chop(1);
    return any;
#endif
}

// The passphrase: from --passphrase-fd, else from the terminal (twice when confirm), else the
// first line of standard input. False (after saying why) when none was given or the two differ.
bool readPassphrase(const Office& office, const Arguments& a, bool confirm, QByteArray& passphrase)
{
    const QString missing = office.text("adminKeyPassphraseMissing", "парольная фраза не введена");
    bool given = false;
    if (a.values.contains(QStringLiteral("--passphrase-fd"))) {
        bool number = false;
        const int descriptor = a.values.value(QStringLiteral("--passphrase-fd")).toInt(&number);
        // The number flag matters because toInt returns 0 for text that is no number, and 0 is
        // standard input. Once the option is given, a failure here does not fall back to the
        // terminal.
        given = number && descriptor >= 0 && readLineFromDescriptor(descriptor, passphrase);
    } else if (inputIsTerminal()) {
        const QString prompt =
            office.text("adminKeyPassphrase", "Парольная фраза ключа управления:") + QLatin1Char(' ');
        given = readSecretLine(prompt, passphrase);
        if (given && confirm) {
            QByteArray again;
            given =
                readSecretLine(office.text("adminKeyPassphraseAgain", "Ещё раз:") + QLatin1Char(' '), again);
            // Compared before the second copy is wiped, and wiped before any return. If the second
            // reading itself failed, given is false and the check below reports a missing
            // passphrase, not a difference.
            const bool same = again == passphrase;
            wipe(again);
            if (given && !same) {
                wipe(passphrase);
                office.fail(office.text("adminKeyPassphrasesDiffer", "парольные фразы не совпадают"));
                return false;
            }
        }
    } else {
        // Input from a pipe or file is read once even when confirm is set, and without a prompt.
        given = readSecretLine(QString(), passphrase);
    }
    // An empty passphrase counts as none. The buffer is wiped here too, since a failed reading may
    // have left part of it filled.
    if (!given || passphrase.isEmpty()) {
        wipe(passphrase);
        office.fail(missing);
        return false;
    }
    return true;
}

// The characters of a UTF-8 text, counted in place (no copy of a secret is made).
qsizetype characters(const QByteArray& utf8)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per
    // character: "ключ" is 8 bytes but 4 characters. Counting bytes would let six Cyrillic letters
    // pass for twelve.
    return std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uchar(c) & 0xC0) != 0x80; });
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A new file with the bytes, readable by its owner alone; an existing one is not touched.
QString writeNewPrivateFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // NewOnly makes the open itself fail if the file exists, so a file that appeared after
    // runKeygen looked for it is still not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The flush brings out errors of buffered writing, such as a full disk, while the file can
    // still be removed.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Kept before close and remove, which reset the file's error.
        const QString error = file.errorString();
        file.close();
        // A partial key file left behind would make the next keygen refuse the path as already
        // taken.
        file.remove();
        return error;
    }
    file.close();
    return {};
}

QString writeWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit, so the path never holds half
    // of the bytes. Unlike the function above, this one replaces an existing file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace

int runKeygen(const QStringList& arguments)
{
    const QString command = QStringLiteral("keygen");
    Arguments a;
    const QString error = parse(arguments,
                                {QStringLiteral("--key"), QStringLiteral("--passphrase-fd"),
                                 QStringLiteral("--lang"), QStringLiteral("--site")},
                                a);
    if (a.help) {
        print(stdout, QString::fromUtf8(keygenHelp));
        return Success;
    }
    if (!error.isEmpty())
        return usageError(command, error);
    const QString keyPath = a.values.value(QStringLiteral("--key"));
    if (keyPath.isEmpty())
        return usageError(command, QStringLiteral("keygen needs --key FILE"));
    const QString publicPath = keyPath + QStringLiteral(".pub");
    const Office office(a);
    // Both files are checked before the passphrase is asked. An old .pub must stop the command as
    // well, because writeWhole would replace it and its secret key would lose its public half.
    for (const QString& path : {keyPath, publicPath}) {
        if (QFileInfo::exists(path))
            return office.fail(
                office.text("adminKeyExists", "файл %1 уже есть: ключ не создан").arg(shown(path)));
    }
    QByteArray passphrase;
    if (!readPassphrase(office, a, true, passphrase))
        return Failed;
    if (characters(passphrase) < minimumPassphrase) {
        wipe(passphrase);
        return office.fail(
            office.text("adminKeyPassphraseShort", "парольная фраза короче %1 знаков не принимается")
                .arg(minimumPassphrase));
    }
    KeyPair pair = makeKeyPair();
    const QByteArray sealed = sealSecretKey(pair, passphrase);
    // Both secrets are wiped before the result is looked at, so the failure path below leaves
    // neither in memory.
    wipe(passphrase);
    wipe(pair.secretKey);
    if (sealed.isEmpty())
        return office.fail(office.text("adminKeyNoMemory", "не хватает памяти для парольной фразы"));
    const QString notWritten = office.text("adminKeyNotWritten", "ключ не записан в %1: %2");
    QString problem = writeNewPrivateFile(keyPath, sealed);
    if (!problem.isEmpty())
        return office.fail(notWritten.arg(shown(keyPath), problem));
    const QString publicText = publicKeyText(pair.publicKey);
    problem = writeWhole(publicPath, publicText.toLatin1() + '\n');
    if (!problem.isEmpty()) {
        // Without its public half the new key is of no use here, and its file would block a second
        // try with the same path.
        QFile::remove(keyPath);
        return office.fail(notWritten.arg(shown(publicPath), problem));
    }
    // The marks are filled in the translated sentence only; the settings lines are added after it
    // untranslated, since they are to be copied into a site file as they are.
    print(stdout,
          office.text("adminKeyMade", "Ключ управления создан: закрытый — %1, открытый — %2. Впишите в "
                                      "файл настроек каждого рабочего места:")
                  .arg(shown(keyPath), shown(publicPath)) +
              QStringLiteral("\n[banks]\npublickey=%1\nrequired=yes\n").arg(publicText));
    return Success;
}

int runSignBanks(const QStringList& arguments)
{
    const QString command = QStringLiteral("sign-banks");
    Arguments a;
    const QString error =
        parse(arguments,
              {QStringLiteral("--key"), QStringLiteral("--banks"), QStringLiteral("--version"),
               QStringLiteral("--unit"), QStringLiteral("--passphrase-fd"), QStringLiteral("--lang"),
               QStringLiteral("--site")},
              a);
    if (a.help) {
        print(stdout, QString::fromUtf8(signHelp));
        return Success;
    }
    if (!error.isEmpty())
        return usageError(command, error);
    const QString keyPath = a.values.value(QStringLiteral("--key"));
    if (keyPath.isEmpty())
        return usageError(command, QStringLiteral("sign-banks needs --key FILE"));
    // Zero means that no version was asked for; it cannot clash with a given one, since those
    // start from 1.
    qint64 asked = 0;
    if (a.values.contains(QStringLiteral("--version"))) {
        bool number = false;
        asked = a.values.value(QStringLiteral("--version")).toLongLong(&number);
        if (!number || asked <= 0 || asked > 999999999)
            return usageError(command, QStringLiteral("--version needs a whole number from 1"));
    }
    const Office office(a);

    // The banks of the installation the language file belongs to, else of this program.
    QString folder = a.values.value(QStringLiteral("--banks"));
    if (folder.isEmpty()) {
        // Describes the folder of the language file, so fileName is that folder's own name and
        // absolutePath its parent: /srv/kevo/lang/lang.ini leads to /srv/kevo/subdivision. If the
        // folder is not called lang, the program's own folder is used.
        const QFileInfo languageFolder(QFileInfo(office.languagePath).absolutePath());
        const QString installation =
            languageFolder.fileName().compare(QLatin1String("lang"), Qt::CaseInsensitive) == 0
                ? languageFolder.absolutePath()
                : programFolder();
        folder = joinPath(installation, QStringLiteral("subdivision"));
    }
    QByteArray passphrase;
    // Asked once, without confirmation: the key already exists, and a mistyped passphrase signs
    // nothing.
    if (!readPassphrase(office, a, false, passphrase))
        return Failed;
    // An absent --unit falls back to the office's own unit, while a version of 0 leaves the number
    // to be chosen from the set already in the folder.
    const PublishedSet published =
        publishBankSet(folder, keyPath, passphrase, a.values.value(QStringLiteral("--unit"), office.texts->unit()),
                       office.settings.get(), office.texts->language(), asked);
    // The message is filled in for either outcome; signedSet decides only whether it goes to
    // standard error with status 1 or to standard output with 0.
    if (!published.signedSet)
        return office.fail(published.message);
    print(stdout, published.message + QLatin1Char('\n'));
    return Success;
}

} // namespace kevo
