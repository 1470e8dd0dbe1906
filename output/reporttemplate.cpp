/*
 * Turns a template file into a ReportLayout and a layout back into template text. load() guards
 * existence, kind and size of the file and hands the bytes to parse(), which works line by line:
 * parseElement() splits a line into words and content and passes them to the reader for its kind.
 * There are two grades of trouble. A ParseError or bad encoding discards the whole template for
 * the built-in layout with a single message, while a value out of range is corrected, or its
 * element left out, and noted with its line number. format() writes what these readers accept, so
 * a change to the syntax has to be made on both sides.
 */
#include "output/reporttemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kevo {

namespace {

// The paper around the printable area, in the printable area's coordinates.
constexpr double kPaperLeft = -kMarginMm;
// With the 10 mm margin the paper spans -10 to 200 across and -10 to 287 down.
constexpr double kPaperTop = -kMarginMm;
constexpr double kPaperRight = kPrintableWidthMm + kMarginMm;
constexpr double kPaperBottom = kPrintableHeightMm + kMarginMm;
// Frames and lines are kept within the paper and as much again around it.
constexpr double kFarLeft = -300;
// The two far limits serve both axes, so x and y are alike held between -300 and 600.
constexpr double kFarRight = 600;
constexpr double kMinFontPt = 1;
constexpr double kMaxFontPt = 200;
constexpr double kMaxLineWidthPx = 100;

// A line of the template that cannot be understood; the whole template is set aside then.
struct ParseError
{
    // Already in the reader's language but without file name or line number; parse() adds those
    // through atLine(). It has no closing full stop because atLine() sets one.
    QString what;
};

// The reader's texts in the language of the sheet or of the check's list: Kazakh for "kz", else
// Russian.
struct Words
{
    // Chosen once per load or parse and passed down, so all messages of one run are in the same
    // language.
    bool kazakh = false;
    QString operator()(const char16_t* russian, const char16_t* kazakhText) const
    {
        // Any "%1" marks come back unfilled; the caller fills them with arg(), so both languages
        // must use the same marks.
        return QString::fromUtf16(kazakh ? kazakhText : russian);
    }
};

// Begins with a blank because it is appended directly to a finished sentence.
QString fallbackNote(const Words& w)
{
    return w(u" Лист сделан по встроенному макету.", u" Парақ кірістірілген макет бойынша жасалды.");
}

// Splits the head of an element line into words; a word in double quotes may hold blanks.
QStringList splitWords(QStringView head, const Words& w)
{
    // A quote opens a quoted word only where a word begins: "Times New Roman" in quotes is one
    // word, but in ab"c d" the blank still splits. Two quotes with nothing between them give an
    // empty word, which counts as a field. There is no escape for a quote inside a quoted word.
    QStringList words;
    qsizetype i = 0;
    while (i < head.size()) {
        if (head[i].isSpace()) {
            ++i;
            continue;
        }
        if (head[i] == QLatin1Char('"')) {
            const qsizetype end = head.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                throw ParseError{w(u"незакрытая кавычка", u"жабылмаған тырнақша")};
            words << head.mid(i + 1, end - i - 1).toString();
            i = end + 1;
            continue;
        }
        qsizetype end = i;
        while (end < head.size() && !head[end].isSpace())
            ++end;
        words << head.mid(i, end - i).toString();
        i = end;
    }
    return words;
}

double number(const QString& word, const Words& w)
{
    bool ok = false;
    // The C locale makes the decimal sign a point whatever the workstation's settings, matching
    // what num() writes. The finiteness test keeps infinities and NaN out of the frame arithmetic
    // and comparisons that follow.
    const double v = QLocale::c().toDouble(word, &ok);
    if (!ok || !std::isfinite(v))
        throw ParseError{w(u"«%1» — не число", u"«%1» — сан емес").arg(word)};
    return v;
}

void expectCount(const QStringList& words, int count, const Words& w)
{
    // count includes the element's own name, the message does not: a "line" with seven words is
    // reported as needing 5 fields and having 6. The callers index words right after this, so it
    // has to come first.
    if (words.size() != count) {
        throw ParseError{
            w(u"у элемента %1 должно быть %2 полей, а их %3",
              u"%1 элементінің өрісі %2 болуы керек, ал %3 бар")
                .arg(words.value(0), QString::number(count - 1), QString::number(words.size() - 1))};
    }
}

// Undoes escape(). A pair of backslashes is consumed together, so two backslashes followed by n
// give a backslash and the letter n, not a line break. A backslash before any other character, or
// at the very end, is kept as it is.
QString unescape(QStringView content)
{
    QString out;
    out.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] == QLatin1Char('\\') && i + 1 < content.size()) {
            if (content[i + 1] == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (content[i + 1] == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += content[i];
    }
    return out;
}

// Keeps an element on one line of the template. Backslashes are doubled as well, since otherwise a
// text holding a backslash followed by n would come back from unescape() with a line break.
QString escape(const QString& content)
{
    QString out;
    out.reserve(content.size());
    for (QChar ch : content) {
        if (ch == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (ch == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += ch;
    }
    return out;
}

QString quoted(const QString& word)
{
    // Without quotes a blank would split the word, a "|" would be taken for the start of the
    // content, and an empty word would vanish and upset the field count.
    const bool plain = !word.isEmpty() && std::none_of(word.begin(), word.end(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('|');
    });
    return plain ? word : QLatin1Char('"') + word + QLatin1Char('"');
}

QString num(double v)
{
    // Fifteen significant digits give back typed decimals without binary noise: 0.1 is written as
    // 0.1, and 12 as 12 with no trailing zeros.
    return QString::number(v, 'g', 15);
}

// Leaves out a frame that lies wholly off the paper (false) and cuts one reaching far beyond it.
bool fitFrame(double& x, double& y, double& w, double& h, QStringList& notes, const Words& words)
{
    // Runs before the paper test, so the frames compared below have a real extent.
    if (!(w > 0) || !(h > 0)) {
        notes << words(u"элемент без ширины или высоты пропущен",
                       u"ені немесе биіктігі жоқ элемент алынып тасталды");
        return false;
    }
    // A frame that merely touches the paper's edge counts as off it: x = -30 with width 20 ends at
    // -10 and is left out.
    if (!(x + w > kPaperLeft && x < kPaperRight && y + h > kPaperTop && y < kPaperBottom)) {
        notes << words(u"элемент за пределами листа пропущен", u"парақтан тыс элемент алынып тасталды");
        return false;
    }
    // Cuts by edges, not by size, so the part that remains stays where it was: x = -400 with width
    // 500 becomes x = -300 with width 400. Since the frame is known to overlap the paper,
    // something always remains.
    const double left = std::max(x, kFarLeft), top = std::max(y, kFarLeft);
    const double right = std::min(x + w, kFarRight), bottom = std::min(y + h, kFarRight);
    if (left != x || top != y || right != x + w || bottom != y + h) {
        notes << words(u"рамка элемента обрезана", u"элементтің жиегі қиылды");
        x = left;
        y = top;
        w = right - left;
        h = bottom - top;
    }
    return true;
}

// what names the quantity in the reader's language and opens the note. A font size of 0.5 comes
// back as 1 with a note; a value within the range passes without one.
double clampNoted(double v, double lo, double hi, const QString& what, QStringList& notes, const Words& w)
{
    const double c = std::clamp(v, lo, hi);
    if (c != v)
        notes << w(u"%1 %2 исправлен(а) на %3", u"%1 %2 мәні %3 болып түзетілді").arg(what, num(v), num(c));
    return c;
}

std::optional<ReportElement> parseText(const QStringList& words, QStringView content, QStringList& notes,
                                       const Words& w)
{
    // Nine fields after the name: x, y, width, height, font family, size, style, alignment,
    // wrapping. The check makes the indexes 1 to 9 below valid.
    expectCount(words, 10, w);
    ReportText t;
    t.x = number(words[1], w);
    t.y = number(words[2], w);
    t.width = number(words[3], w);
    t.height = number(words[4], w);
    t.family = words[5];
    t.sizePt = number(words[6], w);
    // Style, alignment and wrapping are compared in lower case, so "Bold" is accepted; the error
    // messages quote the word as typed.
    const QString style = words[7].toLower();
    if (style == QLatin1String("regular")) {
    } else if (style == QLatin1String("bold")) {
        t.bold = true;
    } else if (style == QLatin1String("italic")) {
        t.italic = true;
    } else if (style == QLatin1String("bold-italic")) {
        t.bold = t.italic = true;
    } else {
        throw ParseError{w(u"неизвестное начертание «%1» (regular, bold, italic или bold-italic)",
                           u"белгісіз қаріп түрі «%1» (regular, bold, italic немесе bold-italic)")
                             .arg(words[7])};
    }
    const QString align = words[8].toLower();
    if (align == QLatin1String("left"))
        t.align = TextAlign::Left;
    else if (align == QLatin1String("center") || align == QLatin1String("centre"))
        t.align = TextAlign::Centre;
    else if (align == QLatin1String("right"))
        t.align = TextAlign::Right;
    else
        throw ParseError{w(u"неизвестное выравнивание «%1» (left, center или right)",
                           u"белгісіз туралау «%1» (left, center немесе right)")
                             .arg(words[8])};
    const QString wrap = words[9].toLower();
    if (wrap == QLatin1String("wrap"))
        t.wordWrap = true;
    else if (wrap == QLatin1String("nowrap"))
        t.wordWrap = false;
    else
        throw ParseError{
            w(u"«%1»: ожидается wrap или nowrap", u"«%1»: wrap немесе nowrap күтіледі").arg(words[9])};
    t.content = unescape(content);
    // An odd size or frame is only noted, whereas the unknown words above give up the template. If
    // the frame then proves to be off the paper, the size note is still reported beside the one
    // about leaving it out.
    t.sizePt = clampNoted(t.sizePt, kMinFontPt, kMaxFontPt, w(u"размер шрифта", u"қаріп өлшемі"), notes, w);
    if (!fitFrame(t.x, t.y, t.width, t.height, notes, w))
        return std::nullopt;
    return t;
}

// "line X1 Y1 X2 Y2 WIDTH", or with "if [field]" after it: drawn only when the field has a value.
std::optional<ReportElement> parseLine(const QStringList& words, QStringList& notes, const Words& w)
{
    // Eight words are the conditional form. Any other count is measured against the plain form's
    // six, so a line with a lone "if" is reported as having 6 fields instead of 5.
    if (words.size() != 8)
        expectCount(words, 6, w);
    ReportLine l{number(words[1], w), number(words[2], w), number(words[3], w),
                 number(words[4], w), number(words[5], w), {}};
    if (words.size() == 8) {
        const QString& field = words[7];
        // The name without its brackets. "[]" is refused as empty, and blanks, quotes, bars and
        // inner brackets are refused too: format() writes the field without quotes, so it has to
        // read back as a single word.
        const QStringView name = QStringView(field).mid(1, field.size() - 2);
        if (words[6].toLower() != QLatin1String("if") || !field.startsWith(QLatin1Char('[')) ||
            !field.endsWith(QLatin1Char(']')) || name.isEmpty() ||
            std::any_of(name.begin(), name.end(), [](QChar c) {
                return c.isSpace() || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('"') ||
                       c == QLatin1Char('|');
            }))
            throw ParseError{w(u"после толщины линии ожидается «if [поле]», а не «%1 %2»",
                               u"сызық қалыңдығынан кейін «%1 %2» емес, «if [өріс]» күтіледі")
                                 .arg(words[6], words[7])};
        l.onlyWith = field;
    }
    l.widthPx = clampNoted(l.widthPx, 0, kMaxLineWidthPx, w(u"толщина линии", u"сызық қалыңдығы"), notes, w);
    // Compares the box around both ends with the paper. Unlike a frame, a line lying exactly on
    // the paper's edge is kept, and so is one that starts outside and reaches in, such as x from
    // -20 to -5.
    if (std::max(l.x1, l.x2) < kPaperLeft || std::min(l.x1, l.x2) > kPaperRight ||
        std::max(l.y1, l.y2) < kPaperTop || std::min(l.y1, l.y2) > kPaperBottom) {
        notes << w(u"линия за пределами листа пропущена", u"парақтан тыс сызық алынып тасталды");
        return std::nullopt;
    }
    // Keeps the ends as typed, to tell afterwards whether clamping moved any of them. A horizontal
    // line at y = 50 reaching to x = 900 now stops at 600, still at y = 50, and gives one note.
    const double x1 = l.x1, y1 = l.y1, x2 = l.x2, y2 = l.y2;
    l.x1 = std::clamp(l.x1, kFarLeft, kFarRight);
    l.x2 = std::clamp(l.x2, kFarLeft, kFarRight);
    l.y1 = std::clamp(l.y1, kFarLeft, kFarRight);
    l.y2 = std::clamp(l.y2, kFarLeft, kFarRight);
    if (x1 != l.x1 || y1 != l.y1 || x2 != l.x2 || y2 != l.y2)
        notes << w(u"линия обрезана", u"сызық қиылды");
    return l;
}

std::optional<ReportElement> parsePicture(const QStringList& words, QStringList& notes, const Words& w)
{
    expectCount(words, 6, w);
    ReportPicture p{number(words[1], w), number(words[2], w), number(words[3], w), number(words[4], w),
                    words[5]};
    // Only a pair of quotes with nothing between them gets here, as a missing word has already
    // failed the count. Whether the picture exists is not looked into.
    if (p.source.isEmpty())
        throw ParseError{w(u"у картинки не указан источник", u"суреттің көзі көрсетілмеген")};
    if (!fitFrame(p.x, p.y, p.width, p.height, notes, w))
        return std::nullopt;
    return p;
}

// The element of one line; nothing for a line left out (notes say why).
std::optional<ReportElement> parseElement(QStringView line, QStringList& notes, const Words& w)
{
    // Finds the first "|" outside quotes, so a quoted font name may hold one. Later bars belong to
    // the content, where quotes have no meaning either.
    qsizetype bar = -1;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (line[i] == QLatin1Char('|') && !inQuotes) {
            bar = i;
            break;
        }
    }
    // With nothing before the bar the list is empty, and value(0) then gives an empty kind instead
    // of failing.
    const QStringList words = splitWords(bar < 0 ? line : line.left(bar), w);
    const QString kind = words.value(0).toLower();
    if (kind == QLatin1String("text")) {
        if (bar < 0)
            throw ParseError{
                w(u"у текста нет знака «|» перед содержимым", u"мәтінде мазмұн алдында «|» белгісі жоқ")};
        QStringView content = line.mid(bar + 1);
        // Drops just the one blank that format() writes after the bar; further blanks are part of
        // the text.
        if (content.startsWith(QLatin1Char(' ')))
            content = content.mid(1);
        return parseText(words, content, notes, w);
    }
    if (bar >= 0)
        throw ParseError{
            w(u"знак «|» бывает только у элемента text", u"«|» белгісі тек text элементінде болады")};
    if (kind == QLatin1String("line"))
        return parseLine(words, notes, w);
    if (kind == QLatin1String("picture"))
        return parsePicture(words, notes, w);
    throw ParseError{w(u"неизвестный элемент «%1» (бывают text, line и picture)",
                       u"белгісіз элемент «%1» (text, line және picture болады)")
                         .arg(words.value(0))};
}

// Starts from a fresh outcome, so elements and notes gathered before the failure are dropped, and
// fromTemplate stays false.
TemplateOutcome builtInWith(const QString& message)
{
    TemplateOutcome out;
    out.layout = ReportLayout::builtIn();
    out.messages << message;
    return out;
}

} // namespace

TemplateOutcome ReportTemplate::parse(QByteArrayView content, const QString& fileName,
                                      const QString& language)
{
    const Words w{language == QLatin1String("kz")};
    // One pass: a file name or a template word holding "%1" stays as it is.
    const auto atLine = [&](int lineNo, const QString& what) {
        return w(u"Шаблон отчёта %1, строка %2: %3.", u"Есеп үлгісі %1, %2-жол: %3.")
            .arg(fileName, QString::number(lineNo), what);
    };
    // The UTF-8 byte order mark is not part of the first element and is taken off before the lines
    // are cut.
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    TemplateOutcome out;
    // Set in advance; each failure below returns a separate outcome from builtInWith() instead of
    // this one.
    out.fromTemplate = true;
    int lineNo = 0;
    qsizetype pos = 0;
    while (pos < content.size()) {
        // Splitting the raw bytes is sound because a line feed byte never occurs inside a longer
        // UTF-8 character. A last line without a line feed runs to the end of the content, and a
        // closing line feed adds no extra line to the count.
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0)
            end = content.size();
        QByteArrayView raw = content.sliced(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A new stateless decoder for each line makes a character cut short at the line's end an
        // error there. Storing the result in a QString runs the conversion, which hasError()
        // depends on. Comment lines are decoded too, so bad bytes in one also reject the template.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decode(raw);
        const auto failAt = [&](const QString& what) {
            return builtInWith(atLine(lineNo, what) + fallbackNote(w));
        };
        if (decode.hasError())
            return failAt(w(u"текст не в кодировке UTF-8", u"мәтін UTF-8 кодтауында емес"));
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Counts elements kept so far, not lines: comments and left-out elements use up nothing.
        // After 1000 kept elements the next element line fails, before it is even parsed.
        if (out.layout.elements.size() >= static_cast<size_t>(kMaxElements))
            return failAt(w(u"элементов больше %1", u"элементтер %1-ден көп").arg(kMaxElements));
        QStringList notes;
        try {
            if (auto element = parseElement(QStringView(line).trimmed(), notes, w))
                out.layout.elements.push_back(std::move(*element));
        } catch (const ParseError& e) {
            return failAt(e.what);
        }
        // Reached also when the element was left out, so its reason is still told.
        for (const QString& note : notes)
            out.messages << atLine(lineNo, note);
    }
    // Holds for a file of blank and comment lines, and also when each element lay off the paper;
    // in that case the notes about them give way to this one message.
    if (out.layout.elements.empty()) {
        return builtInWith(w(u"Шаблон отчёта %1 не содержит ни одного элемента.",
                             u"%1 есеп үлгісінде бірде-бір элемент жоқ.")
                               .arg(fileName) +
                           fallbackNote(w));
    }
    return out;
}

TemplateOutcome ReportTemplate::load(const QString& path, const QString& language)
{
    const Words w{language == QLatin1String("kz")};
    QFile file(path);
    if (!file.exists()) {
        // A template is optional, so its absence is no problem to report: the messages stay empty
        // and fromTemplate stays false.
        TemplateOutcome out;
        out.layout = ReportLayout::builtIn();
        return out;
    }
    const auto unreadable = [&](const QString& why) {
        return builtInWith(
            w(u"Шаблон отчёта %1 не прочитан: %2.", u"%1 есеп үлгісі оқылмады: %2.").arg(path, why) +
            fallbackNote(w));
    };
    // exists() is true for a folder as well, so this gives a plainer reason than a failed open
    // would.
    if (QFileInfo(path).isDir())
        return unreadable(w(u"это папка, а не файл", u"бұл файл емес, қалта"));
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    if (file.size() > kMaxFileBytes)
        return unreadable(w(u"файл больше %1 КБ", u"файл %1 КБ-тан үлкен").arg(kMaxFileBytes / 1024));
    // Asks for one byte more than allowed, so a file that grew after the size check, or whose
    // reported size was too small, is caught by the length test below and not silently cut off.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    if (bytes.size() > kMaxFileBytes)
        return unreadable(w(u"файл больше %1 КБ", u"файл %1 КБ-тан үлкен").arg(kMaxFileBytes / 1024));
    return parse(bytes, path, language);
}

// Writes the elements in their vector order, which is the drawing order, so a reread sheet is
// layered in the same way. The fields stand in the order the readers expect.
QString ReportTemplate::format(const ReportLayout& layout)
{
    QString out;
    for (const ReportElement& element : layout.elements) {
        if (const auto* t = std::get_if<ReportText>(&element)) {
            const QString style = t->bold && t->italic ? QStringLiteral("bold-italic")
                                  : t->bold            ? QStringLiteral("bold")
                                  : t->italic          ? QStringLiteral("italic")
                                                       : QStringLiteral("regular");
            const QString align = t->align == TextAlign::Left     ? QStringLiteral("left")
                                  : t->align == TextAlign::Centre ? QStringLiteral("center")
                                                                  : QStringLiteral("right");
            // All marks are filled in one arg() call, so a font name holding "%1" is not filled in
            // again. The content is appended afterwards for the same reason.
            out += QStringLiteral("text %1 %2 %3 %4 %5 %6 %7 %8 %9 | ")
                       .arg(num(t->x), num(t->y), num(t->width), num(t->height), quoted(t->family),
                            num(t->sizePt), style, align,
                            t->wordWrap ? QStringLiteral("wrap") : QStringLiteral("nowrap")) +
                   escape(t->content);
        } else if (const auto* l = std::get_if<ReportLine>(&element)) {
            out += QStringLiteral("line %1 %2 %3 %4 %5")
                       .arg(num(l->x1), num(l->y1), num(l->x2), num(l->y2), num(l->widthPx));
            if (!l->onlyWith.isEmpty())
                out += QStringLiteral(" if ") + l->onlyWith;
        } else if (const auto* p = std::get_if<ReportPicture>(&element)) {
            out += QStringLiteral("picture %1 %2 %3 %4 %5")
                       .arg(num(p->x), num(p->y), num(p->width), num(p->height), quoted(p->source));
        }
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace kevo
