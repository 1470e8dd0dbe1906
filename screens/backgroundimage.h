#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace kevo {

// The background picture of the registration and results screens: fills its widget and stretches
// its picture to it. Never takes focus or mouse clicks.
class BackgroundImage : public QWidget
{
    Q_OBJECT
public:
    explicit BackgroundImage(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// The built-in pale emblem, 553 x 537 pixels.
QImage builtInEmblem();

// The sides a logo may announce; a larger picture is refused before it is decoded.
constexpr int kMaxLogoSide = 8000;

// The optional logo: program folder + img/logo.jpg, read as JPEG whatever it holds and decoded
// straight to the given size (the picture is stretched to its window anyway), so memory stays
// bounded by that size whatever the file announces. No file: a null picture and no error. A file
// that is not a readable JPEG, or that announces more than kMaxLogoSide pixels on a side: a null
// picture and the message for the error box.
struct LogoPicture
{
    QImage picture;
    QString error;
};
LogoPicture loadLogo(const QString& programFolder, const QSize& size);

} // namespace kevo
