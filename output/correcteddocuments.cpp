/*
 * Turns the facts of a correction into note lines, and puts that note on a repainted result sheet
 * and on an edited copy of the appeal protocol. The note's first line is its heading: the sheet
 * prints it in bold and the rest smaller, while the protocol appends all lines at its end.
 * Protocol lines read from disk are edited by position and by matching text, so they must keep the
 * form protocolLines gives them. The functions keep no state between calls.
 */
#include "output/correcteddocuments.h"

#include "core/failure.h"
#include "output/reportlayout.h"
#include "output/reporttemplate.h"
#include "output/reportvariables.h"
#include "output/sheetrenderer.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/safesave.h"
#include "platform/textrules.h"

#include <QFile>
#include <QFileInfo>

namespace kevo {

namespace {

// One decimal with a point in each language: 66.67 becomes "66.7".
QString number(double percent)
{
    return QString::number(percent, 'f', 1);
}

// Must equal the 55 dashes protocolLines writes after each question, since question positions are
// found by counting these lines; the closing rules have 71 equals signs and don't match.
QString protocolSeparator()
{
    return QString(55, QLatin1Char('-'));
}

} // namespace

QStringList correctionNote(const CorrectionFacts& f, const TextSource& texts)
{
    const QString& lang = f.language;
    const auto text = [&](const char* key, const char* russian) {
        return texts.ReadString(lang, QLatin1String(key), QString::fromUtf8(russian));
    };
    QStringList lines;
    lines << text("correctionHeading", "ИСПРАВЛЕНО по решению № %1 от %2 (документ %3).")
                 .arg(QString::number(f.decisionNumber), shortDateText(f.decisionDate, lang),
                      f.documentNumber);
    lines << text("correctionDecision", "Решение: %1. Основание: %2.").arg(f.decisionText, f.reason);
    if (!f.questions.isEmpty())
        lines << text("correctionQuestions", "Вопросы: %1.").arg(f.questions.join(QStringLiteral("; ")));
    for (const Category& c : categories()) {
        const size_t i = size_t(c.id);
        // Only the counts decide whether a subject is listed; a subject with the same questions
        // and right answers on both sides gets no line.
        if (f.before.questions[i] == f.after.questions[i] && f.before.correct[i] == f.after.correct[i])
            continue;
        // All nine values go into one arg call, so a percent sign with a digit inside a value is
        // not taken for a placeholder. A verdict may be a single blank, hence the trimming.
        lines << text("correctionSubject", "%1: было %2 из %3 (%4 %), %5; стало %6 из %7 (%8 %), %9.")
                     .arg(texts.ReadString(lang, c.languageKey(), c.fullNameDefault),
                          QString::number(f.before.correct[i]), QString::number(f.before.questions[i]),
                          number(f.before.percent[i]), f.before.verdict[i].trimmed(),
                          QString::number(f.after.correct[i]), QString::number(f.after.questions[i]),
                          number(f.after.percent[i]), f.after.verdict[i].trimmed());
    }
    if (!f.before.overall.isEmpty() || !f.after.overall.isEmpty())
        lines << text("correctionOverall", "Итог: было «%1», стало «%2».")
                     .arg(f.before.overall, f.after.overall);
    lines << text(
                 "correctionDone",
                 "Исправление внесено %1. Исходные лист результата %2 и протокол %3 оставлены без изменений.")
                 .arg(shortDateText(f.correctedOn, lang), f.originalSheet, f.originalProtocol);
    return lines;
}

QString correctedFilePath(const QString& originalPath, int decisionNumber)
{
    // Only the last extension is split off: "A.B.TXT" with decision 7 gives "A.B_CORRECTED_7.TXT"
    // in the same folder.
    const QFileInfo info(originalPath);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return joinPath(info.path(),
                    info.completeBaseName() + QStringLiteral("_CORRECTED_%1").arg(decisionNumber) + suffix);
}

QByteArray correctedSheetPdf(const ResultSheetData& after, const QStringList& note,
                             const QString& programFolder, QStringList& messages)
{
    const QString templatePath =
        joinPath(programFolder, QStringLiteral("lang/") + after.language + QStringLiteral("_report.kvr"));
    TemplateOutcome layout = ReportTemplate::load(templatePath, after.language);
    messages << layout.messages;
    // Below the date, across the page: the note, under a line.
    ReportLine rule;
    rule.x1 = 0;
    rule.x2 = kPrintableWidthMm;
    rule.y1 = rule.y2 = 249;
    rule.widthPx = 2;
    layout.layout.elements.push_back(rule);
    // The heading in bold, the rest below it.
    ReportText heading;
    // One millimetre is kept free at either side. The heading ends at 255, so the box below starts
    // half a millimetre lower.
    heading.x = 1;
    heading.y = 250;
    heading.width = kPrintableWidthMm - 2;
    heading.height = 5;
    heading.family = QStringLiteral("Times New Roman");
    heading.sizePt = 10;
    heading.bold = true;
    heading.content = note.value(0);
    layout.layout.elements.push_back(heading);
    // Copied from the heading to share its left edge, width and font family; the height then takes
    // what is left of the printable page.
    ReportText box = heading;
    box.y = 255.5;
    box.height = kPrintableHeightMm - box.y;
    box.sizePt = 8;
    box.bold = false;
    box.content = note.mid(1).join(QLatin1Char('\n'));
    layout.layout.elements.push_back(box);
    return renderSheetPdf(layout.layout, ReportVariables(after), QStringLiteral("corrected"), programFolder,
                          messages);
}

QStringList correctedProtocolLines(const QStringList& original, const Examinee& examinee,
                                   const QList<std::pair<int, int>>& rescored, const CorrectionSide& after,
                                   const QStringList& note, const TextSource& texts, const QString& language)
{
    QStringList lines = original;
    const QString blank = QStringLiteral(" ");
    if (lines.isEmpty()) {
        lines << QStringLiteral("/\\") + examinee.surname + blank + examinee.name + blank +
                     examinee.patronymic
              << blank;
    } else {
        // The score line of position p is the line before the p-th separator.
        QList<qsizetype> separators;
        // Indices are collected before any edit and stay valid because the steps below replace
        // lines without adding or removing them.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i] == protocolSeparator())
                separators << i;
        }
        const QString scorePrefix =
            texts.ReadString(language, QStringLiteral("appelbal"), QStringLiteral("Балл за ответ: "));
        const QString leftOut = texts.ReadString(language, QStringLiteral("correctionLeftOut"),
                                                 QStringLiteral("не засчитывается: вопрос снят"));
        for (const auto& [position, score] : rescored) {
            if (position < 1 || position > separators.size() || separators[position - 1] < 1)
                continue;
            QString& line = lines[separators[position - 1] - 1];
            line = score < 0 ? scorePrefix + QStringLiteral("0 (") + leftOut + QLatin1Char(')')
                             : scorePrefix + QString::number(score);
        }
        const QChar quote = QLatin1Char('"');
        for (const Category& c : categories()) {
            // The closing quote is part of the match, so a title that merely begins another title
            // does not hit its line. The wording must stay the same as in protocolLines.
            const QString head = QStringLiteral("По предмету ") + quote + c.summaryTitle + quote;
            for (QString& line : lines) {
                if (line.startsWith(head))
                    line = head + QStringLiteral(" экзаменуемый ответил на ") +
                           QString::number(after.correct[size_t(c.id)]) + QStringLiteral(" вопрос(а) из ") +
                           QString::number(after.questions[size_t(c.id)]);
            }
        }
    }
    lines << QString(71, QLatin1Char('=')) << note << QString(71, QLatin1Char('='));
    return lines;
}

QString saveProtocolLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toAnsi(line);
        bytes += "\r\n";
    }
    return saveFileWhole(path, bytes);
}

QStringList readProtocolLines(const QString& path)
{
    // A file that cannot be opened and an empty file both give an empty list, which
    // correctedProtocolLines takes as having no original.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = fromAnsi(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The CR LF after the last line leaves one empty piece when split; only that piece is dropped,
    // so empty lines before it survive.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace kevo
