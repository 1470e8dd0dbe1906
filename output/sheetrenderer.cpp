/*
 * Draws a sheet layout onto a paged device, turning millimetres into device pixels by the device's
 * resolution. renderSheetPdf() sets a PDF writer over a byte buffer and hands it to paintSheet(),
 * which fixes the page, starts the painter and passes each element in order to the draw() overload
 * for its kind. Fields are filled through ReportVariables at that moment. A picture that cannot be
 * loaded only adds a message, and the remaining elements are still drawn.
 */
#include "output/sheetrenderer.h"

#include "core/failure.h"
#include "output/emblem.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <mutex>

namespace kevo {

namespace {

// The inner gap of a text box: 2 by 1 pixels of 1/96 inch.
constexpr double kGapXMm = 2 * 25.4 / 96;
// One such pixel is 25.4 / 96 = 0.265 mm, so the gap is about 0.53 mm at the sides and 0.26 mm
// above and below.
constexpr double kGapYMm = 1 * 25.4 / 96;
// Pictures larger than this many pixels are not loaded.
constexpr qint64 kMaxPicturePixels = 40'000'000;

// Holds a reference to a QPainter that is already running and must outlive it. One scale serves
// both axes: at 1200 dpi a millimetre is 1200 / 25.4 = 47.24 pixels, and the 190 mm printable
// width about 8976.
class Painter
{
public:
    // kazakh: the messages are worded in Kazakh (the test's language), else in Russian.
    Painter(QPainter& p, double dpi, bool kazakh)
        : m_p(p), m_pxPerMm(dpi / 25.4), m_dpi(dpi), m_kazakh(kazakh)
    {
    }

    QRectF rect(double x, double y, double w, double h) const
    {
        return QRectF(x * m_pxPerMm, y * m_pxPerMm, w * m_pxPerMm, h * m_pxPerMm);
    }

    void draw(const ReportText& t, const ReportVariables& variables)
    {
        // The fields are filled before the test for emptiness, so a text made only of a field with
        // an empty value draws nothing, such as "[interruptions]" on an uninterrupted sheet.
        const QString text = variables.expand(t.content);
        if (text.isEmpty())
            return;
        QFont font(sheetFontFamily(t.family));
        font.setPointSizeF(t.sizePt);
        font.setBold(t.bold);
        font.setItalic(t.italic);
        // Without hinting the glyph widths follow the point size and not the device's pixel grid,
        // which helps lines break alike at different resolutions.
        font.setHintingPreference(QFont::PreferNoHinting);
        m_p.setFont(font);
        m_p.setPen(Qt::black);
        int flags = Qt::AlignTop | Qt::TextDontClip;
        flags |= t.align == TextAlign::Left    ? Qt::AlignLeft
                 : t.align == TextAlign::Right ? Qt::AlignRight
                                               : Qt::AlignHCenter;
        if (t.wordWrap)
            flags |= Qt::TextWordWrap;
        // The gap is taken off on both sides: a box 28 mm wide leaves 26.94 mm for the text. A box
        // smaller than its gaps is held at zero, because a negative size would turn the rectangle
        // inside out.
        const QRectF box = rect(t.x + kGapXMm, t.y + kGapYMm, std::max(0.0, t.width - 2 * kGapXMm),
                                std::max(0.0, t.height - 2 * kGapYMm));
        m_p.drawText(box, flags, text);
    }

    void draw(const ReportLine& l, const ReportVariables& variables)
    {
        // A known field with an empty value expands to nothing, and the line is left out. An
        // unknown name stays as written, so it is not empty and the line is drawn.
        if (!l.onlyWith.isEmpty() && variables.expand(l.onlyWith).isEmpty())
            return;
        QPen pen(Qt::black);
        // Line widths count pixels of 1/96 inch: 3 at 1200 dpi becomes 3 * 1200 / 96 = 37.5 device
        // pixels.
        pen.setWidthF(l.widthPx * m_dpi / 96);
        // Flat ends stop at the given coordinates; a pen's default square cap would lengthen the
        // line by half its width at both ends.
        pen.setCapStyle(Qt::FlatCap);
        m_p.setPen(pen);
        m_p.drawLine(QPointF(l.x1 * m_pxPerMm, l.y1 * m_pxPerMm),
                     QPointF(l.x2 * m_pxPerMm, l.y2 * m_pxPerMm));
    }

    void draw(const ReportPicture& pic, const QString& programFolder, QStringList& messages)
    {
        QImage image;
        if (pic.source.compare(QLatin1String("emblem"), Qt::CaseInsensitive) == 0) {
            image = builtInEmblem();
        } else {
            // A relative source is taken from the program folder, not the current directory; an
            // absolute one is used as it stands.
            const QString path = QDir::cleanPath(QDir(programFolder).absoluteFilePath(pic.source));
            QImageReader reader(path);
            const QSize size = reader.size();
            // The size is asked for before the picture is decoded, so an oversized one costs no
            // pixel memory. The product is formed in 64 bits so that it cannot overflow an int;
            // 8000 x 5000 is exactly the limit and still passes.
            if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels) {
                messages << (m_kazakh ? QStringLiteral(
                                            "Нәтиже парағына арналған %1 суреті тым үлкен, ол шығарылмады.")
                                      : QStringLiteral(
                                            "Картинка %1 для листа результата слишком велика и не выведена."))
                                .arg(QDir::toNativeSeparators(path));
                return;
            }
            if (!reader.read(&image)) {
                messages << (m_kazakh ? QStringLiteral("Нәтиже парағына арналған %1 суреті жүктелмеді: %2.")
                                      : QStringLiteral("Картинка %1 для листа результата не загружена: %2."))
                                .arg(QDir::toNativeSeparators(path), reader.errorString());
                return;
            }
        }
        const QRectF frame = rect(pic.x, pic.y, pic.width, pic.height);
        // The space left over in one direction is split evenly: a 200 x 100 picture in a frame of
        // 100 x 100 becomes 100 x 50, with 25 above and 25 below.
        QSizeF size = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        const QRectF target(frame.x() + (frame.width() - size.width()) / 2,
                            frame.y() + (frame.height() - size.height()) / 2, size.width(), size.height());
        m_p.drawImage(target, image);
    }

private:
    QPainter& m_p;
    double m_pxPerMm;
    double m_dpi;
    bool m_kazakh;
};

} // namespace

QString sheetFontFamily(const QString& requested)
{
    // Asking the font system is slow (alias resolution); the installed fonts are looked at once
    // per family and program run. Asked from any thread (the workstation check's items run at once).
    static std::mutex lock;
    static QHash<QString, QString> chosen;
    // The lock is held during the font lookup as well, so two threads asking for the same family
    // do not both do the slow work.
    const std::lock_guard guard(lock);
    const auto known = chosen.constFind(requested);
    if (known != chosen.constEnd())
        return *known;
    QString family = requested;
    // An empty name, or a missing family without an installed twin, is returned as requested,
    // which leaves the substitution to Qt.
    if (!requested.isEmpty() && !QFontDatabase::hasFamily(requested)) {
        static const struct
        {
            const char* family;
            const char* twin;
        } twins[] = {
            {"Times New Roman", "Liberation Serif"},
            {"Arial", "Liberation Sans"},
            {"Courier New", "Liberation Mono"},
        };
        for (const auto& t : twins) {
            if (requested.compare(QLatin1String(t.family), Qt::CaseInsensitive) == 0 &&
                QFontDatabase::hasFamily(QLatin1String(t.twin)))
                family = QLatin1String(t.twin);
        }
    }
    // The answer is kept even when nothing suitable was found, so a font installed later is
    // noticed only after a restart. Keys keep their case: "arial" and "Arial" are looked up
    // separately.
    chosen.insert(requested, family);
    return family;
}

bool paintSheet(QPagedPaintDevice& device, const ReportLayout& layout, const ReportVariables& variables,
                const QString& programFolder, QStringList& messages, int copies)
{
    // Set before begin(), since a page layout applies to pages started after it. The margins put
    // the painter's origin at the corner of the printable area, from which the layout's
    // coordinates are measured.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    Painter draw(painter, device.logicalDpiX(), variables.language() == QLatin1String("kz"));
    // A count below one still gives one sheet. A new page is started only between copies, so two
    // copies make two pages without a blank one at the end.
    for (int copy = 0; copy < std::max(copies, 1); ++copy) {
        if (copy > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        for (const ReportElement& element : layout.elements) {
            if (const auto* t = std::get_if<ReportText>(&element))
                draw.draw(*t, variables);
            else if (const auto* l = std::get_if<ReportLine>(&element))
                draw.draw(*l, variables);
            else if (const auto* p = std::get_if<ReportPicture>(&element))
                draw.draw(*p, programFolder, messages);
        }
    }
    return painter.end();
}

QByteArray renderSheetPdf(const ReportLayout& layout, const ReportVariables& variables, const QString& title,
                          const QString& programFolder, QStringList& messages)
{
    QByteArray bytes;
    {
        // Within this block the writer is destroyed before the buffer it writes to, and both are
        // gone before bytes is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("KEVO " KEVO_VERSION));
        // A failed painting throws, so no partial PDF is returned; picture messages gathered until
        // then remain in the caller's list.
        if (!paintSheet(writer, layout, variables, programFolder, messages))
            throw Failure(variables.language() == QLatin1String("kz")
                              ? QStringLiteral("Нәтиже парағын PDF түрінде құру мүмкін болмады.")
                              : QStringLiteral("Не удалось построить лист результата в PDF."));
    }
    return bytes;
}

} // namespace kevo
