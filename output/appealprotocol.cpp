#include "output/appealprotocol.h"

#include "core/category.h"
#include "core/failure.h"
#include "output/interruptions.h"
#include "output/outputdir.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/safesave.h"
#include "platform/textrules.h"

#include <QFileInfo>
#include <array>

namespace kevo {

namespace {

// The protocol tries the tags in the order of its own table, which is the subject table's row
// order (ovd before korrup), not the order the test screen uses.
const Category* protocolCategoryOfLine(const QString& line)
{
    for (const Category& c : categories()) {
        if (line.contains(c.tag))
            return &c;
    }
    return nullptr;
}

} // namespace

QStringList protocolLines(const ExamRecord& record, const TextSource& texts)
{
    const QString blank = QStringLiteral(" ");
    const QString section = record.language;
    const Examinee& who = record.examinee;
    QStringList lines;
    lines << QStringLiteral("/\\") + who.surname + blank + who.name + blank + who.patronymic;
    lines << record.startTime << record.endTime << shortDateText(record.date, record.language) << blank;

    // The language file's texts, read once for the whole protocol.
    std::array<QString, subjectCount> subjectNames;
    for (const Category& c : categories())
        subjectNames[size_t(c.id)] = texts.ReadString(section, c.languageKey(), c.fullNameDefault);
    const QString answerPrefix =
        texts.ReadString(section, QStringLiteral("appelanswer"), QStringLiteral("Тестируемый ответил: "));
    const QString scorePrefix =
        texts.ReadString(section, QStringLiteral("appelbal"), QStringLiteral("Балл за ответ: "));

    const int n = record.questionTotal();
    for (int i = 0; i < n; ++i) {
        // A record whose arrays are shorter than its counts gives groups without block lines.
        if (i < record.questions.size()) {
            for (const QString& line : record.questions[i].lines) {
                if (isTerminator(line))
                    break;
                const Category* c = protocolCategoryOfLine(line);
                lines << (c ? subjectNames[size_t(c->id)] : line);
            }
        }
        const GivenAnswer given = record.answers.value(i);
        lines << blank;
        lines << answerPrefix + given.text;
        lines << scorePrefix + QString::number(given.right() ? 1 : 0);
        lines << QString(55, QLatin1Char('-'));
        lines << blank;
    }

    const QChar quote = QLatin1Char('"');
    for (const Category& c : categories()) {
        lines << QStringLiteral("По предмету ") + quote + c.summaryTitle + quote +
                     QStringLiteral(" экзаменуемый ответил на ") + QString::number(record.rightCount(c.id)) +
                     QStringLiteral(" вопрос(а) из ") + QString::number(record.questionCount(c.id));
        lines << blank;
    }
    lines << QString(71, QLatin1Char('=')) << blank << QStringLiteral("\\/");
    lines << interruptionLines(record, texts);
    // The office's signed bank set the questions came from; nothing without one, so that such a
    // protocol stays as it always was.
    if (!record.bankSet.isEmpty())
        lines << texts
                     .ReadString(record.language, QStringLiteral("appelBankSet"),
                                 QStringLiteral("Набор банков вопросов: версия %1"))
                     .arg(record.bankSet);
    return lines;
}

QString writeAppealProtocol(const QStringList& lines, const QString& outputDir, const Examinee& examinee,
                            const TextSource* texts, const QString& language)
{
    ensureOutputFolders(outputDir);
    const QString path = protocolPath(outputDir, examinee);

    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toAnsi(line); // an empty value stays an empty line; the separators hold one blank
        bytes += "\r\n";
    }

    // Replaced whole; a link planted under the protocol's name is replaced, never written through.
    const QString reason = saveFileWhole(path, bytes);
    if (!reason.isEmpty()) {
        const QString builtIn = QStringLiteral("Не удалось записать протокол апелляции %1: %2");
        throw Failure(
            (texts ? texts->ReadString(language, QStringLiteral("protocolNotWritten"), builtIn) : builtIn)
                .arg(path, outputFileProblem(path, reason, texts, language)));
    }
    return path;
}

} // namespace kevo
