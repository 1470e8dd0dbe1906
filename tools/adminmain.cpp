// kevo-admin: the supervisor's and the personnel office's tool: the register of sittings (list,
// export, verify, import, report) and the supervisor's password.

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
#include "tools/admindecide.h"
#include "tools/adminfiles.h"
#include "tools/adminitems.h"
#include "tools/adminreport.h"
#include "tools/adminroom.h"
#include "tools/adminsetpassword.h"
#include "tools/decisionwork.h"
#include "tools/admintexts.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>
#include <QTextStream>

#include <cstdio>

namespace kevo {
namespace {

enum ExitCode { Success = 0, Failed = 1, WrongArguments = 2 };

const char usageText[] = R"(kevo-admin: the register of sittings of KEVO, for the supervisor and the office.

Usage:
  kevo-admin list [--from DATE] [--to DATE] [--name TEXT]
  kevo-admin export --csv FILE [--from DATE] [--to DATE] [--name TEXT]
  kevo-admin verify [--workstation NAME | --all]
  kevo-admin import [FOLDER | FILE.txt...] [--workstation NAME]
  kevo-admin report --from DATE --to DATE FILE.pdf
  kevo-admin items [--from DATE] [--to DATE] [--language kz|ru] [--subject KEY] [--csv FILE | --pdf FILE]
  kevo-admin rebuild-items
  kevo-admin set-password ...
  kevo-admin room [--language kz|ru]
  kevo-admin release SURNAME NAME PATRONYMIC [--reason TEXT] [--language kz|ru]
  kevo-admin decide QUESTION (--right N | --withdraw right|out) --document TEXT --reason TEXT [--dry-run] ...
  kevo-admin decide --revoke NUMBER ... | --apply NUMBER
  kevo-admin decisions
  kevo-admin link-questions QUESTION OTHER
  kevo-admin reliability [--from DATE] [--to DATE] [--language kz|ru]
  kevo-admin COMMAND --help

Every command also takes:
  --lang FILE     the language file (default: lang/lang.ini beside the program)
  --site FILE     the site file, the office's own settings (default: /etc/kevo/kevo.ini for the
                  installed package, kevo.ini beside the program otherwise; with --lang, the site
                  file of the installation that language file belongs to); its section
                  [register] names a PostgreSQL server (host, port, database, user), else the
                  register is the file register.sqlite in the output folder; its section
                  [office] names the unit (unit=) that the reports name and the office's
                  language (language=kz or ru, default ru) they speak. A section the site
                  file does not hold ([dir], [register], [office]) is read from the language file.
  --output DIR    the output folder (default: the one the site file or the language file names)

DATE is YYYY-MM-DD; --to includes its whole day. The password of a PostgreSQL server is never
in the language file: libpq reads it from ~/.pgpass (or PGPASSFILE) or from PGPASSWORD.

Exit status: 0 done, 1 failed (verify: something is missing, changed or without a row),
2 wrong arguments.
)";

const QHash<QString, QString>& commandHelp()
{
    static const QHash<QString, QString> help = {
        {QStringLiteral("list"),
         QStringLiteral(
             "kevo-admin list [--from DATE] [--to DATE] [--name TEXT] [--lang FILE] [--site FILE] [--output "
             "DIR]\n"
             "Prints the sittings that started in the period, oldest first: start, name, rank, language,\n"
             "outcome, workstation. --name keeps those whose surname, name or patronymic contain TEXT\n"
             "(any letter case).\n")},
        {QStringLiteral("export"),
         QStringLiteral(
             "kevo-admin export --csv FILE [--from DATE] [--to DATE] [--name TEXT] [--lang FILE] [--site "
             "FILE] [--output DIR]\n"
             "Writes the sittings as CSV: UTF-8 with a byte-order mark (spreadsheet programs then show\n"
             "Cyrillic and Kazakh letters), one row per sitting, a header row, fields separated by\n"
             "commas. A text that begins with = + - or @ gets a leading ' so that no spreadsheet takes\n"
             "it for a formula.\n")},
        {QStringLiteral("verify"),
         QStringLiteral(
             "kevo-admin verify [--workstation NAME | --all] [--lang FILE] [--site FILE] [--output DIR]\n"
             "Recomputes the SHA-256 of every result sheet (result/) and protocol (appel/) in the output\n"
             "folder and compares them with the register's rows of this workstation (--workstation:\n"
             "of the one named; default: this computer's name). Lists the files that are missing,\n"
             "changed, or present without a row, and says how many rows belong to other workstations.\n"
             "--all compares an output folder the workstations share with every row.\n"
             "Exit status 1 when it lists any file.\n")},
        {QStringLiteral("import"),
         QStringLiteral(
             "kevo-admin import [FOLDER | FILE.txt...] [--workstation NAME] [--lang FILE] [--site FILE]\n"
             "[--output DIR]\n"
             "Enters a row for each protocol file (default: every .txt in the output folder's appel/)\n"
             "that the register does not hold yet: names, times, questions and right answers per\n"
             "subject, each question's answer (for kevo-admin items), and the hashes of the protocol\n"
             "and of its sheet. The protocol holds no rank, so\n"
             "these rows have no verdict. Importing the same files again adds nothing. The rows carry\n"
             "this computer's name as their workstation (--workstation: another), so that verify\n"
             "looks for their files in this output folder.\n")},
        {QStringLiteral("items"),
         QStringLiteral(
             "kevo-admin items [--from DATE] [--to DATE] [--language kz|ru] [--subject KEY] [--csv FILE | "
             "--pdf\n"
             "FILE] [--lang FILE] [--site FILE] [--output DIR]\n"
             "What the questions say: per question (and test language) its answers, facility (the share\n"
             "answered right), discrimination (the corrected point-biserial correlation with the rest of\n"
             "the subject's score), how often each answer was chosen and the mean rest-of-subject score\n"
             "of those who chose it, and its flags: too hard (facility below 20 %), too easy\n"
             "(above 95 %), does not discriminate (below 0.15), the key may be wrong (a negative\n"
             "discrimination, or a distractor whose choosers score higher than the key's; one-sided\n"
             "tests at 1 % over all of a question's tests), too few answers to judge (fewer than 30).\n"
             "Without a period it reads the register's running sums at once; with --from or\n"
             "--to it recomputes them from the answers of the sittings that started in the period.\n"
             "--subject takes a subject's key (konst, pravoohr, ovd, korrup, kodeks, logic). Prints the\n"
             "report; --csv writes it as CSV, --pdf as a PDF with a legend and one section per subject,\n"
             "flagged questions first with their answers' texts (from the installation's banks) and a\n"
             "chart of their answers. Texts in the office's language.\n")},
        {QStringLiteral("rebuild-items"),
         QStringLiteral(
             "kevo-admin rebuild-items [--lang FILE] [--site FILE] [--output DIR]\n"
             "Recomputes the item statistics' running sums from the answers in the register, in one\n"
             "transaction; the figures are the same unless the sums were damaged.\n")},
        {QStringLiteral("report"),
         QStringLiteral(
             "kevo-admin report --from DATE --to DATE FILE.pdf [--lang FILE] [--site FILE] [--output DIR]\n"
             "Writes a one-page summary for the personnel office: the unit ([office] unit=), sittings\n"
             "passed, failed and not finished, the logic test's results (it has no verdict), bar charts\n"
             "of the pass rate per subject and per rank, and a line for the head's signature, in the\n"
             "office's language ([office] language=).\n")},
    };
    return help;
}

QTextStream& out()
{
    static QTextStream stream(stdout);
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

int usageError(const QString& message)
{
    err() << "kevo-admin: " << message << "\n"
          << "kevo-admin --help: usage\n";
    err().flush();
    return WrongArguments;
}

struct Options
{
    QString command;
    QStringList positional;
    QHash<QString, QString> values;
    bool help = false;
};

// Options take one value each; positional arguments are collected. Gives an error text or nothing.
QString parse(const QStringList& args, const QStringList& allowed, Options& options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options.help = true;
        } else if (a == QLatin1String("--all") && allowed.contains(a)) {
            options.values.insert(a, QStringLiteral("yes")); // a flag, without a value
        } else if (a.startsWith(QLatin1String("--"))) {
            if (!allowed.contains(a))
                return QStringLiteral("unknown option %1").arg(a);
            if (i + 1 >= args.size())
                return QStringLiteral("%1 needs a value").arg(a);
            options.values.insert(a, args[++i]);
        } else {
            options.positional << a;
        }
    }
    return {};
}

bool dateOption(const Options& options, const QString& name, QDate& date, QString& error)
{
    if (!options.values.contains(name))
        return true;
    date = QDate::fromString(options.values.value(name), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        error = QStringLiteral("%1: not a date (YYYY-MM-DD): %2").arg(name, options.values.value(name));
        return false;
    }
    return true;
}

struct Context
{
    std::unique_ptr<LanguageFile> languageFile;
    std::unique_ptr<SiteSettings> settings;
    QString outputDir;
    std::unique_ptr<SittingRegister> reg;
    std::unique_ptr<AdminTexts> texts;
    // The corrected results of the rows read (the latest per sitting), and the rows' own verdicts.
    QHash<QString, CorrectedResult> corrected;
    QHash<QString, std::optional<bool>> originalPassed;
};

// Puts the current (corrected) results into the rows, keeping what they replace.
bool takeCurrentResults(Context& c, QList<SittingRow>& rows)
{
    const std::optional<QHash<QString, CorrectedResult>> current = c.reg->currentResults();
    if (!current)
        return false;
    c.corrected = *current;
    for (const SittingRow& row : rows) {
        if (c.corrected.contains(row.sittingId))
            c.originalPassed.insert(row.sittingId, row.passed);
    }
    applyCurrentResults(rows, c.corrected);
    return true;
}

// The workstation whose rows verify and import concern: --workstation, else this computer's name,
// the name its sittings' rows carry.
QString workstationOf(const Options& options)
{
    return options.values.value(QStringLiteral("--workstation"), QSysInfo::machineHostName());
}

Context openRegister(const Options& options)
{
    Context c;
    const QString languagePath = options.values.value(
        QStringLiteral("--lang"), joinPath(programFolder(), QStringLiteral("lang/lang.ini")));
    c.languageFile = std::make_unique<LanguageFile>(languagePath);
    c.settings = std::make_unique<SiteSettings>(
        languagePath, options.values.value(QStringLiteral("--site"), siteFileOfLanguageFile(languagePath)));
    c.outputDir = options.values.contains(QStringLiteral("--output"))
                      ? options.values.value(QStringLiteral("--output"))
                      : OutputDir(*c.settings);
    c.reg = SittingRegister::open(*c.settings, c.outputDir);
    c.texts = std::make_unique<AdminTexts>(*c.settings);
    return c;
}

int registerFailure(const Context& c)
{
    err() << "kevo-admin: " << c.reg->problem().message(*c.languageFile, QStringLiteral("ru")) << "\n";
    if (c.reg->queuedCount() > 0)
        err() << "kevo-admin: "
              << registerWaitingText(*c.languageFile, QStringLiteral("ru"), c.reg->queuedCount()) << " ("
              << c.reg->queue().folder() << ")\n";
    return Failed;
}

// The rows of a period, with the name filter applied.
std::optional<QList<SittingRow>> selectedRows(Context& c, const Options& options, QString& error)
{
    QDate from, to;
    if (!dateOption(options, QStringLiteral("--from"), from, error) ||
        !dateOption(options, QStringLiteral("--to"), to, error))
        return std::nullopt;
    std::optional<QList<SittingRow>> rows =
        c.reg->sittings(from.isValid() ? from.startOfDay() : QDateTime(),
                        to.isValid() ? to.addDays(1).startOfDay() : QDateTime());
    if (!rows)
        return std::nullopt;
    const QString name = options.values.value(QStringLiteral("--name"));
    if (!name.isEmpty()) {
        QList<SittingRow> kept;
        for (const SittingRow& row : *rows) {
            const QString full = row.examinee.surname + QLatin1Char(' ') + row.examinee.name +
                                 QLatin1Char(' ') + row.examinee.patronymic;
            if (full.contains(name, Qt::CaseInsensitive))
                kept.append(row);
        }
        rows = kept;
    }
    if (!takeCurrentResults(c, *rows))
        return std::nullopt;
    return rows;
}

QString localTime(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// released: the supervisor freed the name of this running row (kevo-admin release, the room).
QString outcomeText(const SittingRow& row, bool released)
{
    if (row.state == SittingRow::State::Running)
        return released ? QStringLiteral("прервана, имя освобождено") : QStringLiteral("идёт");
    if (!row.passed)
        return QStringLiteral("без итога");
    return *row.passed ? QStringLiteral("прошёл") : QStringLiteral("не прошёл");
}

int runList(Context& c, const Options& options)
{
    QString error;
    const std::optional<QList<SittingRow>> rows = selectedRows(c, options, error);
    if (!error.isEmpty())
        return usageError(error);
    if (!rows)
        return registerFailure(c);
    const std::optional<QList<NameRelease>> releases = RoomRegister(*c.reg).releases();
    if (!releases)
        return registerFailure(c);
    QSet<QString> released;
    for (const NameRelease& r : *releases)
        released.insert(r.sittingId);
    for (const SittingRow& row : *rows) {
        out() << localTime(row.start) << "  " << row.examinee.surname << ' ' << row.examinee.name << ' '
              << row.examinee.patronymic << "  "
              << (row.examinee.rankText.isEmpty() ? QStringLiteral("-") : row.examinee.rankText) << "  "
              << (row.language.isEmpty() ? QStringLiteral("-") : row.language) << "  "
              << outcomeText(row, released.contains(row.sittingId))
              << (c.corrected.contains(row.sittingId)
                      ? QStringLiteral(" (") +
                            c.texts->text("adminCorrected", QStringLiteral("исправлено решением № %1"))
                                .arg(c.corrected.value(row.sittingId).decisionNumber) +
                            QLatin1Char(')')
                      : QString())
              << "  "
              << (row.workstation.isEmpty() ? QStringLiteral("-") : row.workstation) << "\n";
    }
    out() << "Сдач: " << rows->size() << "\n";
    return Success;
}

QString csvField(const QString& value, bool isText)
{
    QString v = value;
    if (isText && !v.isEmpty() &&
        (v[0] == QLatin1Char('=') || v[0] == QLatin1Char('+') || v[0] == QLatin1Char('-') ||
         v[0] == QLatin1Char('@')))
        v.prepend(QLatin1Char('\''));
    if (v.contains(QLatin1Char('"')) || v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('\n')) ||
        v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\'')) || v.contains(QLatin1Char(';')))
        v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return v;
}

int runExport(Context& c, const Options& options)
{
    const QString path = options.values.value(QStringLiteral("--csv"));
    QString error;
    const std::optional<QList<SittingRow>> rows = selectedRows(c, options, error);
    if (!error.isEmpty())
        return usageError(error);
    if (!rows)
        return registerFailure(c);

    QStringList header = {
        QStringLiteral("sitting_id"),  QStringLiteral("state"),           QStringLiteral("surname"),
        QStringLiteral("name"),        QStringLiteral("patronymic"),      QStringLiteral("position"),
        QStringLiteral("rank"),        QStringLiteral("rank_index"),      QStringLiteral("language"),
        QStringLiteral("workstation"), QStringLiteral("program_version"), QStringLiteral("start"),
        QStringLiteral("end"),         QStringLiteral("interruptions")};
    for (const Category& c : categories()) {
        header << c.key + QStringLiteral("_questions") << c.key + QStringLiteral("_correct")
               << c.key + QStringLiteral("_percent") << c.key + QStringLiteral("_verdict");
    }
    header << QStringLiteral("passed") << QStringLiteral("sheet_file") << QStringLiteral("sheet_sha256")
           << QStringLiteral("protocol_file") << QStringLiteral("protocol_sha256")
           << QStringLiteral("journal_last_hash") << QStringLiteral("imported")
           << QStringLiteral("corrected_by_decision") << QStringLiteral("original_passed");

    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const SittingRow& row : *rows) {
        QStringList f;
        const auto t = [&f](const QString& v) { f << csvField(v, true); };
        const auto n = [&f](const QString& v) { f << csvField(v, false); };
        t(row.sittingId);
        n(row.state == SittingRow::State::Finished ? QStringLiteral("finished") : QStringLiteral("running"));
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
        for (size_t i = 0; i < categories().size(); ++i) {
            n(QString::number(row.questions[i]));
            n(QString::number(row.correct[i]));
            n(QString::number(row.percent[i], 'g', 15));
            t(row.verdict[i]);
        }
        n(row.passed ? (*row.passed ? QStringLiteral("1") : QStringLiteral("0")) : QString());
        t(row.sheetFile);
        n(row.sheetSha256);
        t(row.protocolFile);
        n(row.protocolSha256);
        n(row.journalLastHash);
        n(row.imported ? QStringLiteral("1") : QStringLiteral("0"));
        // The figures above are the current ones; a corrected row names its decision and keeps
        // its original verdict here.
        const bool corrected = c.corrected.contains(row.sittingId);
        n(corrected ? QString::number(c.corrected.value(row.sittingId).decisionNumber) : QString());
        const std::optional<bool> original = corrected ? c.originalPassed.value(row.sittingId) : row.passed;
        n(original ? (*original ? QStringLiteral("1") : QStringLiteral("0")) : QString());
        text += f.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QSaveFile file(path);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err() << "kevo-admin: не удалось записать " << path << ": "
              << systemErrorText(c.languageFile.get(), QStringLiteral("ru"), file) << "\n";
        return Failed;
    }
    out() << "Записано сдач: " << rows->size() << " в " << path << "\n";
    return Success;
}

int runVerify(Context& c, const Options& options)
{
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
        SittingRow files = rows->value(rowOf.value(r.sittingId, -1));
        files.sittingId = r.sittingId + QLatin1Char('/') + r.decisionId;
        files.sheetFile = r.sheetFile;
        files.sheetSha256 = r.sheetSha256;
        files.protocolFile = r.protocolFile;
        files.protocolSha256 = r.protocolSha256;
        withCorrected << files;
    }
    const VerifyFindings f = verifyOutputFolder(withCorrected, c.outputDir, all ? QString() : workstationOf(options));
    for (const QString& p : f.missing)
        out() << "нет файла: " << p << "\n";
    for (const QString& p : f.changed)
        out() << "изменён: " << p << "\n";
    for (const QString& p : f.withoutRow)
        out() << "нет записи в реестре: " << p << "\n";
    out() << "Проверено файлов: " << f.checked << "; нет: " << f.missing.size()
          << ", изменено: " << f.changed.size() << ", без записи: " << f.withoutRow.size() << "\n";
    if (!all)
        out() << c.texts
                     ->text("adminVerifyOthers",
                            QStringLiteral(
                                "Записей других рабочих мест: %1 (их файлы не проверялись; общую папку "
                                "всех рабочих мест проверяет kevo-admin verify --all)."))
                     .arg(f.otherWorkstations)
              << "\n";
    return f.clean() ? Success : Failed;
}

int runImport(Context& c, const Options& options)
{
    QStringList files;
    const QStringList sources = options.positional.isEmpty()
                                    ? QStringList{joinPath(c.outputDir, QStringLiteral("appel"))}
                                    : options.positional;
    for (const QString& source : sources) {
        const QFileInfo info(source);
        if (info.isDir()) {
            QStringList names = QDir(source).entryList({QStringLiteral("*.[tT][xX][tT]")}, QDir::Files);
            names.sort();
            for (const QString& name : names)
                files << joinPath(source, name);
        } else if (info.isFile()) {
            files << source;
        } else {
            return usageError(QStringLiteral("no such file or folder: %1").arg(source));
        }
    }
    const std::optional<QList<SittingRow>> existing = c.reg->sittings();
    if (!existing)
        return registerFailure(c);
    QSet<QString> known;
    for (const SittingRow& row : *existing)
        known.insert(row.protocolSha256);
    // A corrected protocol is no sitting of its own.
    const std::optional<QList<CorrectedResult>> corrections = c.reg->corrections();
    if (!corrections)
        return registerFailure(c);
    for (const CorrectedResult& r : *corrections)
        known.insert(r.protocolSha256);

    QList<SittingRow> rows;
    int skipped = 0;
    for (const QString& path : files) {
        std::optional<SittingRow> row = rowFromProtocol(path, c.outputDir, c.languageFile.get());
        if (!row) {
            err() << "kevo-admin: не протокол: " << path << "\n";
            ++skipped;
            continue;
        }
        row->workstation = workstationOf(options);
        if (!known.contains(row->protocolSha256))
            rows.append(*row);
    }
    const std::optional<int> entered = c.reg->insertRows(rows);
    if (!entered)
        return registerFailure(c);
    out() << "Перенесено: " << *entered << "; уже в реестре: " << (files.size() - skipped - *entered)
          << "; не протоколы: " << skipped << "\n";
    return Success;
}

int runReport(Context& c, const Options& options)
{
    QString error;
    QDate from, to;
    if (!dateOption(options, QStringLiteral("--from"), from, error) ||
        !dateOption(options, QStringLiteral("--to"), to, error))
        return usageError(error);
    if (!from.isValid() || !to.isValid() || options.positional.size() != 1)
        return usageError(QStringLiteral("report needs --from DATE --to DATE FILE.pdf"));
    if (to < from)
        return usageError(QStringLiteral("--to is before --from"));
    std::optional<QList<SittingRow>> rows = c.reg->sittings(from.startOfDay(), to.addDays(1).startOfDay());
    if (!rows || !takeCurrentResults(c, *rows))
        return registerFailure(c);
    const SummaryFigures figures = SummaryFigures::of(*rows);
    QStringList messages;
    QByteArray pdf;
    try {
        pdf = renderSheetPdf(summaryLayout(figures, from, to, *c.texts), ReportVariables(ResultSheetData{}),
                             summaryTitle(*c.texts), programFolder(), messages);
    } catch (const std::exception&) {
        err() << "kevo-admin: не удалось нарисовать сводку\n";
        return Failed;
    }
    const QString path = options.positional.first();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        err() << "kevo-admin: не удалось записать " << path << ": "
              << systemErrorText(c.languageFile.get(), QStringLiteral("ru"), file) << "\n";
        return Failed;
    }
    out() << "Сдач: " << figures.sittings << ", прошли: " << figures.passed
          << ", не прошли: " << figures.failed << "; сводка: " << path << "\n";
    if (!c.corrected.isEmpty()) {
        int corrected = 0;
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

// The items PDF with what it says of itself: the sittings' number and period, the date, and the
// questions' texts from the banks of the installation the language file belongs to (the folder
// that holds its lang/), else of this program's.
QByteArray itemsPdfOf(Context& c, const Options& options, const ItemQuery& query,
                      const QList<ItemAnalysis>& items, const ItemThresholds& limits, const QString& heading)
{
    ItemsReportFacts facts;
    facts.heading = heading;
    facts.sittings = sittingsOf(items);
    facts.made = QDateTime::currentDateTime();
    if (const auto span = c.reg->itemSittingSpan(query)) {
        facts.first = span->first.toLocalTime().date();
        facts.last = span->second.toLocalTime().date();
    }
    const QFileInfo languageFolder(
        QFileInfo(options.values.value(QStringLiteral("--lang"),
                                       joinPath(programFolder(), QStringLiteral("lang/lang.ini"))))
            .absolutePath());
    const QString installation =
        languageFolder.fileName().compare(QLatin1String("lang"), Qt::CaseInsensitive) == 0
            ? languageFolder.absolutePath()
            : programFolder();
    facts.questionTexts = questionTextsFromBanks(installation, items);
    return itemsPdf(items, *c.texts, limits, facts);
}

int runItems(Context& c, const Options& options)
{
    QString error;
    QDate from, to;
    if (!dateOption(options, QStringLiteral("--from"), from, error) ||
        !dateOption(options, QStringLiteral("--to"), to, error))
        return usageError(error);
    ItemQuery query;
    query.from = from.isValid() ? from.startOfDay() : QDateTime();
    query.to = to.isValid() ? to.addDays(1).startOfDay() : QDateTime();
    query.language = options.values.value(QStringLiteral("--language"));
    query.subject = options.values.value(QStringLiteral("--subject"));
    if (!query.language.isEmpty() && query.language != QLatin1String("kz") &&
        query.language != QLatin1String("ru"))
        return usageError(QStringLiteral("--language needs kz or ru"));
    if (!query.subject.isEmpty() && !categoryByKey(query.subject))
        return usageError(QStringLiteral("--subject: no subject %1").arg(query.subject));
    const QString csv = options.values.value(QStringLiteral("--csv"));
    const QString pdf = options.values.value(QStringLiteral("--pdf"));
    if (!csv.isEmpty() && !pdf.isEmpty())
        return usageError(QStringLiteral("items takes --csv or --pdf, not both"));

    const std::optional<QList<ItemSums>> sums = c.reg->itemSums(query);
    if (!sums)
        return registerFailure(c);
    const ItemThresholds limits;
    const QList<ItemAnalysis> items = analyseItems(*sums, limits);
    const AdminTexts& t = *c.texts;
    QStringList heading;
    heading << (from.isValid() || to.isValid()
                    ? t.text("adminItemsPeriod", QStringLiteral("сдачи с %1 по %2 (пересчитано по ответам)"))
                          .arg(from.isValid() ? from.toString(QStringLiteral("dd.MM.yyyy"))
                                              : QStringLiteral("…"),
                               to.isValid() ? to.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("…"))
                    : t.text("adminItemsAll", QStringLiteral("все сдачи в реестре")));
    if (!query.language.isEmpty())
        heading << t.text("adminItemsLanguage", QStringLiteral("язык теста: %1")).arg(query.language);
    const qsizetype flagged =
        std::count_if(items.begin(), items.end(), [](const ItemAnalysis& a) { return a.flagged(); });
    const QString summary = t.text("adminItemsSummary", QStringLiteral("Вопросов: %1, отмечено: %2 (%3)."))
                                .arg(items.size())
                                .arg(flagged)
                                .arg(heading.join(QStringLiteral(", ")));

    QByteArray bytes;
    QString path = csv.isEmpty() ? pdf : csv;
    if (!csv.isEmpty())
        bytes = itemsCsv(items, t, limits);
    else if (!pdf.isEmpty())
        bytes = itemsPdfOf(c, options, query, items, limits, heading.join(QStringLiteral(", ")));
    if (path.isEmpty()) {
        out() << itemsText(items, t, limits) << summary << "\n";
        // The office's decisions in force on these questions (kevo-admin decide).
        const std::optional<QList<QuestionDecision>> decisions = c.reg->decisions();
        if (!decisions)
            return registerFailure(c);
        const DecisionsInForce inForce = decisionsInForce(*decisions);
        for (const ItemAnalysis& a : items) {
            const auto d = inForce.constFind(a.sums.questionId);
            if (d == inForce.cend())
                continue;
            for (const QuestionDecision& recorded : *decisions) {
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
    if (args.isEmpty())
        return usageError(QStringLiteral("no command"));
    const QString command = args.first();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        out() << usageText;
        return Success;
    }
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
    if (!commandHelp().contains(command))
        return usageError(QStringLiteral("unknown command %1").arg(command));

    QStringList allowed = {QStringLiteral("--lang"), QStringLiteral("--site"), QStringLiteral("--output")};
    if (command == QLatin1String("list") || command == QLatin1String("export"))
        allowed << QStringLiteral("--from") << QStringLiteral("--to") << QStringLiteral("--name");
    if (command == QLatin1String("export"))
        allowed << QStringLiteral("--csv");
    if (command == QLatin1String("report"))
        allowed << QStringLiteral("--from") << QStringLiteral("--to");
    if (command == QLatin1String("items"))
        allowed << QStringLiteral("--from") << QStringLiteral("--to") << QStringLiteral("--language")
                << QStringLiteral("--subject") << QStringLiteral("--csv") << QStringLiteral("--pdf");
    if (command == QLatin1String("verify") || command == QLatin1String("import"))
        allowed << QStringLiteral("--workstation");
    if (command == QLatin1String("verify"))
        allowed << QStringLiteral("--all");
    Options options;
    options.command = command;
    const QString error = parse(args.mid(1), allowed, options);
    if (options.help) {
        out() << commandHelp().value(command);
        return Success;
    }
    if (!error.isEmpty())
        return usageError(error);
    if (command != QLatin1String("import") && command != QLatin1String("report") &&
        !options.positional.isEmpty())
        return usageError(QStringLiteral("unexpected argument %1").arg(options.positional.first()));
    if (command == QLatin1String("export") && options.values.value(QStringLiteral("--csv")).isEmpty())
        return usageError(QStringLiteral("export needs --csv FILE"));

    Context c = openRegister(options);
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
    return runReport(c, options);
}

} // namespace
} // namespace kevo

int main(int argc, char** argv)
{
    // The reports draw fonts, which needs a GUI application; without a display it draws off screen.
    const bool report = argc > 1 && (qstrcmp(argv[1], "report") == 0 || qstrcmp(argv[1], "items") == 0 ||
                                     qstrcmp(argv[1], "decide") == 0);
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = report ? std::make_unique<QGuiApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = kevo::run(args);
    kevo::out().flush();
    kevo::err().flush();
    return code;
}
