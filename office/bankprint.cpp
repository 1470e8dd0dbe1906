/*
 * Lays one bank out as HTML, renders it to a PDF in memory and then writes that to pdfPath. The
 * head of the page names the saved file, its time and the start of its hash, while the questions
 * below come from the document as it is being edited; the two can differ, and the version line
 * then says that there are unsaved edits. Text from the bank, the language file or the caller is
 * escaped on its way into the HTML.
 */
#include "office/bankprint.h"

#include "localisation/systemerror.h"
#include "office/bankdocument.h"
#include "platform/safesave.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace kevo {

namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString printBankForReview(const BankDocument& document, int bank, const QString& unit, const QDateTime& when,
                           const QString& pdfPath)
{
    const OpenBank& b = document.bank(bank);
    const auto t = [&](const char* key, const QString& builtIn) { return document.text(key, builtIn); };
    const QString subject = document.texts()
                                ? document.texts()->ReadString(document.language(), b.category->languageKey(),
                                                               b.category->fullNameDefault)
                                : b.category->fullNameDefault;
    // The hash is of the saved bytes, not of the questions printed below, so it can be compared
    // with the file on disk.
    const QByteArray saved = document.savedBytes(bank);
    // SHA-256 is 64 hex digits long; the first 12 kept here stand for its first 6 bytes.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(saved, QCryptographicHash::Sha256).toHex().left(12));
    // A bank that has no file yet leaves the time, %2, empty, and a bank without edits leaves %4
    // empty.
    const QString version = fillIn(
        t("officePrintVersion", QStringLiteral("%1, файл %2, SHA-256 %3%4")),
        {QFileInfo(b.path).fileName(),
         b.existsOnDisk ? QFileInfo(b.path).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                        : QString(),
         hash,
         document.isModified(bank) ? t("officePrintUnsaved", QStringLiteral(" (с несохранёнными правками)"))
                                   : QString()});

    QString html;
    html += QStringLiteral("<h2>") +
            escaped(t("officePrintTitle", QStringLiteral("Банк вопросов на утверждение"))) +
            QStringLiteral("</h2><table>");
    // Both cells are escaped here, so callers pass plain text: a unit named "A<B" is printed as
    // written instead of opening a tag. A caller that escaped first would get its entities
    // printed.
    const auto row = [&](const QString& label, const QString& value) {
        html += QStringLiteral("<tr><td><b>") + escaped(label) + QStringLiteral("</b>&nbsp;&nbsp;</td><td>") +
                escaped(value) + QStringLiteral("</td></tr>");
    };
    row(t("officePrintUnit", QStringLiteral("Подразделение:")), unit);
    row(t("officePrintSubject", QStringLiteral("Предмет:")), subject);
    row(t("officePrintLanguage", QStringLiteral("Язык банка:")), b.language);
    row(t("officePrintDate", QStringLiteral("Дата:")), when.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    row(t("officePrintVersionLabel", QStringLiteral("Версия:")), version);
    row(t("officePrintFigures", QStringLiteral("Вопросов:")),
        fillIn(t("officePrintFiguresValue", QStringLiteral("%1, тест берёт %2, в худшем случае остаётся %3")),
               {QString::number(b.figures.different), QString::number(b.figures.quota),
                QString::number(b.figures.left())}));
    html += QStringLiteral("</table>");

    const auto findingLines = [&](const QList<BankProblem>& problems) {
        for (const BankProblem& p : problems) {
            const QString mark = p.error ? t("officeError", QStringLiteral("ошибка"))
                                         : t("officeWarning", QStringLiteral("предупреждение"));
            html += QStringLiteral("<p style=\"margin-left:20px\"><i>") +
                    escaped((p.error ? QStringLiteral("✗ ") : QStringLiteral("⚠ ")) + mark +
                            QStringLiteral(": ") + document.findingText(p)) +
                    QStringLiteral("</i></p>");
        }
    };
    // Row -1 asks for the findings of the bank as a whole. A shortfall against the test's quota is
    // not among them: it is worked out from the figures and added here, so it is printed before
    // the first question.
    QList<BankProblem> whole = document.findingsAt(bank, -1);
    if (const auto shortfall = b.figures.shortfall(*b.category))
        whole << *shortfall;
    findingLines(whole);

    // Rows count from 0 and the paper from 1, so row 0 is printed as question 1; its own findings
    // follow its answers.
    for (int i = 0; i < document.questionCount(bank); ++i) {
        const Bank::Question& q = document.question(bank, i);
        html += QStringLiteral("<p><b>") + QString::number(i + 1) + QStringLiteral(". ") +
                escaped(q.question) + QStringLiteral("</b></p><ol>");
        for (int k = 0; k < q.answerCount(); ++k) {
            html += QStringLiteral("<li>") + escaped(q.answerText(k));
            // Each right answer gets the mark, so a question with two right answers shows two.
            if (q.isRight(k))
                html += QStringLiteral(" <b>✔ ") + escaped(t("officePrintRight", QStringLiteral("верный"))) +
                        QStringLiteral("</b>");
            html += QStringLiteral("</li>");
        }
        html += QStringLiteral("</ol>");
        findingLines(document.findingsAt(bank, i));
    }
    html +=
        QStringLiteral("<br><br><p>") +
        escaped(t("officePrintSign", QStringLiteral("Проверил и утвердил: ______________________  "
                                                    "(подпись, фамилия)   «___» ____________ 20___ г."))) +
        QStringLiteral("</p>");

    QTextDocument text;
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSize(11);
    text.setDefaultFont(font);
    text.setHtml(html);

    QBuffer buffer;
    // The PDF is built in memory, so pdfPath is not touched until the whole document has been
    // rendered.
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before buffer.data() is read, so that nothing of the PDF
        // is still to be written by then.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(t("officePrintTitle", QStringLiteral("Банк вопросов на утверждение")) +
                        QStringLiteral(": ") + subject + QStringLiteral(" (") + b.language +
                        QLatin1Char(')'));
        writer.setCreator(QStringLiteral("kevo-office"));
        text.print(&writer);
    }
    if (const QString why = saveFileWhole(pdfPath, buffer.data()); !why.isEmpty())
        return fillIn(t("officePrintFailed", QStringLiteral("Файл %1 не записан: %2.")),
                      {pdfPath, systemErrorText(document.texts(), document.language(), why)});
    return {};
}

} // namespace kevo
