/*
 * Turns the finished test's data into a PDF on disk and two printed copies. produceResultSheet is
 * the entry point and catches what produce throws; produce loads the layout, renders the PDF
 * bytes, saves them and then prints. A failed save does not stop printing, because the bytes stay
 * in memory and printSheet can put them in a temporary file. All steps share one SheetOutcome,
 * which gathers the flags and the messages in the order things happened.
 */
#include "output/resultsheet.h"

#include "core/failure.h"
#include "localisation/systemerror.h"
#include "output/outputdir.h"
#include "output/printmessages.h"
#include "output/reporttemplate.h"
#include "output/reportvariables.h"
#include "output/sheetrenderer.h"
#include "platform/paths.h"
#include "platform/safesave.h"
#include "platform/textrules.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>

namespace kevo {

namespace {

// Prints the sheet from its written file, or, when that could not be written, from a temporary
// copy of the same bytes.
void printSheet(SheetOutcome& out, const QByteArray& pdf, const QString& title, Printer& printer,
                const TextSource& texts, const QString& lang)
{
    QString printPath = out.pdfPath;
    // Declared outside the if so that it lives until the function returns: its destructor deletes
    // the file, which must still be there while printPdf reads it.
    QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("kevo-sheet-XXXXXX.pdf")));
    if (!out.pdfWritten) {
        // Writes are buffered, so a full disk may show only at flush(). On any of the three
        // failures out.printed keeps its false.
        if (!copy.open() || copy.write(pdf) != pdf.size() || !copy.flush()) {
            out.messages << texts
                                .ReadString(lang, QStringLiteral("printNoCopy"),
                                            QStringLiteral("Лист результата не напечатан: не удалось "
                                                           "подготовить файл для печати: %1."))
                                .arg(systemErrorText(&texts, lang, copy));
            return;
        }
        // Closing keeps the file on the disk and its name valid; only the destructor removes it.
        copy.close();
        printPath = copy.fileName();
    }
    const PrintOutcome printed = printer.printPdf(printPath, 2, title);
    out.printed = printed.accepted;
    if (!printed.accepted)
        out.messages << printProblemText(printed, printPath, texts, lang);
}

// Fills out as it goes, so whatever was reached before an exception is kept. A throw from
// rendering skips both saving and printing.
void produce(SheetOutcome& out, const ResultSheetData& data, const QString& programFolder,
             const QString& outputDir, const QString& lang, const LanguageFile& languageFile,
             Printer& printer, const std::function<void(int)>& progress)
{
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    const auto step = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    step(0);
    const QString templatePath =
        joinPath(programFolder, QStringLiteral("lang/") + lang + QStringLiteral("_report.kvr"));
    TemplateOutcome layout = ReportTemplate::load(templatePath, lang);
    out.messages << layout.messages;
    step(10);

    // Has to come before the save, whose path lies under outputDir.
    ensureOutputFolders(outputDir);
    out.pdfPath = sheetPath(outputDir, data.examinee);
    const QString fileName = QFileInfo(out.pdfPath).fileName();
    step(20);

    const ReportVariables variables(data);
    // Pictures that could not be drawn are reported here, into out.messages; the later drawing for
    // a printer does not report them again.
    const QByteArray pdf = renderSheetPdf(layout.layout, variables, fileName, programFolder, out.messages);
    step(60);

    // An empty reason means success. In the message the path and the problem go into one arg()
    // call, which fills both places in a single pass, so a "%2" inside the path is left alone.
    const QString reason = saveFileWhole(out.pdfPath, pdf);
    out.pdfWritten = reason.isEmpty();
    if (!out.pdfWritten)
        out.messages << languageFile
                            .ReadString(lang, QStringLiteral("sheetNotWritten"),
                                        QStringLiteral("Не удалось записать файл результата %1: %2"))
                            .arg(out.pdfPath, outputFileProblem(out.pdfPath, reason, &languageFile, lang));
    step(75);

    // A printer that draws pages itself gets the layout and never reads the saved file; the other
    // kind needs a PDF file to print from.
    if (printer.drawsPages()) {
        // The same drawing as the PDF, onto the printer's own pages, a page per copy.
        QStringList unused;
        // The lambda captures by reference, so layout, variables and unused must outlive the
        // printPages call.
        const PrintOutcome printed = printer.printPages(
            [&](QPagedPaintDevice& device, int copies) {
                return paintSheet(device, layout.layout, variables, programFolder, unused, copies);
            },
            2, fileName);
        out.printed = printed.accepted;
        if (!printed.accepted)
            out.messages << printProblemText(printed, out.pdfPath, languageFile, lang);
    } else {
        printSheet(out, pdf, fileName, printer, languageFile, lang);
    }
    step(100);
}

} // namespace

SheetOutcome produceResultSheet(const ResultSheetData& data, const QString& programFolder,
                                const QString& outputDir, const QString& lang,
                                const LanguageFile& languageFile, Printer& printer,
                                const std::function<void(int)>& progress)
{
    // Stands outside the try so that the path, flags and messages set before an exception still
    // reach the caller.
    SheetOutcome out;
    try {
        produce(out, data, programFolder, outputDir, lang, languageFile, printer, progress);
    } catch (const Failure& e) {
        out.messages << e.message();
    } catch (const std::exception& e) {
        out.messages << languageFile
                            .ReadString(lang, QStringLiteral("sheetNotMade"),
                                        QStringLiteral("Лист результата не сделан: %1"))
                            .arg(QString::fromUtf8(e.what()));
    } catch (...) {
        out.messages << languageFile
                            .ReadString(lang, QStringLiteral("sheetNotMade"),
                                        QStringLiteral("Лист результата не сделан: %1"))
                            .arg(lang == QLatin1String("kz") ? QStringLiteral("күтпеген қате")
                                                             : QStringLiteral("непредвиденная ошибка"));
    }
    return out;
}

} // namespace kevo
