// GIFT, single-answer multiple choice: "::title:: question {=right ~wrong ~wrong}", with its
// escapes (\~ \= \# \{ \} \: \\ \n), "//" comments, "$CATEGORY:" lines and "#feedback". Other GIFT
// types (true/false, short answer, matching, numeric, essay, missing word, weighted answers) are
// found and named, never turned into something else. A "{", "}", "=", "~" or "#" that the author
// did not escape in the question text stays text: only the last brace block that holds answers is
// read as the answers.

#include "exchange/formats.h"
#include "exchange/htmltext.h"
#include "exchange/importrules.h"
#include "platform/textbytes.h"

#include <QRegularExpression>

namespace kevo {
namespace {

const QString specials = QStringLiteral("~=#{}:\\");

// Goes once from left to right and steps over both characters of a pair, so an escaped backslash
// followed by "n" gives a backslash and an "n", not a line break. A backslash before any other
// character, or at the very end, stays in the text.
QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (specials.contains(next)) {
                out += next;
                ++i;
                continue;
            }
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The backslash is itself in `specials`, so unescape() gives back what went in: "a=b" is written
// "a\=b". A line break passes through unchanged.
QString escape(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (specials.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// An odd run of backslashes right before `i` escapes it; an even run is made of escaped
// backslashes. In "\\{" two stand before the brace, so the brace is live.
bool escapedAt(const QString& text, qsizetype i)
{
    int slashes = 0;
    for (qsizetype j = i - 1; j >= 0 && text[j] == QLatin1Char('\\'); --j)
        ++slashes;
    return slashes % 2 == 1;
}

// Offsets of the two braces themselves; `close` is -1 for a block that is never closed.
struct Braces
{
    qsizetype open = -1, close = -1;
};

// The top-level unescaped brace blocks of a question's text.
QList<Braces> braceBlocks(const QString& text)
{
    QList<Braces> blocks;
    int depth = 0;
    Braces current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escapedAt(text, i))
            continue;
        if (text[i] == QLatin1Char('{')) {
            if (depth++ == 0)
                current.open = i;
        } else if (text[i] == QLatin1Char('}') && depth > 0) {
            // Only the return to depth 0 records a block, so "a {b {c} d}" gives one block, from 2
            // to 10.
            if (--depth == 0) {
                current.close = i;
                blocks << current;
            }
        }
    }
    if (depth > 0) {
        // `current` is reused and may still hold the end of an earlier block, hence the reset. An
        // unclosed block can only be the last in the list, which readQuestion() relies on.
        current.close = -1;
        blocks << current;
    }
    return blocks;
}

// Tells an answer block from braces that belong to the text: "{T#yes}" passes, "{x}" does not. An
// empty block passes too, as it marks an essay.
bool holdsAnswers(const QString& inside)
{
    const QString t = inside.trimmed();
    static const QRegularExpression trueFalse(
        QStringLiteral("^(T|F|TRUE|FALSE)\\s*(#.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return t.isEmpty() || t.startsWith(QLatin1Char('=')) || t.startsWith(QLatin1Char('~')) ||
           t.startsWith(QLatin1Char('#')) || trueFalse.match(t).hasMatch();
}

// `marker` is the "=" or "~" that began the answer; `weighted` is set only for a weight other than
// 0 and 100.
struct Element
{
    QChar marker;
    QString text;
    bool weighted = false;
};

// The answers of an answer block, each from its unescaped "=" or "~" to the next, its feedback
// after an unescaped "#" left out.
QList<Element> elementsOf(const QString& inside)
{
    QList<Element> elements;
    // Whatever stands before the first marker is dropped, so a block such as "T" gives an empty
    // list.
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside[i];
        if ((c == QLatin1Char('=') || c == QLatin1Char('~')) && !escapedAt(inside, i))
            elements << Element{c, {}};
        else if (!elements.isEmpty())
            elements.back().text += c;
    }
    static const QRegularExpression weight(QStringLiteral("^%(-?[0-9.]+)%"));
    // The text is still escaped here, and must be: once unescaped, a "\#" could not be told from
    // the start of feedback. readQuestion() unescapes each answer afterwards.
    for (Element& e : elements) {
        QString t = e.text;
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] == QLatin1Char('#') && !escapedAt(t, i)) {
                t.truncate(i);
                break;
            }
        t = t.trimmed();
        if (const auto m = weight.match(t); m.hasMatch()) {
            // 0 and 100 say no more than the marker does, and write() puts them in itself.
            // "%50%Paris" becomes the weighted answer "Paris".
            e.weighted = m.captured(1).toDouble() != 0 && m.captured(1).toDouble() != 100;
            t = t.mid(m.capturedLength()).trimmed();
        }
        e.text = t;
    }
    return elements;
}

// Adds exactly one question to `result` on every path. A type that cannot be taken is still added,
// with a finding that names it, so that the import can report it with its line.
void readQuestion(const QString& raw, int firstLine, const QString& category, ReadResult& result)
{
    ExchangeQuestion q;
    q.category = category;
    q.place = {SourcePlace::Unit::Line, QString::number(firstLine)};
    QString text = raw.trimmed();

    static const QRegularExpression title(QStringLiteral("^::([^\\n]*?)::"));
    if (const auto m = title.match(text); m.hasMatch()) {
        q.title = unescape(m.captured(1)).trimmed();
        text = text.mid(m.capturedLength()).trimmed();
    }
    bool html = false;
    // Only "html" changes how the text is read; the other marks are just removed. Title and mark
    // must both go before braceBlocks(), since its offsets count from the start of the shortened
    // text.
    static const QRegularExpression markup(QStringLiteral("^\\[(html|moodle|plain|markdown)\\]"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto m = markup.match(text); m.hasMatch()) {
        html = m.captured(1).compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
        text = text.mid(m.capturedLength());
    }

    // Unescapes before the HTML is read, because "=" and "#" inside tags and entities may be
    // escaped in the file. The mark on the question governs its answers too. Findings go straight
    // onto `q`, so each call may add some.
    auto plain = [&](const QString& part) {
        QString t = unescape(part).trimmed();
        if (html) {
            const PlainText p = plainTextOfHtml(t);
            if (p.markupRemoved)
                q.findings << ImportFinding{ImportNote::MarkupRemoved, {}};
            if (p.pictureLeftOut)
                q.findings << ImportFinding{ImportNote::PictureLeftOut, {}};
            if (p.formulaLeftOut)
                q.findings << ImportFinding{ImportNote::FormulaLeftOut, {}};
            t = p.text;
        } else if (holdsFormula(t)) {
            q.findings << ImportFinding{ImportNote::FormulaLeftOut, {}};
        }
        return t;
    };

    const QList<Braces> blocks = braceBlocks(text);
    if (!blocks.isEmpty() && blocks.back().close < 0) {
        q.text = plain(text.left(blocks.back().open));
        q.findings << ImportFinding{ImportNote::Unparsed, QStringLiteral("{")};
        result.questions << q;
        return;
    }
    const Braces* answers = nullptr;
    // Searched from the end, so in "Is {1,2} a set? {=yes ~no}" the first pair stays text. The
    // length leaves out both braces: for "{T}" at 0 to 2 it is 1.
    for (qsizetype i = blocks.size() - 1; i >= 0; --i)
        if (holdsAnswers(text.mid(blocks[i].open + 1, blocks[i].close - blocks[i].open - 1))) {
            answers = &blocks[i];
            break;
        }
    if (!answers) {
        q.text = plain(text);
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("description")};
        result.questions << q;
        return;
    }
    const QString before = text.left(answers->open);
    const QString after = text.mid(answers->close + 1).trimmed();
    const QString inside = text.mid(answers->open + 1, answers->close - answers->open - 1).trimmed();
    q.text = plain(before);
    // Text behind the block means the answer fills a gap: "Cats {=purr ~bark} loudly" is shown as
    // "Cats _____ loudly".
    if (!after.isEmpty()) {
        q.text = plain(before + QStringLiteral("_____ ") + after);
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("missing word")};
        result.questions << q;
        return;
    }
    if (inside.isEmpty()) {
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("essay")};
        result.questions << q;
        return;
    }
    // Must come before elementsOf(), which would take the "=" in "{#=3:0.1}" for the start of an
    // answer.
    if (inside.startsWith(QLatin1Char('#'))) {
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("numerical")};
        result.questions << q;
        return;
    }
    const QList<Element> elements = elementsOf(inside);
    // Empty and "#" blocks have been dealt with, so a block without a marker can only have passed
    // holdsAnswers() as true/false.
    if (elements.isEmpty()) {
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("true/false")};
        result.questions << q;
        return;
    }
    // Matching pairs every answer "=left -> right"; an arrow in one answer of a choice is text.
    bool anyWrong = false, weighted = false, matching = true;
    for (const Element& e : elements) {
        anyWrong = anyWrong || e.marker == QLatin1Char('~');
        weighted = weighted || e.weighted;
        matching = matching && e.marker == QLatin1Char('=') && e.text.contains(QLatin1String("->"));
    }
    // Matching has no "~" either, so it is tested before short answer. `elements` is not empty
    // here, so `matching` cannot stay true for want of answers.
    if (matching) {
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("matching")};
    } else if (!anyWrong) {
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("short answer")};
    } else if (weighted) {
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("multiple answers")};
    }
    // The index is taken before the answer is appended: "{~4 =5 ~6}" gives `right` as [1]. With
    // two "=" beside a "~" both indexes are listed and rightAnswer() returns -1.
    for (const Element& e : elements) {
        if (e.marker == QLatin1Char('='))
            q.right << int(q.answers.size());
        q.answers << plain(e.text);
    }
    result.questions << q;
}

class GiftFormat final : public ExchangeFormat
{
public:
    QString key() const override { return QStringLiteral("gift"); }
    QStringList suffixes() const override { return {QStringLiteral("gift"), QStringLiteral("txt")}; }

    bool recognises(const QByteArray& bytes) const override
    {
        // Only the first 65536 bytes are searched, which bounds the work on a large file.
        const QString head = decodeText(bytes.left(64 * 1024)).text;
        static const QRegularExpression answerBlock(QStringLiteral("\\{\\s*[=~]"));
        return answerBlock.match(head).hasMatch() || head.contains(QLatin1String("$CATEGORY:"));
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions&) const override
    {
        ReadResult result;
        const QStringList lines = splitLines(decodeText(bytes).text);
        QString category, question;
        int firstLine = 0;
        int depth = 0;
        // Hands over the lines gathered so far and resets for the next question; with nothing
        // gathered it adds no question.
        auto flush = [&] {
            if (!question.trimmed().isEmpty())
                readQuestion(question, firstLine, category, result);
            question.clear();
            depth = 0;
        };
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const QString trimmed = line.trimmed();
            // Tested before the blank line, so a comment between two lines of a question does not
            // split it. Skipped lines still count in `i`, which keeps `firstLine` true to the
            // file.
            if (trimmed.startsWith(QLatin1String("//")))
                continue;
            if (depth == 0 && trimmed.startsWith(QLatin1String("$CATEGORY:"), Qt::CaseInsensitive)) {
                // The question gathered so far belongs to the old category, so it is flushed
                // before `category` changes. "$CATEGORY:" is 10 characters long.
                flush();
                category = trimmed.mid(10).trimmed();
                continue;
            }
            // A blank line ends a question, except inside its answer block.
            if (trimmed.isEmpty() && depth == 0) {
                flush();
                continue;
            }
            if (question.isEmpty())
                firstLine = int(i + 1);
            else
                question += QLatin1Char('\n');
            question += line;
            // Follows the same rule as braceBlocks(): escaped braces do not count, and a "}" with
            // nothing open is ignored.
            for (qsizetype k = 0; k < line.size(); ++k) {
                if (escapedAt(line, k))
                    continue;
                if (line[k] == QLatin1Char('{'))
                    ++depth;
                else if (line[k] == QLatin1Char('}') && depth > 0)
                    --depth;
            }
        }
        // The last question need not have a blank line after it.
        flush();
        return result;
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions& options) const override
    {
        QString text;
        if (!options.category.isEmpty())
            text += QStringLiteral("$CATEGORY: ") + options.category + QStringLiteral("\n\n");
        // Counts all questions, titled or not, so an untitled third question is called "Q3".
        int n = 0;
        for (const ExchangeQuestion& q : questions) {
            ++n;
            // A title is the file's own label, not kept in a bank: control characters (a NUL would
            // make the written file look like UTF-16 to a reader) are left out of it.
            QString ownTitle = oneLine(q.title);
            ownTitle.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
            const QString title = ownTitle.isEmpty() ? QStringLiteral("Q%1").arg(n) : ownTitle;
            // A text that begins with "[" would be read as naming its mark-up: say it is plain.
            const QString plain = q.text.startsWith(QLatin1Char('[')) ? QStringLiteral("[plain]") : QString();
            // "[" is not among `specials`, so escape() would not hide it; the mark itself is added
            // unescaped so that it is read as one.
            text += QStringLiteral("::") + escape(title) + QStringLiteral(":: ") + plain + escape(q.text) +
                    QStringLiteral(" {\n");
            // Allows leading spaces because elementsOf() trims before it looks for a weight. The
            // wrong answer "%50% off" is written "~%0%%50% off"; the reader removes the first
            // weight only and gets "%50% off" back.
            static const QRegularExpression weightLike(QStringLiteral("^\\s*%-?[0-9.]+%"));
            for (int i = 0; i < q.answers.size(); ++i) {
                const bool right = q.right.contains(i);
                text += right ? QStringLiteral("=") : QStringLiteral("~");
                // An answer that begins like a weight is given its own weight first.
                if (weightLike.match(q.answers[i]).hasMatch())
                    text += right ? QStringLiteral("%100%") : QStringLiteral("%0%");
                text += escape(q.answers[i]) + QLatin1Char('\n');
            }
            // The empty line matters: read() ends a question there.
            text += QStringLiteral("}\n\n");
        }
        return text.toUtf8();
    }
};

} // namespace

const ExchangeFormat& giftFormat()
{
    // The format holds no state, so one object serves all callers, and the pointers in
    // exchangeFormats() stay valid while the program runs.
    static const GiftFormat format;
    return format;
}

} // namespace kevo
