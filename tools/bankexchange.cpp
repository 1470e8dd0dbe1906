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

enum { Success = 0, Failed = 1 };

struct Options
{
    QString format, sheet, subject, language, bank, out, lang, site;
    bool duplicates = false;
    QStringList files;
};

// Reads the options; an empty text when they are sound, else what is wrong.
QString readOptions(const QStringList& args, Options& o, bool exporting)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--duplicates") && !exporting) {
            o.duplicates = true;
            continue;
        }
        QString* value = a == QLatin1String("--format")     ? &o.format
                         : a == QLatin1String("--sheet")    ? &o.sheet
                         : a == QLatin1String("--subject")  ? &o.subject
                         : a == QLatin1String("--language") ? &o.language
                         : a == QLatin1String("--bank")     ? &o.bank
                         : a == QLatin1String("--out")      ? &o.out
                         : a == QLatin1String("--lang")     ? &o.lang
                         : a == QLatin1String("--site")     ? &o.site
                                                            : nullptr;
        if (value) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 needs a value").arg(a);
            *value = args[++i];
            continue;
        }
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return QStringLiteral("unknown option %1 for %2").arg(a, exporting ? QStringLiteral("export")
                                                                                : QStringLiteral("import"));
        o.files << a;
    }
    QStringList subjects;
    for (const Category& c : categories())
        subjects << c.key;
    if (!o.format.isEmpty() && !formatByKey(o.format))
        return QStringLiteral("--format: no format %1 (one of: %2)").arg(o.format, formatKeys().join(QStringLiteral(", ")));
    if (!o.subject.isEmpty() && !categoryByKey(o.subject))
        return QStringLiteral("--subject: no subject %1 (one of: %2)").arg(o.subject, subjects.join(QStringLiteral(", ")));
    if (!o.language.isEmpty() && o.language != QLatin1String("kz") && o.language != QLatin1String("ru"))
        return QStringLiteral("--language: %1 is neither kz nor ru").arg(o.language);
    if (o.files.size() != 1)
        return exporting ? QStringLiteral("export takes one bank") : QStringLiteral("import takes one file");
    if (exporting && (o.format.isEmpty() || o.out.isEmpty()))
        return QStringLiteral("export needs --format and --out");
    return {};
}

// The language a bank is written in, by the folder it lies in (subdivision/kz/...).
QString languageOfBankPath(const QString& path)
{
    const QString folder = QFileInfo(path).absoluteDir().dirName();
    return folder == QLatin1String("kz") || folder == QLatin1String("ru") ? folder : QString();
}

QStringList bankLinesOf(const QString& path)
{
    return path.endsWith(QLatin1String(".tst")) ? readBankLines(path) : readSourceLines(path);
}

} // namespace

int importQuestions(const QStringList& args, int (*wrongArguments)(const QString&))
{
    Options o;
    if (const QString why = readOptions(args, o, false); !why.isEmpty())
        return wrongArguments(why);

    const QString languagePath =
        o.lang.isEmpty() ? joinPath(programFolder(), QStringLiteral("lang/lang.ini")) : o.lang;
    const SiteSettings settings(languagePath, o.site.isEmpty() ? siteFileOfLanguageFile(languagePath) : o.site);
    const AdminTexts texts(settings);
    const QString& reader = texts.language();
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    const QString& file = o.files.front();

    QFile input(file);
    const QString openProblem = openRegularFile(input, file);
    if (!openProblem.isEmpty()) {
        ReadResult r = ReadResult::failedWith(QStringLiteral("importUnreadable"), {openProblem});
        err << file << ": " << failureWording(r, settings, reader) << '\n';
        return Failed;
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
    if (!o.bank.isEmpty()) {
        try {
            bankLines = bankLinesOf(o.bank);
        } catch (const Failure& failure) {
            err << failure.message() << '\n';
            return Failed;
        }
        request.target.bankQuestions = questionLinesOf(bankLines);
        if (!request.subject)
            request.subject = categoryByKey(QFileInfo(o.bank).completeBaseName());
    }

    ImportPreview preview = previewImport(bytes, request);
    if (preview.result.failed()) {
        err << file << ": " << failureWording(preview.result, settings, reader) << '\n';
        return Failed;
    }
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
        const QString state = q.refused() ? texts.text("importRefused", QStringLiteral("не принят"))
                              : q.duplicate() ? texts.text("importDuplicate", QStringLiteral("не взят"))
                                              : texts.text("importTaken", QStringLiteral("взят"));
        QStringList words;
        for (const ImportFinding& f : q.findings)
            words << findingWording(f, settings, reader);
        out << file << ", " << placeWording(q.place, settings, reader) << ": " << state << ": "
            << words.join(QStringLiteral("; ")) << " — " << q.text.left(60) << '\n';
    }
    out.flush();
    if (o.out.isEmpty())
        return Success;

    // The questions taken, by subject.
    QMap<int, QList<ExchangeQuestion>> bySubject;
    for (qsizetype i = 0; i < preview.result.questions.size(); ++i) {
        const ExchangeQuestion& q = preview.result.questions[i];
        if (!q.taken())
            continue;
        const Category* subject = preview.subjects[i];
        if (!subject)
            return wrongArguments(QStringLiteral("%1: the file names no subject the office mapped; choose one with --subject")
                                      .arg(placeWording(q.place, settings, reader)));
        bySubject[int(subject->id)] << q;
    }
    const bool intoFolder = QFileInfo(o.out).isDir() || o.out.endsWith(QLatin1Char('/'));
    if (bySubject.size() > 1 && !intoFolder) {
        QStringList keys;
        for (int id : bySubject.keys())
            keys << category(CategoryId(id)).key;
        return wrongArguments(QStringLiteral("the questions belong to several subjects (%1): give a folder as --out")
                                  .arg(keys.join(QStringLiteral(", "))));
    }
    if (bySubject.isEmpty()) {
        err << fillIn(texts.text("importNothingTaken", QStringLiteral("%1 не записан: нет вопросов, которые можно взять")), {o.out})
            << '\n';
        return Failed;
    }
    try {
        for (auto it = bySubject.cbegin(); it != bySubject.cend(); ++it) {
            const Category& subject = category(CategoryId(it.key()));
            const QString path = intoFolder ? QDir(o.out).filePath(subject.key + QStringLiteral(".txt")) : o.out;
            QStringList lines = bankLines;
            const QStringList added = bankSourceLines(*it, subject);
            if (!lines.isEmpty() && !added.isEmpty())
                lines << QString();
            lines += added;
            QString text;
            for (const QString& line : lines)
                text += line + QLatin1Char('\n');
            writeFileWhole(path, text.toUtf8());
            out << fillIn(texts.text("importWritten", QStringLiteral("%1 записан: %2 вопросов, исходный текст банка %3")),
                          {path, QString::number(it->size()), subject.key})
                << '\n';
        }
    } catch (const Failure& failure) {
        err << failure.message() << '\n';
        return Failed;
    }
    return Success;
}

int exportQuestions(const QStringList& args, int (*wrongArguments)(const QString&))
{
    Options o;
    if (const QString why = readOptions(args, o, true); !why.isEmpty())
        return wrongArguments(why);
    const QString languagePath =
        o.lang.isEmpty() ? joinPath(programFolder(), QStringLiteral("lang/lang.ini")) : o.lang;
    const SiteSettings settings(languagePath, o.site.isEmpty() ? siteFileOfLanguageFile(languagePath) : o.site);
    const AdminTexts texts(settings);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    const QString& bank = o.files.front();
    try {
        const QList<ExchangeQuestion> questions = questionsOfBankLines(bankLinesOf(bank));
        WriteOptions options;
        const Category* subject = categoryByKey(o.subject.isEmpty() ? QFileInfo(bank).completeBaseName() : o.subject);
        options.category = subject ? subject->key : QString();
        options.language = o.language.isEmpty() ? languageOfBankPath(bank) : o.language;
        if (options.language.isEmpty())
            options.language = texts.language();
        writeFileWhole(o.out, formatByKey(o.format)->write(questions, options));
        out << fillIn(texts.text("exportWritten", QStringLiteral("%1 записан: %2 вопросов, формат %3")),
                      {o.out, QString::number(questions.size()), o.format})
            << '\n';
    } catch (const Failure& failure) {
        err << failure.message() << '\n';
        return Failed;
    }
    return Success;
}

} // namespace kevo
