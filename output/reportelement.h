#pragma once

#include <QString>
#include <variant>

namespace kevo {

// Units: millimetres from the top-left corner of the printable area (A4 portrait with 10 mm
// margins, so 190 x 277 mm), font sizes in points, line widths in pixels of 1/96 inch.

enum class TextAlign { Left, Centre, Right };

// A text box: the text starts at the box's top, inside a small inner gap; fields "[name]" in
// content are replaced when the sheet is drawn. Text that does not fit is not cut off.
struct ReportText
{
    double x = 0, y = 0, width = 0, height = 0;
    QString family;
    double sizePt = 12;
    bool bold = false;
    bool italic = false;
    TextAlign align = TextAlign::Left;
    bool wordWrap = true;
    QString content; // may hold line breaks

    bool operator==(const ReportText&) const = default;
};

// A straight line from (x1, y1) to (x2, y2). A line with a field in onlyWith ("[interruptions]")
// is drawn only when that field has a value: the signature line beside a text that is empty on
// most sheets.
struct ReportLine
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double widthPx = 1;
    QString onlyWith;

    bool operator==(const ReportLine&) const = default;
};

// A picture scaled into its frame with its proportions kept, centred. source is "emblem" (the
// built-in pale emblem) or a picture file, relative to the program folder.
struct ReportPicture
{
    double x = 0, y = 0, width = 0, height = 0;
    QString source;

    bool operator==(const ReportPicture&) const = default;
};

using ReportElement = std::variant<ReportText, ReportLine, ReportPicture>;

// The printable area of the sheet and the whole paper around it, in the units above.
inline constexpr double kPrintableWidthMm = 190;
inline constexpr double kPrintableHeightMm = 277;
inline constexpr double kMarginMm = 10;

} // namespace kevo
