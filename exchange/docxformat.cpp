// Word documents (.docx), as offices write questions in them: a question paragraph (numbered by
// hand, "1." or "1)", or by a numbered list), then its lettered answers ("а)", "B.", or a list
// one level down), the right one in bold, or marked with a leading "+" or "*", or named on a line
// "Ответ: Б" / "Жауабы: Б" / "Answer: B". Read from word/document.xml by the elements' local
// names, whatever prefix or office suite wrote them and whatever language the document is
// labelled with. Pictures and formulas are left out and told. Written as a plain document of
// numbered questions with Cyrillic answer letters and the right answer in bold.

#include "exchange/answerletters.h"
#include "exchange/formats.h"
#include "exchange/zippackage.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace kevo {
namespace {

struct Paragraph
{
    QString text;
    int boldLetters = 0, letters = 0;
    int listLevel = -1; // -1: not in a list
    bool picture = false, formula = false;
    int number = 0; // 1-based, in the document

    // letters counts every character that is not white space, digits and punctuation included. For
    // "Да." with a plain full stop boldLetters is 2 and letters 3, so the paragraph is not bold;
    // an empty one is not bold either.
    bool bold() const { return letters > 0 && boldLetters == letters; }
};

// An attribute by its local name, whatever prefix the writer bound the namespace to.
QString attribute(const QXmlStreamReader& xml, QLatin1String name)
{
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return {};
}

bool onFlag(const QXmlStreamReader& xml)
{
    const QString v = attribute(xml, QLatin1String("val")).toLower();
    return v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on");
}

// Streams through the document once, keeping flags for the elements it is inside, and stores a
// paragraph at its end tag. On damaged XML it sets error and returns what came before the damage,
// which read() does not use.
QList<Paragraph> paragraphsOf(const QByteArray& document, QString* error)
{
    QList<Paragraph> paragraphs;
    QXmlStreamReader xml(document);
    Paragraph p;
    bool inParagraph = false, runBold = false, inRunProperties = false, paragraphBold = false;
    bool inParagraphProperties = false;
    int number = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // n views the reader's own data and goes stale at the next read, so nothing may test it
        // after readElementText() or skipCurrentElement() in the same pass.
        const QStringView n = xml.name();
        if (xml.isStartElement()) {
            // The namespace test keeps out p elements of other vocabularies, such as DrawingML.
            if (n == QLatin1String("p") && xml.namespaceUri().contains(QLatin1String("wordprocessingml"))) {
                p = Paragraph();
                p.number = ++number;
                inParagraph = true;
                paragraphBold = false;
            } else if (!inParagraph) {
                continue;
            } else if (n == QLatin1String("pPr")) {
                inParagraphProperties = true;
            } else if (n == QLatin1String("r")) {
                // Each run starts from the paragraph's own setting, so bold does not carry over
                // from the run before.
                runBold = paragraphBold;
            } else if (n == QLatin1String("rPr")) {
                inRunProperties = true;
            } else if (n == QLatin1String("b") && (inRunProperties || inParagraphProperties)) {
                // Run properties are tested first because an rPr can also stand inside pPr, where
                // it formats the paragraph mark: its b then lands in runBold, which the next run
                // overwrites, and does not make the text bold.
                if (inRunProperties)
                    runBold = onFlag(xml);
                else
                    paragraphBold = onFlag(xml);
            } else if (n == QLatin1String("ilvl") && inParagraphProperties) {
                p.listLevel = attribute(xml, QLatin1String("val")).toInt();
            } else if (n == QLatin1String("numPr") && inParagraphProperties && p.listLevel < 0) {
                // numPr opens before the ilvl inside it: a list paragraph without ilvl gets level
                // 0, and an ilvl that follows replaces it.
                p.listLevel = 0;
            } else if (n == QLatin1String("t") && !inRunProperties) {
                const QString t = xml.readElementText();
                p.text += t;
                for (const QChar c : t)
                    if (!c.isSpace()) {
                        ++p.letters;
                        p.boldLetters += runBold;
                    }
            } else if (n == QLatin1String("tab")) {
                // Inside pPr a tab element defines a tab stop and is not a character of the text.
                if (!inParagraphProperties)
                    p.text += QLatin1Char(' ');
            } else if (n == QLatin1String("br") || n == QLatin1String("cr")) {
                p.text += QLatin1Char('\n');
            } else if (n == QLatin1String("drawing") || n == QLatin1String("pict") || n == QLatin1String("object")) {
                p.picture = true;
                // The element is skipped whole because a text box in it can hold paragraphs of its
                // own: their start would wipe p and their end would finish the outer paragraph
                // early.
                xml.skipCurrentElement();
            } else if (n == QLatin1String("oMath") || n == QLatin1String("oMathPara")) {
                p.formula = true;
                xml.skipCurrentElement();
            }
        } else if (xml.isEndElement()) {
            if (n == QLatin1String("p") && inParagraph) {
                paragraphs << p;
                inParagraph = false;
            } else if (n == QLatin1String("pPr")) {
                inParagraphProperties = false;
            } else if (n == QLatin1String("rPr")) {
                inRunProperties = false;
            }
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return paragraphs;
}

class DocxFormat final : public ExchangeFormat
{
public:
    QString key() const override { return QStringLiteral("docx"); }
    QStringList suffixes() const override { return {QStringLiteral("docx")}; }

    bool recognises(const QByteArray& bytes) const override
    {
        ZipPackage zip;
        return ZipPackage::looksLikeZip(bytes) && zip.open(bytes, {QStringLiteral("word/document.xml")}) &&
               zip.has(QStringLiteral("word/document.xml"));
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions&) const override
    {
        ZipPackage zip;
        const QString documentPart = QStringLiteral("word/document.xml");
        if (!zip.open(bytes, {documentPart}))
            return ReadResult::failedWith(zip.failure(), {zip.failureValue()});
        if (!zip.has(documentPart))
            return ReadResult::failedWith(QStringLiteral("importNoPart"), {documentPart});
        QString error;
        const QList<Paragraph> paragraphs = paragraphsOf(zip.part(documentPart), &error);
        if (!error.isEmpty())
            return ReadResult::failedWith(QStringLiteral("importXmlDamaged"), {error}, {SourcePlace::Unit::Item, documentPart});

        // One to four digits, then a dot or bracket: "12) Text" gives "Text". The dot has to match
        // line breaks, since a br puts them into the text and the pattern would otherwise fail on
        // such a paragraph.
        static const QRegularExpression numbered(QStringLiteral("^\\s*\\d{1,4}\\s*[.)]\\s*(.*)$"),
            QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression lettered(QStringLiteral("^\\s*(\\p{L})\\s*[.)]\\s*(.*)$"),
            QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression keyLine(
            QStringLiteral("^\\s*(ANSWER|ОТВЕТ|ПРАВИЛЬНЫЙ ОТВЕТ|ЖАУАБЫ|ЖАУАП|ДҰРЫС ЖАУАП)\\s*[:：]\\s*(\\S+)"),
            QRegularExpression::CaseInsensitiveOption);

        ReadResult result;
        ExchangeQuestion q;
        // labels, bold and marked run parallel to q.answers, one entry per answer, and are cleared
        // together with it in close().
        QList<QChar> labels;
        QList<bool> bold, marked;
        bool open = false, keyed = false;
        int questionListLevel = -1;

        // Ends the open question, if there is one, and settles its right answers by the strongest
        // sign present: the key line, else leading marks, else bold. The per-question state is
        // then reset, except questionListLevel, which the next question overwrites.
        auto close = [&] {
            if (!open)
                return;
            if (!keyed) {
                for (int i = 0; i < q.answers.size(); ++i)
                    if (marked[i])
                        q.right << i;
                if (q.right.isEmpty()) {
                    // Bold marks the right answer only when it singles answers out.
                    int boldCount = 0;
                    for (bool b : bold)
                        boldCount += b;
                    // One bold answer of four is the right one; four of four leave right empty.
                    if (boldCount < q.answers.size())
                        for (int i = 0; i < q.answers.size(); ++i)
                            if (bold[i])
                                q.right << i;
                }
            }
            result.questions << q;
            q = ExchangeQuestion();
            labels.clear();
            bold.clear();
            marked.clear();
            open = false;
            keyed = false;
        };

        for (const Paragraph& p : paragraphs) {
            const QString text = p.text.trimmed();
            if (text.isEmpty() && !p.picture && !p.formula)
                continue;
            if (const auto key = keyLine.match(text); key.hasMatch() && open && !q.answers.isEmpty()) {
                q.right.clear();
                if (const int right = answerOfKey(key.captured(2), labels); right >= 0)
                    q.right << right;
                else
                    q.findings << ImportFinding{ImportNote::Unparsed, text.left(40)};
                // Must be set before close(), which would otherwise fill right from marks or bold,
                // even where the key named no answer.
                keyed = true;
                close();
                continue;
            }
            // The position this paragraph would take as an answer. The letter has to fit it: with
            // one answer read, "б)" is accepted as the second and "г)" is not.
            const int index = int(q.answers.size());
            // "+б) Парламент": the mark may stand before the answer's letter.
            const bool markFirst = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('*'));
            const auto letter = lettered.match(markFirst ? text.mid(1) : text);
            const bool letteredAnswer = letter.hasMatch() && lettersAnswer(letter.captured(1)[0], index);
            const bool listAnswer = p.listLevel >= 0 && questionListLevel >= 0 && p.listLevel > questionListLevel;
            const bool markedAnswer = open && (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('*')) ||
                                               (text.startsWith(QLatin1Char('-')) && !q.answers.isEmpty()));
            const bool numberedQuestion = numbered.match(text).hasMatch() ||
                                          (p.listLevel >= 0 && (questionListLevel < 0 || p.listLevel <= questionListLevel) &&
                                           !letteredAnswer);
            // The second line matters only when a leading mark is the sole sign of an answer: once
            // the question has answers, such a paragraph starts a new question if it is in a list
            // no deeper than the question's, or in any list when the question is in none.
            if (open && !q.text.isEmpty() && (letteredAnswer || listAnswer || markedAnswer) &&
                !(numberedQuestion && !letteredAnswer && !listAnswer && !q.answers.isEmpty())) {
                QString answer = letteredAnswer ? letter.captured(2).trimmed() : text;
                // A mark before the letter was cut off for the match and is missing from the
                // captured text, so it is noted here; one after the letter, as in "б) +Парламент",
                // is found below.
                bool mark = markFirst && letteredAnswer;
                if (answer.startsWith(QLatin1Char('+')) || answer.startsWith(QLatin1Char('*'))) {
                    mark = true;
                    answer = answer.mid(1).trimmed();
                } else if (markedAnswer && answer.startsWith(QLatin1Char('-'))) {
                    // Only a paragraph that itself began with a mark gets here, so "б) -5" keeps
                    // its minus sign.
                    answer = answer.mid(1).trimmed();
                }
                // An answer without a letter gets the Russian one of its position, so the key line
                // "Ответ: Б" finds the second item of an automatic list.
                labels << (letteredAnswer ? letter.captured(1)[0] : cyrillicLetter(index));
                q.answers << answer;
                bold << p.bold();
                marked << mark;
                if (p.picture && !q.hasNote(ImportNote::PictureLeftOut))
                    q.findings << ImportFinding{ImportNote::PictureLeftOut, {}};
                if (p.formula && !q.hasNote(ImportNote::FormulaLeftOut))
                    q.findings << ImportFinding{ImportNote::FormulaLeftOut, {}};
                continue;
            }
            if (open && q.answers.isEmpty() && !numbered.match(text).hasMatch()) {
                // The question goes on in a second paragraph.
                q.text += QLatin1Char('\n') + text;
                continue;
            }
            // What is neither an answer nor a continuation starts a new question. The previous one
            // is closed first, since close() clears q and open, which are filled next.
            close();
            open = true;
            questionListLevel = p.listLevel;
            q.place = {SourcePlace::Unit::Paragraph, QString::number(p.number)};
            const auto m = numbered.match(text);
            q.text = m.hasMatch() ? m.captured(1).trimmed() : text;
            if (p.picture)
                q.findings << ImportFinding{ImportNote::PictureLeftOut, {}};
            if (p.formula)
                q.findings << ImportFinding{ImportNote::FormulaLeftOut, {}};
        }
        // No paragraph follows the last question to close it.
        close();
        return result;
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions&) const override
    {
        auto escaped = [](const QString& t) { return t.toHtmlEscaped().toUtf8(); };
        auto paragraph = [&](const QString& text, bool bold) {
            QByteArray p = "<w:p><w:r>";
            if (bold)
                p += "<w:rPr><w:b/></w:rPr>";
            p += "<w:t xml:space=\"preserve\">" + escaped(text) + "</w:t></w:r></w:p>";
            return p;
        };
        QByteArray body;
        int n = 0;
        for (const ExchangeQuestion& q : questions) {
            // The number is filled in before the text, so a "%1" or "%2" within the question is
            // left as it is.
            body += paragraph(QStringLiteral("%1. %2").arg(++n).arg(q.text), false);
            // Follows what read() looks for: a number opens the question, letters go by position
            // and bold tells the right answer. Answers beyond letteredAnswers are not written, as
            // the alphabets have no letter for them.
            for (int i = 0; i < q.answers.size() && i < letteredAnswers; ++i)
                body += paragraph(cyrillicLetter(i) + QStringLiteral(") ") + q.answers[i], q.right.contains(i));
            body += "<w:p/>";
        }
        const QByteArray document =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
            body + "</w:body></w:document>";
        const QByteArray contentTypes =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
            "</Types>";
        const QByteArray rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>";
        // The document's part name has to agree in this entry, in the Override of the content
        // types, in the relationship's Target and in the name read() opens.
        return writeZip({{QStringLiteral("[Content_Types].xml"), contentTypes},
                         {QStringLiteral("_rels/.rels"), rels},
                         {QStringLiteral("word/document.xml"), document}});
    }
};

} // namespace

const ExchangeFormat& docxFormat()
{
    static const DocxFormat format;
    return format;
}

} // namespace kevo
