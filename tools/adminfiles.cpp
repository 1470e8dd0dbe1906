#include "tools/adminfiles.h"

#include "core/category.h"
#include "core/verdicts.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace kevo {

VerifyFindings verifyOutputFolder(const QList<SittingRow>& rows, const QString& outputDir,
                                  const QString& workstation)
{
    VerifyFindings findings;
    const QString sheets = joinPath(outputDir, QStringLiteral("result"));
    const QString protocols = joinPath(outputDir, QStringLiteral("appel"));

    // path -> expected hash, the latest sitting winning
    QHash<QString, QString> expected;
    QHash<QString, QDateTime> when;
    const auto note = [&](const QString& folder, const QString& file, const QString& sha,
                          const SittingRow& row) {
        if (file.isEmpty() || sha.isEmpty())
            return;
        const QString path = joinPath(folder, file);
        const QDateTime at = row.end.isValid() ? row.end : row.start;
        if (!expected.contains(path) || when.value(path) <= at) {
            expected.insert(path, sha);
            when.insert(path, at);
        }
    };
    QSet<QString> named; // files that a row of any workstation names
    for (const SittingRow& row : rows) {
        if (row.state != SittingRow::State::Finished)
            continue;
        named << joinPath(sheets, row.sheetFile) << joinPath(protocols, row.protocolFile);
        if (!workstation.isEmpty() && !row.workstation.isEmpty() && row.workstation != workstation) {
            ++findings.otherWorkstations;
            continue;
        }
        note(sheets, row.sheetFile, row.sheetSha256, row);
        note(protocols, row.protocolFile, row.protocolSha256, row);
    }

    QStringList paths = expected.keys();
    paths.sort();
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile()) {
            findings.missing << path;
            continue;
        }
        ++findings.checked;
        if (fileSha256(path) != expected.value(path))
            findings.changed << path;
    }
    const auto scan = [&](const QString& folder, const QString& pattern) {
        QStringList names = QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
        names.sort();
        for (const QString& name : names) {
            const QString path = joinPath(folder, name);
            if (!expected.contains(path) && !named.contains(path))
                findings.withoutRow << path;
        }
    };
    scan(sheets, QStringLiteral("*.[pP][dD][fF]"));
    scan(protocols, QStringLiteral("*.[tT][xX][tT]"));
    return findings;
}

namespace {

QString decodeProtocol(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromAnsi(bytes);
}

QDate dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    for (const QLocale& locale :
         {QLocale::system(), QLocale(QStringLiteral("ru_RU")), QLocale(QStringLiteral("kk_KZ"))}) {
        const QDate d = locale.toDate(t, QLocale::ShortFormat);
        if (d.isValid())
            return d.year() < 1950 ? d.addYears(100) : d;
    }
    for (const QString& format :
         {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd"),
          QStringLiteral("dd.MM.yy"), QStringLiteral("M/d/yy"), QStringLiteral("dd/MM/yyyy")}) {
        QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d.year() < 1950 ? d.addYears(100) : d;
    }
    return {};
}

QTime timeFromText(const QString& text)
{
    const QString t = text.trimmed();
    for (const QLocale& locale : {QLocale::system(), QLocale(QStringLiteral("ru_RU"))}) {
        const QTime time = locale.toTime(t, QLocale::LongFormat);
        if (time.isValid())
            return time;
    }
    for (const QString& format :
         {QStringLiteral("H:mm:ss"), QStringLiteral("HH:mm:ss"), QStringLiteral("h:mm:ss AP")}) {
        const QTime time = QTime::fromString(t, format);
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace

std::optional<SittingRow> rowFromProtocol(const QString& protocolPath, const QString& outputDir)
{
    QFile file(protocolPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const QStringList lines = decodeProtocol(bytes).split(QStringLiteral("\r\n"));
    if (lines.size() < 5 || !lines[0].startsWith(QStringLiteral("/\\")))
        return std::nullopt;

    SittingRow row;
    const QStringList names = lines[0].mid(2).split(QLatin1Char(' '));
    row.examinee.surname = names.value(0);
    row.examinee.name = names.value(1);
    row.examinee.patronymic = names.mid(2).join(QLatin1Char(' '));

    const QString fileName = QFileInfo(protocolPath).fileName();
    row.sittingKey =
        fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? fileName.chopped(4) : fileName;

    QDate date = dateFromText(lines[3]);
    if (!date.isValid())
        date = QFileInfo(protocolPath).lastModified().date();
    const QTime begin = timeFromText(lines[1]);
    const QTime end = timeFromText(lines[2]);
    if (begin.isValid())
        row.start = QDateTime(date, begin);
    if (end.isValid())
        row.end = QDateTime(date, end);
    if (!row.start.isValid())
        row.start = row.end.isValid() ? row.end : QFileInfo(protocolPath).lastModified();
    if (row.end.isValid() && row.end < row.start)
        row.end = row.end.addDays(1);

    static const QRegularExpression summary(
        QStringLiteral("^По предмету \"(.*)\" экзаменуемый ответил на (\\d+) вопрос\\(а\\) из (\\d+)$"));
    int found = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = summary.match(line);
        if (!m.hasMatch())
            continue;
        for (size_t i = 0; i < categories().size(); ++i) {
            if (categories()[i].summaryTitle == m.captured(1)) {
                row.correct[i] = m.captured(2).toInt();
                row.questions[i] = m.captured(3).toInt();
                row.percent[i] = row.questions[i] > 0 ? percentage(row.questions[i], row.correct[i]) : 0;
                ++found;
            }
        }
    }
    if (found == 0)
        return std::nullopt;

    row.protocolFile = fileName;
    row.protocolSha256 =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    row.sittingId = QStringLiteral("import-") + row.protocolSha256.left(40);
    const QString sheet =
        joinPath(joinPath(outputDir, QStringLiteral("result")), row.sittingKey + QStringLiteral(".PDF"));
    if (QFileInfo(sheet).isFile()) {
        row.sheetFile = QFileInfo(sheet).fileName();
        row.sheetSha256 = fileSha256(sheet);
    }
    row.state = SittingRow::State::Finished;
    row.imported = true;
    return row;
}

} // namespace kevo
