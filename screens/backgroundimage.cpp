/*
 * Paints a widget's background from a picture or from a drawn emblem, and separately loads the
 * logo file. The emblem is rendered into an image on a worker thread and kept as a shared future
 * together with its pixel size; painting waits for that future and starts a new rendering only
 * when the size has changed. Setting a picture leaves the kept emblem in place, so going back to a
 * null picture can reuse it. loadLogo() shares no state with the widget and reports failure
 * through its result.
 */
#include "screens/backgroundimage.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace kevo {

BackgroundImage::BackgroundImage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void BackgroundImage::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void BackgroundImage::prepareEmblem()
{
    // The image is made in device pixels so that it stays sharp on a scaled display: 553 x 537 at
    // a ratio of 1.5 becomes 830 x 806.
    const qreal ratio = devicePixelRatioF();
    const QSize logical = size();
    const QSize pixels = (QSizeF(logical) * ratio).toSize();
    // A rendering still in progress counts as well, so repeated calls at one size start one
    // thread.
    if (m_emblem.valid() && m_emblemPixels == pixels)
        return;
    m_emblemPixels = pixels;
    // The lambda captures values and not the widget, so the thread touches no widget state;
    // QImage, unlike QPixmap, may be painted outside the GUI thread. Replacing or destroying the
    // last handle to an unfinished std::async result waits for its thread to end.
    m_emblem = std::async(std::launch::async, [pixels, ratio, logical] {
                   QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
                   // With the ratio set, the painter takes logical coordinates, which is why the
                   // target below is the logical size.
                   image.setDevicePixelRatio(ratio);
                   image.fill(Qt::transparent);
                   QPainter painter(&image);
                   paintEmblem(painter, QRectF(QPointF(0, 0), QSizeF(logical)));
                   return image;
               }).share();
}

void BackgroundImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        prepareEmblem();
        // Blocks until the rendering is done. A shared future can be read again at every paint,
        // where a plain one would be spent after the first.
        painter.drawImage(QPointF(0, 0), m_emblem.get());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}

void BackgroundImage::paintEmblem(QPainter& p, const QRectF& target)
{
    p.save();
    // Filled before the transformation, since target is in the caller's coordinates.
    p.fillRect(target, QColor(240, 242, 246));
    p.translate(target.topLeft());
    // Width and height scale independently: a target of 1106 x 537 doubles the widths and leaves
    // the heights alone.
    p.scale(target.width() / emblemSize().width(), target.height() / emblemSize().height());
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(276.5, 268.5);

    // Sun rays, each filled on its own: they share no pixel, so the picture is the same as one
    // path of all 32 gives, in a third of the time (the rasterizer's work grows with the area a
    // path spans, and all the rays together span the whole window).
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(246, 238, 212));
    const int rays = 32;
    for (int i = 0; i < rays; ++i) {
        // Rays stand 11.25 degrees apart. Each is a triangle with its tip at radius 255 and a base
        // at radius 150, reaching about 3.1 degrees to either side, so neighbours do not meet.
        const double a = 2 * M_PI * i / rays;
        const double b = a + M_PI / rays * 0.55;
        const double c = a - M_PI / rays * 0.55;
        QPainterPath ray;
        ray.moveTo(centre + QPointF(std::cos(c), std::sin(c)) * 150);
        ray.lineTo(centre + QPointF(std::cos(a), std::sin(a)) * 255);
        ray.lineTo(centre + QPointF(std::cos(b), std::sin(b)) * 150);
        ray.closeSubpath();
        p.drawPath(ray);
    }
    // Rings.
    p.setBrush(QColor(244, 236, 210));
    // Drawn after the rays to cover their bases; the next disc, of radius 158, leaves a band 17
    // wide of this one.
    p.drawEllipse(centre, 175, 175);
    p.setBrush(QColor(228, 236, 246));
    p.drawEllipse(centre, 158, 158);
    p.setPen(QPen(QColor(214, 224, 238), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 145, 145);

    // Shield.
    QPainterPath shield;
    shield.moveTo(centre + QPointF(-88, -100));
    shield.lineTo(centre + QPointF(88, -100));
    shield.lineTo(centre + QPointF(88, 10));
    shield.quadTo(centre + QPointF(80, 90), centre + QPointF(0, 125));
    shield.quadTo(centre + QPointF(-80, 90), centre + QPointF(-88, 10));
    shield.closeSubpath();
    p.setPen(QPen(QColor(205, 218, 236), 4));
    p.setBrush(QColor(218, 229, 243));
    p.drawPath(shield);

    // Star.
    QPainterPath star;
    const QPointF starCentre = centre + QPointF(0, 4);
    // Ten corners 36 degrees apart alternate between radius 62 and 25, giving five points. The
    // first angle is -90 degrees, which is straight up because y grows downwards.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? 62 : 25;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt = starCentre + QPointF(std::cos(a), std::sin(a)) * r;
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(236, 222, 180), 2));
    p.setBrush(QColor(245, 236, 205));
    p.drawPath(star);
    p.restore();
}

LogoPicture loadLogo(const QString& programFolder, const QSize& size, const QString& language)
{
    const bool kazakh = language == QLatin1String("kz");
    const QString relative = QDir::toNativeSeparators(QStringLiteral("img/logo.jpg"));
    const QString path = joinPath(programFolder, relative);
    LogoPicture result;
    if (!QFileInfo(path).isFile())
        return result;

    // The format name and the two switches below belong together: they hold the reader to its JPEG
    // decoder, whatever the extension or content suggests.
    QImageReader reader(path, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Asks for the announced dimensions without decoding the pixels, so the limits apply before
    // that memory is spent.
    const QSize announced = reader.size();
    if (!announced.isValid() || announced.isEmpty()) {
        result.error =
            (kazakh ? QStringLiteral("\"%1\" суреті жүктелмеді: файл JPEG суреті емес.")
                    : QStringLiteral("Рисунок \"%1\" не загружен: файл не является картинкой JPEG."))
                .arg(relative);
        return result;
    }
    // Exactly 8000 x 3000 still passes, being 24 million; 6000 x 5000 is refused for its total
    // although both sides are within the limit.
    if (announced.width() > kMaxLogoSide || announced.height() > kMaxLogoSide ||
        qint64(announced.width()) * announced.height() > kMaxLogoPixels) {
        result.error =
            (kazakh ? QStringLiteral("\"%1\" суреті жүктелмеді: %2 × %3 нүктелі сурет тым үлкен "
                                     "(бір жағы %4 нүктеден, барлығы %5 млн нүктеден аспауы керек).")
                    : QStringLiteral("Рисунок \"%1\" не загружен: картинка %2 × %3 точек слишком велика "
                                     "(не более %4 точек по стороне и %5 млн точек всего)."))
                .arg(relative, QString::number(announced.width()), QString::number(announced.height()),
                     QString::number(kMaxLogoSide), QString::number(kMaxLogoPixels / 1'000'000));
        return result;
    }
    // Must be set before read(). An invalid or empty size leaves the picture at its announced
    // dimensions.
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size);
    QImage picture = reader.read();
    if (picture.isNull()) {
        result.error = (kazakh ? QStringLiteral("\"%1\" суреті жүктелмеді: %2")
                               : QStringLiteral("Рисунок \"%1\" не загружен: %2"))
                           .arg(relative, reader.errorString());
        return result;
    }
    result.picture = std::move(picture);
    return result;
}

} // namespace kevo
