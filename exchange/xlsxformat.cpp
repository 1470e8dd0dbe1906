// Excel workbooks (.xlsx): the table of questions (tablequestions.h) on the first sheet or a named
// one, read from the package's XML parts (the workbook, its relations, the shared strings, the
// sheet) within the package's bounds. Written as a workbook of one sheet with inline strings.

#include "exchange/formats.h"
#include "exchange/tablequestions.h"
#include "exchange/zippackage.h"

#include <QHash>
#include <QMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kevo {
namespace {

// The text of a shared string or an inline string: its <t> parts, without phonetic runs.
QString stringItem(QXmlStreamReader& xml)
{
    // Called on the start tag of si or is, and returns on its end tag. Rich text is split into
    // runs, whose t parts are joined: "Ab" and "cd" give "Abcd".
    QString text;
    int depth = 1;
    bool phonetic = false;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // readElementText consumes the end tag of t, so the level counted for it is taken back
            // at once. A t inside rPh is not read that way; its tags pass through the loop and
            // balance each other.
            if (xml.name() == QLatin1String("rPh"))
                phonetic = true;
            else if (xml.name() == QLatin1String("t") && !phonetic)
                text += xml.readElementText(), --depth;
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                phonetic = false;
        }
    }
    return text;
}

// "B7" as column 1, row 6 (from 0).
bool cellPosition(const QString& ref, int* column, int* row)
{
    // The letters are a number in base 26 with digits 1 to 26: "AA" is 1 * 26 + 1 = 27, which is
    // column 26 from 0. The outputs are written on success alone.
    int c = 0, i = 0;
    // isLetter also accepts other alphabets, for which the subtraction of 'A' would make no sense,
    // hence the ASCII bound.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
        // Excel's last column is 16384 (XFD). Testing inside the loop stops a long run of letters
        // before c can overflow.
        if (c > 16384)
            return false;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1 || r > 1048576)
        return false;
    *column = c - 1;
    *row = r - 1;
    return true;
}

// The reverse of cellPosition for columns, counted from 0. There is no digit for zero, so 1 is
// taken off before each division: column 27 gives c = 28, then "B", then c = 1 and "A", together
// "AB".
QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}

// Reading turns a sheet into rows of text and leaves their meaning to questionsOfTable; writing
// takes its rows from tableOfQuestions. The class itself deals with the package and the cell grid.
class XlsxFormat final : public ExchangeFormat
{
public:
    QString key() const override { return QStringLiteral("xlsx"); }
    QStringList suffixes() const override { return {QStringLiteral("xlsx")}; }

    bool recognises(const QByteArray& bytes) const override
    {
        ZipPackage zip;
        // The cheap signature test comes first, and the workbook part then tells a workbook from
        // other zip files.
        return ZipPackage::looksLikeZip(bytes) && zip.open(bytes, {QStringLiteral("xl/workbook.xml")}) &&
               zip.has(QStringLiteral("xl/workbook.xml"));
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions& options) const override
    {
        ZipPackage zip;
        const QString workbookPart = QStringLiteral("xl/workbook.xml");
        // These parts have fixed names and are asked for on opening. The sheet's part name is
        // known after the workbook and its relations are read, so that part is fetched later with
        // read().
        if (!zip.open(bytes, {workbookPart, QStringLiteral("xl/_rels/workbook.xml.rels"),
                              QStringLiteral("xl/sharedStrings.xml")}))
            return ReadResult::failedWith(zip.failure(), {zip.failureValue()});
        if (!zip.has(workbookPart))
            return ReadResult::failedWith(QStringLiteral("importNoPart"), {workbookPart});

        // The sheets by name, in order, and their parts through the workbook's relations.
        QList<QPair<QString, QString>> sheets; // name, relation id
        QXmlStreamReader workbook(zip.part(workbookPart));
        while (!workbook.atEnd()) {
            workbook.readNext();
            if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
                // The relation id is written with a prefix, usually r:id, so it is looked up by
                // its local name. sheetId is a different local name and is not caught.
                QString rid;
                for (const QXmlStreamAttribute& a : workbook.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                sheets << qMakePair(workbook.attributes().value(QLatin1String("name")).toString(), rid);
            }
        }
        // Relation id to target path; a sheet in the workbook carries the id and not the path.
        QHash<QString, QString> targets;
        QXmlStreamReader rels(zip.part(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
                targets.insert(rels.attributes().value(QLatin1String("Id")).toString(),
                               rels.attributes().value(QLatin1String("Target")).toString());
        }
        if (sheets.isEmpty())
            return ReadResult::failedWith(QStringLiteral("importNoSheet"), {options.sheet});
        // Without a name in the options the first sheet is taken. A given name must match exactly,
        // and when it does not, the failure lists the names the workbook has.
        qsizetype chosen = 0;
        if (!options.sheet.isEmpty()) {
            chosen = -1;
            for (qsizetype i = 0; i < sheets.size(); ++i)
                if (sheets[i].first == options.sheet)
                    chosen = i;
            if (chosen < 0) {
                QStringList names;
                for (const auto& s : sheets)
                    names << s.first;
                return ReadResult::failedWith(QStringLiteral("importNoSheet"),
                                              {options.sheet, names.join(QStringLiteral(", "))});
            }
        }
        // A relation's target is relative to the part that owns it: "worksheets/sheet1.xml" from
        // xl/workbook.xml means xl/worksheets/sheet1.xml.
        const QString sheetPart = resolvePartName(workbookPart, targets.value(sheets[chosen].second));
        if (sheetPart.isEmpty())
            return ReadResult::failedWith(QStringLiteral("importZipUnsafeName"), {targets.value(sheets[chosen].second)});
        const QByteArray sheetXml = zip.read(sheetPart);
        // The read's own failure goes first, so that it is not reported as a missing part.
        if (!zip.failure().isEmpty())
            return ReadResult::failedWith(zip.failure(), {zip.failureValue()});
        if (!zip.has(sheetPart))
            return ReadResult::failedWith(QStringLiteral("importNoPart"), {sheetPart});

        // Cells refer to these strings by position, so each si adds one entry, an empty one as
        // well; leaving one out would shift all that follow.
        QStringList shared;
        QXmlStreamReader strings(zip.part(QStringLiteral("xl/sharedStrings.xml")));
        while (!strings.atEnd()) {
            strings.readNext();
            if (strings.isStartElement() && strings.name() == QLatin1String("si"))
                shared << stringItem(strings);
        }

        // Sheets are sparse, so cells are kept by row and column from 0. The maps are sorted,
        // which gives rows in sheet order and makes the last key the rightmost cell.
        QMap<int, QMap<int, QString>> cells;
        QXmlStreamReader sheet(sheetXml);
        // The row number is optional in the file. A row without one follows the row before it:
        // after r="5", index 4, the next becomes 5. Starting at -1 makes the first such row 0.
        int autoRow = -1;
        while (!sheet.atEnd()) {
            sheet.readNext();
            if (sheet.isStartElement() && sheet.name() == QLatin1String("row")) {
                bool ok = false;
                const int r = sheet.attributes().value(QLatin1String("r")).toInt(&ok);
                autoRow = ok ? r - 1 : autoRow + 1;
                continue;
            }
            if (!sheet.isStartElement() || sheet.name() != QLatin1String("c"))
                continue;
            const QString ref = sheet.attributes().value(QLatin1String("r")).toString();
            const QString type = sheet.attributes().value(QLatin1String("t")).toString();
            // Without a reference the column is the number of cells already stored in the row, so
            // a row with no references at all fills from column 0. A reference, when there is one,
            // replaces both numbers.
            int column = int(cells.value(autoRow).size()), row = autoRow;
            if (!ref.isEmpty() && !cellPosition(ref, &column, &row))
                continue;
            QString value;
            // Runs to the end tag of the cell. readElementText and stringItem consume their own
            // end tags, so the depth counts the other children alone, such as a formula, whose
            // text is ignored in favour of the stored value in v.
            int depth = 1;
            while (depth > 0 && !sheet.atEnd()) {
                sheet.readNext();
                if (sheet.isStartElement()) {
                    if (sheet.name() == QLatin1String("v")) {
                        value = sheet.readElementText();
                    } else if (sheet.name() == QLatin1String("is")) {
                        value = stringItem(sheet);
                    } else {
                        ++depth;
                    }
                } else if (sheet.isEndElement()) {
                    --depth;
                }
            }
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                // The cell holds an index into the shared strings; one that is no number or lies
                // outside the list gives an empty text.
                value = ok ? shared.value(index) : QString();
            } else if (type == QLatin1String("b")) {
                value = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            }
            // Drops a cell that has neither a reference nor a row around it.
            if (row >= 0)
                cells[row][column] = value;
        }
        // The loop also ends on a parse error, so this has to be asked before the cells are used;
        // a sheet that breaks off yields no questions at all.
        if (sheet.hasError())
            return ReadResult::failedWith(QStringLiteral("importXmlDamaged"), {sheet.errorString()},
                                          {SourcePlace::Unit::Item, sheetPart});

        QList<QStringList> rows;
        QList<int> rowNumbers;
        for (auto r = cells.cbegin(); r != cells.cend(); ++r) {
            QStringList row;
            // Rows reaching past index 64, column BM, are left out. This also bounds the filling
            // below, as one stray cell in the last column would otherwise make a row of 16384
            // texts.
            const int last = r->isEmpty() ? -1 : r->lastKey();
            if (last > 64)
                continue; // not a row of questions
            // Gaps become empty texts, so that a cell's position in the row is its column in the
            // sheet and matches the header.
            for (int c = 0; c <= last; ++c)
                row << r->value(c);
            rows << row;
            // Kept in step with rows, since unused and overlong rows are missing from both.
            rowNumbers << r.key();
        }
        ReadResult result;
        // The argument is an index into rows, not a sheet row. If sheet rows 1 and 5 hold cells,
        // index 1 maps to 4 and the place is "A5".
        result.questions = questionsOfTable(rows, [&](int row) {
            return SourcePlace{SourcePlace::Unit::Cell, QStringLiteral("A%1").arg(rowNumbers[row] + 1)};
        });
        return result;
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions& options) const override
    {
        // The category is passed empty, so the table gets no subject column; it names the sheet
        // instead.
        const QList<QStringList> rows = tableOfQuestions(questions, options.language, QString());
        QByteArray sheet;
        {
            QXmlStreamWriter xml(&sheet);
            xml.writeStartDocument();
            xml.writeStartElement(QStringLiteral("worksheet"));
            xml.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main"));
            xml.writeStartElement(QStringLiteral("sheetData"));
            for (int r = 0; r < rows.size(); ++r) {
                xml.writeStartElement(QStringLiteral("row"));
                xml.writeAttribute(QStringLiteral("r"), QString::number(r + 1));
                for (int c = 0; c < rows[r].size(); ++c) {
                    // Empty cells are not written. The others carry their own reference, so
                    // leaving some out does not move them.
                    if (rows[r][c].isEmpty())
                        continue;
                    xml.writeStartElement(QStringLiteral("c"));
                    xml.writeAttribute(QStringLiteral("r"), columnName(c) + QString::number(r + 1));
                    // An inline string keeps its text in the cell, which spares the package a
                    // shared strings part and its relation.
                    xml.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                    xml.writeStartElement(QStringLiteral("is"));
                    xml.writeStartElement(QStringLiteral("t"));
                    // Without this, spreadsheet programs may drop spaces at the ends of the text.
                    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    xml.writeCharacters(rows[r][c]);
                    xml.writeEndElement();
                    xml.writeEndElement();
                    xml.writeEndElement();
                }
                xml.writeEndElement();
            }
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeEndDocument();
        }
        QString title = options.category.isEmpty() ? QStringLiteral("Questions") : options.category;
        // Excel allows 31 characters in a sheet name. The cut comes before the escaping, so an
        // entity such as &amp; is not cut in two; the escaping is needed because the workbook XML
        // is put together as text.
        title = title.left(31).toHtmlEscaped();
        // The part names here start at the package root with a slash and must agree with the names
        // given to writeZip below.
        const QByteArray contentTypes =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "</Types>";
        const QByteArray rootRels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"xl/workbook.xml\"/></Relationships>";
        // r:id is looked up in the workbook's own relations. The rId1 in the root relations is a
        // separate entry, since ids count within one relations part.
        const QByteArray workbook =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"" + title.toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        // The target is relative to the xl folder, the form that read resolves against the
        // workbook part.
        const QByteArray workbookRels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet1.xml\"/></Relationships>";
        return writeZip({{QStringLiteral("[Content_Types].xml"), contentTypes},
                         {QStringLiteral("_rels/.rels"), rootRels},
                         {QStringLiteral("xl/workbook.xml"), workbook},
                         {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
                         {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
    }
};

} // namespace

const ExchangeFormat& xlsxFormat()
{
    // One shared object, built on first use; the class has no fields, so sharing it needs no care
    // about state.
    static const XlsxFormat format;
    return format;
}

} // namespace kevo
