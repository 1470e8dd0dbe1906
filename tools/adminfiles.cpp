/*
 * Checks an output folder against register rows, and builds such rows back from protocol text
 * files. The check works from the rows to the disk for missing and changed files, then from the
 * disk to the rows for files that none of them names. The import decodes a protocol, reads its
 * head and its per-subject summaries, and only then cuts the question groups, because the groups
 * are accepted only if they add up to the counts from the summaries. A protocol that cannot be
 * read gives no row, while one whose groups do not fit still gives a row, without answers.
 */
#include "tools/adminfiles.h"

#include "core/category.h"
#include "core/questionblock.h"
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
    // Kept in step with expected: the time of the sitting whose hash stands there now, so that
    // rows may come in any order.
    QHash<QString, QDateTime> when;
    const auto note = [&](const QString& folder, const QString& file, const QString& sha,
                          const SittingRow& row) {
        // A file without a stored hash has nothing to be compared with. Its name still goes into
        // named below, so the scan does not report it as having no row.
        if (file.isEmpty() || sha.isEmpty())
            return;
        const QString path = joinPath(folder, file);
        const QDateTime at = row.end.isValid() ? row.end : row.start;
        // With equal times the row later in the list replaces the earlier one, because of <=.
        if (!expected.contains(path) || when.value(path) <= at) {
            expected.insert(path, sha);
            when.insert(path, at);
        }
    };
    QSet<QString> named; // files that a row of any workstation names
    for (const SittingRow& row : rows) {
        if (row.state != SittingRow::State::Finished)
            continue;
        // Must come before the workstation test: in a shared folder the files of other
        // workstations would otherwise be listed as without a row.
        named << joinPath(sheets, row.sheetFile) << joinPath(protocols, row.protocolFile);
        // A row is passed over only when both names are set and differ; an empty name on either
        // side lets it through.
        if (!workstation.isEmpty() && !row.workstation.isEmpty() && row.workstation != workstation) {
            ++findings.otherWorkstations;
            continue;
        }
        note(sheets, row.sheetFile, row.sheetSha256, row);
        note(protocols, row.protocolFile, row.protocolSha256, row);
    }

    QStringList paths = expected.keys();
    // The keys of a QHash come in no fixed order; sorting gives the same report on every run.
    paths.sort();
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile()) {
            findings.missing << path;
            continue;
        }
        // Counts only files that exist, so missing ones are not part of checked.
        ++findings.checked;
        if (fileSha256(path) != expected.value(path))
            findings.changed << path;
    }
    const auto scan = [&](const QString& folder, const QString& pattern) {
        // Hidden files are asked for explicitly, as QDir leaves them out by default. A folder that
        // does not exist gives an empty list and so no findings.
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

// Tries strict UTF-8 first, since Cyrillic text in an 8-bit code page seldom forms valid UTF-8,
// while the 8-bit reading would accept nearly anything. Stateless makes a sequence cut off at the
// end count as an error too.
QString decodeProtocol(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromAnsi(bytes);
}

// The first reading that gives a valid date wins, so the order of locales and formats decides how
// an ambiguous text such as 03/04/20 is read. An invalid date tells rowFromProtocol to use the
// file's own date.
QDate dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    for (const QLocale& locale :
         {QLocale::system(), QLocale(QStringLiteral("ru_RU")), QLocale(QStringLiteral("kk_KZ"))}) {
        const QDate d = locale.toDate(t, QLocale::ShortFormat);
        // A two-digit year is read as 19xx: 24 gives 1924 and becomes 2024, while 75 gives 1975
        // and stays.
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

// Works like dateFromText. The fixed formats catch times that a locale's long format refuses, for
// instance because that format expects a time zone.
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

// Needs row.questions filled beforehand. One group of unexpected shape discards all answers, and
// row.language is set only at the very end, so a failed call leaves the row as it was.
QList<SittingAnswer> answersFromProtocol(const QStringList& lines, SittingRow& row,
                                         const TextSource& languageFile)
{
    // The groups: after the five lines of the head, each ends with a line of 55 dashes.
    const QString separator(55, QLatin1Char('-'));
    // Lines after the last separator stay in group and are dropped, so the closing lines do not
    // count as a question.
    QList<QStringList> groups;
    QStringList group;
    for (qsizetype i = 5; i < lines.size(); ++i) {
        if (lines[i] == separator) {
            groups << group;
            group.clear();
        } else {
            group << lines[i];
        }
    }
    int total = 0;
    for (int count : row.questions)
        total += count;
    // Past this test there is at least one group, which the access to groups[0] below relies on.
    if (groups.size() != total || total == 0)
        return {};

    QString language;
    for (const QString& section : {QStringLiteral("kz"), QStringLiteral("ru")}) {
        const Category& first = categories().front();
        if (!groups[0].isEmpty() &&
            groups[0][0] == languageFile.ReadString(section, first.languageKey(), first.fullNameDefault))
            language = section;
    }
    // The prefix of the answer line ("Тестируемый ответил: "): the test language's first, then
    // the other language's and the built-in one.
    QStringList answerPrefixes;
    // While no language is recognised its section is empty and gives no prefix. Empty prefixes are
    // kept out because every line starts with one.
    for (const QString& section : {language, QStringLiteral("kz"), QStringLiteral("ru")}) {
        const QString prefix = section.isEmpty()
                                   ? QString()
                                   : languageFile.ReadString(section, QStringLiteral("appelanswer"),
                                                             QStringLiteral("Тестируемый ответил: "));
        if (!prefix.isEmpty() && !answerPrefixes.contains(prefix))
            answerPrefixes << prefix;
    }
    if (!answerPrefixes.contains(QStringLiteral("Тестируемый ответил: ")))
        answerPrefixes << QStringLiteral("Тестируемый ответил: ");
    QList<SittingAnswer> answers;
    // Runs on across the subjects, as the groups follow the order of categories(). With 3
    // questions in the first subject, the second one starts at groups[3] and its first answer gets
    // position 4.
    int position = 0;
    for (const Category& c : categories()) {
        for (int i = 0; i < row.questions[size_t(c.id)]; ++i, ++position) {
            // The fixed indexes below need the subject's name at g[0] and the score in the last
            // line, so blank lines at both ends go first.
            QStringList g = groups[position];
            while (!g.isEmpty() && g.last().trimmed().isEmpty())
                g.removeLast();
            while (!g.isEmpty() && g.first().trimmed().isEmpty())
                g.removeFirst();
            // The line holding a single space divides the answers from the result. With 4 answers
            // they are g[2] to g[5], blank is 6, the given answer is g[7] and the score comes
            // after it. The test demands at least one answer and a line behind the given one.
            const qsizetype blank = g.indexOf(QStringLiteral(" "));
            if (g.size() < 4 || blank < 3 || blank + 2 >= g.size())
                return {};
            QuestionBlock block;
            block[0] = c.tag;
            block[1] = g[1];
            const int count = int(std::min<qsizetype>(blank - 2, 5));
            for (int k = 1; k <= count; ++k)
                block[k + 1] = g[k + 1];
            // The closing mark follows the last answer directly, at block[6] for 4 answers, so the
            // identity is computed over a block of the usual shape.
            block[count + 2] = QStringLiteral("\\/");
            SittingAnswer a;
            a.position = position + 1;
            a.subject = c.key;
            a.questionId = questionIdentity(block);
            a.bank = QStringLiteral("subdivision/") + language + QLatin1Char('/') + c.bankFile;
            a.choiceCount = count;
            for (int k = 1; k <= count && a.keySlot == 0; ++k) {
                if (block.isCorrect(k))
                    a.keySlot = k;
            }
            a.right = g.last().endsWith(QLatin1Char('1'));
            // The given answer is the rest of its line behind the protocol's prefix (a known one,
            // else up to the first ": "), matched whole to an answer's text: never by its end
            // ("8 лет" ends "18 лет").
            const QString& line = g[blank + 1];
            QString given = line;
            const auto known = std::find_if(answerPrefixes.cbegin(), answerPrefixes.cend(),
                                            [&](const QString& prefix) { return line.startsWith(prefix); });
            if (known != answerPrefixes.cend())
                given = line.mid(known->size());
            else if (const qsizetype colon = line.indexOf(QStringLiteral(": ")); colon >= 0)
                given = line.mid(colon + 2);
            if (a.right) {
                a.slot = a.keySlot;
            } else {
                // The key's slot is skipped: an answer scored as wrong must not be counted for the
                // key, even when another answer has the same text.
                for (int k = 1; k <= count && a.slot == 0; ++k) {
                    const QString text = block.answerText(k);
                    if (k != a.keySlot && !text.isEmpty() && text == given)
                        a.slot = k;
                }
            }
            a.questionStart = block.question().left(questionStartLength);
            answers << a;
        }
    }
    row.language = language;
    return answers;
}

// The signed bank set's version from the protocol's closing lines (after its "\\/"), in the words
// of either language; as a protocol in the 8-bit code page holds them too. Empty when none.
static QString bankSetFromProtocol(const QStringList& lines, const TextSource* languageFile)
{
    QList<QRegularExpression> patterns;
    const std::pair<const char*, QString> builtIn[] = {
        {"ru", QStringLiteral("Набор банков вопросов: версия %1")},
        {"kz", QStringLiteral("Сұрақтар банктерінің жинағы: %1 нұсқасы")}};
    for (const auto& [language, wording] : builtIn) {
        const QString text = languageFile ? languageFile->ReadString(QLatin1String(language),
                                                                     QStringLiteral("appelBankSet"), wording)
                                          : wording;
        // The second form has been through the code page, where letters it lacks are replaced;
        // only that form can match a protocol stored in 8 bits.
        for (const QString& form : {text, fromAnsi(toAnsi(text))}) {
            if (!form.contains(QLatin1String("%1")))
                continue;
            // The wording is matched literally around the number: "Set (%1)" becomes ^Set
            // \((\d{1,18})\)$. A wording without %1 has no number to capture and is skipped above.
            const QStringList parts = form.split(QStringLiteral("%1"));
            QStringList escaped;
            for (const QString& part : parts)
                escaped << QRegularExpression::escape(part);
            patterns << QRegularExpression(QLatin1Char('^') + escaped.join(QStringLiteral("(\\d{1,18})")) +
                                           QLatin1Char('$'));
        }
    }
    // Without the closing mark the loop starts at the end and finds nothing. Starting behind the
    // last mark keeps question texts from being taken for the version line.
    const qsizetype end = lines.lastIndexOf(QStringLiteral("\\/"));
    for (qsizetype i = end < 0 ? lines.size() : end + 1; i < lines.size(); ++i) {
        for (const QRegularExpression& pattern : patterns) {
            const QRegularExpressionMatch m = pattern.match(lines[i]);
            if (m.hasMatch())
                return m.captured(1);
        }
    }
    return {};
}

std::optional<SittingRow> rowFromProtocol(const QString& protocolPath, const QString& outputDir,
                                          const TextSource* languageFile)
{
    QFile file(protocolPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Splits at CR LF only; a file with bare line feeds becomes one long line and is refused by
    // the next test.
    const QStringList lines = decodeProtocol(bytes).split(QStringLiteral("\r\n"));
    if (lines.size() < 5 || !lines[0].startsWith(QStringLiteral("/\\")))
        return std::nullopt;

    SittingRow row;
    // Everything from the third word on is the patronymic: "/\A B C D" gives A, B and "C D". Words
    // that are absent give empty strings.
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
    // Both times carry the same date, so a sitting from 23:50 to 00:20 would end before it began;
    // its end moves to the next day.
    if (row.end.isValid() && row.end < row.start)
        row.end = row.end.addDays(1);

    static const QRegularExpression summary(
        QStringLiteral("^По предмету \"(.*)\" экзаменуемый ответил на (\\d+) вопрос\\(а\\) из (\\d+)$"));
    int found = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = summary.match(line);
        if (!m.hasMatch())
            continue;
        // questions is filled by index in categories() but read by c.id in answersFromProtocol, so
        // a category's id has to equal its index.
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
    // Taken over the raw bytes, not the decoded text, so that it equals the hash of the file on
    // disk.
    row.protocolSha256 =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    row.sittingId = QStringLiteral("import-") + row.protocolSha256.left(40);
    const QString sheet =
        joinPath(joinPath(outputDir, QStringLiteral("result")), row.sittingKey + QStringLiteral(".PDF"));
    if (QFileInfo(sheet).isFile()) {
        row.sheetFile = QFileInfo(sheet).fileName();
        row.sheetSha256 = fileSha256(sheet);
    }
    // verifyOutputFolder looks at finished rows only, so an imported row takes part in the check.
    row.state = SittingRow::State::Finished;
    row.imported = true;
    row.bankSet = bankSetFromProtocol(lines, languageFile);
    if (languageFile)
        row.answers = answersFromProtocol(lines, row, *languageFile);
    return row;
}

} // namespace kevo
