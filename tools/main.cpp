// kevo-bank: writes, reads and checks the encoded question banks of KEVO.

#include "banks/bankanalysis.h"
#include "banks/bankcheck.h"
#include "banks/banktext.h"
#include "check/bankwording.h"
#include "core/category.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "localisation/languagefile.h"
#include "localisation/sitefile.h"
#include "output/outputdir.h"
#include "platform/paths.h"
#include "register/sittinganswers.h"
#include "register/sittingregister.h"
#include "tools/bankexchange.h"
#include "tools/bankoutput.h"
#include "officework/itemreasons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <cerrno>

#include <fcntl.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kevo {
namespace {

// importQuestions and exportQuestions return their own 0 and 1, which must keep the same meaning
// as these.
enum ExitCode { Success = 0, Failed = 1, WrongArguments = 2 };

// The usage: the command line's grammar and the examples as they are; what they mean in the
// office's language when the installation names one (bankHelpBanks, bankHelpCommands,
// bankExchangeHelp).
const char usageSynopsis[] = R"(kevo-bank: the question bank tool of KEVO.

Usage:
  kevo-bank encode [--force] SOURCE.txt OUT.tst
  kevo-bank decode FILE.tst
  kevo-bank check FOLDER | FILE.tst...
  kevo-bank check FOLDER | FILE.tst... --items [--language kz|ru] [--lang FILE] [--site FILE]
            [--output DIR]
  kevo-bank import FILE [--format F] [--sheet NAME] [--subject KEY] [--language kz|ru]
            [--bank BANK] [--duplicates] [--out FILE.txt|FOLDER/] [--lang FILE] [--site FILE]
  kevo-bank export BANK --format F --out FILE [--subject KEY] [--language kz|ru]
            [--lang FILE] [--site FILE]
  kevo-bank --help
)";

// The table is typed text, not built from categories(): a changed subject, quota or order there
// has to be repeated here and in the language file's bankHelpBanks.
const char usageBanks[] = R"(A bank holds the questions of one subject; its file is named after the subject:
  konst.tst     Constitution                   10 questions in a test
  pravoohr.tst  law-enforcement service        20
  ovd.tst       internal-affairs bodies        10
  korrup.tst    anti-corruption law            10
  kodeks.tst    code of honour                 10
  logic.tst     logical reasoning              10
The six banks of a language lie in subdivision/kz/ or subdivision/ru/ beside the program.

A bank source is plain UTF-8 text, one block per question:
  [konst]                                    tag line: the subject's tag
  When was the Constitution adopted?         question line
  -16 December 1991                          answer lines, two to five: "+" before the
  +30 August 1995                            right answer, "-" before a wrong one
  -28 January 1993
  \/                                         terminator line
Blank lines between blocks are allowed. The tag must not appear in a question or an
answer, and a question line must not begin with "\/".
)";

// Used when no office language is named or bankHelpCommands is missing from it. A changed option
// of encode or check has to be repeated here, in the synopsis and in the translations.
const char usageCommands[] =
    R"(encode  writes SOURCE.txt encoded as OUT.tst: one line in which each UTF-16 code unit
        is a filler, four hexadecimal digits and a filler. OUT.tst is replaced whole.
        The subject comes from OUT's name (or the source's); a source that check would
        reject is refused, unless --force is given.
decode  prints the lines of a bank, as a test reads them, in UTF-8.
check   judges the six banks of a language folder, or the bank files given: blocks,
        different questions against the subject's quota, and every problem with its
        file and line. A test never asks a question twice: where a bank shares
        questions with the bank of an earlier subject (in the order above), check
        reports the most of them the earlier subjects can draw, and the bank must keep
        its quota even then. Warnings do not fail the check. Its lines are in English,
        or in the office's language when the installation's site file names one
        ([office] language=kz or ru), and always so with --items.
        --items: then, from the register of sittings the installation names (as kevo-admin
        finds it: --lang, --site, --output), names in every bank the blocks whose question
        the office's item statistics flag: file, block number and line, the start of the
        question, the reasons in the office's language with the question's facility and
        discrimination. Questions the register does not know are counted. --language takes
        the figures of the tests in that language only. A register that cannot be used
        is reported and fails the command.
)";

// kevo-bank import and export, and the exit status of every command (bankExchangeHelp).
const char usageExchange[] =
    R"(import  reads questions from another format and shows what it found, in the office's
        language: how many questions, each one that cannot become a bank question with its
        reason at its place (line, paragraph, cell, item), each duplicate (already in
        --bank, or twice in the file). With --out it writes the questions taken as a bank
        source (after the questions of --bank, when given); a folder takes one source per
        subject. A question's subject is the file's category where the site file's [import]
        section maps it (Конституция=konst), else --subject. Nothing is written when the file
        cannot be read. --duplicates takes duplicates too.
        Formats (--format, else told by the file): kevo (bank source), tst (encoded bank),
        aiken, gift, moodle (Moodle XML), qti (QTI 2.1 item or content package), csv, tsv,
        xlsx, docx.
export  writes a bank (.tst or source) in one of those formats.
        The lines and failures of import and export are in the office's language of the
        installation --lang and --site name.

Exit status: 0 done (check: every bank can make a test), 1 failed (or the register cannot be
used), 2 wrong arguments.
)";

const char usageExamples[] = R"(Example:
  kevo-bank encode banks/kz/konst.txt subdivision/kz/konst.tst
  kevo-bank decode subdivision/kz/konst.tst
  kevo-bank check subdivision/kz
  kevo-bank check subdivision/ru --items
)";

// An empty text means not given. The same type also carries the installation for the tool's own
// words, where only lang and site are filled.
struct ItemsOptions
{
    QString lang, site, output, language;
};

// The installation's settings: the language file (--lang, else lang/lang.ini beside the program)
// with its site file (--site, else the one of that installation) over it.
struct InstallationFiles
{
    explicit InstallationFiles(const ItemsOptions& o)
        : languagePath(o.lang.isEmpty() ? joinPath(programFolder(), QStringLiteral("lang/lang.ini"))
                                        : o.lang),
          settings(languagePath, o.site.isEmpty() ? siteFileOfLanguageFile(languagePath) : o.site)
    {
    }
    // languagePath has to stay declared before settings, which is built from it.
    QString languagePath;
    SiteSettings settings;
};

// The office's language when the site file (or the language file) names one in [office]; empty
// when none is named, and the check then speaks English.
QString namedOfficeLanguage(const TextSource& settings)
{
    // Case and outer blanks do not matter: " KZ " counts as kz. Any other value is treated as if
    // no language were named.
    const QString language =
        settings.ReadString(QStringLiteral("office"), QStringLiteral("language"), QString())
            .trimmed()
            .toLower();
    return language == QLatin1String("kz") || language == QLatin1String("ru") ? language : QString();
}

// kevo-bank's own words: English, or the office's language when the installation beside the
// program (or the one import and export are given with --lang and --site) names one, from its
// language file.
struct OfficeWords
{
    explicit OfficeWords(const ItemsOptions& installation)
        : files(installation), language(namedOfficeLanguage(files.settings))
    {
    }
    // files comes first because language is read from its settings in the constructor.
    InstallationFiles files;
    QString language;
};

// Changeable only until the first call of officeWords(), which reads it once. run() therefore
// fills it before anything is said; left empty, it means the installation beside the program.
ItemsOptions& wordsInstallation()
{
    static ItemsOptions installation;
    return installation;
}

const OfficeWords& officeWords()
{
    // Built at the first use and kept until the program ends, so later changes of
    // wordsInstallation() have no effect.
    static const OfficeWords words(wordsInstallation());
    return words;
}

// The value after an option, when the command line holds it.
QString valueOf(const QStringList& args, QLatin1String option)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// The values are filled in after the lookup, so a translation may place %1 and %2 where its own
// sentence needs them. A key missing from the language file falls back to the English text.
QString say(const char* key, const char* english, const QStringList& values = {})
{
    const OfficeWords& w = officeWords();
    const QString text = w.language.isEmpty() ? QString::fromUtf8(english)
                                              : w.files.settings.ReadString(w.language, QLatin1String(key),
                                                                            QString::fromUtf8(english));
    return fillIn(text, values);
}

// A help text in the office's language when the installation names one ("\n" a line break).
QString helpText(const char* key, const char* english)
{
    const OfficeWords& w = officeWords();
    if (w.language.isEmpty())
        return QString::fromUtf8(english);
    // The language file writes a line break as a backslash followed by n, which becomes a real
    // break here.
    return w.files.settings.ReadString(w.language, QLatin1String(key), QString::fromUtf8(english))
        .replace(QLatin1String("\\n"), QLatin1String("\n"));
}

// Only the three explaining parts are looked up. The synopsis and the examples come straight from
// the constants, so commands and options read the same in every language.
QString usage()
{
    return QString::fromUtf8(usageSynopsis) + QLatin1Char('\n') + helpText("bankHelpBanks", usageBanks) +
           QLatin1Char('\n') + helpText("bankHelpCommands", usageCommands) + QLatin1Char('\n') +
           helpText("bankExchangeHelp", usageExchange) + QLatin1Char('\n') +
           QString::fromUtf8(usageExamples);
}

// One stream for the whole tool, so that lines written by different functions share a buffer and
// keep their order.
QTextStream& standardError()
{
    static QTextStream stream(stderr);
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

// Returns the status so that callers can end with "return wrongArguments(...)". Its address is
// also handed to import and export, which is how their faults get the same prefix, usage and exit
// status.
int wrongArguments(const QString& why)
{
    QTextStream& err = standardError();
    err << "kevo-bank: " << why << "\n\n" << usage();
    err.flush();
    return WrongArguments;
}

int failed(const QString& message)
{
    QTextStream& err = standardError();
    err << message << '\n';
    err.flush();
    return Failed;
}

// Flushes and closes the standard output; a report that did not reach it fails the command.
int finishOutput(StandardOutput& out, int code)
{
    // finish() closes the standard output, so this must be the last step of a command. A failure
    // replaces the given code with Failed, and its message goes to standard error, which is still
    // open.
    const QString reason = out.finish();
    if (reason.isEmpty())
        return code;
    return failed(QStringLiteral("kevo-bank: ") +
                  say("bankOutputFailed", "cannot write the standard output: %1", {reason}));
}

// Help that was asked for goes to the checked standard output and ends with 0; the usage after a
// wrong argument goes to standard error and ends with 2.
int help()
{
    StandardOutput out;
    out.writeText(usage());
    return finishOutput(out, Success);
}

// The subject an encoded bank is meant for: from OUT's name (konst.tst), else from the source's
// base name (konst.txt); nullptr when neither names one.
const Category* subjectOf(const QString& source, const QString& out)
{
    // For draft.txt and konst.tst the output names the subject. For konst.txt and new.tst the
    // output's name fits no subject, and the source's name decides.
    const QFileInfo outInfo(out);
    if (outInfo.suffix() == QLatin1String("tst")) {
        if (const Category* c = categoryByKey(outInfo.completeBaseName()))
            return c;
    }
    return categoryByKey(QFileInfo(source).completeBaseName());
}

// Reads the source, judges it and only then writes, so a refusal leaves an existing output file as
// it was. --force may stand anywhere among the arguments.
int encode(const QStringList& args)
{
    bool force = false;
    QStringList paths;
    for (const QString& a : args) {
        if (a == QLatin1String("--force"))
            force = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return wrongArguments(say("bankArgUnknownOption", "unknown option %1 for %2; its options: %3",
                                      {a, QStringLiteral("encode"), QStringLiteral("--force")}));
        else
            paths.append(a);
    }
    if (paths.size() != 2)
        return wrongArguments(say("bankArgEncode", "encode takes a source and an output file"));
    const QString& source = paths[0];
    const QString& out = paths[1];

    // Covers both ends: a source that cannot be read and an output that cannot be written arrive
    // as the same Failure.
    try {
        const QStringList lines = readSourceLines(source);
        // --force skips the whole judgement, the search for a subject included, so a file named
        // after no subject can be encoded only this way.
        if (!force) {
            const Category* subject = subjectOf(source, out);
            if (!subject)
                return failed(
                    say("bankEncodeNoSubject",
                        "%1: cannot tell the subject: name the output after it (%2.tst ...), or use "
                        "--force",
                        {out, categories()[0].key}));
            const BankAnalysis analysis = analyseBank(lines, *subject);
            QTextStream& err = standardError();
            const BankCheckWords english;
            const LanguageBankWords office(officeWords().files.settings, officeWords().language);
            // Bound by reference, so the office's wording keeps its own type and its own problem()
            // texts instead of being cut down to the English base.
            const BankCheckWords& words = officeWords().language.isEmpty() ? english : office;
            for (const BankProblem& p : analysis.problems)
                err << words.problem(source, p) << '\n';
            // Warnings are printed like errors but do not refuse the source.
            bool refused = analysis.hasErrors();
            // The source is judged alone, hence 0 shared questions; only check compares a bank
            // with those of other subjects. With a quota of 10, a source of 8 different questions
            // is refused even if each block is sound.
            if (const auto shortfall = quotaShortfall(*subject, analysis.questions.size(), 0)) {
                err << words.problem(source, *shortfall) << '\n';
                refused = true;
            }
            err.flush();
            if (refused)
                return failed(say("bankEncodeRefused",
                                  "%1 not written: the source cannot make a test as the bank of %2 (--force "
                                  "writes it all the same)",
                                  {out, subject->key}));
        }
        writeFileWhole(out, encodeLines(lines));
    } catch (const Failure& failure) {
        return failed(failure.message());
    }
    return Success;
}

int decode(const QStringList& args)
{
    // A lone "-" is taken as a file name, as in the other commands.
    if (args.size() != 1 || (args[0].startsWith(QLatin1Char('-')) && args[0].size() > 1))
        return wrongArguments(say("bankArgDecode", "decode takes one bank file"));
    // All lines are read before the first is printed, so a damaged bank gives an error and no
    // partial output.
    QStringList lines;
    try {
        lines = readBankLines(args[0]);
    } catch (const Failure& failure) {
        return failed(failure.message());
    }
    StandardOutput out;
    // Write errors need no test inside the loop: StandardOutput keeps the first one, drops what
    // follows, and finishOutput reports it at the end.
    for (const QString& line : lines) {
        out.write(line.toUtf8());
        out.write(QByteArrayView("\n"));
    }
    return finishOutput(out, Success);
}

// The bank files a check covers: a folder's six banks that are there, and the files given.
QStringList bankFilesOf(const QStringList& targets)
{
    // Targets that do not exist and banks absent from a folder are passed over in silence;
    // reporting them is left to the check that runs before. The order of the targets is kept, and
    // within a folder that of categories().
    QStringList files;
    for (const QString& t : targets) {
        if (QFileInfo(t).isDir()) {
            for (const Category& c : categories()) {
                const QString path = QDir(t).filePath(c.bankFile);
                if (QFileInfo(path).isFile())
                    files << path;
            }
        } else if (QFileInfo(t).isFile()) {
            files << t;
        }
    }
    return files;
}

// Names in every bank the blocks whose question the register's item statistics flag; false with
// the register's own message when it cannot be read.
bool reportItems(const QStringList& targets, const ItemsOptions& o, QTextStream& report)
{
    const InstallationFiles files(o);
    const LanguageFile languageFile(files.languagePath);
    const SiteSettings& settings = files.settings;
    const QString outputDir = o.output.isEmpty() ? OutputDir(settings) : o.output;
    const AdminTexts texts(settings);
    std::unique_ptr<SittingRegister> reg = SittingRegister::open(settings, outputDir);
    ItemQuery query;
    query.language = o.language;
    const std::optional<QList<ItemSums>> sums = reg->itemSums(query);
    // No value means that the register could not be read, which fails the command. An empty list
    // is a different case: the report goes on, and every block counts as not in the register.
    if (!sums) {
        QTextStream& err = standardError();
        err << "kevo-bank: " << reg->problem().problemText(languageFile, texts.language()) << '\n';
        err.flush();
        return false;
    }
    const ItemThresholds limits;
    // A question can have several sets of figures, each with its own language, so every identity
    // holds a list.
    QHash<QString, QList<ItemAnalysis>> byId;
    for (const ItemSums& s : *sums)
        byId[s.questionId] << analyseItem(s, limits);

    report << '\n'
           << texts.text("bankItemsHeading", QStringLiteral("Вопросы, отмеченные статистикой реестра:"))
           << '\n';
    for (const QString& path : bankFilesOf(targets)) {
        // The subject comes from the file's base name alone; a bank named after no subject gets no
        // item report.
        const Category* category = categoryByKey(QFileInfo(path).completeBaseName());
        if (!category)
            continue;
        QStringList lines;
        try {
            lines = readBankFile(path, path);
        } catch (const Failure&) {
            continue; // the check has reported it
        }
        int blocks = 0, flagged = 0, unknown = 0;
        // Every line is tested for the tag, with no jump over a block just cut. The block number
        // counts only the blocks that could be cut, so a broken block does not take a number.
        for (qsizetype g = 0; g < lines.size(); ++g) {
            if (!holdsTag(lines[g], *category))
                continue;
            QuestionBlock block;
            try {
                block = cutBlock(lines, int(g));
            } catch (const Failure&) {
                continue; // the check has reported it
            }
            ++blocks;
            // Blocks are matched by the identity of their question, not by their place in the
            // bank. constFind leaves the table unchanged when the question is not there.
            const auto known = byId.constFind(questionIdentity(block));
            if (known == byId.constEnd()) {
                ++unknown;
                continue;
            }
            // The block's heading is printed once, before its first flagged figures, and flagged
            // counts blocks rather than figures. A question flagged in both kz and ru gives one
            // heading, two lines below it, and adds 1.
            bool named = false;
            for (const ItemAnalysis& a : *known) {
                if (!a.flagged())
                    continue;
                if (!named) {
                    // g counts from 0, so g + 1 is the line number of the block's tag line as an
                    // editor shows it.
                    report << path << ':' << (g + 1) << ": "
                           << texts.text("bankItemsBlock", QStringLiteral("блок %1")).arg(blocks) << ": "
                           << block.question().left(80) << '\n';
                    named = true;
                    ++flagged;
                }
                report << "    [" << a.sums.language << "] " << itemReasons(a, texts, limits) << " ("
                       << texts.text("adminItemsAnswers", QStringLiteral("ответов")) << ' ' << a.sums.answers
                       << ", " << texts.text("adminItemsFacility", QStringLiteral("решаемость")) << ' '
                       << officePercent(texts, a.facility) << ", "
                       << texts.text("adminItemsDiscrimination", QStringLiteral("различение")) << ' '
                       << officeDecimal(texts, a.discrimination) << ")\n";
            }
        }
        // Printed for each bank that was read, even with nothing flagged. Of 40 blocks with 3
        // flagged and 5 unknown, the other 32 are in the register without a flag.
        report << path << ": "
               << texts.text("bankItemsCounts", QStringLiteral("блоков %1, отмечено %2, нет в реестре %3"))
                      .arg(blocks)
                      .arg(flagged)
                      .arg(unknown)
               << '\n';
    }
    return true;
}

// Parses the arguments, runs the check of the banks, adds the item report when asked for, and
// prints everything at once. Options and targets may be mixed in any order.
int check(const QStringList& args)
{
    if (args.isEmpty())
        return wrongArguments(say("bankArgCheck", "check takes a language folder or bank files"));
    BankCheck bankCheck;
    bool items = false;
    ItemsOptions itemsOptions;
    QStringList targets;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--items")) {
            items = true;
            continue;
        }
        QString* value = a == QLatin1String("--lang")       ? &itemsOptions.lang
                         : a == QLatin1String("--site")     ? &itemsOptions.site
                         : a == QLatin1String("--output")   ? &itemsOptions.output
                         : a == QLatin1String("--language") ? &itemsOptions.language
                                                            : nullptr;
        if (value) {
            if (i + 1 >= args.size())
                return wrongArguments(say("bankArgNeedsValue", "%1 needs a value", {a}));
            *value = args[++i];
            continue;
        }
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return wrongArguments(say("bankArgUnknownOption", "unknown option %1 for %2; its options: %3",
                                      {a, QStringLiteral("check"),
                                       QStringLiteral("--items, --lang, --site, --output, --language")}));
        // Kept beside bankCheck because reportItems walks the same targets a second time.
        targets << a;
        // The kind of target is settled by what exists, then by the name: a missing "konst.tst" is
        // added as a file, while a missing "kz" is added as a folder.
        if (QFileInfo(a).isDir())
            bankCheck.addFolder(a);
        else if (a.endsWith(QLatin1String(".tst")) || QFileInfo::exists(a))
            bankCheck.addFile(a);
        else
            bankCheck.addFolder(a); // reported as a missing folder
    }
    if (targets.isEmpty())
        return wrongArguments(say("bankArgCheck", "check takes a language folder or bank files"));
    // These options affect only the item report and the wording that goes with it, so giving one
    // without --items is refused rather than passed over.
    const bool registerOption = !itemsOptions.lang.isEmpty() || !itemsOptions.site.isEmpty() ||
                                !itemsOptions.output.isEmpty() || !itemsOptions.language.isEmpty();
    if (registerOption && !items)
        return wrongArguments(
            say("bankArgItemsOnly", "--lang, --site, --output and --language go with --items"));
    if (!itemsOptions.language.isEmpty() && itemsOptions.language != QLatin1String("kz") &&
        itemsOptions.language != QLatin1String("ru"))
        return wrongArguments(
            say("bankArgLanguage", "--language needs kz or ru, not %1", {itemsOptions.language}));
    // The banks' lines in the office's language when it is named, and always beside the item
    // statistics, which speak it (Russian when none is named); else in English.
    const InstallationFiles files(itemsOptions);
    QString language = namedOfficeLanguage(files.settings);
    if (language.isEmpty() && items)
        language = AdminTexts(files.settings).language();
    // From here to the end of the function this name hides the officeWords() function; say() is
    // not affected.
    const LanguageBankWords officeWords(files.settings, language);
    const BankCheckWords english;
    // Collected in memory so that the check and the item report reach the output as one text,
    // through the writer that notices a full disk or a closed output.
    QString report;
    QTextStream stream(&report);
    const bool ok = bankCheck.run(stream, nullptr, language.isEmpty() ? english : officeWords);
    // A separate statement on purpose of order: the item report is made after the check and also
    // when the check has failed. Without --items the register counts as read.
    const bool registerRead = !items || reportItems(targets, itemsOptions, stream);
    stream.flush();
    StandardOutput out;
    out.writeText(report);
    return finishOutput(out, ok && registerRead ? Success : Failed);
}

// Picks the command. The installation for the words must be set before the first say() or usage(),
// because the words are loaded only once.
int run(const QStringList& args)
{
    if (args.isEmpty())
        return wrongArguments(say("bankArgNoCommand", "no command given; the commands: %1",
                                  {QStringLiteral("encode, decode, check, import, export")}));
    const QString& command = args[0];
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("import") || command == QLatin1String("export")) {
        // Their help and usage speak the language of the installation they work in.
        wordsInstallation().lang = valueOf(rest, QLatin1String("--lang"));
        wordsInstallation().site = valueOf(rest, QLatin1String("--site"));
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        if (!rest.isEmpty())
            return wrongArguments(say("bankArgHelp", "--help takes no arguments"));
        return help();
    }
    // Asked before any command sees its arguments, so "encode --help" prints the help and touches
    // no file. It holds for every first word, known or not.
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h")))
        return help();
    if (command == QLatin1String("encode"))
        return encode(rest);
    if (command == QLatin1String("decode"))
        return decode(rest);
    if (command == QLatin1String("check"))
        return check(rest);
    if (command == QLatin1String("import"))
        return importQuestions(rest, wrongArguments);
    if (command == QLatin1String("export"))
        return exportQuestions(rest, wrongArguments);
    return wrongArguments(say("bankArgUnknownCommand", "unknown command %1; the commands: %2",
                              {command, QStringLiteral("encode, decode, check, import, export")}));
}

} // namespace
} // namespace kevo

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    // In text mode Windows would write each "\n" as two characters, and the decoded lines would no
    // longer be the bytes the tool produced.
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A standard stream started closed is held by a read-only /dev/null: no file the tool opens
    // takes its number, so the report is never written into a bank, and writing it fails.
    for (int fd = 0; fd <= 2; ++fd) {
        // Only EBADF means that the descriptor is closed; a stream that is open, wherever it
        // leads, is left alone.
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // open() gives the lowest free number, and the loop climbs from 0, so the result is
            // normally fd itself and simply stays open. Only a different number has to be moved
            // into place and its spare closed.
            const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
#endif
    // The application object has to exist before its arguments are asked for; mid(1) drops the
    // program's own name.
    QCoreApplication app(argc, argv);
    return kevo::run(QCoreApplication::arguments().mid(1));
}
