/*
 * Asks the Windows spooler for the default printer's name and status without starting a document.
 * The name opens a handle, the handle gives the status bits, and those decide between stopped, not
 * accepting and ready.
 */
#include "platform/printerstatus.h"

#include <string>
#include <vector>
#include <windows.h>
#include <winspool.h>

namespace kevo {

PrintOutcome defaultPrinterReadiness()
{
    PrintOutcome out;
    DWORD size = 0;
    // This first call only asks for the length, which includes the closing null: "Laser" gives 6,
    // and the resize below cuts the string back to 5.
    GetDefaultPrinterW(nullptr, &size);
    std::wstring name(size, L'\0');
    if (size == 0 || !GetDefaultPrinterW(name.data(), &size)) {
        out.problem = PrintProblem::NoDefaultPrinter;
        // The wording has no closing punctuation because printPagesOnDefaultPrinter appends ": "
        // and its own ending.
        out.message = QStringLiteral("Нет принтера по умолчанию");
        return out;
    }
    name.resize(size > 0 ? size - 1 : 0);
    out.printer = QString::fromStdWString(name);

    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr)) {
        out.problem = PrintProblem::PrinterUnavailable;
        out.detail = qt_error_string();
        out.message = QStringLiteral("Принтер %1 недоступен (%2)").arg(out.printer, out.detail);
        return out;
    }
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    // Stays 0 when the status cannot be read, and the printer then counts as ready.
    DWORD status = 0;
    if (needed > 0 && GetPrinterW(handle, 2, info.data(), needed, &needed))
        status = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Status;
    // Closed before the status is judged, so the returns below need no cleanup.
    ClosePrinter(handle);
    if (status & (PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE)) {
        out.problem = PrintProblem::PrinterStopped;
        out.message = QStringLiteral("Принтер %1 остановлен").arg(out.printer);
        return out;
    }
    if (status & PRINTER_STATUS_PENDING_DELETION) {
        out.problem = PrintProblem::NotAccepting;
        out.message = QStringLiteral("Принтер %1 не принимает задания").arg(out.printer);
        return out;
    }
    out.accepted = true;
    return out;
}

} // namespace kevo
