/*
 * Brings questions from other formats into a bank source, and writes a bank out in those formats.
 * Both commands build their words from the raw arguments before the options are judged, so that
 * even a refusal can be worded by the installation named there. An import passes the file's bytes
 * through a preview, prints the counts and findings, and only with an output path groups the
 * questions taken by subject and writes one source for each. An export cuts a bank's lines into
 * questions and hands them to the chosen format's writer. Helpers report by text, empty meaning
 * success, and the two commands turn that into an exit status.
 */
#include "tools/bankexchange.h"

#include "banks/banktext.h"
#include "core/category.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "exchange/formats.h"
#include "exchange/importpreview.h"
#include "exchange/importwording.h"
#include "localisation/languagefile.h"
#include "localisation/sitefile.h"
#include "localisation/systemerror.h"
#include "platform/paths.h"
#include "officework/admintexts.h"
#include "tools/bankoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>

namespace kevo {
namespace {

// The third status, 2, is not here: it comes from the wrongArguments function the caller passes
// in, whose result both commands return unchanged.
enum { Success = 0, Failed = 1 };

// Serves both to judge an option and to list the choices in the refusal. A name added here also
// needs its branch in readOptions, or the option would pass the check and then be counted as a
// file.
const QStringList importOptions = {QStringLiteral("--format"),   QStringLiteral("--sheet"),
                                   QStringLiteral("--subject"),  QStringLiteral("--language"),
                                   QStringLiteral("--bank"),     QStringLiteral("--duplicates"),
                                   QStringLiteral("--out"),      QStringLiteral("--lang"),
                                   QStringLiteral("--site")};
// Has no --sheet, --bank or --duplicates, so the shared parser refuses them for an export although
// it could store them.
const QStringList exportOptions = {QStringLiteral("--format"), QStringLiteral("--out"),
                                   QStringLiteral("--subject"), QStringLiteral("--language"),
                                   QStringLiteral("--lang"), QStringLiteral("--site")};

// The value after an option, looked for before the options are judged: the installation whose
// words the judgement speaks.
QString earlyValue(const QStringList& args, QLatin1String option)
{
    // The first occurrence counts, and an option in last place gives the same empty text as an
    // absent one; readOptions reports its missing value afterwards.
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// The words of import and export, from the installation --lang and --site name (else the one
// beside the program): its lines and failures in the office's language (Russian when the site
// file names none, as the import's findings are); a wrong argument in English unless the office's
// language is named, as kevo-bank's other commands and its usage say it.
struct ExchangeWords
{
    // The site file is derived from the language file already chosen, so --lang alone moves both
    // to another installation; --site overrides only the second. An empty value counts as not
    // given.
    explicit ExchangeWords(const QStringList& args)
        : languagePath(earlyValue(args, QLatin1String("--lang")).isEmpty()
                           ? joinPath(programFolder(), QStringLiteral("lang/lang.ini"))
                           : earlyValue(args, QLatin1String("--lang"))),
          settings(languagePath, earlyValue(args, QLatin1String("--site")).isEmpty()
                                     ? siteFileOfLanguageFile(languagePath)
                                     : earlyValue(args, QLatin1String("--site"))),
          texts(settings)
    {
    }
    // No copies: texts holds a reference to the settings member beside it, and a copied texts
    // would still refer to the first object's settings.
    ExchangeWords(const ExchangeWords&) = delete;
    ExchangeWords& operator=(const ExchangeWords&) = delete;

    // The English text is used in two cases: no office language is named, or the language file
    // lacks the key. The values are filled in after the lookup, whichever text was found.
    QString argument(const char* key, const char* english, const QStringList& values = {}) const
    {
        const QString text = texts.languageNamed()
                                 ? settings.ReadString(texts.language(), QLatin1String(key), QString::fromUtf8(english))
                                 : QString::fromUtf8(english);
        return fillIn(text, values);
    }
    QString line(const char* key, const QString& russian, const QStringList& values = {}) const
    {
        return texts.text(key, russian, values);
    }
    // The cause of a failed file operation ("No such file or directory") in the office's words.
    QString cause(const QString& technical) const
    {
        return systemErrorText(&settings, texts.language(), technical);
    }

    // The order of these three members is the order they are built in: settings reads
    // languagePath, and texts reads settings. Moving one would use another before it exists.
    QString languagePath;
    SiteSettings settings;
    AdminTexts texts;
};

// An empty text means that the option was not given. files gathers everything that is not an
// option, so that a wrong number of files can be reported with its count.
struct Options
{
    QString format, sheet, subject, language, bank, out;
    bool duplicates = false;
    QStringList files;
};

QString subjectKeys()
{
    QStringList keys;
    for (const Category& c : categories())
        keys << c.key;
    return keys.join(QStringLiteral(", "));
}

// Reads the options; an empty text when they are sound, else what is wrong and what would be
// right.
QString readOptions(const QStringList& args, Options& o, bool exporting, const ExchangeWords& w)
{
    const QString command = exporting ? QStringLiteral("export") : QStringLiteral("import");
    const QStringList& allowed = exporting ? exportOptions : importOptions;
    QString ignored;
    // When a value option is repeated, its last value stays. The rules on the values themselves
    // wait until the loop is over, so an unknown option or a missing value is reported before
    // them.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A lone "-" passes as a file name. Values are skipped by the ++i below and never judged
        // here, so in "--sheet -x" the sheet is "-x".
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1 && !allowed.contains(a))
            return w.argument("bankArgUnknownOption", "unknown option %1 for %2; its options: %3",
                              {a, command, allowed.join(QStringLiteral(", "))});
        if (a == QLatin1String("--duplicates")) {
            o.duplicates = true;
            continue;
        }
        // The values of --lang and --site were already used by ExchangeWords. They are still
        // consumed here, into ignored, because otherwise they would be counted among the files.
        QString* value = a == QLatin1String("--format")     ? &o.format
                         : a == QLatin1String("--sheet")    ? &o.sheet
                         : a == QLatin1String("--subject")  ? &o.subject
                         : a == QLatin1String("--language") ? &o.language
                         : a == QLatin1String("--bank")     ? &o.bank
                         : a == QLatin1String("--out")      ? &o.out
                         : a == QLatin1String("--lang") || a == QLatin1String("--site") ? &ignored
                                                                                         : nullptr;
        if (value) {
            if (i + 1 >= args.size())
                return w.argument("bankArgNeedsValue", "%1 needs a value", {a});
            *value = args[++i];
            continue;
        }
        o.files << a;
    }
    // exportQuestions dereferences formatByKey(o.format) without a test of its own and relies on
    // this check together with the required --format below.
    if (!o.format.isEmpty() && !formatByKey(o.format))
        return w.argument("bankExchangeFormat", "--format: no format %1; the formats: %2",
                          {o.format, formatKeys().join(QStringLiteral(", "))});
    if (!o.subject.isEmpty() && !categoryByKey(o.subject))
        return w.argument("bankExchangeSubject", "--subject: no subject %1; the subjects: %2",
                          {o.subject, subjectKeys()});
    if (!o.language.isEmpty() && o.language != QLatin1String("kz") && o.language != QLatin1String("ru"))
        return w.argument("bankArgLanguage", "--language needs kz or ru, not %1", {o.language});
    // Both commands take files.front(), which needs this exact count.
    if (o.files.size() != 1)
        return exporting ? w.argument("bankExchangeExportOneBank", "export takes one bank (given: %1)",
                                      {QString::number(o.files.size())})
                         : w.argument("bankExchangeImportOneFile", "import takes one file (given: %1)",
                                      {QString::number(o.files.size())});
    if (exporting && (o.format.isEmpty() || o.out.isEmpty()))
        return w.argument("bankExchangeExportNeeds", "export needs --format (%1) and --out FILE",
                          {formatKeys().join(QStringLiteral(", "))});
    return {};
}

// The language a bank is written in, by the folder it lies in (subdivision/kz/...).
QString languageOfBankPath(const QString& path)
{
    // The path is made absolute first, so a bare "konst.tst" named from inside the kz folder also
    // gives kz. Only the nearest folder is looked at.
    const QString folder = QFileInfo(path).absoluteDir().dirName();
    return folder == QLatin1String("kz") || folder == QLatin1String("ru") ? folder : QString();
}

// The lines of a bank (.tst encoded, else its source); an empty text when they were read, else the
// office's words for why not.
QString readBankOf(const QString& path, QStringList& lines, const ExchangeWords& w)
{
    // This first opening only tells a file that cannot be opened, with the system's cause, from
    // one whose content is bad. The readers below take the path and open it themselves.
    QFile file;
    if (const QString reason = openRegularFile(file, path); !reason.isEmpty())
        return w.line("bankExchangeBankUnreadable", QStringLiteral("%1: банк не читается: %2"), {path, w.cause(reason)});
    file.close();
    try {
        // The ending is compared with its case, so "konst.TST" would be read as source text.
        lines = path.endsWith(QLatin1String(".tst")) ? readBankLines(path) : readSourceLines(path);
    } catch (const Failure& failure) {
        return w.line("bankExchangeBankDamaged", QStringLiteral("%1: банк не прочитан: %2"), {path, failure.message()});
    }
    return {};
}

// Each stream is made once and shared by all callers, and it buffers: whoever writes must flush,
// or the lines of the two streams could appear out of order.
QTextStream& standardStream(FILE* file)
{
    static QTextStream out(stdout), err(stderr);
    QTextStream& stream = file == stdout ? out : err;
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

int failed(const QString& message)
{
    QTextStream& err = standardStream(stderr);
    err << message << '\n';
    err.flush();
    return Failed;
}

// Writes a file whole; an empty text when it was written, else the office's words for why not.
QString writeWhole(const QString& path, const QByteArray& bytes, const ExchangeWords& w)
{
    const QString reason = replaceFileWhole(path, bytes);
    return reason.isEmpty() ? QString()
                            : w.line("bankExchangeNotWritten", QStringLiteral("%1 не записан: %2"), {path, w.cause(reason)});
}

} // namespace

// The steps are ordered so that everything which can refuse the import as a whole comes before the
// first file is written: options, input, bank, preview, subjects, and the kind of output path.
int importQuestions(const QStringList& args, int (*wrongArguments)(const QString&))
{
    const ExchangeWords w(args);
    Options o;
    if (const QString why = readOptions(args, o, false, w); !why.isEmpty())
        return wrongArguments(why);

    const SiteSettings& settings = w.settings;
    const AdminTexts& texts = w.texts;
    const QString& reader = texts.language();
    QTextStream& out = standardStream(stdout);
    const QString& file = o.files.front();

    QFile input(file);
    const QString openProblem = openRegularFile(input, file);
    if (!openProblem.isEmpty()) {
        // A failed result is made by hand so that a file that cannot be opened is worded by the
        // same function as one that a format reader rejects.
        ReadResult r = ReadResult::failedWith(QStringLiteral("importUnreadable"), {w.cause(openProblem)});
        return failed(file + QStringLiteral(": ") + failureWording(r, settings, reader));
    }
    const QByteArray bytes = input.readAll();

    ImportRequest request;
    request.fileName = file;
    request.formatKey = o.format;
    request.sheet = o.sheet;
    request.subject = categoryByKey(o.subject);
    request.categoryMap = &settings;
    request.target.language = o.language.isEmpty() ? languageOfBankPath(o.bank) : o.language;
    QStringList bankLines;
    // The bank serves three ends: its questions let the preview find duplicates, its name can
    // supply the subject (konst.tst gives konst) when --subject did not, and its lines later lead
    // the output.
    if (!o.bank.isEmpty()) {
        if (const QString why = readBankOf(o.bank, bankLines, w); !why.isEmpty())
            return failed(why);
        request.target.bankQuestions = questionLinesOf(bankLines);
        if (!request.subject)
            request.subject = categoryByKey(QFileInfo(o.bank).completeBaseName());
    }

    ImportPreview preview = previewImport(bytes, request);
    if (preview.result.failed())
        return failed(file + QStringLiteral(": ") + failureWording(preview.result, settings, reader));
    // Must run before the counts and the taken() tests below, which are asked of the questions as
    // they stand then. Only the duplicate findings are removed; any other finding stays and is
    // still reported.
    if (o.duplicates)
        for (ExchangeQuestion& q : preview.result.questions)
            q.findings.removeIf([](const ImportFinding& f) { return isDuplicate(f.note); });

    // The preview: the counts, then each question that is not taken as it stands, at its place.
    out << fillIn(texts.text("importFound", QStringLiteral("%1: найдено вопросов %2, будет взято %3, не принято %4, повторов %5")),
                  {file, QString::number(preview.found()), QString::number(preview.taken()),
                   QString::number(preview.refused()), QString::number(preview.duplicates())})
        << '\n';
    for (const ExchangeQuestion& q : preview.result.questions) {
        if (q.findings.isEmpty())
            continue;
        // Refusal is tested first, so a question that is both refused and a duplicate is shown as
        // refused.
        const QString state = q.refused() ? texts.text("importRefused", QStringLiteral("не принят"))
                              : q.duplicate() ? texts.text("importDuplicate", QStringLiteral("не взят"))
                                              : texts.text("importTaken", QStringLiteral("взят"));
        QStringList words;
        for (const ImportFinding& f : q.findings)
            words << findingWording(f, settings, reader);
        out << file << ", " << placeWording(q.place, settings, reader) << ": " << state << ": "
            << words.join(QStringLiteral("; ")) << " — " << q.text.left(60) << '\n';
    }
    // Flushed here so that the preview stands before any failure printed to the other stream.
    // Without --out the command ends as done, even if no question could be taken.
    out.flush();
    if (o.out.isEmpty())
        return Success;

    // The questions taken, by subject.
    QMap<int, QList<ExchangeQuestion>> bySubject;
    // Walked by index because preview.subjects runs parallel to the questions. One taken question
    // without a subject stops the whole import while nothing has been written.
    for (qsizetype i = 0; i < preview.result.questions.size(); ++i) {
        const ExchangeQuestion& q = preview.result.questions[i];
        if (!q.taken())
            continue;
        const Category* subject = preview.subjects[i];
        if (!subject)
            return wrongArguments(w.argument("bankExchangeNoSubject",
                                             "%1: the file names no subject the office mapped; choose one "
                                             "with --subject (%2)",
                                             {placeWording(q.place, settings, reader), subjectKeys()}));
        // The map sorts by the subject's number, which also sets the order in which the sources
        // are written.
        bySubject[int(subject->id)] << q;
    }
    // A path counts as a folder when it is one already or when it ends in "/". Questions of
    // several subjects need a folder, since each source is written for a single subject.
    const bool intoFolder = QFileInfo(o.out).isDir() || o.out.endsWith(QLatin1Char('/'));
    if (bySubject.size() > 1 && !intoFolder) {
        QStringList keys;
        for (int id : bySubject.keys())
            keys << category(CategoryId(id)).key;
        return wrongArguments(w.argument("bankExchangeSeveralSubjects",
                                         "the questions belong to several subjects (%1): give a folder as --out",
                                         {keys.join(QStringLiteral(", "))}));
    }
    if (bySubject.isEmpty())
        return failed(fillIn(texts.text("importNothingTaken", QStringLiteral("%1 не записан: нет вопросов, которые можно взять")),
                             {o.out}));
    for (auto it = bySubject.cbegin(); it != bySubject.cend(); ++it) {
        const Category& subject = category(CategoryId(it.key()));
        const QString path = intoFolder ? QDir(o.out).filePath(subject.key + QStringLiteral(".txt")) : o.out;
        QStringList lines = bankLines;
        const QStringList added = bankSourceLines(*it, subject);
        // A blank line parts the bank's old blocks from the new ones; it is left out when either
        // side is empty.
        if (!lines.isEmpty() && !added.isEmpty())
            lines << QString();
        lines += added;
        QString text;
        for (const QString& line : lines)
            text += line + QLatin1Char('\n');
        // Sources written before a failure stay in place. Each was announced and flushed as it was
        // finished, so the output shows how far the import came.
        if (const QString why = writeWhole(path, text.toUtf8(), w); !why.isEmpty())
            return failed(why);
        out << fillIn(texts.text("importWritten", QStringLiteral("%1 записан: %2 вопросов, исходный текст банка %3")),
                      {path, QString::number(it->size()), subject.key})
            << '\n';
        out.flush();
    }
    return Success;
}

int exportQuestions(const QStringList& args, int (*wrongArguments)(const QString&))
{
    const ExchangeWords w(args);
    Options o;
    if (const QString why = readOptions(args, o, true, w); !why.isEmpty())
        return wrongArguments(why);
    const QString& bank = o.files.front();
    QStringList lines;
    if (const QString why = readBankOf(bank, lines, w); !why.isEmpty())
        return failed(why);
    const QList<ExchangeQuestion> questions = questionsOfBankLines(lines);
    WriteOptions options;
    // An unknown subject is no failure here: a bank whose base name is no subject key is exported
    // with an empty category.
    const Category* subject = categoryByKey(o.subject.isEmpty() ? QFileInfo(bank).completeBaseName() : o.subject);
    options.category = subject ? subject->key : QString();
    // The language is sought in three places: the option, then the bank's folder, then the
    // office's language, so that one is named even for a bank lying elsewhere.
    options.language = o.language.isEmpty() ? languageOfBankPath(bank) : o.language;
    if (options.language.isEmpty())
        options.language = w.texts.language();
    if (const QString why = writeWhole(o.out, formatByKey(o.format)->write(questions, options), w); !why.isEmpty())
        return failed(why);
    QTextStream& out = standardStream(stdout);
    out << w.line("exportWritten", QStringLiteral("%1 записан: %2 вопросов, формат %3"),
                  {o.out, QString::number(questions.size()), o.format})
        << '\n';
    out.flush();
    return Success;
}

} // namespace kevo
