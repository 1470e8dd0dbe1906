// QTI 2.1: an assessment item with one choice interaction of single cardinality, alone or in a
// content package (a zip with imsmanifest.xml naming its items). Other interactions and multiple
// cardinality are found and named.

#include "exchange/formats.h"
#include "exchange/htmltext.h"
#include "exchange/zippackage.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kevo {
namespace {

// Declared as the default namespace on the items itemXml writes. Reading compares local element
// names alone, so items are read whatever namespace they declare.
const QString qtiNamespace = QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1");

// The text of the current element and everything in it, as plain text; tells of pictures and
// formulas left out.
QString flatText(QXmlStreamReader& xml, ExchangeQuestion& q)
{
    QString text;
    // The reader stands on the start tag of the element to flatten, so one level is already open.
    // The loop ends on the matching end tag, or earlier when the XML breaks off, and the caller
    // goes on from there. For <p>a<span>b</span></p> the depth runs 1, 2, 1, 0 and the text is
    // "ab".
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const QStringView n = xml.name();
            if (n == QLatin1String("img") || n == QLatin1String("object")) {
                // A finding is added once per question, however many pictures its texts hold,
                // because q is shared by the calls for the body, the prompt and the choices.
                if (!q.hasNote(ImportNote::PictureLeftOut))
                    q.findings << ImportFinding{ImportNote::PictureLeftOut, {}};
            } else if (n == QLatin1String("math")) {
                if (!q.hasNote(ImportNote::FormulaLeftOut))
                    q.findings << ImportFinding{ImportNote::FormulaLeftOut, {}};
            } else if (n == QLatin1String("p") || n == QLatin1String("br") || n == QLatin1String("div")) {
                // Block and line elements become a line break, so "one<br/>two" stays on two
                // lines. A break at either end goes with the final trim.
                text += QLatin1Char('\n');
            } else if (n != QLatin1String("span")) {
                if (!q.hasNote(ImportNote::MarkupRemoved))
                    q.findings << ImportFinding{ImportNote::MarkupRemoved, {}};
            }
        } else if (xml.isEndElement()) {
            --depth;
        } else if (xml.isCharacters()) {
            text += xml.text();
        }
    }
    return text.trimmed();
}

// Walks the item once, front to back, collecting choice identifiers and correct values separately
// and matching them after the loop, since the correct response stands before the choices. It
// appends one question whatever happens: trouble with the item is recorded in the question's
// findings and does not stop the import.
void readItem(const QByteArray& bytes, const QString& partName, ReadResult& result)
{
    QXmlStreamReader xml(bytes);
    ExchangeQuestion q;
    q.place = {SourcePlace::Unit::Item, partName};
    QString cardinality, responseId;
    QStringList correct;
    QStringList choiceIds;
    QStringList bodyTexts;
    QString otherInteraction;
    bool item = false;
    int interactions = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView n = xml.name();
        if (n == QLatin1String("assessmentItem")) {
            item = true;
            q.title = xml.attributes().value(QLatin1String("title")).toString();
        } else if (n == QLatin1String("responseDeclaration")) {
            responseId = xml.attributes().value(QLatin1String("identifier")).toString();
            cardinality = xml.attributes().value(QLatin1String("cardinality")).toString();
        } else if (n == QLatin1String("correctResponse")) {
            // readNextStartElement visits the direct children and returns false at the end tag of
            // correctResponse. Each child must be consumed whole, by readElementText or by
            // skipCurrentElement, or the next call would descend into it.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("value"))
                    correct << xml.readElementText().trimmed();
                else
                    xml.skipCurrentElement();
            }
        } else if (n == QLatin1String("choiceInteraction")) {
            ++interactions;
        } else if (n == QLatin1String("prompt")) {
            bodyTexts << flatText(xml, q);
        } else if (n == QLatin1String("simpleChoice")) {
            // choiceIds and q.answers grow together, so an index in one is the same choice in the
            // other. The identifier has to be taken before flatText moves the reader past the
            // start tag.
            choiceIds << xml.attributes().value(QLatin1String("identifier")).toString();
            q.answers << flatText(xml, q);
        } else if (n.endsWith(QLatin1String("Interaction"))) {
            // choiceInteraction is tested earlier in the chain because it has this suffix too. The
            // content is skipped so that the prompt and choices of an unsupported interaction do
            // not mix with those of this question.
            ++interactions;
            otherInteraction = n.toString();
            xml.skipCurrentElement();
        } else if (n == QLatin1String("p") || n == QLatin1String("div")) {
            bodyTexts << flatText(xml, q);
        } else if (n == QLatin1String("responseProcessing") || n == QLatin1String("modalFeedback") ||
                   n == QLatin1String("outcomeDeclaration")) {
            // Skipped whole, so that paragraphs inside feedback do not reach the question's text
            // through the p and div branch.
            xml.skipCurrentElement();
        } else if (n == QLatin1String("img") || n == QLatin1String("object")) {
            if (!q.hasNote(ImportNote::PictureLeftOut))
                q.findings << ImportFinding{ImportNote::PictureLeftOut, {}};
        }
    }
    if (xml.hasError()) {
        // What was collected before the break is kept beside this finding, with the parser's
        // message cut to 80 characters.
        q.findings << ImportFinding{ImportNote::Unparsed, xml.errorString().left(80)};
    } else if (!item) {
        // Well-formed XML of some other kind ends up here; the finding names the element that was
        // looked for.
        q.findings << ImportFinding{ImportNote::Unparsed, QStringLiteral("assessmentItem")};
    }
    // flatText gives an empty string for a paragraph without text, and joining it would leave a
    // blank line in the question.
    bodyTexts.removeAll(QString());
    q.text = bodyTexts.join(QLatin1Char('\n'));
    for (const QString& c : correct) {
        // Turns an identifier into the position of its choice: with choices A, B, C a correct
        // value of "C" gives 2. A value that matches no choice is dropped, so q.right may stay
        // empty.
        const qsizetype i = choiceIds.indexOf(c);
        if (i >= 0)
            q.right << int(i);
    }
    // At most one of these findings is added. A foreign interaction comes first because its
    // element name tells the most, then the number of interactions, then the cardinality.
    if (!otherInteraction.isEmpty())
        q.findings << ImportFinding{ImportNote::OtherType, otherInteraction};
    else if (interactions > 1)
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("several interactions")};
    else if (cardinality == QLatin1String("multiple"))
        q.findings << ImportFinding{ImportNote::OtherType, QStringLiteral("choiceInteraction, multiple")};
    result.questions << q;
}

// The item files a manifest names, in its order.
QStringList itemsOfManifest(const QByteArray& manifest)
{
    QStringList items;
    QXmlStreamReader xml(manifest);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("resource")) {
            // The type is matched by its beginning, so the version at its end does not matter;
            // write uses "imsqti_item_xmlv2p1". Resources of other types and those without an href
            // are passed over.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString href = xml.attributes().value(QLatin1String("href")).toString();
            if (type.startsWith(QLatin1String("imsqti_item")) && !href.isEmpty())
                items << href;
        }
    }
    return items;
}

// Builds one item document; n counts from 1 and gives the identifier and, for a question without a
// title, the title. The choices get letters by position, and the correct response uses the same
// letters, which is how readItem finds the right answer again.
QByteArray itemXml(const ExchangeQuestion& q, int n)
{
    // The string's length is also the bound for answers and right indexes, since an identifier is
    // one letter of it: answer 0 is A and answer 9 is J.
    static const QString letters = QStringLiteral("ABCDEFGHIJ");
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("assessmentItem"));
    // Must follow writeStartElement directly to be declared on this element; the elements written
    // inside then inherit it.
    xml.writeDefaultNamespace(qtiNamespace);
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("q%1").arg(n));
    xml.writeAttribute(QStringLiteral("title"), q.title.isEmpty() ? QStringLiteral("Q%1").arg(n) : q.title);
    xml.writeAttribute(QStringLiteral("adaptive"), QStringLiteral("false"));
    xml.writeAttribute(QStringLiteral("timeDependent"), QStringLiteral("false"));
    xml.writeStartElement(QStringLiteral("responseDeclaration"));
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RESPONSE"));
    xml.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
    xml.writeAttribute(QStringLiteral("baseType"), QStringLiteral("identifier"));
    xml.writeStartElement(QStringLiteral("correctResponse"));
    // The bounds check keeps an index outside the letters from writing an empty value.
    for (int r : q.right)
        if (r >= 0 && r < letters.size())
            xml.writeTextElement(QStringLiteral("value"), letters.mid(r, 1));
    xml.writeEndElement();
    xml.writeEndElement();
    // The match_correct template named at the end compares RESPONSE with its correct response and
    // sets SCORE, so both variables are declared under exactly these names.
    xml.writeStartElement(QStringLiteral("outcomeDeclaration"));
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("SCORE"));
    xml.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
    xml.writeAttribute(QStringLiteral("baseType"), QStringLiteral("float"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("itemBody"));
    xml.writeStartElement(QStringLiteral("choiceInteraction"));
    xml.writeAttribute(QStringLiteral("responseIdentifier"), QStringLiteral("RESPONSE"));
    xml.writeAttribute(QStringLiteral("shuffle"), QStringLiteral("false"));
    xml.writeAttribute(QStringLiteral("maxChoices"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("prompt"), q.text);
    for (int i = 0; i < q.answers.size() && i < letters.size(); ++i) {
        xml.writeStartElement(QStringLiteral("simpleChoice"));
        xml.writeAttribute(QStringLiteral("identifier"), letters.mid(i, 1));
        xml.writeCharacters(q.answers[i]);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    // An empty element closes itself: the attribute still belongs to it, and the next
    // writeEndElement closes assessmentItem.
    xml.writeEmptyElement(QStringLiteral("responseProcessing"));
    xml.writeAttribute(QStringLiteral("template"),
                       QStringLiteral("http://www.imsglobal.org/question/qti_v2p1/rptemplates/match_correct"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Holds no state, so one constant object serves all callers. A package and a bare item file both
// end in readItem; they differ in where the bytes and the place name come from.
class QtiFormat final : public ExchangeFormat
{
public:
    QString key() const override { return QStringLiteral("qti"); }
    QStringList suffixes() const override { return {QStringLiteral("zip"), QStringLiteral("xml"), QStringLiteral("qti")}; }

    bool recognises(const QByteArray& bytes) const override
    {
        // Being a zip is not enough, since an xlsx workbook is one too; the manifest decides.
        if (ZipPackage::looksLikeZip(bytes)) {
            ZipPackage zip;
            return zip.open(bytes, {QStringLiteral("imsmanifest.xml")}) && zip.has(QStringLiteral("imsmanifest.xml"));
        }
        // A cheap search near the start of the raw bytes, without parsing the XML.
        return bytes.left(4096).contains("assessmentItem");
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions& options) const override
    {
        ReadResult result;
        // A bare item has no part name, so the file name from the options serves as the question's
        // place.
        if (!ZipPackage::looksLikeZip(bytes)) {
            readItem(bytes, options.fileName, result);
            return result;
        }
        ZipPackage zip;
        if (!zip.open(bytes, {QStringLiteral("imsmanifest.xml")}))
            return ReadResult::failedWith(zip.failure(), {zip.failureValue()});
        if (!zip.has(QStringLiteral("imsmanifest.xml")))
            return ReadResult::failedWith(QStringLiteral("importNoPart"), {QStringLiteral("imsmanifest.xml")});
        // Questions come in manifest order. A part that cannot be named, read or found fails the
        // whole import and drops the questions already read, whereas an item with broken XML costs
        // no more than a finding on its own question.
        for (const QString& href : itemsOfManifest(zip.part(QStringLiteral("imsmanifest.xml")))) {
            const QString name = resolvePartName(QStringLiteral("imsmanifest.xml"), href);
            if (name.isEmpty())
                return ReadResult::failedWith(QStringLiteral("importZipUnsafeName"), {href});
            const QByteArray item = zip.read(name);
            // Asked before has(), so that a failed read is reported with its own reason and not as
            // a missing part.
            if (!zip.failure().isEmpty())
                return ReadResult::failedWith(zip.failure(), {zip.failureValue()});
            if (!zip.has(name))
                return ReadResult::failedWith(QStringLiteral("importNoPart"), {name});
            readItem(item, name, result);
        }
        return result;
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions& options) const override
    {
        QList<QPair<QString, QByteArray>> parts;
        QByteArray manifest;
        QXmlStreamWriter xml(&manifest);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("manifest"));
        xml.writeDefaultNamespace(QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1"));
        xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("kevo-bank"));
        xml.writeEmptyElement(QStringLiteral("organizations"));
        xml.writeStartElement(QStringLiteral("resources"));
        for (int i = 0; i < questions.size(); ++i) {
            // The same name goes into the manifest and onto the part, which is what lets read find
            // the item. Question 0 becomes items/q1.xml with resource r1 and item identifier q1.
            const QString name = QStringLiteral("items/q%1.xml").arg(i + 1);
            xml.writeStartElement(QStringLiteral("resource"));
            xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("r%1").arg(i + 1));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("imsqti_item_xmlv2p1"));
            xml.writeAttribute(QStringLiteral("href"), name);
            xml.writeEmptyElement(QStringLiteral("file"));
            xml.writeAttribute(QStringLiteral("href"), name);
            // Closes resource; the file element before it was written empty and needs no end.
            xml.writeEndElement();
            parts << qMakePair(name, itemXml(questions[i], i + 1));
        }
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();
        Q_UNUSED(options);
        // The manifest is finished after the loop that makes the items, so it is put in front of
        // them here.
        parts.prepend(qMakePair(QStringLiteral("imsmanifest.xml"), manifest));
        return writeZip(parts);
    }
};

} // namespace

const ExchangeFormat& qtiFormat()
{
    // Built on the first call and kept until the program ends, so the reference may be held.
    static const QtiFormat format;
    return format;
}

} // namespace kevo
