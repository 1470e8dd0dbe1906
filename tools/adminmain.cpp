// kevo-admin: the supervisor's and the personnel office's tool: the register of sittings (list,
// export, verify, import, report), the supervisor's password, and the office's signed bank set
// (keygen, sign-banks).

#include "core/category.h"
#include "localisation/languagefile.h"
#include "localisation/sitefile.h"
#include "localisation/systemerror.h"
#include "output/outputdir.h"
#include "output/reportvariables.h"
#include "output/sheetrenderer.h"
#include "platform/paths.h"
#include "register/roomregister.h"
#include "register/sittingregister.h"
#include "tools/adminarguments.h"
#include "tools/adminbankset.h"
#include "tools/admindecide.h"
#include "officework/adminfiles.h"
#include "tools/adminitems.h"
#include "tools/adminreport.h"
#include "tools/adminroom.h"
#include "tools/adminsetpassword.h"
#include "officework/decisionwork.h"
#include "officework/admintexts.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>
#include <QTextStream>
#include <functional>

#include <cstdio>

namespace kevo {
namespace {

// Runs the register commands of kevo-admin itself and hands commands with their own argument
// grammar to other modules. A command passes from main through run, where the arguments are
// parsed, the installation is opened and the period is checked before the register is opened. The
// command functions then share one Context, holding the settings, the texts, the open register and
// the corrected results. Queries give an empty optional on failure, which registerFailure reports
// from the register's own problem, so openRegister must come first. Wrong arguments end through
// usageError with status 2, other failures with 1.
enum ExitCode { Success = 0, Failed = 1, WrongArguments = 2 };

// The usage: the command line's grammar, then what it means (in the office's language when the
// site file names one, adminHelpUsage).
const char usageSynopsis[] = R"(kevo-admin list [--from DATE] [--to DATE] [--name TEXT]
kevo-admin export --csv FILE [--from DATE] [--to DATE] [--name TEXT]
kevo-admin verify [--workstation NAME | --all]
kevo-admin import [FOLDER | FILE.txt...] [--workstation NAME]
kevo-admin report --from DATE --to DATE FILE.pdf
kevo-admin items [--from DATE] [--to DATE] [--language kz|ru] [--subject KEY] [--csv FILE | --pdf FILE]
                 [--bank-set N]
kevo-admin rebuild-items
kevo-admin set-password ...
kevo-admin room [--language kz|ru]
kevo-admin release SURNAME NAME PATRONYMIC [--reason TEXT] [--language kz|ru]
kevo-admin keygen --key FILE [--passphrase-fd N]
kevo-admin sign-banks --key FILE [--banks FOLDER] [--version N] [--unit TEXT] [--passphrase-fd N]
kevo-admin decide QUESTION (--right N | --withdraw right|out) --document TEXT --reason TEXT [--dry-run] ...
kevo-admin decide --revoke NUMBER ... | --apply NUMBER
kevo-admin decisions
kevo-admin link-questions QUESTION OTHER
kevo-admin reliability [--from DATE] [--to DATE] [--language kz|ru]
kevo-admin COMMAND --help
kevo-admin COMMAND ... [--lang FILE] [--site FILE] [--output DIR]
)";

const char usageText[] = R"(kevo-admin: the register of sittings of KEVO, for the supervisor and the office.

Every command also takes:
  --lang FILE     the language file (default: lang/lang.ini beside the program)
  --site FILE     the site file, the office's own settings (default: /etc/kevo/kevo.ini for the
                  installed package, kevo.ini beside the program otherwise; with --lang, the site
                  file of the installation that language file belongs to); its section
                  [register] names a PostgreSQL server (host, port, database, user), else the
                  register is the file register.sqlite in the output folder; its section
                  [office] names the unit (unit=) that the reports name and the office's
                  language (language=kz or ru, default ru) that they and every message speak.
                  A section the site file does not hold ([dir], [register], [office]) is read
                  from the language file.
  --output DIR    the output folder (default: the one the site file or the language file names)

DATE is YYYY-MM-DD; --to includes its whole day, and a --to before --from is refused. The
password of a PostgreSQL server is never in the language file: libpq reads it from ~/.pgpass
(or PGPASSFILE) or from PGPASSWORD.

Exit status: 0 done, 1 failed (verify: something is missing, changed or without a row; import:
a protocol was refused), 2 wrong arguments.
)";

// A command's help: its grammar, and what it does (its language-file key and English text).
struct CommandHelp
{
    // Printed as it stands in front of the translated description, so the grammar reads the same
    // in both of the office's languages. It has to be kept in step with the options run allows for
    // the command.
    QString synopsis;
    const char* key;
    QString description;
};

// Besides serving --help, this table decides which commands run accepts after the separately
// handled ones. A name without an entry here is refused as unknown, so a new command needs its
// entry as well as its branch in run.
const QHash<QString, CommandHelp>& commandHelp()
{
    // Built on the first call and kept for the life of the process, which is why a reference to it
    // can be handed out.
    static const QHash<QString, CommandHelp> help = {
        {QStringLiteral("list"),
         {QStringLiteral(
              "kevo-admin list [--from DATE] [--to DATE] [--name TEXT] [--lang FILE] [--site FILE] "
              "[--output DIR]\n"),
          "adminHelpList",
          QStringLiteral(
              "Prints the sittings that started in the period, oldest first: start, name, rank, language,\n"
              "outcome, workstation, and for a sitting that began while another held its name, the mark\n"
              "of a double start with that one's workstation. --name keeps those whose surname, name or\n"
              "patronymic contain TEXT (any letter case).\n")}},
        {QStringLiteral("export"),
         {QStringLiteral("kevo-admin export --csv FILE [--from DATE] [--to DATE] [--name TEXT] [--lang FILE] "
                         "[--site FILE] [--output DIR]\n"),
          "adminHelpExport",
          QStringLiteral(
              "Writes the sittings as CSV: UTF-8 with a byte-order mark (spreadsheet programs then show\n"
              "Cyrillic and Kazakh letters), one row per sitting, a header row in the office's language\n"
              "(a subject's columns named by its key), fields separated by commas. A text that begins\n"
              "with = + - or @ gets a leading ' so that no spreadsheet takes it for a formula.\n")}},
        {QStringLiteral("verify"),
         {QStringLiteral(
              "kevo-admin verify [--workstation NAME | --all] [--lang FILE] [--site FILE] [--output DIR]\n"),
          "adminHelpVerify",
          QStringLiteral(
              "Recomputes the SHA-256 of every result sheet (result/) and protocol (appel/) in the output\n"
              "folder and compares them with the register's rows of this workstation (--workstation:\n"
              "of the one named; default: this computer's name). Lists the files that are missing,\n"
              "changed, or present without a row, and says how many rows belong to other workstations.\n"
              "--all compares an output folder the workstations share with every row.\n"
              "Exit status 1 when it lists any file.\n")}},
        {QStringLiteral("import"),
         {QStringLiteral(
              "kevo-admin import [FOLDER | FILE.txt...] [--workstation NAME] [--lang FILE] [--site "
              "FILE] [--output DIR]\n"),
          "adminHelpImport",
          QStringLiteral(
              "Enters a row for each protocol file (default: every .txt in the output folder's appel/)\n"
              "that the register does not hold yet: names, times, questions and right answers per\n"
              "subject, each question's answer (for kevo-admin items), and the hashes of the protocol\n"
              "and of its sheet. The protocol holds no rank, so these rows have no verdict. A protocol\n"
              "is read by its bytes, whatever the locale: UTF-8, UTF-16 or the Windows Cyrillic code\n"
              "page, any line ending. A sitting is known by its content, so importing the same protocols\n"
              "again, or copies saved with another encoding, byte-order mark or line ending, adds\n"
              "nothing. A protocol any line of which does not fit is refused whole, with its file and\n"
              "line, and the command exits with 1. The rows carry this computer's name as their\n"
              "workstation (--workstation: another), so that verify looks for their files in this\n"
              "output folder.\n")}},
        {QStringLiteral("items"),
         {QStringLiteral(
              "kevo-admin items [--from DATE] [--to DATE] [--language kz|ru] [--subject KEY] [--csv "
              "FILE | --pdf FILE] [--bank-set N] [--lang FILE] [--site FILE] [--output DIR]\n"),
          "adminHelpItems",
          QStringLiteral(
              "What the questions say: per question (and test language) its answers, facility (the share\n"
              "answered right), discrimination (the corrected point-biserial correlation with the rest of\n"
              "the subject's score), how often each answer was chosen and the mean rest-of-subject score\n"
              "of those who chose it, and its flags: too hard (facility below 20 %), too easy\n"
              "(above 95 %), does not discriminate (below 0.15), the key may be wrong (a negative\n"
              "discrimination, or a distractor whose choosers score higher than the key's; one-sided\n"
              "tests at 1 % over all of a question's tests), too few answers to judge (fewer than 30).\n"
              "Without a period it reads the register's running sums at once; with --from or\n"
              "--to it recomputes them from the answers of the sittings that started in the period.\n"
              "--bank-set N keeps the sittings drawn from version N of the office's signed bank set\n"
              "(recomputed from their answers, as with a period).\n"
              "--subject takes a subject's key (konst, pravoohr, ovd, korrup, kodeks, logic). Prints the\n"
              "report; --csv writes it as CSV, --pdf as a PDF with a legend and one section per subject,\n"
              "flagged questions first with their answers' texts (from the installation's banks) and a\n"
              "chart of their answers. Texts in the office's language.\n")}},
        {QStringLiteral("rebuild-items"),
         {QStringLiteral("kevo-admin rebuild-items [--lang FILE] [--site FILE] [--output DIR]\n"),
          "adminHelpRebuildItems",
          QStringLiteral(
              "Recomputes the item statistics' running sums from the answers in the register, in one\n"
              "transaction; the figures are the same unless the sums were damaged.\n")}},
        {QStringLiteral("report"),
         {QStringLiteral("kevo-admin report --from DATE --to DATE FILE.pdf [--lang FILE] [--site FILE] "
                         "[--output DIR]\n"),
          "adminHelpReport",
          QStringLiteral(
              "Writes a one-page summary for the personnel office: the unit ([office] unit=), sittings\n"
              "passed, failed and not finished, the logic test's results (it has no verdict), bar charts\n"
              "of the pass rate per subject and per rank, and a line for the head's signature, in the\n"
              "office's language ([office] language=).\n")}},
    };
    return help;
}

// One buffered stream serves the whole program. Text may stay in its buffer until it is flushed,
// and main does that after the command has returned, so an exit that bypasses main's end could
// lose output.
QTextStream& out()
{
    // A second QTextStream on stdout would have a buffer of its own, and the lines of the two
    // could come out in the wrong order. The static keeps every caller on the same buffer.
    static QTextStream stream(stdout);
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

QTextStream& err()
{
    // This buffer is separate from the one of out(), so messages and results appear in the order
    // of the flushes, not of the writes. usageError and ImportProgress flush at once; what the
    // others write waits for main.
    static QTextStream stream(stderr);
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

// The commands, as a wrong one lists them.
QString commandNames()
{
    return QStringLiteral("list, export, verify, import, report, items, rebuild-items, set-password, room, "
                          "release");
}

// What parse makes of the words after the command. The command itself is filled in by run
// beforehand, because the message about an unknown option names it.
struct Options
{
    QString command;
    QStringList positional;
    // Keyed by the option as typed, dashes included (\"--from\"). A repeated option overwrites the
    // earlier value, so the last one counts. An absent key means the option was not given.
    QHash<QString, QString> values;
    bool help = false;
};

// The installation's files (the language file, the site file over it, the output folder), the
// office's texts, and the register once it is opened.
struct Context
{
    // The members are held by pointer, so moving a Context leaves the objects where they are and
    // references to them stay valid. It also means a Context can be moved but not copied.
    std::unique_ptr<LanguageFile> languageFile;
    std::unique_ptr<SiteSettings> settings;
    QString outputDir;
    std::unique_ptr<AdminTexts> texts;
    // Null until openRegister has run. The command functions and registerFailure dereference it
    // without asking, so none of them may be called before that.
    std::unique_ptr<SittingRegister> reg;
    // The corrected results of the rows read (the latest per sitting), and the rows' own verdicts.
    QHash<QString, CorrectedResult> corrected;
    // An entry exists for a corrected row among those read. Its value may itself be empty: the row
    // was corrected but had no verdict before. A missing entry therefore does not mean the same as
    // an empty verdict.
    QHash<QString, std::optional<bool>> originalPassed;
};

// Puts the current (corrected) results into the rows, keeping what they replace.
bool takeCurrentResults(Context& c, QList<SittingRow>& rows)
{
    // The results are asked for without a period or name filter, so c.corrected can hold sittings
    // that are not among the rows. Whoever counts corrected rows has to go through the rows, as
    // runReport does.
    const std::optional<QHash<QString, CorrectedResult>> current = c.reg->currentResults();
    if (!current)
        return false;
    c.corrected = *current;
    // The old verdicts must be saved before applyCurrentResults changes the rows; afterwards
    // row.passed is the corrected verdict and the original could no longer be exported. Calling
    // this twice on the same rows would store the corrected verdict as the original.
    for (const SittingRow& row : rows) {
        if (c.corrected.contains(row.sittingId))
            c.originalPassed.insert(row.sittingId, row.passed);
    }
    applyCurrentResults(rows, c.corrected);
    return true;
}


// Reads the installation the options name (--lang, --site, --output); the register is not opened.
Context openInstallation(const Options& options)
{
    // Without --lang the language file is the one beside the program. The site file in turn
    // defaults to the one belonging to whichever language file was chosen, so --lang alone moves
    // both, while --site replaces the site file only.
    Context c;
    const QString languagePath = options.values.value(
        QStringLiteral("--lang"), joinPath(programFolder(), QStringLiteral("lang/lang.ini")));
    c.languageFile = std::make_unique<LanguageFile>(languagePath);
    c.settings = std::make_unique<SiteSettings>(
        languagePath, options.values.value(QStringLiteral("--site"), siteFileOfLanguageFile(languagePath)));
    // The settings are asked for the folder only when --output is missing, so a folder given on
    // the command line wins over both files.
    c.outputDir = options.values.contains(QStringLiteral("--output"))
                      ? options.values.value(QStringLiteral("--output"))
                      : OutputDir(*c.settings);
    c.texts = std::make_unique<AdminTexts>(*c.settings);
    return c;
}

void openRegister(Context& c)
{
    // The outcome is not checked here. A register that cannot be used shows itself at the first
    // query, whose empty result sends the command to registerFailure.
    c.reg = SittingRegister::open(*c.settings, c.outputDir);
}

// A wrong argument, said in the office's language with what would be right.
int usageError(const AdminTexts& t, const QString& message)
{
    // Returns the exit code so that a caller can report and leave in one statement. The flush puts
    // the message out at once instead of at the end of main.
    err() << "kevo-admin: " << message << "\n" << usageHintText(t, QStringLiteral("kevo-admin")) << "\n";
    err().flush();
    return WrongArguments;
}

// Options take one value each; positional arguments are collected. Gives the first wrong option
// in the office's language (the installation read from the options naming its files), or nothing.
QString parse(const QStringList& args, const QStringList& allowed, Options& options)
{
    // The error is kept as a function, not as a text, because its language depends on --lang and
    // --site, which may stand after the wrong option. In \"list --nam x --site other.ini\" the
    // fault is noted at --nam, the loop goes on to read --site, and only then is the message built
    // with the texts of that installation.
    std::function<QString(const AdminTexts&)> error;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // The loop goes on after --help, so a --lang or --site behind it still decides the
            // language of the help. A --help standing where an option expects its value is taken
            // as that value and does not get here.
            options.help = true;
        } else if (a == QLatin1String("--all") && allowed.contains(a)) {
            // The value is a filler; runVerify asks only whether the key is present. The branch
            // has to come before the general one for \"--\", which would swallow the next word as
            // a value.
            options.values.insert(a, QStringLiteral("yes")); // a flag, without a value
        } else if (a.startsWith(QLatin1String("--"))) {
            // Only the first fault is kept, since later ones are often a consequence of it. The
            // word after an unknown option ends up among the positional arguments, which does no
            // harm because run reports this error before it looks at them.
            if (!allowed.contains(a)) {
                if (!error)
                    error = [a, &options, allowed](const AdminTexts& t) {
                        return unknownOptionText(t, a, options.command, allowed);
                    };
                continue;
            }
            // Reached when the option is the last word. Without this test the read of args[++i]
            // below would go past the end of the list.
            if (i + 1 >= args.size()) {
                if (!error)
                    error = [a](const AdminTexts& t) { return needsValueText(t, a); };
                continue;
            }
            // The next word is taken whatever it looks like, so \"--name --all\" searches for the
            // text \"--all\". Advancing i keeps the value from being read again as an option or a
            // positional argument.
            options.values.insert(a, args[++i]);
        } else {
            // Words with a single dash, other than -h, land here too. Whether positional arguments
            // are welcome is decided by run: import and report take them, the other commands
            // parsed here refuse them.
            options.positional << a;
        }
    }
    // The lambda for an unknown option refers to options, so it has to be called while that object
    // lives; it is used up here and not handed out. The installation is opened for its texts only,
    // and only when there is something to report.
    return error ? error(*openInstallation(options).texts) : QString();
}

// The options that name the installation's files, wherever they stand: for a wrong argument found
// before the command is known.
Options installationOptions(const QStringList& args)
{
    // A plain search for pairs that needs no list of allowed options, since the command is missing
    // or unknown. --output is passed over because only the texts are wanted. The bound i + 1 skips
    // a --lang standing last without a value.
    Options options;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lang") || args[i] == QLatin1String("--site"))
            options.values.insert(args[i], args[i + 1]);
    }
    return options;
}

bool dateOption(const Options& options, const AdminTexts& t, const QString& name, QDate& date, QString& error)
{
    // An absent option counts as success and leaves the date null, so callers must ask isValid()
    // before they use it. False is kept for a value that was given and is wrong, and error is then
    // filled.
    if (!options.values.contains(name))
        return true;
    // The format is fixed, whatever the locale. A day that does not exist is caught as well:
    // 2026-02-30 gives an invalid date and so the message below.
    date = QDate::fromString(options.values.value(name), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        error = t.text("adminArgNotADate",
                       QStringLiteral("%1: %2 — не дата; дата пишется ГГГГ-ММ-ДД (2026-03-11)"),
                       {name, options.values.value(name)});
        return false;
    }
    return true;
}

// The period of --from and --to (either may be missing); a reversed one is refused.
bool periodOption(const Options& options, const AdminTexts& t, QDate& from, QDate& to, QString& error)
{
    // The dates are read in order and the first wrong one ends the check, so error holds a single
    // message. On false the caller has to use error and leave the dates alone.
    if (!dateOption(options, t, QStringLiteral("--from"), from, error) ||
        !dateOption(options, t, QStringLiteral("--to"), to, error))
        return false;
    // The two are compared only when both were given. Equal dates pass and mean that one day,
    // because the callers move the upper bound to the next midnight.
    if (from.isValid() && to.isValid() && to < from) {
        error = t.text(
            "adminArgReversedPeriod",
            QStringLiteral("период задан наоборот: --to %1 раньше --from %2; поменяйте даты местами"),
            {options.values.value(QStringLiteral("--to")), options.values.value(QStringLiteral("--from"))});
        return false;
    }
    return true;
}

// The workstation whose rows verify and import concern: --workstation, else this computer's name,
// the name its sittings' rows carry.
QString workstationOf(const Options& options)
{
    // Both verify and import go through here, so that rows imported without --workstation carry
    // the very name a later verify on this computer looks for.
    return options.values.value(QStringLiteral("--workstation"), QSysInfo::machineHostName());
}

// The register cannot be used: what is wrong, with which file or server, in the office's language,
// and the rows the workstations have left waiting in the queue.
int registerFailure(const Context& c)
{
    // To be called only after openRegister, since it asks c.reg for its problem. It returns the
    // exit code, so callers can return its result directly.
    const QString& language = c.texts->language();
    err() << "kevo-admin: " << c.reg->problem().problemText(*c.languageFile, language) << "\n";
    // The number of waiting rows and their folder are added only when there are some, so that the
    // reader learns where the sittings not yet in the register lie.
    if (c.reg->queuedCount() > 0)
        err() << "kevo-admin: " << registerWaitingText(*c.languageFile, language, c.reg->queuedCount())
              << " (" << c.reg->queue().folder() << ")\n";
    return Failed;
}

// The rows of a period, with the name filter applied.
std::optional<QList<SittingRow>> selectedRows(Context& c, const Options& options, QString& error)
{
    // An empty result has two causes that the caller must tell apart: with error filled the period
    // was wrong and usageError is due, with error empty the register failed and registerFailure is
    // due. Callers therefore look at error first.
    QDate from, to;
    if (!periodOption(options, *c.texts, from, to, error))
        return std::nullopt;
    // Both bounds are midnights in local time. --to 2026-03-11 becomes the start of 2026-03-12, so
    // that sittings begun in the evening of the 11th still belong to the period. A null QDateTime
    // stands for an open end.
    std::optional<QList<SittingRow>> rows =
        c.reg->sittings(from.isValid() ? from.startOfDay() : QDateTime(),
                        to.isValid() ? to.addDays(1).startOfDay() : QDateTime());
    if (!rows)
        return std::nullopt;
    const QString name = options.values.value(QStringLiteral("--name"));
    if (!name.isEmpty()) {
        QList<SittingRow> kept;
        // The three parts are joined by single blanks before the search, so TEXT may run across
        // them, for example the end of a surname, a blank and the start of a name. An empty part
        // leaves its blank in place.
        for (const SittingRow& row : *rows) {
            const QString full = row.examinee.surname + QLatin1Char(' ') + row.examinee.name +
                                 QLatin1Char(' ') + row.examinee.patronymic;
            if (full.contains(name, Qt::CaseInsensitive))
                kept.append(row);
        }
        rows = kept;
    }
    // Corrections are put in after the name filter, so the original verdicts are saved just for
    // the rows that are returned.
    if (!takeCurrentResults(c, *rows))
        return std::nullopt;
    return rows;
}

QString localTime(const QDateTime& time)
{
    // An invalid time gives an empty text, which leaves the end of an unfinished sitting blank in
    // the CSV. The form, year first and without a zone, also sorts correctly as text.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// released: the supervisor freed the name of this running row (kevo-admin release, the room).
QString outcomeText(const SittingRow& row, bool released, const AdminTexts& t)
{
    // The state is looked at before the verdict, so a running sitting is not shown as one without
    // a result. The released mark matters only in this branch; a finished sitting whose name was
    // once freed is shown by its verdict.
    if (row.state == SittingRow::State::Running)
        return released ? t.text("adminListReleased", QStringLiteral("прервана, имя освобождено"))
                        : t.text("adminListRunning", QStringLiteral("идёт"));
    // A finished row may have no verdict, as rows from imported protocols do. The test must stay
    // before the dereference of row.passed below.
    if (!row.passed)
        return t.text("adminListNoVerdict", QStringLiteral("без итога"));
    return *row.passed ? t.text("adminListPassed", QStringLiteral("прошёл"))
                       : t.text("adminListFailed", QStringLiteral("не прошёл"));
}

// The register is queried for all it needs before the first line is printed, so a failure in any
// of these queries leaves no half list on the standard output.
int runList(Context& c, const Options& options)
{
    QString error;
    const std::optional<QList<SittingRow>> rows = selectedRows(c, options, error);
    if (!error.isEmpty())
        return usageError(*c.texts, error);
    if (!rows)
        return registerFailure(c);
    const std::optional<QList<NameRelease>> releases = RoomRegister(*c.reg).releases();
    if (!releases)
        return registerFailure(c);
    const std::optional<QList<DoubleStart>> doubles = c.reg->doubleStarts();
    // The sitting that held the name may lie outside the chosen period or name filter, so its
    // workstation is looked up among all sittings. That second, larger query is made only when
    // there is a double start; otherwise the rows already read stand in and the search below does
    // not run.
    const std::optional<QList<SittingRow>> all = doubles && !doubles->isEmpty() ? c.reg->sittings() : rows;
    if (!doubles || !all)
        return registerFailure(c);
    QSet<QString> released;
    for (const NameRelease& r : *releases)
        released.insert(r.sittingId);
    // A sitting begun on a name another sitting held: that one's workstation.
    QHash<QString, QString> doubleStartWith;
    for (const DoubleStart& d : *doubles) {
        // The dash stays when the other sitting is not found or its row names no workstation, so
        // the mark of the double start is printed in any case.
        QString other = QStringLiteral("-");
        for (const SittingRow& row : *all) {
            if (row.sittingId == d.otherSittingId && !row.workstation.isEmpty())
                other = row.workstation;
        }
        doubleStartWith.insert(d.sittingId, other);
    }
    for (const SittingRow& row : *rows) {
        // Rank, language and workstation may be empty and are then shown as a dash, which keeps
        // the columns of a line countable. The outcome is the current one; the number of the
        // decision behind it follows in brackets when the row was corrected.
        out() << localTime(row.start) << "  " << row.examinee.surname << ' ' << row.examinee.name << ' '
              << row.examinee.patronymic << "  "
              << (row.examinee.rankText.isEmpty() ? QStringLiteral("-") : row.examinee.rankText) << "  "
              << (row.language.isEmpty() ? QStringLiteral("-") : row.language) << "  "
              << outcomeText(row, released.contains(row.sittingId), *c.texts)
              << (c.corrected.contains(row.sittingId)
                      ? QStringLiteral(" (") +
                            c.texts->text("adminCorrected", QStringLiteral("исправлено решением № %1"))
                                .arg(c.corrected.value(row.sittingId).decisionNumber) +
                            QLatin1Char(')')
                      : QString())
              << "  "
              << (row.workstation.isEmpty() ? QStringLiteral("-") : row.workstation);
        if (doubleStartWith.contains(row.sittingId))
            out() << "  "
                  << c.texts
                         ->text("adminDoubleStart",
                                QStringLiteral("двойной старт: имя уже было занято сдачей на %1"))
                         .replace(QLatin1String("%1"), doubleStartWith.value(row.sittingId));
        out() << "\n";
    }
    out() << c.texts->text("adminListCount", QStringLiteral("Сдач: %1"), {QString::number(rows->size())})
          << "\n";
    return Success;
}

// isText marks values that may come from people or files. Only these get the leading apostrophe,
// so a number such as -1 stays a number. The text =1+1 becomes '=1+1 and, because it now holds an
// apostrophe, is written as \"'=1+1\" in quotes.
QString csvField(const QString& value, bool isText)
{
    QString v = value;
    // This step has to come before the quoting; done afterwards, it would see the opening quote as
    // the first character and leave the formula sign as it is.
    if (isText && !v.isEmpty() &&
        (v[0] == QLatin1Char('=') || v[0] == QLatin1Char('+') || v[0] == QLatin1Char('-') ||
         v[0] == QLatin1Char('@')))
        v.prepend(QLatin1Char('\''));
    // Quotes inside a value are doubled and the whole is put in quotes: a \"b\" becomes \"a
    // \"\"b\"\"\". The semicolon is included although commas separate the fields, because
    // spreadsheet programs in some locales split at semicolons.
    if (v.contains(QLatin1Char('"')) || v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('\n')) ||
        v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\'')) || v.contains(QLatin1Char(';')))
        v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return v;
}

int runExport(Context& c, const Options& options)
{
    // run has already refused an export without a path, so it is not empty here.
    const QString path = options.values.value(QStringLiteral("--csv"));
    QString error;
    const std::optional<QList<SittingRow>> rows = selectedRows(c, options, error);
    if (!error.isEmpty())
        return usageError(*c.texts, error);
    if (!rows)
        return registerFailure(c);
    // A sitting begun on a name another sitting held: that one's id.
    const std::optional<QList<DoubleStart>> doubles = c.reg->doubleStarts();
    // Unlike the list, the export names the other sitting by its id, which the first column also
    // carries, so no second query for workstations is needed.
    if (!doubles)
        return registerFailure(c);
    QHash<QString, QString> doubleStartWith;
    for (const DoubleStart& d : *doubles)
        doubleStartWith.insert(d.sittingId, d.otherSittingId);

    // The header in the office's language; a subject's columns carry its key.
    const AdminTexts& w = *c.texts;
    // The order here must match the order of the calls to t and n in the row loop below; nothing
    // checks it. There are 14 columns before the subjects, 4 for each subject and 11 after them,
    // so six subjects make 49 columns.
    QStringList header = {w.text("adminCsvSittingId", QStringLiteral("сдача")),
                          w.text("adminCsvState", QStringLiteral("состояние")),
                          w.text("adminCsvSurname", QStringLiteral("фамилия")),
                          w.text("adminCsvName", QStringLiteral("имя")),
                          w.text("adminCsvPatronymic", QStringLiteral("отчество")),
                          w.text("adminCsvPosition", QStringLiteral("должность")),
                          w.text("adminCsvRank", QStringLiteral("звание")),
                          w.text("adminCsvRankIndex", QStringLiteral("номер звания")),
                          w.text("adminCsvLanguage", QStringLiteral("язык")),
                          w.text("adminCsvWorkstation", QStringLiteral("рабочее место")),
                          w.text("adminCsvProgramVersion", QStringLiteral("версия программы")),
                          w.text("adminCsvStart", QStringLiteral("начало")),
                          w.text("adminCsvEnd", QStringLiteral("окончание")),
                          w.text("adminCsvInterruptions", QStringLiteral("перерывы"))};
    // Within this loop c is a subject and hides the context of the same name; the texts are
    // reached through w.
    for (const Category& c : categories()) {
        header << w.text("adminCsvQuestions", QStringLiteral("%1: вопросов"), {c.key})
               << w.text("adminCsvCorrect", QStringLiteral("%1: верных"), {c.key})
               << w.text("adminCsvPercent", QStringLiteral("%1: процент"), {c.key})
               << w.text("adminCsvVerdict", QStringLiteral("%1: итог"), {c.key});
    }
    header << w.text("adminCsvPassed", QStringLiteral("прошёл"))
           << w.text("adminCsvSheetFile", QStringLiteral("файл листа"))
           << w.text("adminCsvSheetSha256", QStringLiteral("SHA-256 листа"))
           << w.text("adminCsvProtocolFile", QStringLiteral("файл протокола"))
           << w.text("adminCsvProtocolSha256", QStringLiteral("SHA-256 протокола"))
           << w.text("adminCsvJournalLastHash", QStringLiteral("последний хеш журнала"))
           << w.text("adminCsvImported", QStringLiteral("из протокола"))
           << w.text("adminCsvBankSet", QStringLiteral("набор банков"))
           << w.text("adminCsvCorrectedBy", QStringLiteral("исправлено решением"))
           << w.text("adminCsvOriginalPassed", QStringLiteral("прошёл до исправления"))
           << w.text("adminCsvDoubleStart", QStringLiteral("двойной старт: имя держала сдача"));
    // The headings come from the language file and may hold a comma or a quote, so they get the
    // same treatment as the cells.
    for (QString& name : header)
        name = csvField(name, true);

    // Lines end with CR LF, the last one too. The file is put together in memory and written in
    // one go at the end.
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const SittingRow& row : *rows) {
        QStringList f;
        // t is for values that are text, n for numbers, times, hashes and flags that the program
        // forms itself. A value of free text passed to n would lose the protection against
        // formulas.
        const auto t = [&f](const QString& v) { f << csvField(v, true); };
        const auto n = [&f](const QString& v) { f << csvField(v, false); };
        t(row.sittingId);
        t(row.state == SittingRow::State::Finished ? w.text("adminCsvFinished", QStringLiteral("завершена"))
                                                   : w.text("adminCsvRunning", QStringLiteral("идёт")));
        t(row.examinee.surname);
        t(row.examinee.name);
        t(row.examinee.patronymic);
        t(row.examinee.position);
        t(row.examinee.rankText);
        n(QString::number(row.examinee.rankIndex));
        t(row.language);
        t(row.workstation);
        t(row.programVersion);
        n(localTime(row.start));
        n(localTime(row.end));
        t(row.interruptions);
        // The arrays of a row are indexed by a subject's place in categories(), the same order
        // that the heading loop follows. Reordering one of them alone would put figures under the
        // wrong subject.
        for (size_t i = 0; i < categories().size(); ++i) {
            n(QString::number(row.questions[i]));
            n(QString::number(row.correct[i]));
            // Up to 15 significant digits without trailing zeros: 80 is written as 80, two thirds
            // as 66.6666666666667. QString::number uses a point whatever the locale, so the
            // decimal sign cannot clash with the separating comma.
            n(QString::number(row.percent[i], 'g', 15));
            t(row.verdict[i]);
        }
        // Three states are kept apart: 1 passed, 0 failed, and an empty cell for a row without a
        // verdict.
        n(row.passed ? (*row.passed ? QStringLiteral("1") : QStringLiteral("0")) : QString());
        t(row.sheetFile);
        n(row.sheetSha256);
        t(row.protocolFile);
        n(row.protocolSha256);
        n(row.journalLastHash);
        n(row.imported ? QStringLiteral("1") : QStringLiteral("0"));
        t(row.bankSet);
        // The figures above are the current ones; a corrected row names its decision and keeps
        // its original verdict here.
        const bool corrected = c.corrected.contains(row.sittingId);
        n(corrected ? QString::number(c.corrected.value(row.sittingId).decisionNumber) : QString());
        // For a row without a correction the original verdict is the current one, so this column
        // repeats the earlier one instead of staying empty. For a corrected row it comes from what
        // takeCurrentResults saved.
        const std::optional<bool> original = corrected ? c.originalPassed.value(row.sittingId) : row.passed;
        n(original ? (*original ? QStringLiteral("1") : QStringLiteral("0")) : QString());
        t(doubleStartWith.value(row.sittingId));
        text += f.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // QSaveFile writes beside the target and puts the result in its place only at commit(). When
    // opening, writing or committing fails, a file already at the path keeps its old content.
    QSaveFile file(path);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // The order of the conditions is the order of the work, and the first failure ends it. A short
    // write counts as a failure, so a truncated export does not replace the target.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err() << "kevo-admin: "
              << c.texts->text("adminNotWritten", QStringLiteral("не удалось записать %1: %2"),
                               {path, systemErrorText(c.languageFile.get(), c.texts->language(), file)})
              << "\n";
        return Failed;
    }
    out() << c.texts->text("adminExportWritten", QStringLiteral("Записано сдач: %1 в %2"),
                           {QString::number(rows->size()), path})
          << "\n";
    return Success;
}

int runVerify(Context& c, const Options& options)
{
    // All rows are read even when one workstation is checked, because the message at the end also
    // tells how many rows belong to the others.
    const std::optional<QList<SittingRow>> rows = c.reg->sittings();
    if (!rows)
        return registerFailure(c);
    const bool all = options.values.contains(QStringLiteral("--all"));
    // The corrected sheets and protocols are checked like the originals, as rows of their own.
    const std::optional<QList<CorrectedResult>> corrections = c.reg->corrections();
    if (!corrections)
        return registerFailure(c);
    QList<SittingRow> withCorrected = *rows;
    QHash<QString, qsizetype> rowOf;
    for (qsizetype i = 0; i < rows->size(); ++i)
        rowOf.insert(rows->at(i).sittingId, i);
    for (const CorrectedResult& r : *corrections) {
        // The copy of the original row gives the correction its workstation, so its files are
        // checked on the same terms as the original's. If the sitting is not found, index -1 makes
        // value() return an empty row instead of failing.
        SittingRow files = rows->value(rowOf.value(r.sittingId, -1));
        // The decision's id is appended so that the correction does not share an id with the
        // original, and two corrections of one sitting stay apart as well.
        files.sittingId = r.sittingId + QLatin1Char('/') + r.decisionId;
        files.sheetFile = r.sheetFile;
        files.sheetSha256 = r.sheetSha256;
        files.protocolFile = r.protocolFile;
        files.protocolSha256 = r.protocolSha256;
        withCorrected << files;
    }
    // An empty workstation name is how --all is passed on. Otherwise the name from workstationOf
    // limits the comparison to the rows of one workstation.
    const VerifyFindings f = verifyOutputFolder(withCorrected, c.outputDir, all ? QString() : workstationOf(options));
    const AdminTexts& t = *c.texts;
    for (const QString& p : f.missing)
        out() << t.text("adminVerifyMissing", QStringLiteral("нет файла: %1"), {p}) << "\n";
    for (const QString& p : f.changed)
        out() << t.text("adminVerifyChanged", QStringLiteral("изменён: %1"), {p}) << "\n";
    for (const QString& p : f.withoutRow)
        out() << t.text("adminVerifyWithoutRow", QStringLiteral("нет записи в реестре: %1"), {p}) << "\n";
    out() << t.text("adminVerifyCounts",
                    QStringLiteral("Проверено файлов: %1; нет: %2, изменено: %3, без записи: %4"),
                    {QString::number(f.checked), QString::number(f.missing.size()),
                     QString::number(f.changed.size()), QString::number(f.withoutRow.size())})
          << "\n";
    if (!all)
        out() << c.texts
                     ->text("adminVerifyOthers",
                            QStringLiteral(
                                "Записей других рабочих мест: %1 (их файлы не проверялись; общую папку "
                                "всех рабочих мест проверяет kevo-admin verify --all)."))
                     .arg(f.otherWorkstations)
              << "\n";
    // The status follows the findings, not the number of files: rows of other workstations are
    // mentioned above but do not count as a failure.
    return f.clean() ? Success : Failed;
}

// The progress of an import of many files, on the standard error: every tenth of them.
class ImportProgress
{
public:
    // Keeps a reference to the texts, which must outlive the object. In runImport they belong to
    // the context and do.
    ImportProgress(qsizetype total, const AdminTexts& texts) : m_total(total), m_texts(texts) {}
    void read(qsizetype done)
    {
        // Writes when done enters a new tenth. With 250 files, 24 * 10 / 250 is 0 and 25 * 10 /
        // 250 is 1, so the 25th gives a line with 10 %. The test against kMany comes first and
        // also keeps a total of 0 from being divided by.
        if (m_total < kMany || done * 10 / m_total == (done - 1) * 10 / m_total)
            return;
        err() << "kevo-admin: "
              << m_texts.text(
                     "adminImportProgress", QStringLiteral("прочитано протоколов: %1 из %2 (%3 %)"),
                     {QString::number(done), QString::number(m_total), QString::number(done * 100 / m_total)})
              << "\n";
        // Flushed line by line; otherwise the progress would sit in the buffer and appear together
        // at the end of the import.
        err().flush();
    }

private:
    static constexpr qsizetype kMany = 200;
    qsizetype m_total;
    const AdminTexts& m_texts;
};

// Works in three passes: all files are read, the sets of known sittings are built from the
// register, and then each reading is accepted, counted as known or refused. Nothing is entered
// until the last pass is over, and then in a single insertRows call.
int runImport(Context& c, const Options& options)
{
    const AdminTexts& t = *c.texts;
    QStringList files;
    const QStringList sources = options.positional.isEmpty()
                                    ? QStringList{joinPath(c.outputDir, QStringLiteral("appel"))}
                                    : options.positional;
    // A folder gives its .txt files in any letter case, without going into subfolders. A file
    // named directly is taken whatever its ending. A source that does not exist ends the command
    // before anything is read, with status 2, even if it is the default folder appel.
    for (const QString& source : sources) {
        const QFileInfo info(source);
        if (info.isDir()) {
            QStringList names = QDir(source).entryList({QStringLiteral("*.[tT][xX][tT]")}, QDir::Files);
            // The order matters when a folder holds two copies of one sitting: the first is
            // entered and the later one counts as known.
            names.sort();
            for (const QString& name : names)
                files << joinPath(source, name);
        } else if (info.isFile()) {
            files << source;
        } else {
            return usageError(
                t, t.text("adminArgNoSource", QStringLiteral("нет такого файла или папки: %1"), {source}));
        }
    }
    const std::optional<QList<SittingRow>> existing = c.reg->sittings();
    if (!existing)
        return registerFailure(c);

    // Every file read first: a sitting is known by its content, and a row of the register by its
    // protocol's bytes, whichever copy of the protocol it was made from.
    struct Read
    {
        QString path;
        ProtocolReading reading;
    };
    // Readings are all kept until the end, because the content of a protocol read late in the list
    // may be needed to recognise a row of the register in the pass below.
    QList<Read> readings;
    QHash<QString, QString> contentOfBytes; // protocol SHA-256 -> content identity
    // A corrected protocol (beside its original, after a decision on a question) is no sitting of
    // its own: it is left out before it is read.
    const std::optional<QList<CorrectedResult>> corrections = c.reg->corrections();
    if (!corrections)
        return registerFailure(c);
    QSet<QString> correctedBytes;
    for (const CorrectedResult& r : *corrections)
        correctedBytes.insert(r.protocolSha256);
    // Hashing every file costs a read of its own, so it is skipped when the register holds no
    // corrections. The files are taken out before the progress is set up, so its total counts only
    // what is really read.
    if (!correctedBytes.isEmpty())
        files.removeIf([&](const QString& path) { return correctedBytes.contains(fileSha256(path)); });
    ImportProgress progress(files.size(), t);
    for (const QString& path : files) {
        // A refused file also stays in the list with its outcome, and its message is given in the
        // last pass. Only a reading that yielded a row can tell the content behind its bytes.
        Read r{path, readProtocol(path, c.outputDir, *c.settings)};
        if (r.reading.row)
            contentOfBytes.insert(r.reading.row->protocolSha256, r.reading.contentId);
        readings << r;
        progress.read(readings.size());
    }
    // A sitting as its row and its protocol both tell it: the examinee and the start and end, to
    // the second.
    const auto examineeAndTimes = [](const SittingRow& row) {
        // Whole seconds are compared, so a register row that also holds fractions still matches:
        // 10:00:05.700 and 10:00:05 give the same key. The names go through sittingKey first.
        return sittingKey(row.examinee.surname, row.examinee.name, row.examinee.patronymic) +
               QLatin1Char('@') + QString::number(row.start.toSecsSinceEpoch()) + QLatin1Char('-') +
               QString::number(row.end.toSecsSinceEpoch());
    };
    // Four ways to recognise a sitting, each covering what the others may miss: its id, its
    // content, the exact bytes of its protocol, and the examinee with the times. A match in any
    // one of them is enough to leave a protocol out.
    QSet<QString> knownIds;      // sitting ids in the register
    QSet<QString> knownContents; // content identities of the register's protocols
    QSet<QString> knownBytes;    // protocol hashes in the register
    QSet<QString> knownSittings; // examinee and times of the finished rows
    for (const SittingRow& row : *existing) {
        knownIds.insert(row.sittingId);
        // Only finished rows with both times are entered. A row still running has no end to
        // compare, so it could not be matched to a protocol by its times.
        if (row.state == SittingRow::State::Finished && row.start.isValid() && row.end.isValid())
            knownSittings.insert(examineeAndTimes(row));
        if (row.protocolSha256.isEmpty())
            continue;
        knownBytes.insert(row.protocolSha256);
        // A row entered before sittings were known by their content (an earlier import, or the
        // workstation's own): its content is that of its protocol, when a copy is at hand.
        auto content = contentOfBytes.constFind(row.protocolSha256);
        // Needed when the import reads a re-encoded copy from another folder: its bytes differ
        // from the row's hash, so the row's content has to come from the original in appel/. That
        // file is used only if its hash still equals the row's; a changed file would speak for
        // some other content.
        if (content == contentOfBytes.constEnd() && !row.protocolFile.isEmpty()) {
            const QString own = joinPath(joinPath(c.outputDir, QStringLiteral("appel")), row.protocolFile);
            if (QFileInfo(own).isFile() && fileSha256(own) == row.protocolSha256) {
                const ProtocolReading r = readProtocol(own, c.outputDir, *c.settings);
                if (r.row)
                    content = contentOfBytes.insert(row.protocolSha256, r.contentId);
            }
        }
        if (content != contentOfBytes.constEnd())
            knownContents.insert(*content);
    }

    QList<SittingRow> rows;
    int notProtocols = 0, refused = 0, known = 0;
    for (Read& r : readings) {
        const ProtocolReading& reading = r.reading;
        // The break leaves just the switch and goes on to the row below; the continue statements
        // move on to the next file. A new outcome must do one or the other deliberately, since the
        // code after the switch dereferences reading.row.
        switch (reading.outcome) {
        case ProtocolReading::Outcome::Read:
            break;
        case ProtocolReading::Outcome::NotAProtocol:
            err() << "kevo-admin: "
                  << t.text("adminImportNotProtocol", QStringLiteral("не протокол: %1"), {r.path}) << "\n";
            // A file that is no protocol at all is reported but does not change the exit status,
            // so a folder may hold other text files. Unreadable and damaged ones count as refused
            // and make the command end with 1.
            ++notProtocols;
            continue;
        case ProtocolReading::Outcome::Unreadable:
            err() << "kevo-admin: "
                  << t.text("adminImportUnreadable", QStringLiteral("%1: файл не читается, не перенесён: %2"),
                            {r.path, reading.detail})
                  << "\n";
            ++refused;
            continue;
        case ProtocolReading::Outcome::Damaged:
            // File and line are written as path:line. The reason comes from the reader as a key, a
            // wording and values, and is turned into the office's language only here.
            err() << "kevo-admin: "
                  << t.text("adminImportDamaged",
                            QStringLiteral("%1:%2: протокол повреждён и не перенесён: %3"),
                            {r.path, QString::number(reading.line),
                             t.text(reading.reasonKey, reading.reasonWording, reading.reasonValues)})
                  << "\n";
            ++refused;
            continue;
        }
        SittingRow& row = *r.reading.row;
        row.workstation = workstationOf(options);
        // These sets also hold the sittings accepted earlier in this run, so two copies of one
        // protocol among the files lead to one row. The second is counted as already known.
        if (knownIds.contains(row.sittingId) || knownBytes.contains(row.protocolSha256) ||
            knownContents.contains(r.reading.contentId) || knownSittings.contains(examineeAndTimes(row))) {
            ++known;
            continue;
        }
        // Must be done for each accepted row before the next file is looked at. The bytes need no
        // entry of their own, since an identical file has the same content identity.
        knownIds.insert(row.sittingId);
        knownContents.insert(r.reading.contentId);
        knownSittings.insert(examineeAndTimes(row));
        rows.append(row);
    }
    // insertRows tells how many rows it really entered, which may be fewer than it was given. An
    // empty result means that the register failed.
    const std::optional<int> entered = c.reg->insertRows(rows);
    if (!entered)
        return registerFailure(c);
    // Rows offered but not entered are counted as already in the register. With 3 known
    // beforehand, 7 offered and 6 entered, the message says 6 entered and 3 + 7 - 6 = 4 already
    // there.
    out() << t.text(
                 "adminImportDone",
                 QStringLiteral(
                     "Перенесено: %1; уже в реестре: %2; не протоколы: %3; повреждены и не перенесены: %4"),
                 {QString::number(*entered), QString::number(known + rows.size() - *entered),
                  QString::number(notProtocols), QString::number(refused)})
          << "\n";
    return refused > 0 ? Failed : Success;
}

int runReport(Context& c, const Options& options)
{
    QString error;
    QDate from, to;
    if (!periodOption(options, *c.texts, from, to, error))
        return usageError(*c.texts, error);
    // The summary needs both ends of the period, unlike list and export, and exactly one file
    // name. run lets positional arguments through for report, so their number is checked here.
    if (!from.isValid() || !to.isValid() || options.positional.size() != 1)
        return usageError(*c.texts,
                          c.texts->text("adminArgReportNeeds",
                                        QStringLiteral("report требует --from ДАТА --to ДАТА ФАЙЛ.pdf")));
    // The upper bound is the midnight after --to, as in selectedRows, so that the last day counts
    // in full.
    std::optional<QList<SittingRow>> rows = c.reg->sittings(from.startOfDay(), to.addDays(1).startOfDay());
    if (!rows || !takeCurrentResults(c, *rows))
        return registerFailure(c);
    // Taken after takeCurrentResults, so passed and failed follow the corrected verdicts and not
    // those first recorded.
    const SummaryFigures figures = SummaryFigures::of(*rows);
    QStringList messages;
    QByteArray pdf;
    try {
        // The PDF is drawn completely in memory before the target is opened. If drawing throws,
        // the command reports it and an existing file at the path is left as it was.
        pdf = renderSheetPdf(summaryLayout(figures, from, to, *c.texts), ReportVariables(ResultSheetData{}),
                             summaryTitle(*c.texts), programFolder(), messages);
    } catch (const std::exception&) {
        err() << "kevo-admin: "
              << c.texts->text("adminReportNotDrawn", QStringLiteral("не удалось нарисовать сводку")) << "\n";
        return Failed;
    }
    const QString path = options.positional.first();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        err() << "kevo-admin: "
              << c.texts->text("adminNotWritten", QStringLiteral("не удалось записать %1: %2"),
                               {path, systemErrorText(c.languageFile.get(), c.texts->language(), file)})
              << "\n";
        return Failed;
    }
    out() << c.texts->text("adminReportWritten",
                           QStringLiteral("Сдач: %1, прошли: %2, не прошли: %3; сводка: %4"),
                           {QString::number(figures.sittings), QString::number(figures.passed),
                            QString::number(figures.failed), path})
          << "\n";
    if (!c.corrected.isEmpty()) {
        int corrected = 0;
        // c.corrected covers the whole register, so its size would be too high for a period.
        // Counting over the rows gives the corrected sittings within this summary, and the line is
        // left out when there are none.
        for (const SittingRow& row : *rows)
            corrected += int(c.corrected.contains(row.sittingId));
        if (corrected > 0)
            out() << c.texts
                         ->text("adminReportCorrected",
                                QStringLiteral("Из них с исправленным результатом (по решениям о вопросах): %1."))
                         .arg(corrected)
                  << "\n";
    }
    return Success;
}

// The installation whose banks hold the items' questions: the one of the language file (--lang,
// else lang/lang.ini beside the program) when it lies in a folder named lang, else the program's.
QString installationOf(const Options& options)
{
    // For /opt/kevo/lang/lang.ini the folder is /opt/kevo/lang; its name is lang, so the result is
    // /opt/kevo. For a language file in /home/office the folder's name is office, and the
    // program's own folder is used. A relative path is resolved against the current folder.
    const QFileInfo languageFolder(
        QFileInfo(options.values.value(QStringLiteral("--lang"),
                                       joinPath(programFolder(), QStringLiteral("lang/lang.ini"))))
            .absolutePath());
    return languageFolder.fileName().compare(QLatin1String("lang"), Qt::CaseInsensitive) == 0
               ? languageFolder.absolutePath()
               : programFolder();
}

// The items PDF with what it says of itself: the sittings' number and period, the date, and the
// questions' texts from the banks of the installation the language file belongs to (the folder
// that holds its lang/), else of this program's.
QByteArray itemsPdfOf(Context& c, const Options& options, const ItemQuery& query,
                      const QList<ItemAnalysis>& items, const ItemThresholds& limits, const QString& heading)
{
    // The number of sittings is derived from the items by sittingsOf, while the first and last day
    // come from the register for the same query. Without a span the two dates stay null.
    ItemsReportFacts facts;
    facts.heading = heading;
    facts.sittings = sittingsOf(items);
    facts.made = QDateTime::currentDateTime();
    if (const auto span = c.reg->itemSittingSpan(query)) {
        // Converted to local time before the day is taken; near midnight the date in another zone
        // could be a different one.
        facts.first = span->first.toLocalTime().date();
        facts.last = span->second.toLocalTime().date();
    }
    facts.questionTexts = questionTextsFromBanks(installationOf(options), items);
    return itemsPdf(items, *c.texts, limits, facts);
}

int runItems(Context& c, const Options& options)
{
    QString error;
    QDate from, to;
    if (!periodOption(options, *c.texts, from, to, error))
        return usageError(*c.texts, error);
    // A default-constructed field leaves that condition open. The query is kept whole, because the
    // PDF needs it again to ask for the span of the same sittings.
    ItemQuery query;
    query.from = from.isValid() ? from.startOfDay() : QDateTime();
    query.to = to.isValid() ? to.addDays(1).startOfDay() : QDateTime();
    query.language = options.values.value(QStringLiteral("--language"));
    query.subject = options.values.value(QStringLiteral("--subject"));
    query.bankSet = options.values.value(QStringLiteral("--bank-set"));
    // Language and subject are checked before the register is queried. A misspelt value would
    // otherwise look like a period without questions instead of a wrong argument.
    if (!query.language.isEmpty() && query.language != QLatin1String("kz") &&
        query.language != QLatin1String("ru"))
        return usageError(*c.texts, languageArgumentText(*c.texts, query.language));
    if (!query.subject.isEmpty() && !categoryByKey(query.subject)) {
        QStringList keys;
        for (const Category& category : categories())
            keys << category.key;
        return usageError(*c.texts, c.texts->text("adminArgSubject",
                                                  QStringLiteral("--subject: нет предмета %1; предметы: %2"),
                                                  {query.subject, keys.join(QStringLiteral(", "))}));
    }
    const QString csv = options.values.value(QStringLiteral("--csv"));
    const QString pdf = options.values.value(QStringLiteral("--pdf"));
    if (!csv.isEmpty() && !pdf.isEmpty())
        return usageError(
            *c.texts,
            c.texts->text("adminArgCsvOrPdf", QStringLiteral("items пишет --csv или --pdf, не оба сразу")));

    const std::optional<QList<ItemSums>> sums = c.reg->itemSums(query);
    if (!sums)
        return registerFailure(c);
    // The same thresholds go to the analysis and to whichever form of the report is written, so
    // that the flags and the limits shown with them agree.
    const ItemThresholds limits;
    const QList<ItemAnalysis> items = analyseItems(*sums, limits);
    const AdminTexts& t = *c.texts;
    QStringList heading;
    // An open end is shown as an ellipsis: with only --from 2026-03-11 the heading runs from
    // 11.03.2026 to … .
    heading << (from.isValid() || to.isValid()
                    ? t.text("adminItemsPeriod", QStringLiteral("сдачи с %1 по %2 (пересчитано по ответам)"))
                          .arg(from.isValid() ? from.toString(QStringLiteral("dd.MM.yyyy"))
                                              : QStringLiteral("…"),
                               to.isValid() ? to.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("…"))
                    : t.text("adminItemsAll", QStringLiteral("все сдачи в реестре")));
    if (!query.language.isEmpty())
        heading << t.text("adminItemsLanguage", QStringLiteral("язык теста: %1")).arg(query.language);
    if (!query.bankSet.isEmpty())
        heading << t.text("adminItemsBankSet", QStringLiteral("набор банков: версия %1")).arg(query.bankSet);
    const qsizetype flagged =
        std::count_if(items.begin(), items.end(), [](const ItemAnalysis& a) { return a.flagged(); });
    const QString summary = t.text("adminItemsSummary", QStringLiteral("Вопросов: %1, отмечено: %2 (%3)."))
                                .arg(items.size())
                                .arg(flagged)
                                .arg(heading.join(QStringLiteral(", ")));

    QByteArray bytes;
    // Empty when neither option was given, which sends the report to the terminal. Since both
    // together were refused above, at most one of the two is set.
    QString path = csv.isEmpty() ? pdf : csv;
    if (!csv.isEmpty())
        bytes = itemsCsv(items, t, limits);
    else if (!pdf.isEmpty())
        bytes = itemsPdfOf(c, options, query, items, limits, heading.join(QStringLiteral(", ")));
    if (path.isEmpty()) {
        // The banks are read for the terminal too, for the number of each question in its bank.
        // The report is already written to the stream when the decisions are asked for, so a
        // failure there comes after it.
        out() << itemsText(items, t, limits, questionTextsFromBanks(installationOf(options), items)) << summary
              << "\n";
        // The office's decisions in force on these questions (kevo-admin decide).
        const std::optional<QList<QuestionDecision>> decisions = c.reg->decisions();
        if (!decisions)
            return registerFailure(c);
        const DecisionsInForce inForce = decisionsInForce(*decisions);
        for (const ItemAnalysis& a : items) {
            // Questions without a decision in force are passed over, so the lines below the
            // summary concern decided questions only, in the order of the report.
            const auto d = inForce.constFind(a.sums.questionId);
            if (d == inForce.cend())
                continue;
            for (const QuestionDecision& recorded : *decisions) {
                // One decision can name several questions, so its whole list is searched for this
                // question's identity.
                const bool names = std::any_of(recorded.questions.begin(), recorded.questions.end(),
                                               [&](const auto& q) { return q.questionId == a.sums.questionId; });
                if (names && recorded.kind == d->kind)
                    out() << t.text("adminItemsDecided", QStringLiteral("%1: решение № %2 от %3: %4."))
                                 .arg(a.sums.questionId.left(12), QString::number(recorded.number),
                                      recorded.date.toString(QStringLiteral("dd.MM.yyyy")),
                                      decisionText(recorded, *c.languageFile, t.language()))
                          << "\n";
            }
        }
        return Success;
    }
    QSaveFile file(path);
    // An empty result means that the PDF could not be painted. It is tested first, so the target
    // is not even opened and the message names the PDF instead of a file error.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        err() << "kevo-admin: "
              << t.text("adminItemsNotWritten", QStringLiteral("отчёт о вопросах не записан в %1: %2"))
                     .arg(path, bytes.isEmpty() ? QStringLiteral("PDF") : file.errorString())
              << "\n";
        return Failed;
    }
    out() << summary << ' ' << t.text("adminItemsWritten", QStringLiteral("Записано в %1.")).arg(path)
          << "\n";
    return Success;
}

int runRebuildItems(Context& c)
{
    // The sums are read again after the rebuild, without a filter, to tell for how many questions
    // there are sums now. Either step failing is reported as a failure of the register.
    if (!c.reg->rebuildItemSums())
        return registerFailure(c);
    const std::optional<QList<ItemSums>> sums = c.reg->itemSums();
    if (!sums)
        return registerFailure(c);
    out() << c.texts
                 ->text(
                     "adminItemsRebuilt",
                     QStringLiteral("Суммы статистики вопросов пересчитаны по ответам реестра: вопросов %1."))
                 .arg(sums->size())
          << "\n";
    return Success;
}

int run(const QStringList& args)
{
    // There is no option to read in an empty command line, so the message takes its language from
    // the default installation.
    if (args.isEmpty()) {
        const Context c = openInstallation(Options());
        return usageError(*c.texts,
                          c.texts->text("adminArgNoCommand",
                                        QStringLiteral("не названа команда; команды: %1"), {commandNames()}));
    }
    const QString command = args.first();
    // Only the first word is looked at here. A --help behind a command is handled after parse and
    // prints the help of that command.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        const Context c = openInstallation(installationOptions(args));
        out() << usageSynopsis << "\n" << c.texts->help("adminHelpUsage", QString::fromUtf8(usageText));
        return Success;
    }
    // The commands from here to sign-banks parse their own arguments and get them without the
    // command's name. They are not in commandHelp, so they must be handled before the check for
    // unknown commands or they would be refused.
    if (command == QLatin1String("set-password"))
        return runSetPassword(args.mid(1));
    if (command == QLatin1String("room"))
        return runRoom(args.mid(1));
    if (command == QLatin1String("release"))
        return runRelease(args.mid(1));
    if (command == QLatin1String("decide"))
        return runDecide(args.mid(1));
    if (command == QLatin1String("decisions"))
        return runDecisions(args.mid(1));
    if (command == QLatin1String("link-questions"))
        return runLinkQuestions(args.mid(1));
    if (command == QLatin1String("reliability"))
        return runReliability(args.mid(1));
    if (command == QLatin1String("keygen"))
        return runKeygen(args.mid(1));
    if (command == QLatin1String("sign-banks"))
        return runSignBanks(args.mid(1));
    if (!commandHelp().contains(command)) {
        const Context c = openInstallation(installationOptions(args));
        return usageError(*c.texts, c.texts->text("adminArgUnknownCommand",
                                                  QStringLiteral("нет команды %1; команды: %2"),
                                                  {command, commandNames()}));
    }

    // The options each command accepts, put together piece by piece. parse refuses everything
    // else, so an option that a command function reads has to be added here too.
    QStringList allowed = {QStringLiteral("--lang"), QStringLiteral("--site"), QStringLiteral("--output")};
    if (command == QLatin1String("list") || command == QLatin1String("export"))
        allowed << QStringLiteral("--from") << QStringLiteral("--to") << QStringLiteral("--name");
    if (command == QLatin1String("export"))
        allowed << QStringLiteral("--csv");
    if (command == QLatin1String("report"))
        allowed << QStringLiteral("--from") << QStringLiteral("--to");
    if (command == QLatin1String("items"))
        allowed << QStringLiteral("--from") << QStringLiteral("--to") << QStringLiteral("--language")
                << QStringLiteral("--subject") << QStringLiteral("--csv") << QStringLiteral("--pdf")
                << QStringLiteral("--bank-set");
    if (command == QLatin1String("verify") || command == QLatin1String("import"))
        allowed << QStringLiteral("--workstation");
    if (command == QLatin1String("verify"))
        allowed << QStringLiteral("--all");
    Options options;
    options.command = command;
    // The result is held back for a moment: --help wins over a wrong option, and only then is the
    // error reported.
    const QString error = parse(args.mid(1), allowed, options);
    if (options.help) {
        // On a constant hash the operator returns a copy; binding it to a const reference keeps
        // that copy alive to the end of the block. The entry exists, as unknown commands were
        // refused above.
        const CommandHelp& help = commandHelp()[command];
        out() << help.synopsis << openInstallation(options).texts->help(help.key, help.description);
        return Success;
    }
    Context c = openInstallation(options);
    if (!error.isEmpty())
        return usageError(*c.texts, error);
    // Catches forgotten dashes, such as \"list 2026-03-11\", which would otherwise be ignored and
    // give the full list. import and report check their positional arguments themselves.
    if (command != QLatin1String("import") && command != QLatin1String("report") &&
        !options.positional.isEmpty())
        return usageError(*c.texts, unexpectedArgumentText(*c.texts, options.positional.first(), command));
    if (command == QLatin1String("export") && options.values.value(QStringLiteral("--csv")).isEmpty())
        return usageError(*c.texts,
                          c.texts->text("adminArgExportCsv", QStringLiteral("export требует --csv ФАЙЛ")));
    // A reversed period is refused before the register is asked anything.
    QDate from, to;
    QString periodError;
    // The dates are read only for this check; the command functions read them again. Commands
    // without a period pass, since parse has already refused --from and --to for them.
    if (!periodOption(options, *c.texts, from, to, periodError))
        return usageError(*c.texts, periodError);

    // Opened last, when everything that can be checked without it has been checked.
    openRegister(c);
    if (command == QLatin1String("list"))
        return runList(c, options);
    if (command == QLatin1String("export"))
        return runExport(c, options);
    if (command == QLatin1String("verify"))
        return runVerify(c, options);
    if (command == QLatin1String("import"))
        return runImport(c, options);
    if (command == QLatin1String("items"))
        return runItems(c, options);
    if (command == QLatin1String("rebuild-items"))
        return runRebuildItems(c);
    // What is left here is report, as commandHelp holds no other name without a branch above. A
    // command added to that table without a branch would run as a report.
    return runReport(c, options);
}

} // namespace
} // namespace kevo

int main(int argc, char** argv)
{
    // The reports draw fonts, which needs a GUI application; without a display it draws off screen.
    const bool report = argc > 1 && (qstrcmp(argv[1], "report") == 0 || qstrcmp(argv[1], "items") == 0 ||
                                     qstrcmp(argv[1], "decide") == 0);
    // The platform must be chosen before the application object is made, since QGuiApplication
    // loads it in its constructor. A platform or display already set in the environment is
    // respected.
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The other commands get a QCoreApplication and so need no platform plugin, which lets them
    // run on a server without graphics. items takes the GUI application even for terminal or CSV
    // output, because the choice looks at the command's name alone.
    std::unique_ptr<QCoreApplication> app = report ? std::make_unique<QGuiApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
    // Read from Qt after the application is made, which by then has taken out the options meant
    // for itself. The first entry is the program's name, so afterwards args starts with the
    // command.
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = kevo::run(args);
    // Both streams are flushed while the application still exists, and the results go out before
    // the remaining messages.
    kevo::out().flush();
    kevo::err().flush();
    return code;
}
