#include "platform/pageprinter.h"

#include "platform/printerstatus.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace kevo {

namespace {

const QString kNotPrinted = QStringLiteral("лист результата не напечатан");

} // namespace

PrintOutcome printPagesOnDefaultPrinter(const std::function<bool(QPagedPaintDevice&, int)>& paint, int copies,
                                        const QString& title)
{
    // The spooler's own view first: no default printer, paused, offline or in error.
    PrintOutcome out = defaultPrinterReadiness();
    if (!out.accepted) {
        out.message += QStringLiteral(": ") + kNotPrinted;
        return out;
    }
    out.accepted = false;

    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        out.problem = PrintProblem::NoDefaultPrinter;
        out.message = QStringLiteral("Нет принтера по умолчанию: ") + kNotPrinted;
        return out;
    }
    out.printer = info.printerName();
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid()) {
        out.problem = PrintProblem::PrinterUnavailable;
        out.message = QStringLiteral("Принтер %1 недоступен: %2").arg(out.printer, kNotPrinted);
        return out;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setDocName(title);
    // The copies are drawn here as pages of this one job; the driver makes one copy of it. (A copy
    // count left to the driver is not to be relied on: some ignore it, and Qt's Windows printer
    // reports back whatever count it was given, so whether the driver made the copies cannot be
    // told.)
    printer.setCopyCount(1);
    // One side per sheet: a printer set to print both sides would put the second copy on the back
    // of the first.
    printer.setDuplex(QPrinter::DuplexNone);
    // A4 portrait; the drawing sets its own margins on the device, as it does on the PDF writer.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);

    if (!paint(printer, copies)) {
        out.problem = PrintProblem::Refused;
        out.detail = printer.printerState() == QPrinter::Error ? QStringLiteral("printer error") : QString();
        out.message = QStringLiteral("Принтер %1 отказал в печати: %2").arg(out.printer, kNotPrinted);
        return out;
    }
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        out.problem = PrintProblem::Refused;
        out.detail = printer.printerState() == QPrinter::Aborted ? QStringLiteral("aborted") : QStringLiteral("error");
        out.message = QStringLiteral("Принтер %1 отказал в печати (%2): %3").arg(out.printer, out.detail, kNotPrinted);
        return out;
    }
    out.accepted = true;
    return out;
}

} // namespace kevo
