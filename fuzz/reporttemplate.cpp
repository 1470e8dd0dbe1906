// The result sheet's template as outside input: any bytes are read as a template. The reader may
// only answer with a layout: the template's, every element in the ranges it promises, or the
// built-in one with a message saying why.

#include "output/reporttemplate.h"
#include "output/reportlayout.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "reporttemplate: %s\n", what);
        std::abort();
    }
}

// Rounding of a frame cut to the far bounds.
constexpr double slack = 1e-9;

// A frame the reader keeps: not empty, touching the paper, within the far bounds.
void requireFrame(double x, double y, double w, double h)
{
    require(w > 0 && h > 0, "an element without width or height was kept");
    require(x >= -300 && y >= -300 && x + w <= 600 + slack && y + h <= 600 + slack,
            "a frame reaches past the far bounds");
    require(x + w > -kevo::kMarginMm - slack && x < kevo::kPrintableWidthMm + kevo::kMarginMm &&
                y + h > -kevo::kMarginMm - slack && y < kevo::kPrintableHeightMm + kevo::kMarginMm,
            "an element wholly off the paper was kept");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kevo::TemplateOutcome outcome = kevo::ReportTemplate::parse(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
        QStringLiteral("fuzz.kvr"));

    if (!outcome.fromTemplate) {
        require(!outcome.messages.isEmpty(), "the built-in layout was used without a message");
        require(outcome.layout == kevo::ReportLayout::builtIn(),
                "a layout neither the template's nor the built-in");
        return 0;
    }
    require(!outcome.layout.elements.empty(), "a template layout without elements");
    require(outcome.layout.elements.size() <= static_cast<size_t>(kevo::ReportTemplate::kMaxElements),
            "more elements than a template may hold");
    for (const kevo::ReportElement& element : outcome.layout.elements) {
        if (const auto* t = std::get_if<kevo::ReportText>(&element)) {
            require(t->sizePt >= 1 && t->sizePt <= 200, "a font size out of range");
            requireFrame(t->x, t->y, t->width, t->height);
        } else if (const auto* l = std::get_if<kevo::ReportLine>(&element)) {
            require(l->widthPx >= 0 && l->widthPx <= 100, "a line width out of range");
            require(l->onlyWith.isEmpty() || (l->onlyWith.size() > 2 && l->onlyWith.startsWith(u'[') &&
                                              l->onlyWith.endsWith(u']')),
                    "a line drawn on a condition that is not a field");
            for (double v : {l->x1, l->y1, l->x2, l->y2})
                require(v >= -300 && v <= 600, "a line reaches past the far bounds");
        } else if (const auto* p = std::get_if<kevo::ReportPicture>(&element)) {
            require(!p->source.isEmpty(), "a picture without a source");
            requireFrame(p->x, p->y, p->width, p->height);
        }
    }
    return 0;
}
