#include "check/workstationcheck.h"

#include "banks/bankcheck.h"
#include "banks/banklanguage.h"
#include "banks/banktext.h"
#include "check/bankwording.h"
#include "banks/bankwording.h"
#include "check/languagekeys.h"
#include "core/category.h"
#include "journal/journalrecords.h"
#include "localisation/languagefile.h"
#include "localisation/supervisorpassword.h"
#include "localisation/systemerror.h"
#include "output/outputdir.h"
#include "output/reporttemplate.h"
#include "output/reportvariables.h"
#include "output/sheetrenderer.h"
#include "platform/paths.h"
#include "platform/printerstatus.h"
#include "register/sittingregister.h"
#include "sitting/banksetstate.h"
#include "sitting/installation.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QLocale>
#include <QRawFont>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kevo {

namespace {

const QString kLanguages[] = {QStringLiteral("kz"), QStringLiteral("ru")};

// The letters of the Kazakh alphabet that Russian lacks, both cases.
const QString kKazakhLetters = QStringLiteral("ӘәҒғҚқҢңӨөҰұҮүҺһІі");

// The check's texts: the language file's section, else the built-in wording.
class Texts
{
public:
    Texts(const LanguageFile& file, QString section) : m_file(file), m_section(std::move(section)) {}
    QString operator()(const char* key, const QString& builtIn) const
    {
        return m_file.ReadString(m_section, QLatin1String(key), builtIn);
    }
    // A system error's technical text after the language file's words for its cause.
    QString systemError(const QString& technical) const
    {
        return systemErrorText(&m_file, m_section, technical);
    }
    QString systemError(const QFileDevice& device) const
    {
        return systemErrorText(&m_file, m_section, device);
    }
    const QString& language() const { return m_section; }
    const LanguageFile& file() const { return m_file; }
    QString bankProblem(const BankProblem& problem) const
    {
        return bankProblemText(problem, &m_file, m_section);
    }

private:
    const LanguageFile& m_file;
    QString m_section;
};

CheckItem item(CheckItem::Status status, QString title, QString reason, QString remedy = {})
{
    return CheckItem{status, std::move(title), std::move(reason),
                     status == CheckItem::Passed ? QString() : std::move(remedy)};
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// At most five of the found, the fifth saying how many more there are.
QStringList firstFive(QStringList found)
{
    if (found.size() > 5) {
        const qsizetype more = found.size() - 4;
        found = found.mid(0, 4);
        found << QStringLiteral("… (+%1)").arg(more);
    }
    return found;
}

// An error of the bank rules in the list's words.
QString bankErrorText(const BankProblem& problem, const Texts& t)
{
    return t.bankProblem(problem);
}

// The bank rules' errors in the list's words, each with its file and line, the first five of them,
// then how many of the folder's banks cannot make a test.
QString bankErrors(const QList<BankFinding>& findings, const Texts& t)
{
    QStringList found;
    QStringList failingBanks;
    bool folderMissing = false;
    for (const BankFinding& f : findings) {
        if (!f.problem.error)
            continue;
        const QString text = bankErrorText(f.problem, t);
        found << (f.problem.line > 0 ? fillIn(t("checkBankLine", QStringLiteral("%1, строка %2: %3")),
                                              {shown(f.path), QString::number(f.problem.line), text})
                                     : shown(f.path) + QStringLiteral(": ") + text);
        folderMissing = folderMissing || f.problem.kind == BankProblem::Kind::NoFolder;
        if (!failingBanks.contains(f.path))
            failingBanks << f.path;
    }
    found = firstFive(found);
    if (!folderMissing)
        found << fillIn(t("checkBankFailing", QStringLiteral("не могут составить тест банков: %1 из %2")),
                        {QString::number(failingBanks.size()), QString::number(categories().size())});
    return found.join(QStringLiteral("; "));
}

void checkBanks(CheckReport& report, const CheckSetup& setup, const Texts& t, const QString& code)
{
    const QString folder = joinPath(setup.programFolder, QStringLiteral("subdivision/") + code);
    const QString title = t("checkBanks", QStringLiteral("Банки вопросов %1")).arg(code);
    const QString fix =
        t("checkBanksFix", QStringLiteral("Исправьте банки и проверьте их: kevo-bank check %1"))
            .arg(shown(folder));
    QString output;
    QList<BankFinding> findings;
    bool ok = false;
    try {
        BankCheck bankCheck;
        bankCheck.addFolder(folder);
        QTextStream stream(&output);
        ok = bankCheck.run(stream, &findings);
    } catch (const std::exception& e) {
        output = QString::fromLocal8Bit(e.what());
    }
    // Answers of one question that read the same: the examinee cannot tell them apart, though
    // the bank can make a test.
    QStringList sameAnswers;
    for (const BankFinding& f : findings) {
        if (f.problem.kind == BankProblem::Kind::SameAnswer)
            sameAnswers << t("checkBanksSameAnswers",
                             QStringLiteral("%1: ответы в строках %2 и %3 читаются одинаково, экзаменуемый "
                                            "не различит их"))
                               .arg(f.path, QString::number(f.problem.firstLine),
                                    QString::number(f.problem.line));
    }
    // A bank of the other language: the test would put it before an examinee who chose this
    // one, though the bank rules find nothing wrong with it.
    QStringList otherLanguage;
    if (QFileInfo(folder).isDir()) {
        for (const Category& c : categories()) {
            const QString bank = joinPath(folder, c.key + QStringLiteral(".tst"));
            if (!QFileInfo(bank).isFile())
                continue;
            BankLetters letters;
            try {
                letters = countBankLetters(readBankLines(bank));
            } catch (const std::exception&) {
                continue; // an unreadable bank is the bank rules' finding
            }
            const BankLanguage language = bankLanguage(letters);
            const QString counts[] = {QString::number(letters.kazakhOnly), QString::number(letters.cyrillic)};
            if (code == QLatin1String("ru") && language == BankLanguage::Kazakh)
                otherLanguage << t("checkBanksKazakhInRu",
                                   QStringLiteral("%1: текст на казахском языке (казахских букв %2 из %3), а "
                                                  "банк папки ru попадает в тест на русском"))
                                     .arg(shown(bank), counts[0], counts[1]);
            else if (code == QLatin1String("kz") && language == BankLanguage::Russian)
                otherLanguage << t("checkBanksRussianInKz",
                                   QStringLiteral("%1: текст на русском языке (казахских букв %2 из %3), а "
                                                  "банк папки kz попадает в тест на казахском"))
                                     .arg(shown(bank), counts[0], counts[1]);
        }
    }
    if (ok && sameAnswers.isEmpty() && otherLanguage.isEmpty()) {
        report.items << item(CheckItem::Passed, title,
                             t("checkBanksOk", QStringLiteral("все банки могут составить тест")));
        return;
    }
    if (!ok) {
        // The bank rules' errors; an exception's text when they could not be applied.
        report.items << item(CheckItem::Failed, title, findings.isEmpty() ? output : bankErrors(findings, t),
                             fix);
    }
    if (!sameAnswers.isEmpty() || !otherLanguage.isEmpty()) {
        QStringList remedies;
        if (!otherLanguage.isEmpty())
            remedies << t("checkBanksLanguageFix",
                          QStringLiteral("Положите в %1 банки на языке этой папки (kz — казахский, ru — "
                                         "русский)"))
                            .arg(shown(folder));
        remedies << fix;
        report.items << item(CheckItem::Warning, title,
                             firstFive(otherLanguage + sameAnswers).join(QStringLiteral("; ")),
                             remedies.join(QStringLiteral(". ")));
    }
}

// The banks against the office's signed set: a set that is not the office's, or older than one
// this installation has seen, fails when the site file requires the signed set and is a warning
// otherwise. Nothing is asked of an office that has not taken up signed sets.
BankSetState checkSignedSet(CheckReport& report, const Installation& installation, const Texts& t)
{
    const QString title = t("checkBankSet", QStringLiteral("Набор банков"));
    const BankSetState state = readBankSetState(installation);
    const QString site = shown(installation.siteFilePath);
    const QString manifest =
        shown(joinPath(installation.subdivisionFolder(), QString::fromLatin1(bankSetFileName)));
    const CheckItem::Status problem = state.required ? CheckItem::Failed : CheckItem::Warning;
    const QString keyFix =
        t("checkBankSetKeyFix", QStringLiteral("Впишите открытый ключ управления в раздел [banks] файла %1 "
                                               "(publickey=; его выдаёт kevo-admin keygen)"))
            .arg(site);
    if (!state.inUse()) {
        report.items << item(
            CheckItem::Passed, title,
            t("checkBankSetNotUsed", QStringLiteral("подпись набора не проверяется: в %1 нет "
                                                    "открытого ключа управления"))
                .arg(site));
        return state;
    }
    if (!state.keyNamed) {
        report.items << item(
            problem, title,
            t("checkBankSetNoKey", QStringLiteral("подписанный набор обязателен, но в %1 нет "
                                                  "открытого ключа управления"))
                .arg(site),
            keyFix);
        return state;
    }
    if (!state.keyValid) {
        report.items << item(problem, title,
                             t("checkBankSetBadKey", QStringLiteral("открытый ключ управления в %1 — не ключ "
                                                                    "(нужны 64 шестнадцатеричные цифры)"))
                                 .arg(site),
                             keyFix);
        return state;
    }
    const BankSetCheck& check = state.check;
    if (state.trusted()) {
        const BankSetManifest& m = *check.manifest;
        QString reason = t("checkBankSetOk", QStringLiteral("подписан управлением: версия %1 от %2"))
                             .arg(QString::number(m.version), m.date.toString(QStringLiteral("dd.MM.yyyy")));
        if (!m.unit.isEmpty())
            reason += QStringLiteral(" (%1)").arg(m.unit);
        report.items << item(CheckItem::Passed, title, reason);
        return state;
    }
    QStringList found;
    using Outcome = BankSetCheck::Outcome;
    switch (check.outcome) {
    case Outcome::NoSet:
        found
            << t("checkBankSetNone", QStringLiteral("нет файла набора %1: банки не подписаны")).arg(manifest);
        break;
    case Outcome::Unreadable:
        found << t("checkBankSetUnreadable", QStringLiteral("файл набора %1 не читается: %2"))
                     .arg(manifest, t.systemError(check.detail));
        break;
    case Outcome::Malformed:
        found << t("checkBankSetMalformed", QStringLiteral("файл набора %1 повреждён (строка %2)"))
                     .arg(manifest, QString::number(check.line));
        break;
    case Outcome::OtherKey:
        found << t("checkBankSetOtherKey",
                   QStringLiteral("набор %1 подписан другим ключом, не ключом управления из %2"))
                     .arg(manifest, site);
        break;
    case Outcome::BadSignature:
        found << t("checkBankSetBadSignature",
                   QStringLiteral("файл набора %1 изменён после подписи: подпись не сходится"))
                     .arg(manifest);
        break;
    case Outcome::BanksDiffer:
        for (const QString& bank : check.changed)
            found << t("checkBankSetChanged", QStringLiteral("банк %1 изменён: он не тот, что в наборе"))
                         .arg(shown(joinPath(installation.subdivisionFolder(), bank)));
        for (const QString& bank : check.missing)
            found << t("checkBankSetMissing", QStringLiteral("нет банка %1 из набора"))
                         .arg(shown(joinPath(installation.subdivisionFolder(), bank)));
        for (const QString& bank : check.extra)
            found << t("checkBankSetExtra", QStringLiteral("лишний банк %1: его нет в наборе"))
                         .arg(shown(joinPath(installation.subdivisionFolder(), bank)));
        break;
    case Outcome::Valid:
        found << t("checkBankSetOlder",
                   QStringLiteral(
                       "версия набора %1 старше версии %2, уже применявшейся на этом рабочем месте"))
                     .arg(QString::number(check.manifest->version), QString::number(state.highestSeen));
        break;
    }
    report.items << item(
        problem, title, firstFive(found).join(QStringLiteral("; ")),
        t("checkBankSetFix", QStringLiteral("Скопируйте с носителя управления весь "
                                            "последний подписанный набор: папку %1 "
                                            "вместе с файлом %2"))
            .arg(shown(installation.subdivisionFolder()), QString::fromLatin1(bankSetFileName)));
    return state;
}

void checkTexts(CheckReport& report, const LanguageFile& file, const Texts& t)
{
    const QString title = t("checkTexts", QStringLiteral("Тексты языкового файла"));
    const QString fix =
        t("checkTextsFix", QStringLiteral("Допишите их в %1; до тех пор показываются встроенные тексты"))
            .arg(shown(file.path()));
    if (!QFileInfo(file.path()).isFile()) {
        report.items << item(CheckItem::Warning, title,
                             t("checkTextsNoFile", QStringLiteral("нет файла %1")).arg(shown(file.path())),
                             fix);
        return;
    }
    QStringList missing;
    for (const QString& code : kLanguages) {
        QStringList keys;
        for (const QString& key : languageKeys()) {
            if (!file.ValueExists(code, key))
                keys << key;
        }
        if (!keys.isEmpty())
            missing << QStringLiteral("[%1] %2").arg(code, keys.join(QStringLiteral(", ")));
    }
    if (missing.isEmpty())
        report.items << item(CheckItem::Passed, title,
                             t("checkTextsOk", QStringLiteral("все ключи есть в разделах kz и ru")));
    else
        report.items << item(
            CheckItem::Warning, title,
            t("checkTextsMissing", QStringLiteral("нет ключей: %1")).arg(missing.join(QStringLiteral("; "))),
            fix);
}

// What a template that the program uses as it stands leaves wrong on the sheets: fields it does not
// know (printed as written), pictures that do not load, font families that are not installed, no
// [interruptions] (an interrupted test's sheet would not say so). installed: what is known of
// font families already (each is asked of the font database once per check: every question
// matches it through fontconfig, some milliseconds each, and a template names a few families on
// dozens of elements).
QStringList templateFlaws(const ReportLayout& layout, const QString& programFolder, const Texts& t,
                          QHash<QString, bool>& installed)
{
    QStringList unknownFields;
    QStringList missingPictures;
    QStringList missingFamilies;
    bool interruptions = false;
    const auto lookAt = [&](const QString& text) {
        for (const QString& name : ReportVariables::fieldsIn(text)) {
            const QString field = QLatin1Char('[') + name + QLatin1Char(']');
            if (name.compare(QLatin1String("interruptions"), Qt::CaseInsensitive) == 0)
                interruptions = true;
            else if (!ReportVariables::isField(name) && !unknownFields.contains(field))
                unknownFields << field;
        }
    };
    for (const ReportElement& element : layout.elements) {
        if (const auto* text = std::get_if<ReportText>(&element)) {
            lookAt(text->content);
            const QString family = sheetFontFamily(text->family);
            auto known = installed.find(family);
            if (known == installed.end())
                known = installed.insert(family, QFontDatabase::hasFamily(family));
            if (!*known && !missingFamilies.contains(text->family))
                missingFamilies << text->family;
        } else if (const auto* line = std::get_if<ReportLine>(&element)) {
            lookAt(line->onlyWith);
        } else if (const auto* picture = std::get_if<ReportPicture>(&element)) {
            if (picture->source.compare(QLatin1String("emblem"), Qt::CaseInsensitive) == 0)
                continue;
            // The file as the sheet's drawing looks for it.
            const QString path = QDir::cleanPath(QDir(programFolder).absoluteFilePath(picture->source));
            if (!QImageReader(path).canRead() && !missingPictures.contains(shown(path)))
                missingPictures << shown(path);
        }
    }
    QStringList flaws;
    for (const QString& field : unknownFields)
        flaws << t("checkTemplateUnknownField",
                   QStringLiteral("поле %1 программе неизвестно и печатается на каждом листе как есть"))
                     .arg(field);
    for (const QString& picture : missingPictures)
        flaws << t("checkTemplateNoPicture",
                   QStringLiteral("картинка %1 не загружается, на листе её не будет"))
                     .arg(picture);
    for (const QString& family : missingFamilies)
        flaws << t("checkTemplateNoFont",
                   QStringLiteral(
                       "шрифт «%1» не установлен, лист печатается шрифтом, который подставит система"))
                     .arg(family);
    if (!interruptions)
        flaws << t(
            "checkTemplateNoInterruptions",
            QStringLiteral("нет поля [interruptions]: лист прерванного экзамена не скажет, что экзамен "
                           "прерывался"));
    return flaws;
}

void checkTemplates(CheckReport& report, const CheckSetup& setup, const Texts& t)
{
    QHash<QString, bool> installedFamilies;
    for (const QString& code : kLanguages) {
        const QString path =
            joinPath(setup.programFolder, QStringLiteral("lang/") + code + QStringLiteral("_report.kvr"));
        const QString title = t("checkTemplate", QStringLiteral("Шаблон листа результата %1")).arg(code);
        if (!QFileInfo::exists(path)) {
            report.items << item(
                CheckItem::Passed, title,
                t("checkTemplateBuiltIn", QStringLiteral("нет файла %1: действует встроенный макет"))
                    .arg(shown(path)));
            continue;
        }
        const TemplateOutcome outcome = ReportTemplate::load(path, t.language());
        if (!outcome.fromTemplate) {
            // The built-in layout stands in for the whole file.
            report.items << item(CheckItem::Failed, title, outcome.messages.join(QLatin1Char(' ')),
                                 t("checkTemplateFix",
                                   QStringLiteral("Исправьте шаблон (docs/report-template.md) "
                                                  "или удалите его, и будет действовать встроенный макет")));
            continue;
        }
        // The template is used; what the reading changed (an element off the page left out, a size
        // brought into range) and what it leaves wrong on the sheets are warnings.
        QStringList flaws;
        for (QString message : outcome.messages) {
            if (message.endsWith(QLatin1Char('.')))
                message.chop(1);
            flaws << message;
        }
        flaws += templateFlaws(outcome.layout, setup.programFolder, t, installedFamilies);
        if (flaws.isEmpty())
            report.items << item(CheckItem::Passed, title,
                                 t("checkTemplateOk", QStringLiteral("%1 прочитан")).arg(shown(path)));
        else
            report.items << item(
                CheckItem::Warning, title,
                shown(path) + QStringLiteral(": ") + firstFive(flaws).join(QStringLiteral("; ")),
                t("checkTemplateWarnFix",
                  QStringLiteral("Исправьте шаблон (docs/report-template.md; строки с "
                                 "[interruptions] — в конце kz_report.kvr); до тех пор листы "
                                 "печатаются так")));
    }
}

// Makes the folder when missing and writes and removes a probe file in it; the reason of a
// failure, or an empty text.
QString probeFolder(const QString& folder, const Texts& t)
{
    QString reason;
    if (!QFileInfo(folder).isDir() && !forceDirectories(folder, reason))
        return t("checkFoldersCannotMake", QStringLiteral("папку %1 нельзя создать")).arg(shown(folder)) +
               QStringLiteral(": ") + t.systemError(reason);
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kevo-check-XXXXXX")));
    if (!probe.open() || probe.write("probe\n") != 6 || !probe.flush())
        return t("checkFoldersCannotWrite", QStringLiteral("в папку %1 нельзя записать: %2"))
            .arg(shown(folder), t.systemError(probe));
    return {};
}

void checkFolders(CheckReport& report, const QString& outputDir, const LanguageFile& file, const Texts& t)
{
    const QString title = t("checkFolders", QStringLiteral("Папки листов, протоколов и журнала"));
    QStringList problems;
    // The sheets, the protocols, the journals (without one a sitting starts only when the supervisor
    // allows it) and the register's queue.
    const QString folders[] = {joinPath(outputDir, QStringLiteral("result")),
                               joinPath(outputDir, QStringLiteral("appel")), journalFolder(outputDir),
                               joinPath(outputDir, QStringLiteral("register-queue"))};
    for (const QString& folder : folders) {
        const QString reason = probeFolder(folder, t);
        if (!reason.isEmpty())
            problems << reason;
    }
    if (problems.isEmpty())
        report.items << item(CheckItem::Passed, title,
                             t("checkFoldersOk", QStringLiteral("%1 принимает файлы")).arg(shown(outputDir)));
    else
        report.items << item(
            CheckItem::Failed, title, problems.join(QStringLiteral("; ")),
            t("checkFoldersFix", QStringLiteral("Дайте право записи или укажите другую папку "
                                                "в разделе [dir] файла %1"))
                .arg(shown(file.path())));
}

void checkSpace(CheckReport& report, const CheckSetup& setup, const QString& outputDir, const Texts& t)
{
    const QString title = t("checkSpace", QStringLiteral("Свободное место"));
    const QString fix =
        t("checkSpaceFix",
          QStringLiteral("Освободите место на диске или укажите другую папку в разделе [dir]"));
    // The file system of the folder, or of its nearest existing parent.
    QString path = QDir::cleanPath(QDir(outputDir).absolutePath());
    while (!QFileInfo(path).isDir() && QFileInfo(path).dir().path() != path)
        path = QFileInfo(path).dir().path();
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady()) {
        report.items << item(CheckItem::Failed, title,
                             t("checkSpaceUnknown", QStringLiteral("не удалось узнать свободное место в %1"))
                                 .arg(shown(outputDir)),
                             fix);
        return;
    }
    const qint64 mb = 1024 * 1024;
    const qint64 available = storage.bytesAvailable();
    if (available >= setup.minimumFreeBytes)
        report.items << item(CheckItem::Passed, title,
                             t("checkSpaceOk", QStringLiteral("%1 МБ свободно в %2"))
                                 .arg(QString::number(available / mb), shown(path)));
    else
        report.items << item(
            CheckItem::Failed, title,
            t("checkSpaceLow", QStringLiteral("только %1 МБ свободно в %2, нужно не меньше %3 МБ"))
                .arg(QString::number(available / mb), shown(path),
                     QString::number(setup.minimumFreeBytes / mb)),
            fix);
}

// The program goes on without a printer: the sheets are kept as PDF and each examinee's results say
// the copies were not printed. So a printer that does not take jobs is a warning.
void checkPrinter(CheckReport& report, const CheckSetup& setup, const QString& outputDir, const Texts& t)
{
    const QString title = t("checkPrinter", QStringLiteral("Принтер"));
    const PrintOutcome state = setup.printerReadiness ? setup.printerReadiness() : defaultPrinterReadiness();
    if (state.accepted) {
        report.items << item(CheckItem::Passed, title,
                             t("checkPrinterOk", QStringLiteral("%1 принимает задания")).arg(state.printer));
        return;
    }
    QString reason;
    switch (state.problem) {
    case PrintProblem::ServiceUnavailable:
        reason =
            t("checkPrinterNoService", QStringLiteral("служба печати %1 не отвечает")).arg(state.printer);
        break;
    case PrintProblem::NoDefaultPrinter:
        reason = t("checkPrinterNone", QStringLiteral("нет принтера по умолчанию"));
        break;
    case PrintProblem::PrinterStopped:
        reason = t("checkPrinterStopped", QStringLiteral("принтер %1 остановлен")).arg(state.printer);
        break;
    case PrintProblem::NotAccepting:
        reason = t("checkPrinterNotAccepting", QStringLiteral("принтер %1 не принимает задания"))
                     .arg(state.printer);
        break;
    default:
        reason = t("checkPrinterUnavailable", QStringLiteral("принтер %1 недоступен")).arg(state.printer);
        break;
    }
    if (!state.detail.isEmpty())
        reason += QStringLiteral(" (%1)").arg(state.detail);
    reason += QStringLiteral(": ") +
              t("checkPrinterWithout",
                QStringLiteral("листы результатов сохраняются в PDF в папке %1, копии не печатаются"))
                  .arg(shown(joinPath(outputDir, QStringLiteral("result"))));
    report.items << item(
        CheckItem::Warning, title, reason,
        t("checkPrinterFix", QStringLiteral("Включите принтер, разрешите ему принимать задания "
                                            "и назначьте его принтером по умолчанию")));
}

// The sheet and the screens take the named family when it is installed and its Liberation twin
// only when it is not (sheetFontFamily, screens' serifFont and sansFont). So a Times New Roman or
// Arial without the Kazakh letters keeps being used however many Liberation fonts are installed:
// it has to be replaced or removed.
void checkFonts(CheckReport& report, const CheckSetup& setup, const Texts& t)
{
    const QString title = t("checkFonts", QStringLiteral("Шрифты"));
    QStringList found;
    QStringList problems;
    QStringList remedies;
    for (const QString& requested : setup.sheetFamilies) {
        const QString family = sheetFontFamily(requested);
        QString lacking = kKazakhLetters;
        const bool installed = QFontDatabase::hasFamily(family);
        if (installed) {
            QFont font(family);
            font.setPixelSize(16);
            const QRawFont raw = QRawFont::fromFont(font);
            lacking.clear();
            for (QChar letter : kKazakhLetters) {
                if (!raw.isValid() || !raw.supportsCharacter(letter))
                    lacking += letter;
            }
        }
        if (lacking.isEmpty()) {
            found << family;
            continue;
        }
        problems << t("checkFontsMissing", QStringLiteral("у шрифта %1 нет букв %2")).arg(requested, lacking);
        const QString remedy =
            installed && family.compare(requested, Qt::CaseInsensitive) == 0
                ? t("checkFontsReplace",
                    QStringLiteral(
                        "Программа берёт установленный шрифт %1, а не Liberation из fonts-liberation2: "
                        "замените его версией с казахскими буквами или удалите его (например, пакет "
                        "ttf-mscorefonts-installer)"))
                      .arg(family)
                : t("checkFontsFix",
                    QStringLiteral("Установите пакет fonts-liberation2: его шрифты Liberation Serif "
                                   "и Liberation Sans заменяют отсутствующие Times New Roman и Arial"));
        if (!remedies.contains(remedy))
            remedies << remedy;
    }
    if (problems.isEmpty())
        report.items << item(CheckItem::Passed, title,
                             t("checkFontsOk", QStringLiteral("%1: все казахские буквы есть"))
                                 .arg(found.join(QStringLiteral(", "))));
    else
        report.items << item(CheckItem::Failed, title, problems.join(QStringLiteral("; ")),
                             remedies.join(QStringLiteral(". ")));
}

// The register of sittings answers (the SQLite file in the output folder, or the server the
// site file or the language file names). When it does not, the program goes on with the folder
// check and its queue: a warning.
void checkRegister(CheckReport& report, const LanguageFile& file, const Installation& installation,
                   const Texts& t)
{
    const QString title = t("checkRegister", QStringLiteral("Реестр сдач"));
    SittingRegister sittings(installation.registerSettings, installation.registerQueueFolder());
    if (sittings.isAvailable())
        report.items << item(
            CheckItem::Passed, title,
            t("checkRegisterOk", QStringLiteral("%1 отвечает")).arg(sittings.settings().location()));
    else
        report.items << item(CheckItem::Warning, title, sittings.problem().message(file, report.section),
                             t("checkRegisterFix", QStringLiteral("Проверьте реестр: kevo-admin verify")));
}

void checkPassword(CheckReport& report, const Installation& installation, const Texts& t)
{
    const QString title = t("checkPassword", QStringLiteral("Пароль руководителя"));
    if (supervisorPasswordIsSet(installation.languageFilePath, installation.siteFilePath))
        report.items << item(CheckItem::Passed, title, t("checkPasswordOk", QStringLiteral("задан")));
    else
        report.items << item(
            CheckItem::Warning, title, t("checkPasswordMissing", QStringLiteral("не задан")),
            t("checkPasswordFix", QStringLiteral("Задайте пароль руководителя программой kevo-admin")));
}

// What the check makes in the output folder (the folders, the register's file, its queue) when it
// runs as root belongs to root, and the workstation's account could then not write there. So
// whatever it made is handed to the owner of the folder it was made in.
class MadeByCheck
{
public:
    explicit MadeByCheck(const QString& outputDir)
        : m_outputDir(QDir::cleanPath(QDir(outputDir).absolutePath()))
    {
        m_base = m_outputDir;
        while (!QFileInfo(m_base).isDir() && QFileInfo(m_base).dir().path() != m_base)
            m_base = QFileInfo(m_base).dir().path();
        if (m_base == m_outputDir)
            m_before = QDir(m_outputDir)
                           .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QString outputDir() const { return m_outputDir; }
    // The folder whose owner gets what the check made.
    QString base() const { return m_base; }

    void handToOwner() const
    {
#ifdef Q_OS_UNIX
        const QFileInfo base(m_base);
        const uid_t owner = uid_t(base.ownerId());
        const gid_t group = gid_t(base.groupId());
        if (owner == 0 || owner == uid_t(-2))
            return; // root's own folder, or no owner known
        QStringList made;
        if (m_base != m_outputDir) {
            // The output folder itself was made: from its first missing parent on.
            const QString below =
                m_outputDir.mid(m_base.size() + (m_base.endsWith(QLatin1Char('/')) ? 0 : 1));
            made << QDir(m_base).filePath(below.section(QLatin1Char('/'), 0, 0));
        } else {
            const QStringList now =
                QDir(m_outputDir)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : now) {
                if (!m_before.contains(entry))
                    made << QDir(m_outputDir).filePath(entry);
            }
        }
        for (const QString& path : made) {
            if (::lchown(QFile::encodeName(path).constData(), owner, group) != 0)
                continue;
            QDirIterator inside(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
            while (inside.hasNext()) {
                if (::lchown(QFile::encodeName(inside.next()).constData(), owner, group) != 0)
                    continue; // the rest is still handed over
            }
        }
#endif
    }

private:
    QString m_outputDir;
    QString m_base; // the output folder, or its nearest parent that exists
    QStringList m_before;
};

// Run as root, the check sees root's folders, printer and fonts, not those of the account the
// examinations run under.
void checkAccount(CheckReport& report, const MadeByCheck& made, const Texts& t)
{
    const QFileInfo base(made.base());
    QString user = base.ownerId() != 0 ? base.owner() : QString();
    if (user.isEmpty() || user == QLatin1String("root"))
        user = qEnvironmentVariable("SUDO_USER");
    if (user.isEmpty() || user == QLatin1String("root"))
        user = t("checkAccountUser", QStringLiteral("<имя>"));
    report.items << item(
        CheckItem::Warning, t("checkAccount", QStringLiteral("Учётная запись")),
        t("checkAccountRoot", QStringLiteral("проверено от имени root: папка %1, принтер по умолчанию "
                                             "и шрифты — те, что видит root, а не учётная запись "
                                             "рабочего места"))
            .arg(shown(made.outputDir())),
        t("checkAccountFix", QStringLiteral("Проверьте от учётной записи рабочего места: "
                                            "runuser -u %1 -- kevo --check"))
            .arg(user));
}

} // namespace

bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

QString checkMark(CheckItem::Status status)
{
    switch (status) {
    case CheckItem::Passed:
        return QStringLiteral("✔");
    case CheckItem::Warning:
        return QStringLiteral("⚠");
    case CheckItem::Failed:
        break;
    }
    return QStringLiteral("✗");
}

bool CheckReport::ready() const
{
    for (const CheckItem& i : items) {
        if (i.status == CheckItem::Failed)
            return false;
    }
    return true;
}

bool CheckReport::clean() const
{
    for (const CheckItem& i : items) {
        if (i.status != CheckItem::Passed)
            return false;
    }
    return true;
}

QString CheckReport::text() const
{
    QString out;
    for (const CheckItem& i : items) {
        // One line per item, whatever line breaks a reason brings (a register's or a print
        // service's message).
        QString line = checkMark(i.status) + QLatin1Char(' ');
        if (i.status == CheckItem::Warning)
            line += QStringLiteral("(%1) ").arg(warningWord);
        line += i.title + QStringLiteral(": ") + i.reason;
        if (!i.remedy.isEmpty())
            line +=
                (i.reason.trimmed().endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) +
                i.remedy;
        out += line.simplified() + QLatin1Char('\n');
    }
    return out;
}

QString defaultCheckSection()
{
    return QLocale::system().language() == QLocale::Kazakh ? QStringLiteral("kz") : QStringLiteral("ru");
}

CheckReport checkWorkstation(const CheckSetup& setup)
{
    CheckReport report;
    report.section = setup.section == QLatin1String("kz") ? QStringLiteral("kz") : QStringLiteral("ru");
    const LanguageFile file(joinPath(setup.programFolder, QStringLiteral("lang/lang.ini")));
    const Texts t(file, report.section);
    report.warningWord = t("checkWarning", QStringLiteral("предупреждение"));
    report.titleText = t("checkTitle", QStringLiteral("Проверка рабочего места"));
    report.buttonTexts = {t("checkContinue", QStringLiteral("Всё равно продолжить")),
                          t("checkAgain", QStringLiteral("Проверить снова")),
                          t("checkQuit", QStringLiteral("Выход"))};

    // The output folder, the register and the password as the program reads them at start.
    const Installation installation = Installation::read(setup.programFolder);
    const QString outputDir = installation.outputDir;
    const MadeByCheck made(outputDir);
    if (setup.asRoot)
        checkAccount(report, made, t);

    // The items look at different things and run at once, each into a list of its own, joined in
    // the order of the list below: the report is the one the items give one after another. The
    // free space and the register go after the folders' item, as their findings depend on what it
    // made; the font database may be asked from any thread. They take one processor fewer than the
    // machine has, the longest first, so that the program's own thread, which builds the screens
    // meanwhile, keeps one.
    enum Part { BanksKz, BanksRu, SignedSet, KeyTexts, Templates, Folders, PrinterState, Fonts, Register, PartCount };
    std::vector<CheckReport> found(PartCount);
    BankSetState bankSet;
    const std::vector<std::function<void()>> parts = {
        [&] { checkPrinter(found[PrinterState], setup, outputDir, t); },
        [&] { checkTemplates(found[Templates], setup, t); },
        [&] {
            checkFolders(found[Folders], outputDir, LanguageFile(installation.siteFilePath),
                         t); // names the file to fix
            checkSpace(found[Folders], setup, outputDir, t);
            checkRegister(found[Register], file, installation, t);
        },
        [&] { checkFonts(found[Fonts], setup, t); },
        [&] { checkBanks(found[BanksKz], setup, t, kLanguages[0]); },
        [&] { checkBanks(found[BanksRu], setup, t, kLanguages[1]); },
        [&] { checkTexts(found[KeyTexts], file, t); },
        [&] { bankSet = checkSignedSet(found[SignedSet], installation, t); },
    };
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < parts.size(); i = next++)
            parts[i]();
    };
    const size_t workers =
        std::clamp<size_t>(size_t(std::max(2u, std::thread::hardware_concurrency())) - 1, 1, parts.size());
    std::vector<std::future<void>> running;
    for (size_t i = 0; i < workers; ++i)
        running.push_back(std::async(std::launch::async, work));
    for (std::future<void>& worker : running)
        worker.get();
    for (const CheckReport& part : found)
        report.items << part.items;
    // In the output folder, made by now: a folder that takes no file is the folders' item.
    rememberBankSet(installation, bankSet);
    checkPassword(report, installation, t);
    if (setup.asRoot)
        made.handToOwner();
    return report;
}

} // namespace kevo
