/*
 * Runs the poppler command-line tools on a finished PDF and turns their text output into values a
 * test can compare. pdfWords, pdfFonts and pdfInfo each start one process through runTool and
 * parse what it prints, so a failed run shows up as an empty result. findPhrases and pdfText start
 * no process: they work on words already read, after sorting them into reading order.
 */
#include "support/pdftools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocumentFragment>
#include <algorithm>

namespace {

// A PDF point is 1/72 inch, so 72 points make 25.4 mm; less the 10 mm margin, that is a position
// of 15.4.
constexpr double kMm = 25.4 / 72;
constexpr double kMargin = 10;

} // namespace

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    // A tool that cannot start or still runs after 60 seconds counts as failed, like a crash or a
    // nonzero exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

bool havePopplerTools(QString* reason)
{
    for (const char* tool : {"pdftotext", "pdffonts", "pdfinfo", "pdfimages"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *reason = QStringLiteral("%1 is not installed (package poppler-utils)").arg(QLatin1String(tool));
            return false;
        }
    }
    return true;
}

std::vector<PdfWord> pdfWords(const QString& pdfPath)
{
    const QString html =
        QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                   QStringLiteral("-l"), QStringLiteral("1"), pdfPath, QStringLiteral("-")}));
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>)re"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The captured text is still escaped, and fromHtml turns its entities back into plain
        // characters.
        words.push_back({QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText(),
                         m.captured(1).toDouble() * kMm - kMargin, m.captured(2).toDouble() * kMm - kMargin,
                         m.captured(3).toDouble() * kMm - kMargin, m.captured(4).toDouble() * kMm - kMargin});
    }
    return words;
}

namespace {

std::vector<PdfWord> inReadingOrder(std::vector<PdfWord> words)
{
    // Tops at most 0.3 mm apart count as one line: words at 20.0 and 20.2 are ordered by xMin.
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        if (std::abs(a.yMin - b.yMin) > 0.3)
            return a.yMin < b.yMin;
        return a.xMin < b.xMin;
    });
    return words;
}

} // namespace

std::vector<PdfPhrase> findPhrases(const std::vector<PdfWord>& unordered, const QString& phrase)
{
    const std::vector<PdfWord> words = inReadingOrder(unordered);
    const QStringList parts = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<PdfPhrase> found;
    if (parts.isEmpty())
        return found;
    // Adding to i, rather than subtracting from size(), keeps the unsigned bound from wrapping
    // when there are fewer words than parts.
    for (size_t i = 0; i + parts.size() <= words.size(); ++i) {
        bool match = true;
        for (qsizetype k = 0; k < parts.size() && match; ++k) {
            const PdfWord& w = words[i + k];
            // The text must be equal, case and punctuation included, and the height is compared
            // with the first word of the phrase, not the previous one.
            match = w.text == parts[k] && std::abs(w.yMin - words[i].yMin) <= 0.3;
        }
        if (match) {
            const PdfWord& last = words[i + parts.size() - 1];
            found.push_back({words[i].xMin, words[i].yMin, last.xMax, std::max(words[i].yMax, last.yMax)});
        }
    }
    return found;
}

QString pdfText(const std::vector<PdfWord>& words)
{
    QStringList texts;
    for (const PdfWord& w : inReadingOrder(words))
        texts << w.text;
    return texts.join(QLatin1Char(' '));
}

std::vector<PdfFont> pdfFonts(const QString& pdfPath)
{
    const QStringList rows =
        QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {pdfPath})).split(QLatin1Char('\n'));
    std::vector<PdfFont> fonts;
    // name type encoding emb sub uni object ID; the type may hold blanks ("CID TrueType").
    static const QRegularExpression row(
        QStringLiteral(R"(^(\S+)\s+.*?\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)"));
    // The first two rows are the column headings and the dashes below them.
    for (const QString& r : rows.mid(2)) {
        const auto m = row.match(r);
        if (m.hasMatch())
            fonts.push_back({m.captured(1), m.captured(2) == QLatin1String("yes")});
    }
    return fonts;
}

QString pdfInfo(const QString& pdfPath, const QString& field)
{
    const QStringList rows =
        QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdfPath})).split(QLatin1Char('\n'));
    for (const QString& r : rows) {
        // The colon keeps a field "Page" from matching the row "Pages:".
        if (r.startsWith(field + QLatin1Char(':')))
            return r.mid(field.size() + 1).trimmed();
    }
    return {};
}
