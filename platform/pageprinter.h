#pragma once

#include "platform/printer.h"

#include <functional>

class QPagedPaintDevice;

namespace kevo {

// Paints pages straight onto the default printer through Qt's printer support (Windows: the
// printer's own driver receives the drawing, where handing a PDF file to the spooler as raw
// bytes prints garbage on most drivers). No dialog. The copies are pages of one job: paint(device,
// copies) draws them all, one after another, each starting on a new page (the same drawing as the
// PDF sheet), and returns false when it could not; the driver's own copy count stays at one, as
// drivers differ in what they make of it. A missing, stopped or refusing printer is reported in
// the outcome as a refused print job is (problem, printer, detail, message); nothing is sent to
// another printer. Built on Windows only (pageprinter_win.cpp).
PrintOutcome printPagesOnDefaultPrinter(const std::function<bool(QPagedPaintDevice&, int)>& paint, int copies,
                                        const QString& title);

} // namespace kevo
