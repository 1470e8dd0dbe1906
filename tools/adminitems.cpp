/*
 * Turns the summed answers per question into analysed items and writes them out as terminal lines,
 * CSV or a PDF. Sums go through analyseItems first, which judges them against the thresholds and
 * sorts them; the three writers then take that sorted list and print it in its order. The terminal
 * and PDF writers group by subject as they go, so they lean on that order. The same thresholds
 * have to go to the analysis and to the writer, because the reasons are worded from them after the
 * flags were set. Nothing is kept between calls.
 */
#include "tools/adminitems.h"

#include "core/category.h"
#include "output/sheetrenderer.h"
#include "tools/itemreasons.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace kevo {

namespace {

// Gives a subject's place in the test as a number to sort by. A key that categoryByKey does not
// know gets subjectCount, so it sorts behind the known subjects instead of failing.
int subjectOrder(const QString& key)
{
    const Category* c = categoryByKey(key);
    return c ? int(c->id) : int(subjectCount);
}

// An unknown key is returned as it stands, so its questions still appear under a heading.
QString subjectName(const QString& key, const AdminTexts& texts)
{
    const Category* c = categoryByKey(key);
    // The byte array made by toUtf8 is a temporary that lives until the whole expression ends, so
    // its constData pointer holds during the call to text. Storing that pointer in a variable
    // first would leave it dangling.
    return c ? texts.text(c->languageKey().toUtf8().constData(), c->summaryTitle) : key;
}

// "1" .. "5" for the answers, and the text for no answer.
QString slotName(int slot, const AdminTexts& texts)
{
    return slot == 0 ? texts.text("adminItemsNoAnswer", QStringLiteral("без ответа")) : QString::number(slot);
}

// "1: 10,0 % (4,2)  2*: 52,0 % (6,1) ..." the key marked with *, the choosers' mean subject score.
QString choicesText(const ItemAnalysis& a, const AdminTexts& texts)
{
    QStringList parts;
    // A question with a choice count of 0 still shows slot 1, and the loop stops at 5 because the
    // share and score arrays are read at 0 for no answer and 1 to 5 for the answers.
    const int answerSlots = std::max(a.sums.choiceCount, 1);
    for (int slot = 1; slot <= std::min(answerSlots, 5); ++slot) {
        parts << QStringLiteral("%1%2: %3 (%4)")
                     .arg(slotName(slot, texts), slot == a.sums.keySlot ? QStringLiteral("*") : QString(),
                          officePercent(texts, a.choiceShare[size_t(slot)]),
                          officeDecimal(texts, a.choiceMeanScore[size_t(slot)]));
    }
    // Slot 0 stands first in the arrays but last in the line, after the real answers, and without
    // a mean score.
    parts << QStringLiteral("%1: %2").arg(slotName(0, texts), officePercent(texts, a.choiceShare[0]));
    return parts.join(QStringLiteral("  "));
}

} // namespace

QList<ItemAnalysis> analyseItems(const QList<ItemSums>& sums, const ItemThresholds& limits)
{
    QList<ItemAnalysis> items;
    for (const ItemSums& s : sums)
        items << analyseItem(s, limits);
    // Tuples compare from left to right, and false sorts before true, so !flagged puts the flagged
    // questions first within a subject. The language comes before the text: flagged kz questions
    // stand before flagged ru ones. The question id settles equal texts, which keeps the order the
    // same from run to run.
    std::stable_sort(items.begin(), items.end(), [](const ItemAnalysis& a, const ItemAnalysis& b) {
        const auto key = [](const ItemAnalysis& i) {
            return std::make_tuple(subjectOrder(i.sums.subject), !i.flagged(), i.sums.language,
                                   i.sums.questionStart, i.sums.questionId);
        };
        return key(a) < key(b);
    });
    return items;
}

QString itemsText(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits)
{
    QString out;
    QString subject;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ItemAnalysis& a = items[i];
        // A new heading is printed when the subject changes from the item before. The counts run
        // from this item to the end of the list, which covers the whole subject as long as its
        // items stand together, as analyseItems leaves them.
        if (a.sums.subject != subject) {
            subject = a.sums.subject;
            const auto count = std::count_if(items.begin() + i, items.end(), [&](const ItemAnalysis& b) {
                return b.sums.subject == subject;
            });
            const auto flagged = std::count_if(items.begin() + i, items.end(), [&](const ItemAnalysis& b) {
                return b.sums.subject == subject && b.flagged();
            });
            out += QStringLiteral("\n== %1: %2\n")
                       .arg(subjectName(subject, texts),
                            texts.text("adminItemsCounts", QStringLiteral("вопросов %1, отмечено %2"))
                                .arg(count)
                                .arg(flagged));
        }
        // The first arg call fills %1 to %9 and the second %10 and %11. The question's text goes
        // in with the last call, so a percent sign followed by a digit in it is not taken for a
        // placeholder.
        out +=
            QStringLiteral("%1 %2 %3  %4 %5, %6 %7, %8 %9  [%10]  %11\n")
                .arg(a.flagged() ? QStringLiteral("!") : QStringLiteral(" "), a.sums.language,
                     a.sums.questionId.left(12), texts.text("adminItemsAnswers", QStringLiteral("ответов")),
                     QString::number(a.sums.answers),
                     texts.text("adminItemsFacility", QStringLiteral("решаемость")),
                     officePercent(texts, a.facility),
                     texts.text("adminItemsDiscrimination", QStringLiteral("различение")),
                     officeDecimal(texts, a.discrimination))
                .arg(choicesText(a, texts), a.sums.questionStart.left(60));
        if (a.flagged())
            out += QStringLiteral("    -> %1\n").arg(itemReasons(a, texts, limits));
    }
    return out;
}

QByteArray itemsCsv(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits)
{
    // Prepares a free text for a CSV cell. A leading formula sign gets an apostrophe, and since
    // the apostrophe is itself among the characters that call for quotes, such a cell is also
    // quoted: =A1 becomes "'=A1". Inner quotes are doubled, so a"b becomes "a""b". The apostrophe
    // has to be added before the quotes, or it would land outside them.
    const auto field = [](QString v) {
        if (!v.isEmpty() && (v[0] == QLatin1Char('=') || v[0] == QLatin1Char('+') ||
                             v[0] == QLatin1Char('-') || v[0] == QLatin1Char('@')))
            v.prepend(QLatin1Char('\''));
        if (v.contains(QLatin1Char('"')) || v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('\n')) ||
            v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('\'')))
            v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return v;
    };
    // Numbers do not pass through field, so a negative discrimination such as -0.1200 stays a
    // number without an apostrophe. QString::number writes a dot whatever the locale, so the value
    // cannot split at the comma that separates the cells.
    const auto number = [](double v) { return QString::number(v, 'f', 4); };
    QStringList header = {
        QStringLiteral("subject"),  QStringLiteral("language"),       QStringLiteral("question_id"),
        QStringLiteral("bank"),     QStringLiteral("question"),       QStringLiteral("answers"),
        QStringLiteral("facility"), QStringLiteral("discrimination"), QStringLiteral("key")};
    // The columns are made in the order in which the rows below append them: nine leading ones, a
    // pair for each slot 0 to 5, then two at the end, 23 in all. A column added here needs its
    // value at the same place in the row.
    for (int slot = 0; slot <= 5; ++slot)
        header << QStringLiteral("chosen_%1").arg(slot) << QStringLiteral("mean_score_%1").arg(slot);
    header << QStringLiteral("flagged") << QStringLiteral("reasons");
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const ItemAnalysis& a : items) {
        // A discrimination that could not be worked out leaves an empty cell, so that a
        // spreadsheet does not count it as 0. The mean scores below follow the same rule.
        QStringList f = {a.sums.subject,
                         a.sums.language,
                         a.sums.questionId,
                         field(a.sums.bank),
                         field(a.sums.questionStart),
                         QString::number(a.sums.answers),
                         number(a.facility),
                         a.discrimination ? number(*a.discrimination) : QString(),
                         QString::number(a.sums.keySlot)};
        for (size_t slot = 0; slot <= 5; ++slot)
            f << number(a.choiceShare[slot])
              << (a.choiceMeanScore[slot] ? number(*a.choiceMeanScore[slot]) : QString());
        f << (a.flagged() ? QStringLiteral("1") : QStringLiteral("0"))
          << field(itemReasons(a, texts, limits));
        text += f.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

namespace {

// Draws in millimetres on A4 pages with 10 mm margins, a new page when the next block would not fit.
class PdfPages
{
public:
    // The scale is read from the writer once, and painting starts here, so resolution and page
    // layout must be set before this object is made. At 300 dots per inch the scale is 300 / 25.4,
    // about 11.81 dots per millimetre.
    explicit PdfPages(QPdfWriter& writer) : m_writer(writer), m_painter(&writer)
    {
        m_scale = writer.resolution() / 25.4;
        m_painter.scale(m_scale, m_scale);
    }
    bool isActive() const { return m_painter.isActive(); }
    QPainter& painter() { return m_painter; }
    // The top of the next block, in millimetres from the upper margin. text draws here but does
    // not move it: a caller adds the returned height to go down, or ignores it to set another
    // column on the same line.
    double y = 0;
    // A4 is 210 by 297 mm; 10 mm of margin on each side leave this area.
    static constexpr double width = 190, height = 277;

    void newPage()
    {
        m_writer.newPage();
        y = 0;
    }
    // Call it before drawing a block that should stay together, with the block's height. At y =
    // 240 a block of 51 mm would end at 291, past 277, so it starts on a new page.
    void need(double mm)
    {
        if (y + mm > height)
            newPage();
    }
    // Text in a box of the given width, wrapped; gives the height used.
    double text(double x, double w, const QString& content, double sizePt, bool bold = false)
    {
        // A size of 10 pt at 300 dpi is set as 10 * 25.4 / 300 = 0.847 pt, which is 3.53 dots. The
        // painter's scale makes 3.53 mm of them, and that is 10 pt on paper.
        QFont font(sheetFontFamily(QStringLiteral("Arial")));
        // The painter draws in millimetres; a point size counts in the device's own dots.
        font.setPointSizeF(sizePt * 25.4 / m_writer.resolution());
        font.setBold(bold);
        m_painter.setFont(font);
        const QRectF box(x, y, w, height - y);
        QRectF used;
        m_painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, content, &used);
        return used.height();
    }

private:
    QPdfWriter& m_writer;
    QPainter m_painter;
    double m_scale = 1;
};

} // namespace

QByteArray itemsPdf(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits,
                    const QString& heading)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before bytes is returned; the PDF's
        // closing part is written when painting ends, so returning from inside the block would be
        // too early.
        QPdfWriter writer(&buffer);
        writer.setTitle(texts.text("adminItemsTitle", QStringLiteral("Анализ вопросов тестирования")));
        writer.setCreator(QStringLiteral("KEVO"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        PdfPages page(writer);
        if (!page.isActive())
            return {};
        QPainter& p = page.painter();
        QPen thin(Qt::black);
        thin.setWidthF(0.2);

        // Subjects in the order of their first item, so the sections follow the sorting of the
        // list.
        QStringList subjects;
        for (const ItemAnalysis& a : items) {
            if (!subjects.contains(a.sums.subject))
                subjects << a.sums.subject;
        }
        // Without questions the report is still a PDF of one page that says so, which lets the
        // caller keep empty bytes as the sign of failure.
        if (subjects.isEmpty()) {
            page.y += page.text(0, page.width, writer.title(), 14, true) + 2;
            page.y += page.text(0, page.width, heading, 10) + 4;
            page.text(0, page.width,
                      texts.text("adminItemsNone", QStringLiteral("Ответов за выбранное нет.")), 11);
        }
        bool first = true;
        for (const QString& subject : subjects) {
            // The writer begins with a page already open, so the first subject must not ask for
            // another, or the report would start with a blank one.
            if (!first)
                page.newPage();
            first = false;
            if (!texts.unit().isEmpty())
                page.y += page.text(0, page.width, texts.unit(), 11, true) + 1;
            page.y += page.text(0, page.width, writer.title(), 14, true) + 1;
            page.y += page.text(0, page.width, heading, 10) + 3;
            // The pointers lead into items, which stays unchanged while they are used.
            QList<const ItemAnalysis*> flagged, others;
            for (const ItemAnalysis& a : items) {
                if (a.sums.subject == subject)
                    (a.flagged() ? flagged : others) << &a;
            }
            page.y += page.text(0, page.width, subjectName(subject, texts), 13, true) + 1;
            page.y += page.text(0, page.width,
                                texts.text("adminItemsCounts", QStringLiteral("вопросов %1, отмечено %2"))
                                    .arg(flagged.size() + others.size())
                                    .arg(flagged.size()),
                                10) +
                      3;
            for (const ItemAnalysis* a : flagged) {
                const int answerSlots = std::clamp(a->sums.choiceCount, 1, 5);
                // Room for the texts and for a chart row per answer plus the one for no answer:
                // five answers reserve 24 + 4.5 * 6 = 51 mm. A row takes 4.2 mm when drawn, the
                // rest is slack.
                page.need(24 + 4.5 * (answerSlots + 1));
                page.y += page.text(0, page.width, a->sums.questionStart, 10, true) + 0.5;
                page.y += page.text(0, page.width, itemReasons(*a, texts, limits), 9) + 0.5;
                page.y +=
                    page.text(0, page.width,
                              QStringLiteral("%1 %2 · %3 %4 · %5 %6 · %7 · %8")
                                  .arg(texts.text("adminItemsAnswers", QStringLiteral("ответов")))
                                  .arg(a->sums.answers)
                                  .arg(texts.text("adminItemsFacility", QStringLiteral("решаемость")),
                                       officePercent(texts, a->facility),
                                       texts.text("adminItemsDiscrimination", QStringLiteral("различение")),
                                       officeDecimal(texts, a->discrimination), a->sums.language,
                                       a->sums.questionId.left(12)),
                              8) +
                    1;
                // The chart: a bar per answer as long as its share, the key's filled, the choosers'
                // mean subject score after it.
                constexpr double labelW = 22, barX = 24, barLength = 90, barH = 3.4;
                for (int slot = 1; slot <= answerSlots + 1; ++slot) {
                    // The extra last turn of the loop shows slot 0, the sittings that gave no
                    // answer. It is not the key, hence the s > 0 beside the comparisons with
                    // keySlot.
                    const int s = slot <= answerSlots ? slot : 0;
                    const double share = a->choiceShare[size_t(s)];
                    page.text(0, labelW,
                              slotName(s, texts) +
                                  (s == a->sums.keySlot && s > 0 ? QStringLiteral(" *") : QString()),
                              8);
                    p.setPen(thin);
                    p.setBrush(s == a->sums.keySlot && s > 0 ? QBrush(Qt::black) : QBrush(Qt::lightGray));
                    // A share of 0.52 gives a bar of 46.8 mm out of 90. A share of 0 is skipped,
                    // since the pen would still leave a mark.
                    if (share > 0)
                        p.drawRect(QRectF(barX, page.y + 0.4, barLength * share, barH - 0.8));
                    p.setBrush(Qt::NoBrush);
                    page.text(barX + barLength + 2, page.width - barX - barLength - 2,
                              QStringLiteral("%1  (%2)")
                                  .arg(officePercent(texts, share),
                                       officeDecimal(texts, a->choiceMeanScore[size_t(s)])),
                              8);
                    page.y += barH + 0.8;
                }
                p.setPen(thin);
                // The base line of the bars is drawn after the rows, when y is at the chart's
                // bottom, and so reaches back up by their total height: 25.2 mm for five answers
                // and the row without one.
                p.drawLine(QPointF(barX, page.y - (barH + 0.8) * (answerSlots + 1)), QPointF(barX, page.y));
                page.y += 4;
            }
            if (!others.isEmpty()) {
                page.need(12);
                page.y +=
                    page.text(0, page.width,
                              texts.text("adminItemsOthers", QStringLiteral("Остальные вопросы")), 11, true) +
                    1;
                // The column titles share the line with the heading of the table below, at 112 mm
                // and 78 mm wide, which ends at the right margin. The rows use the same two
                // numbers, so change them together.
                page.text(112, 78,
                          QStringLiteral("%1 · %2 · %3")
                              .arg(texts.text("adminItemsAnswers", QStringLiteral("ответов")),
                                   texts.text("adminItemsFacility", QStringLiteral("решаемость")),
                                   texts.text("adminItemsDiscrimination", QStringLiteral("различение"))),
                          8, true);
                page.y += 4;
                for (const ItemAnalysis* a : others) {
                    page.need(5);
                    page.text(0, 110, a->sums.questionStart.left(70), 8);
                    page.text(112, 78,
                              QStringLiteral("%1 · %2 · %3")
                                  .arg(QString::number(a->sums.answers), officePercent(texts, a->facility),
                                       officeDecimal(texts, a->discrimination)),
                              8);
                    page.y += 4;
                }
            }
        }
    }
    return bytes;
}

} // namespace kevo
