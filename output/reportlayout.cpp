/*
 * Builds the result sheet that needs no template file: a fixed list of texts, lines and one
 * picture, placed in millimetres. builtIn() appends the elements in drawing order through two
 * small helpers, and the subject rows come from the category list. Nothing is filled in or
 * measured here; bracketed fields stay plain text until the sheet is painted and ReportVariables
 * supplies their values.
 */
#include "output/reportlayout.h"

#include "core/category.h"

namespace kevo {

namespace {

// These are the families asked for; sheetFontFamily() replaces them with an installed twin on a
// machine that lacks them.
const QString kSerif = QStringLiteral("Times New Roman");
const QString kSans = QStringLiteral("Arial");

ReportText text(double x, double y, double w, double h, const QString& family, double size, bool bold,
                bool italic, TextAlign align, const QString& content)
{
    ReportText t;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.family = family;
    t.sizePt = size;
    t.bold = bold;
    t.italic = italic;
    t.align = align;
    t.wordWrap = true;
    t.content = content;
    return t;
}

// The empty last member is onlyWith, so the line is drawn on every sheet unless the caller sets
// that field afterwards.
ReportLine line(double x1, double y1, double x2, double y2, double widthPx)
{
    return ReportLine{x1, y1, x2, y2, widthPx, {}};
}

} // namespace

ReportLayout ReportLayout::builtIn()
{
    constexpr bool bold = true, italic = true, plain = false;
    constexpr TextAlign left = TextAlign::Left, centre = TextAlign::Centre, right = TextAlign::Right;
    ReportLayout l;
    auto& e = l.elements;
    // First in the list, so everything else is painted over it. The 553 x 537 emblem keeps its
    // proportions, so the width decides: it becomes 193 x 187.4 mm, with its top at about 46 mm.
    e.push_back(ReportPicture{0, 1, 193, 278, QStringLiteral("emblem")});
    e.push_back(text(3, 4, 190, 11, kSans, 18, bold, plain, centre, QStringLiteral("Тестілеу нәтижесі")));
    e.push_back(text(2, 20, 187, 10, kSerif, 14, bold, plain, left, QStringLiteral("[first]")));
    e.push_back(text(2, 30, 187, 10, kSerif, 14, bold, plain, left, QStringLiteral("[states]")));
    e.push_back(text(2, 50, 18, 10, kSerif, 12, bold, italic, left, QStringLiteral("Т.А.Ә:")));
    e.push_back(text(46, 50, 143, 10, kSerif, 12, bold, plain, left, QStringLiteral("[FIO]")));
    e.push_back(text(2, 70, 28, 10, kSerif, 12, bold, italic, left, QStringLiteral("Лауазымы:")));
    e.push_back(text(46, 70, 143, 10, kSerif, 12, bold, plain, left, QStringLiteral("[dolzhnost]")));
    e.push_back(text(2, 84, 28, 10, kSerif, 12, bold, italic, left, QStringLiteral("Атағы:")));
    e.push_back(text(46, 84, 156, 10, kSerif, 12, bold, plain, left, QStringLiteral("[Zvanie]")));
    e.push_back(text(2, 103, 32, 5, kSans, 10, plain, italic, left, QStringLiteral("Тесттің атауы")));
    // The three-line headings start 5 mm above the one-line ones, so that their boxes end at 110
    // mm, clear of the heavy line at 112.
    e.push_back(
        text(90, 98, 22, 12, kSans, 8, plain, italic, centre, QStringLiteral("Тесттегі\nсұрақтардың\nсаны")));
    e.push_back(
        text(114, 98, 22, 12, kSans, 8, plain, italic, centre, QStringLiteral("Дұрыс\nжауаптардың\nсаны")));
    e.push_back(text(139, 103, 21, 7, kSans, 8, plain, italic, centre, QStringLiteral("Өту пайызы")));
    e.push_back(text(163, 103, 25, 5, kSans, 10, plain, italic, centre, QStringLiteral("Нәтижесі")));
    e.push_back(line(0, 112, 190, 112, 3));
    // Each subject's row is 8 mm high, so six rows start at 115, 123 and so on to 155, and the
    // last ends at 163. The line below is fixed at 172: a seventh row would still fit above it, an
    // eighth would cross it.
    double y = 115;
    for (const Category& c : categories()) {
        // Makes a field name from a prefix and the subject's key: "vpr_" and "konst" give
        // "[vpr_konst]". The prefixes must match those the ReportVariables constructor uses, since
        // an unknown field is printed as written, brackets included.
        const auto field = [&c](const char* prefix) {
            return QLatin1Char('[') + QLatin1String(prefix) + c.key + QLatin1Char(']');
        };
        e.push_back(text(2, y, 87, 8, kSerif, 10, bold, plain, left, c.tag));
        e.push_back(text(90, y, 22, 5, kSerif, 12, plain, plain, centre, field("vpr_")));
        e.push_back(text(114, y, 22, 5, kSerif, 12, plain, plain, centre, field("result_")));
        e.push_back(text(139, y, 21, 5, kSerif, 12, plain, plain, centre, field("proc_")));
        // ReportVariables holds no "yesno_" value for an ungraded subject, so its field would
        // appear literally on the sheet.
        if (c.graded)
            e.push_back(text(163, y, 25, 5, kSerif, 12, plain, plain, centre, field("yesno_")));
        y += 8;
    }
    e.push_back(line(0, 172, 190, 172, 3));
    e.push_back(text(160, 177, 28, 5, kSerif, 12, bold, plain, centre, QStringLiteral("[yesno]")));
    e.push_back(text(2, 214, 93, 5, kSerif, 12, bold, plain, left,
                     QStringLiteral("Тестілеуге жауапты адамның қолы:")));
    e.push_back(line(85, 221, 113, 221, 1));
    e.push_back(text(2, 226, 70, 5, kSerif, 12, bold, plain, left,
                     QStringLiteral("Тестілеуден өтетін адамның қолы:")));
    e.push_back(line(85, 232, 113, 232, 1));
    e.push_back(text(123, 242, 41, 5, kSerif, 12, bold, plain, right, QStringLiteral("Тестілеу күні:")));
    e.push_back(text(164, 242, 28, 5, kSerif, 12, bold, plain, left, QStringLiteral("[DATE]")));
    // Only on the sheet of an interrupted test: under the overall verdict, the line the
    // supervisor signs beside, and the line for the signature.
    e.push_back(text(2, 186, 150, 12, kSerif, 11, bold, plain, left, QStringLiteral("[interruptions]")));
    // The text's box ends at 152 mm, so the line from 154 to 188 stands to its right. It depends
    // on the same field as the text, and both appear or vanish together.
    ReportLine signature = line(154, 197, 188, 197, 1);
    signature.onlyWith = QStringLiteral("[interruptions]");
    e.push_back(signature);
    // The office's signed bank set the test was drawn from; nothing without one.
    e.push_back(text(2, 252, 150, 5, kSans, 8, plain, plain, left, QStringLiteral("[bankset_text]")));
    return l;
}

} // namespace kevo
