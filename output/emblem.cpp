/*
 * Paints the emblem in memory with QPainter and hands out copies of that one picture. The layers
 * go from back to front: the filled disc, the inner ring, the white shield, then the star, so a
 * changed order would hide parts.
 */
#include "output/emblem.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace kevo {

namespace {

QImage drawEmblem()
{
    QImage image(553, 537, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of 553 by 537. The outer ring reaches 250 + 14 / 2 = 257 from here, inside the 268.5
    // available above and below.
    const QPointF centre(276.5, 268.5);
    const QColor ring(0xe0, 0xe8, 0xf2);
    const QColor fill(0xf3, 0xf6, 0xfa);
    const QColor star(0xe6, 0xec, 0xf4);

    p.setPen(QPen(ring, 14));
    p.setBrush(fill);
    p.drawEllipse(centre, 250, 250);
    p.setPen(QPen(ring, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 222, 222);

    QPainterPath shield;
    shield.moveTo(centre.x() - 140, centre.y() - 170);
    shield.lineTo(centre.x() + 140, centre.y() - 170);
    shield.lineTo(centre.x() + 140, centre.y() + 10);
    shield.quadTo(centre.x() + 130, centre.y() + 140, centre.x(), centre.y() + 195);
    shield.quadTo(centre.x() - 130, centre.y() + 140, centre.x() - 140, centre.y() + 10);
    shield.closeSubpath();
    p.setPen(QPen(ring, 6));
    p.setBrush(Qt::white);
    p.drawPath(shield);

    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        // Even points are the tips, odd ones the notches, 36 degrees apart. As y grows downwards,
        // -pi/2 points up: i = 0 gives (276.5, 148.5).
        const double radius = (i % 2 == 0) ? 110 : 44;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        points << QPointF(centre.x() + radius * std::cos(angle), centre.y() - 10 + radius * std::sin(angle));
    }
    p.setPen(QPen(ring, 3));
    p.setBrush(star);
    p.drawPolygon(points);
    return image;
}

} // namespace

QImage builtInEmblem()
{
    // Drawn on the first call; QImage shares its pixels until a copy is changed, so returning it
    // by value is cheap.
    static const QImage emblem = drawEmblem();
    return emblem;
}

} // namespace kevo
