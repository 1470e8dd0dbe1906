#include "questionpanel/screenstyle.h"

#include <QGroupBox>

#include "output/sheetrenderer.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>
#include <array>

namespace kevo {

// The named family when it is installed, else its Liberation twin, chosen once per run as the
// sheet chooses it: a font naming a missing family first makes every text layout and size of it
// go through the font system's substitutes again.
QFont serifFont()
{
    QFont font(sheetFontFamily(QStringLiteral("Times New Roman")));
    font.setStyleHint(QFont::Serif);
    return font;
}

QFont sansFont()
{
    QFont font(sheetFontFamily(QStringLiteral("Arial")));
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont serifPixelFont(int pixelSize, bool bold)
{
    QFont font = serifFont();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QSize glyphSize()
{
    return {29, 24};
}

namespace {

QIcon drawGlyph(Glyph glyph)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(glyphSize() * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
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
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

constexpr size_t kGlyphs = size_t(Glyph::Postpone) + 1;
std::array<QIcon, kGlyphs>* drawnGlyphs = nullptr; // freed with the application object

} // namespace

QIcon glyphIcon(Glyph glyph)
{
    // Drawn once for the whole run, each the first time a screen asks for it (the registration
    // screen needs two of the four at start): the style keeps every icon picture it paints in
    // the application's picture cache under that picture's identity, so new pictures for every
    // new screen would pile up there examinee after examinee.
    if (!drawnGlyphs) {
        drawnGlyphs = new std::array<QIcon, kGlyphs>;
        qAddPostRoutine([] {
            delete drawnGlyphs;
            drawnGlyphs = nullptr;
        });
    }
    QIcon& drawn = (*drawnGlyphs)[size_t(glyph)];
    if (drawn.isNull())
        drawn = drawGlyph(glyph);
    return drawn;
}

QGroupBox* makeScreenGroup(QWidget* parent, const char* name, const QString& title)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    group->setFont(serifPixelFont(16, true));
    return group;
}

} // namespace kevo
