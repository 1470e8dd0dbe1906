#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <future>

class QPainter;

namespace kevo {

// The background of the registration and results screens: fills its widget with its picture
// stretched to it, or, while it has none, with the built-in pale emblem. Never takes focus or
// mouse clicks.
class BackgroundImage : public QWidget
{
    Q_OBJECT
public:
    explicit BackgroundImage(QWidget* parent = nullptr);

    // A null picture shows the emblem.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    bool showsEmblem() const { return m_picture.isNull(); }

    // The built-in emblem: a pale sun, shield and star drawn in a 553 x 537 design, stretched
    // to target.
    static QSize emblemSize() { return {553, 537}; }
    static void paintEmblem(QPainter& painter, const QRectF& target);
    // Starts drawing the emblem at the widget's present size on a thread of its own, so that the
    // first paint finds it drawn; the paint draws it itself for any other size.
    void prepareEmblem();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    std::shared_future<QImage> m_emblem;
    QSize m_emblemPixels;
};

// What a logo may announce: at most 8000 pixels on a side and 24 million pixels in all (a
// progressive JPEG needs its whole coefficient store in memory, whatever size it is decoded to).
// A larger picture is refused before it is decoded.
constexpr int kMaxLogoSide = 8000;
constexpr qint64 kMaxLogoPixels = 24'000'000;

// The optional logo: program folder + img/logo.jpg, read as JPEG whatever it holds and decoded
// straight to the given size (the picture is stretched to its window anyway), so memory stays
// bounded by that size whatever the file announces. No file: a null picture and no error. A file
// that is not a readable JPEG, or that announces more than the limits above: a null picture and
// the message for the error box, in Kazakh for language "kz", else in Russian.
struct LogoPicture
{
    QImage picture;
    QString error;
};
LogoPicture loadLogo(const QString& programFolder, const QSize& size, const QString& language);

} // namespace kevo
