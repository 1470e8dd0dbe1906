/*
 * Paints labelled bars on one common scale, with the highlighted ones in a stronger colour. The
 * setters only store their data and ask for a repaint; all geometry is worked out afresh at each
 * paint from the current widget size. The labels and figures are also joined into the accessible
 * description, because painted text is not visible to a screen reader.
 */
#include "officescreens/barchart.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace kevo {

BarChart::BarChart(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void BarChart::setBars(const QList<Bar>& bars, double maximum)
{
    m_bars = bars;
    m_maximum = maximum;
    QStringList described;
    for (const Bar& b : bars)
        described << b.label + QStringLiteral(": ") + b.figure;
    setAccessibleDescription(described.join(QStringLiteral("; ")));
    update();
}

void BarChart::setEmptyText(const QString& text)
{
    m_empty = text;
    update();
}

void BarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect().adjusted(4, 4, -4, -4);
    const QPalette& pal = palette();
    if (m_bars.isEmpty()) {
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_empty);
        return;
    }
    // The maximum is only the least height of the scale: with a maximum of 100 and a value of 120
    // the scale becomes 120, so no bar rises past its area.
    double top = m_maximum;
    for (const Bar& b : m_bars)
        top = std::max(top, b.value);
    // With no positive value any positive divisor will do; it avoids 0/0 and gives bars of height
    // 0.
    if (top <= 0)
        top = 1;
    const QFontMetrics fm = p.fontMetrics();
    const int textHeight = fm.height();
    const int base = area.bottom() - textHeight - 2; // the bars stand on it
    const int highest = area.top() + textHeight + 2; // a full bar reaches it
    const double slot = double(area.width()) / double(m_bars.size());
    const double barWidth = std::max(4.0, slot * 0.6);
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(area.left(), base, area.right(), base);
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        const Bar& b = m_bars[i];
        const double centre = area.left() + slot * (double(i) + 0.5);
        const double height = std::max(0.0, b.value) / top * double(base - highest);
        const QRectF bar(centre - barWidth / 2, base - height, barWidth, height);
        p.setPen(Qt::NoPen);
        p.setBrush(b.marked ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
        if (height > 0)
            p.drawRect(bar);
        p.setPen(pal.color(QPalette::WindowText));
        const QRectF labelBox(centre - slot / 2, base + 2, slot, textHeight);
        QFont font = p.font();
        font.setBold(b.marked);
        p.setFont(font);
        p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(b.label, Qt::ElideRight, int(slot)));
        // The painter keeps its font, so bold is switched off before the figure is drawn.
        font.setBold(false);
        p.setFont(font);
        const QRectF figureBox(centre - slot / 2, base - height - textHeight - 1, slot, textHeight);
        p.drawText(figureBox, Qt::AlignHCenter | Qt::AlignBottom,
                   fm.elidedText(b.figure, Qt::ElideRight, int(slot)));
    }
}

} // namespace kevo
