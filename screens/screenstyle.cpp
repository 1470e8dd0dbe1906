/*
 * Supplies the screens' fonts and the pictures on their buttons. Fonts are requested by family
 * list with a style hint, so a machine lacking the first family falls to the next. Glyphs are
 * painted here as vectors, so the program needs no image files for them.
 */
#include "screens/screenstyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

namespace kevo {

QFont serifFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
    font.setStyleHint(QFont::Serif);
    return font;
}

QFont sansFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont serifPixelFont(int pixelSize, bool bold)
{
    QFont font = serifFont();
    // A size in pixels, unlike one in points, does not grow with the screen's logical DPI, so text
    // keeps its proportion to pixel-sized controls.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QSize glyphSize()
{
    return {29, 24};
}

QIcon glyphIcon(Glyph glyph)
{
    QIcon icon;
    // One picture for ordinary screens (29x24) and one for doubled ones (58x48). The device pixel
    // ratio lets both be drawn in the same 29x24 coordinates.
    for (int scale : {1, 2}) {
        QPixmap pixmap(glyphSize() * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap holds undefined pixels; without this fill they would show around the glyph.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The box spans x 4 to 25 and y 1 to 22, with its centre at (14.5, 11.5).
        const QRectF box(4, 1, 21, 21);
        switch (glyph) {
        case Glyph::Start: {
            QPainterPath triangle;
            triangle.moveTo(box.left() + 3, box.top() + 1);
            triangle.lineTo(box.right() - 1, box.center().y());
            triangle.lineTo(box.left() + 3, box.bottom() - 1);
            triangle.closeSubpath();
            p.setPen(QPen(QColor(0, 90, 0), 1.5));
            p.setBrush(QColor(40, 160, 60));
            p.drawPath(triangle);
            break;
        }
        case Glyph::Close: {
            p.setPen(QPen(QColor(170, 20, 20), 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(box.topLeft() + QPointF(4, 4), box.bottomRight() - QPointF(4, 4));
            p.drawLine(box.topRight() + QPointF(-4, 4), box.bottomLeft() + QPointF(4, -4));
            break;
        }
        case Glyph::Answer: {
            QPainterPath tick;
            tick.moveTo(box.left() + 2, box.center().y());
            tick.lineTo(box.left() + 8, box.bottom() - 3);
            tick.lineTo(box.right() - 1, box.top() + 3);
            p.setPen(QPen(QColor(30, 140, 50), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
            break;
        }
        case Glyph::Postpone: {
            QPainterPath arrow;
            arrow.moveTo(box.left() + 1, box.center().y() - 3);
            arrow.lineTo(box.right() - 9, box.center().y() - 3);
            arrow.lineTo(box.right() - 9, box.top() + 3);
            arrow.lineTo(box.right(), box.center().y());
            arrow.lineTo(box.right() - 9, box.bottom() - 3);
            arrow.lineTo(box.right() - 9, box.center().y() + 3);
            arrow.lineTo(box.left() + 1, box.center().y() + 3);
            arrow.closeSubpath();
            p.setPen(QPen(QColor(20, 60, 140), 1.2));
            p.setBrush(QColor(60, 120, 210));
            p.drawPath(arrow);
            break;
        }
        }
        // Painting must end before the icon takes the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace kevo
