#include "check/workstationcheck.h"

#include "banks/bankcheck.h"
#include "check/languagekeys.h"
#include "core/category.h"
#include "localisation/languagefile.h"
#include "localisation/supervisorpassword.h"
#include "output/outputdir.h"
#include "output/reporttemplate.h"
#include "output/sheetrenderer.h"
#include "platform/paths.h"
#include "platform/printerstatus.h"
#include "register/sittingregister.h"
#include "sitting/installation.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QRawFont>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <exception>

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

void checkBanks(CheckReport& report, const CheckSetup& setup, const Texts& t)
{
    for (const QString& code : kLanguages) {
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
                                 QStringLiteral(
                                     "%1: ответы в строках %2 и %3 читаются одинаково, экзаменуемый "
                                     "не различит их"))
                                   .arg(f.path, QString::number(f.problem.firstLine),
                                        QString::number(f.problem.line));
        }
        if (ok && sameAnswers.isEmpty()) {
            report.items << item(CheckItem::Passed, title,
                                 t("checkBanksOk", QStringLiteral("все банки могут составить тест")));
            continue;
        }
        if (!ok) {
            // kevo-bank's own findings: the errors, then its verdict.
            QStringList found;
            const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& line : lines) {
                if (line.contains(QLatin1String(": error: ")))
                    found << line;
            }
            found = firstFive(found);
            if (!lines.isEmpty())
                found << lines.last();
            report.items << item(CheckItem::Failed, title, found.join(QStringLiteral("; ")), fix);
        }
        if (!sameAnswers.isEmpty())
            report.items << item(CheckItem::Warning, title, firstFive(sameAnswers).join(QStringLiteral("; ")),
                                 fix);
    }
}

void checkTexts(CheckReport& report, const LanguageFile& file, const Texts& t)
{
    const QString title = t("checkTexts", QStringLiteral("Тексты языкового файла"));
    const QString fix = t("checkTextsFix", QStringLiteral("Допишите их в %1; до тех пор показываются встроенные тексты"))
                            .arg(shown(file.path()));
    if (!QFileInfo(file.path()).isFile()) {
        report.items << item(CheckItem::Warning, title,
                             t("checkTextsNoFile", QStringLiteral("нет файла %1")).arg(shown(file.path())), fix);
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
        report.items << item(CheckItem::Warning, title,
                             t("checkTextsMissing", QStringLiteral("нет ключей: %1")).arg(missing.join(QStringLiteral("; "))),
                             fix);
}

void checkTemplates(CheckReport& report, const CheckSetup& setup, const Texts& t)
{
    for (const QString& code : kLanguages) {
        const QString path = joinPath(setup.programFolder, QStringLiteral("lang/") + code + QStringLiteral("_report.kvr"));
        const QString title = t("checkTemplate", QStringLiteral("Шаблон листа результата %1")).arg(code);
        if (!QFileInfo::exists(path)) {
            report.items << item(CheckItem::Passed, title,
                                 t("checkTemplateBuiltIn", QStringLiteral("нет файла %1: действует встроенный макет"))
                                     .arg(shown(path)));
            continue;
        }
        const TemplateOutcome outcome = ReportTemplate::load(path);
        if (outcome.fromTemplate && outcome.messages.isEmpty())
            report.items << item(CheckItem::Passed, title,
                                 t("checkTemplateOk", QStringLiteral("%1 прочитан")).arg(shown(path)));
        else
            report.items << item(CheckItem::Failed, title, outcome.messages.join(QLatin1Char(' ')),
                                 t("checkTemplateFix", QStringLiteral("Исправьте шаблон (docs/report-template.md) "
                                                                      "или удалите его, и будет действовать встроенный макет")));
    }
}

// Makes the folder when missing and writes and removes a probe file in it; the reason of a
// failure, or an empty text.
QString probeFolder(const QString& folder, const Texts& t)
{
    if (!QFileInfo(folder).isDir() && !forceDirectories(folder))
        return t("checkFoldersCannotMake", QStringLiteral("папку %1 нельзя создать")).arg(shown(folder));
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kevo-check-XXXXXX")));
    if (!probe.open() || probe.write("probe\n") != 6 || !probe.flush())
        return t("checkFoldersCannotWrite", QStringLiteral("в папку %1 нельзя записать (%2)"))
            .arg(shown(folder), probe.errorString());
    return {};
}

void checkFolders(CheckReport& report, const QString& outputDir, const LanguageFile& file, const Texts& t)
{
    const QString title = t("checkFolders", QStringLiteral("Папки листов и протоколов"));
    QStringList problems;
    for (const char* sub : {"result", "appel"}) {
        const QString reason = probeFolder(joinPath(outputDir, QLatin1String(sub)), t);
        if (!reason.isEmpty())
            problems << reason;
    }
    if (problems.isEmpty())
        report.items << item(CheckItem::Passed, title,
                             t("checkFoldersOk", QStringLiteral("%1 принимает файлы")).arg(shown(outputDir)));
    else
        report.items << item(CheckItem::Failed, title, problems.join(QStringLiteral("; ")),
                             t("checkFoldersFix", QStringLiteral("Дайте право записи или укажите другую папку "
                                                                 "в разделе [dir] файла %1"))
                                 .arg(shown(file.path())));
}

void checkSpace(CheckReport& report, const CheckSetup& setup, const QString& outputDir, const Texts& t)
{
    const QString title = t("checkSpace", QStringLiteral("Свободное место"));
    const QString fix = t("checkSpaceFix", QStringLiteral("Освободите место на диске или укажите другую папку в разделе [dir]"));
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
                             t("checkSpaceOk", QStringLiteral("%1 МБ свободно в %2")).arg(available / mb).arg(shown(path)));
    else
        report.items << item(CheckItem::Failed, title,
                             t("checkSpaceLow", QStringLiteral("только %1 МБ свободно в %2, нужно не меньше %3 МБ"))
                                 .arg(available / mb)
                                 .arg(shown(path))
                                 .arg(setup.minimumFreeBytes / mb),
                             fix);
}

void checkPrinter(CheckReport& report, const CheckSetup& setup, const Texts& t)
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
        reason = t("checkPrinterNoService", QStringLiteral("служба печати %1 не отвечает")).arg(state.printer);
        break;
    case PrintProblem::NoDefaultPrinter:
        reason = t("checkPrinterNone", QStringLiteral("нет принтера по умолчанию"));
        break;
    case PrintProblem::PrinterStopped:
        reason = t("checkPrinterStopped", QStringLiteral("принтер %1 остановлен")).arg(state.printer);
        break;
    case PrintProblem::NotAccepting:
        reason = t("checkPrinterNotAccepting", QStringLiteral("принтер %1 не принимает задания")).arg(state.printer);
        break;
    default:
        reason = t("checkPrinterUnavailable", QStringLiteral("принтер %1 недоступен")).arg(state.printer);
        break;
    }
    if (!state.detail.isEmpty())
        reason += QStringLiteral(" (%1)").arg(state.detail);
    report.items << item(CheckItem::Failed, title, reason,
                         t("checkPrinterFix", QStringLiteral("Включите принтер, разрешите ему принимать задания "
                                                             "и назначьте его принтером по умолчанию")));
}

void checkFonts(CheckReport& report, const CheckSetup& setup, const Texts& t)
{
    const QString title = t("checkFonts", QStringLiteral("Шрифты"));
    QStringList found;
    QStringList problems;
    for (const QString& requested : setup.sheetFamilies) {
        const QString family = sheetFontFamily(requested);
        QString lacking = kKazakhLetters;
        if (QFontDatabase::hasFamily(family)) {
            QFont font(family);
            font.setPixelSize(16);
            const QRawFont raw = QRawFont::fromFont(font);
            lacking.clear();
            for (QChar letter : kKazakhLetters) {
                if (!raw.isValid() || !raw.supportsCharacter(letter))
                    lacking += letter;
            }
        }
        if (lacking.isEmpty())
            found << family;
        else
            problems << t("checkFontsMissing", QStringLiteral("у шрифта %1 нет букв %2")).arg(requested, lacking);
    }
    if (problems.isEmpty())
        report.items << item(CheckItem::Passed, title,
                             t("checkFontsOk", QStringLiteral("%1: все казахские буквы есть")).arg(found.join(QStringLiteral(", "))));
    else
        report.items << item(CheckItem::Failed, title, problems.join(QStringLiteral("; ")),
                             t("checkFontsFix", QStringLiteral("Установите шрифты Times New Roman и Arial "
                                                               "или пакет fonts-liberation2")));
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
        report.items << item(CheckItem::Passed, title,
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
        report.items << item(CheckItem::Warning, title, t("checkPasswordMissing", QStringLiteral("не задан")),
                             t("checkPasswordFix", QStringLiteral("Задайте пароль руководителя программой kevo-admin")));
}

} // namespace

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
        out += i.status == CheckItem::Passed ? QStringLiteral("✔ ") : QStringLiteral("✗ ");
        if (i.status == CheckItem::Warning)
            out += QStringLiteral("(%1) ").arg(warningWord);
        out += i.title + QStringLiteral(": ") + i.reason;
        if (!i.remedy.isEmpty())
            out += QStringLiteral(". ") + i.remedy;
        out += QLatin1Char('\n');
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
    report.buttonTexts = {t("checkContinue", QStringLiteral("Continue anyway")),
                          t("checkAgain", QStringLiteral("Проверить снова")), t("checkQuit", QStringLiteral("Выход"))};

    checkBanks(report, setup, t);
    checkTexts(report, file, t);
    checkTemplates(report, setup, t);
    // The output folder, the register and the password as the program reads them at start.
    const Installation installation = Installation::read(setup.programFolder);
    const QString outputDir = installation.outputDir;
    checkFolders(report, outputDir, LanguageFile(installation.siteFilePath), t); // names the file to fix
    checkSpace(report, setup, outputDir, t);
    checkPrinter(report, setup, t);
    checkFonts(report, setup, t);
    checkRegister(report, file, installation, t);
    checkPassword(report, installation, t);
    return report;
}

} // namespace kevo
