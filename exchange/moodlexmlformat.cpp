// Moodle XML: multichoice questions with a single right answer, and the category questions that
// name where the following ones belong. Every other question type is found and named.

#include "exchange/formats.h"
#include "exchange/htmltext.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kevo {
namespace {

// The text of the <text> child of the current element, read to its end tag.
QString textChild(QXmlStreamReader& xml)
{
    // The reader must stand on the parent's start tag. Skipping unknown children whole keeps the
    // nesting in step, so the loop ends exactly at the parent's end tag. Without a <text> child
    // the result is empty; with several, the last one counts.
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("text"))
            text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            xml.skipCurrentElement();
    }
    return text;
}

// Answers are kept raw until the whole question has been read, since the conversion and the
// right-answer rules run only after that.
struct Answer
{
    // A percentage of the mark. A missing or unreadable attribute gives 0, which makes the answer
    // a wrong one.
    double fraction = 0;
    QString text;
    bool html = false;
};

// Reading is one forward pass: each question element is consumed to its end tag, then converted
// and classified. Questions that cannot be taken are still returned with a finding, so the preview
// can name them. Writing produces plain text only, which the reader then takes back without any
// HTML conversion.
class MoodleXmlFormat final : public ExchangeFormat
{
public:
    QString key() const override { return QStringLiteral("moodle"); }
    QStringList suffixes() const override { return {QStringLiteral("xml")}; }

    bool recognises(const QByteArray& bytes) const override
    {
        // A search in the raw bytes without parsing, so it is cheap enough to try on any file;
        // read() makes the real check.
        return bytes.left(4096).contains("<quiz");
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions&) const override
    {
        ReadResult result;
        QXmlStreamReader xml(bytes);
        // Carries over from one question to the next: a category question sets it for all that
        // follow, until another replaces it. Questions before the first one have it empty.
        QString category;
        bool quiz = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("quiz")) {
                quiz = true;
                continue;
            }
            if (xml.name() != QLatin1String("question"))
                continue;
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // Taken now because the reader moves on through the children, and afterwards the line
            // would be that of the question's end.
            const int line = int(xml.lineNumber());
            if (type == QLatin1String("category")) {
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("category")) {
                        category = textChild(xml);
                        // "$course$/top/Конституция": the last part names the category.
                        category = category.section(QLatin1Char('/'), -1).trimmed();
                    } else {
                        xml.skipCurrentElement();
                    }
                }
                continue;
            }
            ExchangeQuestion q;
            q.category = category;
            q.place = {SourcePlace::Unit::Line, QString::number(line)};
            // Held back until all the children are read; the conversion below records its findings
            // on q.
            QString questionHtml;
            bool questionIsHtml = true;
            bool single = true, hasFiles = false;
            QList<Answer> answers;
            while (xml.readNextStartElement()) {
                const QStringView name = xml.name();
                if (name == QLatin1String("name")) {
                    q.title = textChild(xml).trimmed();
                } else if (name == QLatin1String("questiontext")) {
                    const QString format = xml.attributes().value(QLatin1String("format")).toString();
                    // A missing format counts as HTML. Others, such as plain_text, are kept as
                    // written, so a "<" in them is not taken for a tag.
                    questionIsHtml = format.isEmpty() || format == QLatin1String("html") ||
                                     format == QLatin1String("moodle_auto_format");
                    while (xml.readNextStartElement()) {
                        if (xml.name() == QLatin1String("text"))
                            questionHtml = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        else {
                            // An attached file cannot go into a text bank, so it is later reported
                            // as a picture left out, whatever it contains.
                            hasFiles = hasFiles || xml.name() == QLatin1String("file");
                            xml.skipCurrentElement();
                        }
                    }
                } else if (name == QLatin1String("single")) {
                    const QString s = xml.readElementText().trimmed().toLower();
                    // Only "false" and "0" mean several answers; an empty or absent element leaves
                    // the question a single choice.
                    single = s != QLatin1String("false") && s != QLatin1String("0");
                } else if (name == QLatin1String("answer")) {
                    Answer a;
                    a.fraction = xml.attributes().value(QLatin1String("fraction")).toDouble();
                    const QString format = xml.attributes().value(QLatin1String("format")).toString();
                    a.html = format.isEmpty() || format == QLatin1String("html") ||
                             format == QLatin1String("moodle_auto_format");
                    while (xml.readNextStartElement()) {
                        if (xml.name() == QLatin1String("text"))
                            a.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        else {
                            hasFiles = hasFiles || xml.name() == QLatin1String("file");
                            xml.skipCurrentElement();
                        }
                    }
                    answers << a;
                } else {
                    xml.skipCurrentElement();
                }
            }
            // The child loop also ends on an XML error, so without this check a half-read question
            // would be added.
            if (xml.hasError())
                break;

            // Works on q by reference: besides returning the text it records what the conversion
            // lost.
            auto plain = [&](const QString& text, bool html) {
                if (!html) {
                    if (holdsFormula(text))
                        q.findings << ImportFinding{ImportNote::FormulaLeftOut, {}};
                    return text;
                }
                const PlainText p = plainTextOfHtml(text);
                // The question and its answers share one list of findings, so the check keeps five
                // formatted answers from giving five identical notes.
                if (p.markupRemoved && !q.hasNote(ImportNote::MarkupRemoved))
                    q.findings << ImportFinding{ImportNote::MarkupRemoved, {}};
                if (p.pictureLeftOut && !q.hasNote(ImportNote::PictureLeftOut))
                    q.findings << ImportFinding{ImportNote::PictureLeftOut, {}};
                if (p.formulaLeftOut && !q.hasNote(ImportNote::FormulaLeftOut))
                    q.findings << ImportFinding{ImportNote::FormulaLeftOut, {}};
                return p.text;
            };
            q.text = plain(questionHtml, questionIsHtml);
            if (hasFiles && !q.hasNote(ImportNote::PictureLeftOut))
                q.findings << ImportFinding{ImportNote::PictureLeftOut, {}};
            // The type is the finding's value, for instance "essay". The answers are not copied,
            // and the later judging does not count them for such a question.
            if (type != QLatin1String("multichoice")) {
                q.findings << ImportFinding{ImportNote::OtherType, type};
                result.questions << q;
                continue;
            }
            bool partial = false;
            for (const Answer& a : answers) {
                // The margins allow for fractions that are not exact. 100 is right, 50 is partial
                // credit, and 0 or a negative penalty is simply wrong. For fractions 0, 100, 0 the
                // index is taken before the append, which gives right = {1}.
                if (a.fraction >= 99.99)
                    q.right << int(q.answers.size());
                else if (a.fraction > 0.001)
                    partial = true;
                q.answers << plain(a.text, a.html);
            }
            // A question that allows several answers still passes if exactly one earns the full
            // mark and none a part of it. Fractions 50 and 50 are reported as several answers;
            // 100, 50 and 0 with a single choice are reported as partial credit.
            if (!single && !(q.right.size() == 1 && !partial))
                q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("multichoice, several answers")};
            else if (partial)
                q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("multichoice, partial credit")};
            result.questions << q;
        }
        // Tested before the quiz flag, since damage may come ahead of the root element. Questions
        // read before the damage are dropped with the rest.
        if (xml.hasError())
            return ReadResult::failedWith(QStringLiteral("importXmlDamaged"), {xml.errorString()},
                                          {SourcePlace::Unit::Line, QString::number(xml.lineNumber())});
        // Well-formed XML without a quiz element is another kind of document; an empty quiz gets
        // past this and is reported as holding no questions by the preview.
        if (!quiz)
            return ReadResult::failedWith(QStringLiteral("importNotFormat"), {QStringLiteral("Moodle XML")});
        return result;
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions& options) const override
    {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("quiz"));
        // Has to precede the questions, as it applies to those after it. On reading back, the last
        // part of the path gives the category again.
        if (!options.category.isEmpty()) {
            xml.writeStartElement(QStringLiteral("question"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("category"));
            xml.writeStartElement(QStringLiteral("category"));
            xml.writeTextElement(QStringLiteral("text"), QStringLiteral("$course$/top/") + options.category);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        // Counts titled questions as well, so an untitled third question is named Q3 even when the
        // first two have titles.
        int n = 0;
        for (const ExchangeQuestion& q : questions) {
            ++n;
            xml.writeStartElement(QStringLiteral("question"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
            xml.writeStartElement(QStringLiteral("name"));
            xml.writeTextElement(QStringLiteral("text"), q.title.isEmpty() ? QStringLiteral("Q%1").arg(n) : q.title);
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("questiontext"));
            // The texts are plain and the writer escapes them, so "a < b" is stored as "a &lt; b"
            // and comes back unchanged through the branch for text that is not HTML.
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
            xml.writeTextElement(QStringLiteral("text"), q.text);
            xml.writeEndElement();
            xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
            // Zero keeps the answers in the order written.
            xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("0"));
            xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
            for (int i = 0; i < q.answers.size(); ++i) {
                xml.writeStartElement(QStringLiteral("answer"));
                // The full mark or nothing, so reading back finds no partial credit.
                xml.writeAttribute(QStringLiteral("fraction"), q.right.contains(i) ? QStringLiteral("100")
                                                                                    : QStringLiteral("0"));
                xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
                xml.writeTextElement(QStringLiteral("text"), q.answers[i]);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        return bytes;
    }
};

} // namespace

// Created on the first call and kept until the program ends, so callers may hold on to the
// reference. The object has no state of its own, and one instance serves everyone.
const ExchangeFormat& moodleXmlFormat()
{
    static const MoodleXmlFormat format;
    return format;
}

} // namespace kevo
