#include "platform/printer.h"

#include "platform/pageprinter.h"

#include <QFile>
#include <string>
#include <vector>
#include <windows.h>
#include <winspool.h>

// MSVC links the spooler library from here; other toolchains need winspool on the link line.
#ifdef _MSC_VER
#pragma comment(lib, "winspool.lib")
#endif

namespace kevo {

namespace {

const QString kNotPrinted = QStringLiteral("лист результата не напечатан");

// The default printer of the Windows spooler. The result sheet is drawn onto its pages through
// Qt's printer support (printPages): both copies as pages of one job. printPdf, which the sheet
// does not use here, hands a PDF file over as it is (data type RAW), once per copy, for printers
// that take PDF themselves. A printer that is paused, offline or in error, or that refuses the
// job, is reported and nothing is sent elsewhere.
class WindowsPrinter : public Printer
{
public:
    // Most Windows printer drivers cannot print a PDF handed to them as it is: the sheet is drawn
    // onto the printer's own pages instead.
    bool drawsPages() const override { return true; }
    PrintOutcome printPages(const std::function<bool(QPagedPaintDevice&, int)>& paint, int copies,
                            const QString& title) override
    {
        return printPagesOnDefaultPrinter(paint, copies, title);
    }

    PrintOutcome printPdf(const QString& pdfPath, int copies, const QString& title) override
    {
        PrintOutcome out;
        QFile file(pdfPath);
        if (!file.open(QIODevice::ReadOnly)) {
            out.problem = PrintProblem::FileUnreadable;
            out.detail = QStringLiteral("%1: %2").arg(pdfPath, file.errorString());
            out.message = QStringLiteral("Лист результата не напечатан: файл %1 не открыт (%2)")
                              .arg(pdfPath, file.errorString());
            return out;
        }
        const QByteArray pdf = file.readAll();

        DWORD size = 0;
        GetDefaultPrinterW(nullptr, &size);
        std::wstring printer(size, L'\0');
        if (size == 0 || !GetDefaultPrinterW(printer.data(), &size)) {
            out.problem = PrintProblem::NoDefaultPrinter;
            out.message = QStringLiteral("Нет принтера по умолчанию: ") + kNotPrinted;
            return out;
        }
        printer.resize(size > 0 ? size - 1 : 0);
        const QString name = QString::fromStdWString(printer);
        out.printer = name;

        HANDLE handle = nullptr;
        if (!OpenPrinterW(printer.data(), &handle, nullptr)) {
            out.problem = PrintProblem::PrinterUnavailable;
            out.detail = qt_error_string();
            out.message = QStringLiteral("Принтер %1 недоступен (%2): %3").arg(name, out.detail, kNotPrinted);
            return out;
        }
        DWORD needed = 0;
        GetPrinterW(handle, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (needed > 0 && GetPrinterW(handle, 2, info.data(), needed, &needed)) {
            const DWORD status = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Status;
            if (status & (PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE)) {
                ClosePrinter(handle);
                out.problem = PrintProblem::PrinterStopped;
                out.message = QStringLiteral("Принтер %1 остановлен: %2").arg(name, kNotPrinted);
                return out;
            }
        }
        std::wstring docName = title.toStdWString();
        std::wstring dataType = L"RAW";
        for (int copy = 0; copy < copies; ++copy) {
            DOC_INFO_1W doc{docName.data(), nullptr, dataType.data()};
            const DWORD job = StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&doc));
            DWORD written = 0;
            const bool ok =
                job != 0 && StartPagePrinter(handle) &&
                WritePrinter(handle, const_cast<char*>(pdf.constData()), DWORD(pdf.size()), &written) &&
                written == DWORD(pdf.size()) && EndPagePrinter(handle);
            const QString reason = qt_error_string();
            if (job != 0)
                EndDocPrinter(handle);
            if (!ok) {
                ClosePrinter(handle);
                out.problem = PrintProblem::Refused;
                out.detail = reason;
                out.message = QStringLiteral("Принтер %1 отказал в печати: %2").arg(name, reason);
                return out;
            }
            out.jobId = int(job);
        }
        ClosePrinter(handle);
        out.accepted = true;
        return out;
    }
};

} // namespace

std::unique_ptr<Printer> makeSystemPrinter()
{
    return std::make_unique<WindowsPrinter>();
}

} // namespace kevo
