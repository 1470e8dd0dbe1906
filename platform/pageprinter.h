#pragma once

#include "platform/printer.h"

#include <functional>

class QPagedPaintDevice;

namespace kevo {

// Paints pages straight onto the default printer through Qt's printer support (Windows: the
// printer's own driver receives the drawing, where handing a PDF file to the spooler as raw
// bytes prints garbage on most drivers). No dialog; copies as asked, collated. paint draws every
// page onto the device it is given (the same drawing as the PDF sheet) and returns false when it
// could not. A missing, stopped or refusing printer is reported in the outcome as a refused print
// job is (problem, printer, detail, message); nothing is sent to another printer.
// Built on Windows only (pageprinter_win.cpp).
PrintOutcome printPagesOnDefaultPrinter(const std::function<bool(QPagedPaintDevice&)>& paint, int copies,
                                        const QString& title);

} // namespace kevo
