#pragma once

#include "output/reportlayout.h"
#include "output/reportvariables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace kevo {

// Draws a layout as a one-page PDF: A4 portrait, 10 mm margins, fonts embedded and text
// extractable, the document titled title, no outline, no password. Fields are filled from
// variables. A picture that cannot be loaded is left out and named in messages (in Kazakh for a
// Kazakh test, else in Russian). Throws Failure when the PDF cannot be painted at all.
QByteArray renderSheetPdf(const ReportLayout& layout, const ReportVariables& variables, const QString& title,
                          const QString& programFolder, QStringList& messages);

// Paints the sheet onto a paged device (the PDF writer, or a printer that draws pages itself):
// A4 portrait, 10 mm margins, the same drawing whatever the device; copies times, each copy on a
// page of its own. False when the device cannot be painted on.
bool paintSheet(QPagedPaintDevice& device, const ReportLayout& layout, const ReportVariables& variables,
                const QString& programFolder, QStringList& messages, int copies = 1);

// The installed font family used for a requested one: the family itself when it is installed,
// else its metric twin (Times New Roman: Liberation Serif, Arial: Liberation Sans, Courier New:
// Liberation Mono), else the family as named, which the font system then substitutes.
QString sheetFontFamily(const QString& requested);

} // namespace kevo
