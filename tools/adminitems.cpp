/*
 * Turns the summed answers to each question into analysed items and reports them as plain text,
 * CSV and PDF. analyseItems puts the items in an order by subject, with flagged ones first, and
 * the text report relies on that order for its headings and counts. questionTextsFromBanks looks
 * the questions up in the bank files by their identity; the text report takes block numbers from
 * it and the PDF takes full texts. In all three reports slot 0 stands for no answer and slots 1 to
 * 5 for the answers, which is also how the share and mean arrays are indexed.
 */
#include "tools/adminitems.h"

#include "core/category.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "output/sheetrenderer.h"
#include "platform/paths.h"
#include "register/sittinganswers.h"
#include "officework/itemreasons.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>

namespace kevo {

namespace {

// The category's id is the rank. A key that belongs to no category gets subjectCount instead of
// failing.
int subjectOrder(const QString& key)
{
    const Category* c = categoryByKey(key);
    return c ? int(c->id) : int(subjectCount);
}

// The category's own title is the fallback when the texts have no entry, and an unknown key is
// shown as it is. The temporary byte array behind constData() lives until text() has returned.
QString subjectName(const QString& key, const AdminTexts& texts)
{
    const Category* c = categoryByKey(key);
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
    // A count of 0 still shows one slot, and the loop's limit of 5 keeps the index inside the
    // arrays. The share without an answer comes last and has no mean beside it.
    const int answerSlots = std::max(a.sums.choiceCount, 1);
    for (int slot = 1; slot <= std::min(answerSlots, 5); ++slot) {
        parts << QStringLiteral("%1%2: %3 (%4)")
                     .arg(slotName(slot, texts), slot == a.sums.keySlot ? QStringLiteral("*") : QString(),
                          officePercent(texts, a.choiceShare[size_t(slot)]),
                          officeDecimal(texts, a.choiceMeanRest[size_t(slot)]));
    }
    parts << QStringLiteral("%1: %2").arg(slotName(0, texts), officePercent(texts, a.choiceShare[0]));
    return parts.join(QStringLiteral("  "));
}

} // namespace

QList<ItemAnalysis> analyseItems(const QList<ItemSums>& sums, const ItemThresholds& limits)
{
    QList<ItemAnalysis> items;
    for (const ItemSums& s : sums)
        items << analyseItem(s, limits);
    std::stable_sort(items.begin(), items.end(), [](const ItemAnalysis& a, const ItemAnalysis& b) {
        // false sorts before true, so !flagged() puts flagged items first within their subject.
        // The question's identity at the end settles ties between equal beginnings, so the order
        // does not depend on how the sums arrived.
        const auto key = [](const ItemAnalysis& i) {
            return std::make_tuple(subjectOrder(i.sums.subject), !i.flagged(), i.sums.language,
                                   i.sums.questionStart, i.sums.questionId);
        };
        return key(a) < key(b);
    });
    return items;
}

// Goes over the items twice: first to find every block number and the widest of them, then to
// write the lines with that column padded. The items must be in the order analyseItems gives.
QString itemsText(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits,
                  const QHash<QString, QuestionTexts>& banks)
{
    // Each question by the digits of its identity that kevo-admin decide and link-questions take,
    // and where it lies in its bank, when the bank on this computer holds it.
    QStringList places;
    qsizetype width = 0;
    for (const ItemAnalysis& a : items) {
        // Block numbers start at 1, so the 0 that value() returns for a bank without this question
        // means that no place is known.
        const auto known = banks.constFind(a.sums.questionId);
        const int block = known != banks.constEnd() ? known->blocks.value(a.sums.bank) : 0;
        places << (block > 0 ? texts.text("bankItemsBlock", QStringLiteral("блок %1"), {QString::number(block)})
                             : QString());
        width = std::max(width, places.last().size());
    }
    QString out;
    QString subject;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ItemAnalysis& a = items[i];
        // A heading is written where the subject changes. Counting from i onwards covers the whole
        // subject only because its items stand together; in unsorted items the heading would come
        // again with smaller counts.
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
        // The first arg call fills %1 to %10 and the second %11 and %12. The question's own text
        // goes in with the last call, so a %1 inside it is not taken for a placeholder. With width
        // 0 the column for the block is left out altogether.
        out +=
            QStringLiteral("%1 %2 %3%4  %5 %6, %7 %8, %9 %10  [%11]  %12\n")
                .arg(a.flagged() ? QStringLiteral("!") : QStringLiteral(" "), a.sums.language,
                     a.sums.questionId.left(12),
                     width > 0 ? QLatin1Char(' ') + places[i].leftJustified(width) : QString(),
                     texts.text("adminItemsAnswers", QStringLiteral("ответов")),
                     QString::number(a.sums.answers),
                     texts.text("adminItemsFacility", QStringLiteral("решаемость")),
                     officePercent(texts, a.facility),
                     texts.text("adminItemsDiscrimination", QStringLiteral("различение")),
                     officeDecimal(texts, a.discrimination))
                .arg(choicesText(a, texts), startOfText(a.sums.questionStart, 60, true));
        // An item that is not flagged still gets this line when the office has decided on it, so
        // that the decision shows.
        if (a.flagged() || a.sums.decision != ItemDecision::None)
            out += QStringLiteral("    -> %1\n").arg(itemReasons(a, texts, limits));
    }
    return out;
}

// Builds the whole table in memory, one row per item in the order given. Header and rows are put
// together separately and must keep the same 23 columns: 9 for the question, 12 for the slots and
// 2 for the flag and its reasons.
QByteArray itemsCsv(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits)
{
    const auto field = [](QString v) {
        // A spreadsheet would run a text that begins with one of these characters as a formula;
        // the apostrophe makes it plain text. =1+1 becomes '=1+1, and the next test then puts it
        // in quotes.
        if (!v.isEmpty() && (v[0] == QLatin1Char('=') || v[0] == QLatin1Char('+') ||
                             v[0] == QLatin1Char('-') || v[0] == QLatin1Char('@')))
            v.prepend(QLatin1Char('\''));
        // Quotes inside are doubled, so say "a" is written as "say ""a""". The semicolon counts as
        // well, because spreadsheets in some locales split columns at it.
        if (v.contains(QLatin1Char('"')) || v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('\n')) ||
            v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('\'')))
            v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return v;
    };
    // QString::number writes a decimal point whatever the locale, so a number holds no comma and
    // needs no quoting. Numbers must stay out of field, which would put an apostrophe before a
    // negative discrimination and turn it into text.
    const auto number = [](double v) { return QString::number(v, 'f', 4); };
    // The header in the office's language: a column's name, then per answer its share and the
    // mean rest score of its choosers.
    QStringList header = {texts.text("adminItemsColumnSubject", QStringLiteral("предмет")),
                          texts.text("adminItemsColumnLanguage", QStringLiteral("язык")),
                          texts.text("adminItemsColumnQuestionId", QStringLiteral("код вопроса")),
                          texts.text("adminItemsColumnBank", QStringLiteral("банк")),
                          texts.text("adminItemsColumnQuestion", QStringLiteral("вопрос")),
                          texts.text("adminItemsAnswers", QStringLiteral("ответов")),
                          texts.text("adminItemsFacility", QStringLiteral("решаемость")),
                          texts.text("adminItemsDiscrimination", QStringLiteral("различение")),
                          texts.text("adminItemsColumnKey", QStringLiteral("ключ"))};
    // Slot 0, no answer, comes first here, unlike in the text report. The loop over the slots in
    // each row below has to keep the same order.
    for (int slot = 0; slot <= 5; ++slot)
        header << texts.text("adminItemsColumnShare", QStringLiteral("доля: %1")).arg(slotName(slot, texts))
               << texts.text("adminItemsColumnMeanRest", QStringLiteral("средний балл без вопроса: %1"))
                      .arg(slotName(slot, texts));
    header << texts.text("adminItemsColumnFlagged", QStringLiteral("отмечен"))
           << texts.text("adminItemsColumnReasons", QStringLiteral("причины"));
    // The names come from the texts and may hold commas or quotes, so they pass through field like
    // any other text.
    for (QString& name : header)
        name = field(name);
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const ItemAnalysis& a : items) {
        QStringList f = {a.sums.subject,
                         a.sums.language,
                         a.sums.questionId,
                         field(a.sums.bank),
                         field(a.sums.questionStart),
                         QString::number(a.sums.answers),
                         number(a.facility),
                         a.discrimination ? number(*a.discrimination) : QString(),
                         QString::number(a.sums.keySlot)};
        // A mean that does not exist is left as an empty cell, which keeps it apart from a real
        // mean of 0.
        for (size_t slot = 0; slot <= 5; ++slot)
            f << number(a.choiceShare[slot])
              << (a.choiceMeanRest[slot] ? number(*a.choiceMeanRest[slot]) : QString());
        f << (a.flagged() ? QStringLiteral("1") : QStringLiteral("0"))
          << field(itemReasons(a, texts, limits));
        text += f.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // The UTF-8 byte order mark lets a spreadsheet recognise the encoding; without it Cyrillic may
    // be read in the local code page.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Shortens at a word's end and puts an ellipsis where something was left out. storedStart says
// that the text comes from the register and may itself have been cut. Line breaks and runs of
// blanks become single blanks, so the result fits on one line.
QString startOfText(const QString& text, int limit, bool storedStart)
{
    const QString whole = text.simplified();
    // The register keeps the first questionStartLength characters: a start that long may end
    // inside a word.
    const bool stored = storedStart && text.size() >= questionStartLength;
    if (whole.size() <= limit && !stored)
        return whole;
    QString head = whole.left(limit);
    // Looks at the character behind the cut. For "alpha beta gamma" a limit of 8 gives "alpha be"
    // with a t behind it, so it falls back to "alpha…"; a limit of 10 ends just before a blank and
    // gives "alpha beta…". When limit cut nothing, only the register's cut can have split a word.
    const bool inWord = head.size() < whole.size() ? !whole[head.size()].isSpace() : stored;
    const qsizetype blank = head.lastIndexOf(QLatin1Char(' '));
    // A single long word has no blank to fall back to and stays cut inside.
    if (inWord && blank > 0)
        head = head.left(blank);
    return head.trimmed() + QStringLiteral("…");
}

// Recomputes the identity of each block in the banks that the items name and keeps those that were
// asked for. A question whose bank cannot be read or has since changed is simply absent from the
// result, and the reports then fall back to the stored beginning.
QHash<QString, QuestionTexts> questionTextsFromBanks(const QString& installationFolder,
                                                     const QList<ItemAnalysis>& items)
{
    // Keyed by path, so a bank that many items name is read once. Items with an unknown subject or
    // no bank add nothing here, as the subject's category is needed to recognise its tag.
    QHash<QString, const Category*> banks; // bank path -> its subject
    QSet<QString> wanted;
    for (const ItemAnalysis& a : items) {
        wanted << a.sums.questionId;
        if (const Category* c = categoryByKey(a.sums.subject); c && !a.sums.bank.isEmpty())
            banks.insert(a.sums.bank, c);
    }
    QHash<QString, QuestionTexts> found;
    for (auto it = banks.cbegin(); it != banks.cend(); ++it) {
        QStringList lines;
        try {
            lines = readBankFile(joinPath(installationFolder, it.key()), it.key());
        } catch (const Failure&) {
            continue; // no texts from it: the report says so at its questions
        }
        int number = 0;
        for (qsizetype g = 0; g < lines.size(); ++g) {
            if (!holdsTag(lines[g], *it.value()))
                continue;
            QuestionBlock block;
            try {
                // A block that cannot be cut is passed over before number is raised, so the
                // numbers count the blocks that could be read.
                block = cutBlock(lines, int(g));
            } catch (const Failure&) {
                continue;
            }
            // Must come before the test for wanted questions: the number is the block's place in
            // the whole bank, not among the matches.
            ++number;
            const QString id = questionIdentity(block);
            if (!wanted.contains(id))
                continue;
            // The texts come from the first bank that holds the question; further banks only add
            // their own block number.
            if (!found.contains(id)) {
                QuestionTexts t;
                t.question = block.question();
                for (int k = 1; k <= block.answerCount(); ++k)
                    t.answers << block.answerText(k);
                found.insert(id, t);
            }
            // A question a bank holds twice is found at its first block.
            if (!found[id].blocks.contains(it.key()))
                found[id].blocks.insert(it.key(), number);
        }
    }
    return found;
}

// Works the number of sittings out from the answers, as the sums do not carry it. Within a
// language one sitting adds answers to several subjects, so the largest figure of any subject is
// taken, not their total; the languages are then added up.
qint64 sittingsOf(const QList<ItemAnalysis>& items)
{
    QHash<QString, QHash<QString, qint64>> answers; // language -> subject -> answers
    for (const ItemAnalysis& a : items)
        answers[a.sums.language][a.sums.subject] += a.sums.answers;
    qint64 sittings = 0;
    for (const auto& subjects : answers) {
        qint64 most = 0;
        for (auto it = subjects.cbegin(); it != subjects.cend(); ++it) {
            const Category* c = categoryByKey(it.key());
            // Rounds up: 25 answers at 10 questions a sitting give (25 + 9) / 10 = 3 sittings. A
            // subject with 40 answers at 20 gives 2, so the language counts 3. The test for count
            // above 0 also prevents a division by zero.
            if (c && c->count > 0)
                most = std::max(most, (it.value() + c->count - 1) / c->count);
        }
        sittings += most;
    }
    return sittings;
}

namespace {

// Draws in millimetres on A4 pages with 10 mm margins, a new page when the next block would not
// fit. Every text is measured before it is drawn, so that a wrapped text moves what follows.
class PdfPages
{
public:
    explicit PdfPages(QPdfWriter& writer) : m_writer(writer), m_painter(&writer)
    {
        // Dots per millimetre, about 11.8 at 300 dpi. After this scaling all coordinates and pen
        // widths are in millimetres.
        m_scale = writer.resolution() / 25.4;
        m_painter.scale(m_scale, m_scale);
    }
    bool isActive() const { return m_painter.isActive(); }
    QPainter& painter() { return m_painter; }
    // The current height on the page, in millimetres from its upper margin. text() leaves it alone
    // so that columns can be drawn side by side; the caller then moves it by the tallest of them.
    double y = 0;
    // The A4 page of 210 by 297 mm less 10 mm on each side; it has to change together with the
    // margins set in itemsPdf.
    static constexpr double width = 190, height = 277;

    void newPage()
    {
        m_writer.newPage();
        y = 0;
    }
    // A new page unless mm more fit on this one (a block taller than a page starts at its top).
    void need(double mm)
    {
        // At the top of a page a further one would give no more room and only leave a blank sheet,
        // hence y > 0.
        if (y > 0 && y + mm > height)
            newPage();
    }
    // The height a text takes in a box of the given width, wrapped at words.
    double measure(double w, const QString& content, double sizePt, bool bold = false)
    {
        // Uses the same font, box and flags as text(), otherwise the measured height would not be
        // the drawn one. The box's height of 10000 only keeps it from limiting the text.
        setFont(sizePt, bold);
        return m_painter.boundingRect(QRectF(0, 0, w, 10000), flags, content).height();
    }
    // Draws a text at y in a box of the given width, wrapped at words; gives the height used.
    double text(double x, double w, const QString& content, double sizePt, bool bold = false)
    {
        setFont(sizePt, bold);
        const QRectF box(x, y, w, 10000);
        QRectF used;
        m_painter.drawText(box, flags, content, &used);
        return used.height();
    }
    // A paragraph across the page: drawn, then y below it with a gap.
    void paragraph(const QString& content, double sizePt, bool bold, double gap)
    {
        // Measures first, so a paragraph that does not fit moves to the next page as a whole.
        need(measure(width, content, sizePt, bold));
        y += text(0, width, content, sizePt, bold) + gap;
    }

private:
    static constexpr int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
    // For 10 pt at 300 dpi the font is set to about 0.85 pt, which the device takes as 3.53 dots.
    // The painter's scale turns those units into 3.53 mm, and that is 10 pt on paper.
    void setFont(double sizePt, bool bold)
    {
        QFont font(sheetFontFamily(QStringLiteral("Arial")));
        // The painter draws in millimetres; a point size counts in the device's own dots.
        font.setPointSizeF(sizePt * 25.4 / m_writer.resolution());
        font.setBold(bold);
        m_painter.setFont(font);
    }

    QPdfWriter& m_writer;
    QPainter m_painter;
    double m_scale = 1;
};

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—");
}

} // namespace

// Writes the PDF into memory and returns its bytes, or an empty array when painting cannot start.
// Each subject begins a new page with the head repeated, except the first, which follows the
// legend. Flagged questions get a chart of their answers, the others one table row each.
QByteArray itemsPdf(const QList<ItemAnalysis>& items, const AdminTexts& texts, const ItemThresholds& limits,
                    const ItemsReportFacts& facts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: at its end the painter and then the writer are destroyed, which
        // completes the PDF in the buffer. Only after that may bytes be returned.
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
        const QString answersWord = texts.text("adminItemsAnswers", QStringLiteral("ответов"));
        const QString facilityWord = texts.text("adminItemsFacility", QStringLiteral("решаемость"));
        const QString discriminationWord =
            texts.text("adminItemsDiscrimination", QStringLiteral("различение"));

        // The head of a section: the unit, the title, which sittings, how many and when, the date
        // of the report.
        const auto head = [&] {
            if (!texts.unit().isEmpty())
                page.paragraph(texts.unit(), 11, true, 1);
            page.paragraph(writer.title(), 14, true, 1);
            page.paragraph(facts.heading, 10, false, 0.5);
            page.paragraph(texts.text("adminItemsSittings", QStringLiteral("Сдач: %1, с %2 по %3."))
                                   .arg(facts.sittings)
                                   .arg(dateText(facts.first), dateText(facts.last)) +
                               QLatin1Char(' ') +
                               texts.text("adminItemsMade", QStringLiteral("Отчёт составлен %1."))
                                   .arg(facts.made.toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
                           10, false, 3);
        };
        // Printed once, after the first head. The limits are the ones the items are judged by, so
        // the explanation follows them when they change.
        const auto legend = [&] {
            page.paragraph(texts.text("adminItemsLegendTitle", QStringLiteral("Как читать отчёт")), 10, true,
                           0.5);
            page.paragraph(
                texts
                    .text("adminItemsLegendFigures",
                          QStringLiteral("Ответов — сколько раз вопрос был задан. Решаемость — доля "
                                         "верных ответов. Различение — корреляция верного ответа с "
                                         "баллом по остальным вопросам предмета (от −1 до 1); ниже %1 "
                                         "вопрос не различает сильных и слабых."))
                    .arg(officeDecimal(texts, limits.discriminating)),
                8, false, 0.5);
            page.paragraph(
                texts.text("adminItemsLegendChoices",
                           QStringLiteral("У каждого ответа: доля выбравших его и в скобках их средний "
                                          "балл по остальным вопросам предмета (верных ответов без "
                                          "этого вопроса); * и чёрная полоса — ключ.")),
                8, false, 0.5);
            page.paragraph(
                texts
                    .text(
                        "adminItemsLegendKey",
                        QStringLiteral("«Ключ, возможно, неверен»: выбравшие другой ответ сильнее выбравших "
                                       "ключ или различение ниже нуля, и случайностью этого не объяснить; "
                                       "вопрос, который ничего не измеряет, отмечается так не чаще чем в %1 "
                                       "отчётов."))
                    .arg(officePercent(texts, limits.keyFalseAlarm)),
                8, false, 4);
        };

        // Subjects in order of first appearance, so the report keeps the order of the items.
        QStringList subjects;
        for (const ItemAnalysis& a : items) {
            if (!subjects.contains(a.sums.subject))
                subjects << a.sums.subject;
        }
        head();
        legend();
        if (subjects.isEmpty())
            page.paragraph(texts.text("adminItemsNone", QStringLiteral("Ответов за выбранное нет.")), 11,
                           false, 0);
        bool first = true;
        for (const QString& subject : subjects) {
            if (!first) {
                page.newPage();
                head();
            }
            first = false;
            // These point into items, which stays unchanged and outlives both lists. Each list
            // keeps the order the items have.
            QList<const ItemAnalysis*> flagged, others;
            for (const ItemAnalysis& a : items) {
                if (a.sums.subject == subject)
                    (a.flagged() ? flagged : others) << &a;
            }
            page.paragraph(subjectName(subject, texts), 13, true, 1);
            page.paragraph(texts.text("adminItemsCounts", QStringLiteral("вопросов %1, отмечено %2"))
                               .arg(flagged.size() + others.size())
                               .arg(flagged.size()),
                           10, false, 3);
            for (const ItemAnalysis* a : flagged) {
                // known may be dereferenced only when haveTexts is true, so each use of it below
                // is guarded by that flag.
                const auto known = facts.questionTexts.constFind(a->sums.questionId);
                const bool haveTexts = known != facts.questionTexts.constEnd();
                const QString question =
                    haveTexts ? known->question : startOfText(a->sums.questionStart, 1000, true);
                const QString reasons = itemReasons(*a, texts, limits);
                const QString figures =
                    QStringLiteral("%1 %2 · %3 %4 · %5 %6 · %7")
                        .arg(answersWord)
                        .arg(a->sums.answers)
                        .arg(facilityWord, officePercent(texts, a->facility), discriminationWord,
                             officeDecimal(texts, a->discrimination), a->sums.language);
                const QString missing =
                    haveTexts
                        ? QString()
                        : texts
                              .text("adminItemsNoBankTexts",
                                    QStringLiteral("Тексты ответов не найдены в %1: банк изменён или его "
                                                   "нет на этом компьютере."))
                              .arg(a->sums.bank);
                // The chart: per answer its number, its text, a bar as long as its share (the
                // key's filled) and the share with the choosers' mean rest score.
                constexpr double labelW = 8, textX = 8, textW = 102, barX = 112, barLength = 46,
                                 figuresX = 160, figuresW = 30, barH = 3.4, rowGap = 0.8;
                // Kept within 1 to 5 so that each slot has a place in the share and mean arrays.
                // The row for no answer is added last.
                const int answerSlots = std::clamp(a->sums.choiceCount, 1, 5);
                QList<int> rows;
                for (int s = 1; s <= answerSlots; ++s)
                    rows << s;
                rows << 0;
                QList<QString> answerTexts;
                QList<double> rowHeights;
                double chartHeight = 0;
                for (int s : rows) {
                    // Slots count from 1 and the list from 0. value() gives an empty text when the
                    // bank's block has fewer answers.
                    const QString t =
                        s == 0 ? slotName(0, texts) : (haveTexts ? known->answers.value(s - 1) : QString());
                    answerTexts << t;
                    // A row is as tall as its wrapped text but at least as tall as the bar, so a
                    // one-line or empty text takes no less than 3.4 + 0.8 = 4.2 mm.
                    const double h = std::max(barH, page.measure(textW, t, 8)) + rowGap;
                    rowHeights << h;
                    chartHeight += h;
                }
                // Repeats the sizes, weights and gaps of the paragraphs drawn below. If one side
                // changes, the other must follow, or the block breaks over a page although it was
                // reckoned to fit.
                const double headHeight = page.measure(page.width, question, 10, true) + 0.5 +
                                          page.measure(page.width, reasons, 9) + 0.5 +
                                          page.measure(page.width, figures, 8) + 1 +
                                          (missing.isEmpty() ? 0 : page.measure(page.width, missing, 8) + 1);
                // Keeps the question and its chart on one page where possible. A block taller than
                // a page starts at the top, and the need() call for each row then breaks it
                // between rows.
                page.need(headHeight + chartHeight);
                page.paragraph(question, 10, true, 0.5);
                page.paragraph(reasons, 9, false, 0.5);
                page.paragraph(figures, 8, false, 1);
                if (!missing.isEmpty())
                    page.paragraph(missing, 8, false, 1);
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    const int s = rows[i];
                    // Without s > 0 a question whose keySlot is 0 would show the row for no answer
                    // as its key.
                    const bool key = s > 0 && s == a->sums.keySlot;
                    page.need(rowHeights[i]);
                    const double share = a->choiceShare[size_t(s)];
                    page.text(0, labelW,
                              s == 0 ? QString()
                                     : QString::number(s) + (key ? QStringLiteral(" *") : QString()),
                              8, key);
                    page.text(textX, textW, answerTexts[i], 8);
                    p.setPen(thin);
                    p.setBrush(key ? QBrush(Qt::black) : QBrush(Qt::lightGray));
                    // A share of 0.5 gives a bar of 23 mm, and a full one ends at 158 mm, before
                    // the figures at 160. For a share of 0 the rectangle is left out, as its
                    // outline would still show; the base line drawn next marks the row.
                    if (share > 0)
                        p.drawRect(QRectF(barX, page.y + 0.4, barLength * share, barH - 0.8));
                    p.setBrush(Qt::NoBrush);
                    p.drawLine(QPointF(barX, page.y), QPointF(barX, page.y + barH));
                    page.text(
                        figuresX, figuresW,
                        QStringLiteral("%1 (%2)").arg(officePercent(texts, share),
                                                      officeDecimal(texts, a->choiceMeanRest[size_t(s)])),
                        8);
                    // Only now does the position move: number, text, bar and figures of one answer
                    // all start at the same height.
                    page.y += rowHeights[i];
                }
                page.y += 4;
            }
            if (!others.isEmpty()) {
                constexpr double questionW = 120, figuresX = 122, figuresW = 68, rowGap = 1;
                const QString columns =
                    QStringLiteral("%1 · %2 · %3").arg(answersWord, facilityWord, discriminationWord);
                // Asks for room for the title, the column heads and about 6 mm more, so that the
                // heading does not stand alone at the foot of a page.
                page.need(page.measure(page.width,
                                       texts.text("adminItemsOthers", QStringLiteral("Остальные вопросы")),
                                       11, true) +
                          1 + page.measure(figuresW, columns, 8, true) + 6);
                page.paragraph(texts.text("adminItemsOthers", QStringLiteral("Остальные вопросы")), 11, true,
                               1);
                page.y += page.text(figuresX, figuresW, columns, 8, true) + rowGap;
                for (const ItemAnalysis* a : others) {
                    const auto known = facts.questionTexts.constFind(a->sums.questionId);
                    // A table row shows at most 200 characters. A text from the bank is complete,
                    // so only the stored beginning is treated as possibly cut inside a word.
                    const QString question = known != facts.questionTexts.constEnd()
                                                 ? startOfText(known->question, 200, false)
                                                 : startOfText(a->sums.questionStart, 200, true);
                    QString figures =
                        QStringLiteral("%1 · %2 · %3 · %4")
                            .arg(QString::number(a->sums.answers), officePercent(texts, a->facility),
                                 officeDecimal(texts, a->discrimination), a->sums.language);
                    if (a->sums.decision != ItemDecision::None) // the office's decision on it
                        figures += QStringLiteral(" · ") + itemReasons(*a, texts, limits);
                    // Both cells may wrap, and the figures grow longer with a decision, so the
                    // taller cell sets the row's height.
                    const double h =
                        std::max(page.measure(questionW, question, 8), page.measure(figuresW, figures, 8));
                    page.need(h);
                    page.text(0, questionW, question, 8);
                    page.text(figuresX, figuresW, figures, 8);
                    page.y += h + rowGap;
                }
            }
        }
    }
    return bytes;
}

} // namespace kevo
