// CSV and TSV tables of questions (tablequestions.h), in UTF-8, UTF-16 or the Windows Cyrillic
// code page, told by their bytes. The separator of a CSV file is the one of comma, semicolon and
// tab that its first line holds most often outside quotes (a Russian spreadsheet writes ";").
// Written in UTF-8 with a byte-order mark, which spreadsheets need to read Cyrillic.

#include "exchange/formats.h"
#include "exchange/tablequestions.h"
#include "platform/textbytes.h"

namespace kevo {
namespace {

// One row of the table. line is the 1-based line where the row starts, kept because quoted line
// breaks and blank lines make row and line numbers differ.
struct Record
{
    QStringList cells;
    int line = 0;
};

QChar separatorOf(const QString& text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled quote flips the state twice and so leaves it unchanged; a line break inside
        // quotes does not end the first line.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char(','))
            ++comma;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolon;
        else if (!quoted && c == QLatin1Char('\t'))
            ++tab;
    }
    // A tab wins ties; a comma wins against an equal number of semicolons and is the result when
    // the line holds none of the three. For a;b,c;d the counts are 2 and 1, so the semicolon is
    // taken.
    if (tab >= comma && tab >= semicolon && tab > 0)
        return QLatin1Char('\t');
    return semicolon > comma ? QLatin1Char(';') : QLatin1Char(',');
}

// RFC 4180 records: quoted cells may hold separators, doubled quotes and line breaks.
QList<Record> recordsOf(const QString& text, QChar separator, bool* unclosed)
{
    QList<Record> records;
    Record current;
    QString cell;
    // any tells a row with content from a blank line: an opening quote or a separator sets it, so
    // a line holding just "" is a row with one empty cell, while an empty line gives no row.
    bool quoted = false, any = false;
    int line = 1;
    current.line = 1;
    *unclosed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // CR LF inside quotes goes into the cell whole but counts as one line, by its LF.
                if (c == QLatin1Char('\n'))
                    ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only when nothing but white space precedes it in the cell,
        // and that space is dropped; in ab"c the quote is an ordinary character.
        if (c == QLatin1Char('"') && cell.trimmed().isEmpty()) {
            quoted = true;
            any = true;
            cell.clear();
        } else if (c == separator) {
            current.cells << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is one break; taken as two, it would put every later line number off.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            if (any || !cell.isEmpty()) {
                current.cells << cell;
                records << current;
            }
            current = Record();
            current.line = ++line;
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    if (quoted)
        *unclosed = true;
    if (any || !cell.isEmpty()) {
        current.cells << cell;
        records << current;
    }
    return records;
}

QString quoted(const QString& cell, QChar separator)
{
    if (!cell.contains(separator) && !cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char('\n')) &&
        !cell.contains(QLatin1Char('\r')))
        return cell;
    // With a semicolon as separator, say "x" becomes "say ""x""", which recordsOf() turns back
    // into the same text.
    QString q = cell;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

class DelimitedFormat final : public ExchangeFormat
{
public:
    // separator tells the kind: a tab is used as it stands for reading and writing, any other
    // value means separatorOf() decides when reading and a semicolon is written.
    DelimitedFormat(QString key, QChar separator) : m_key(std::move(key)), m_separator(separator) {}

    QString key() const override { return m_key; }
    QStringList suffixes() const override { return {m_key}; }

    bool recognises(const QByteArray& bytes) const override
    {
        const QString head = decodeText(bytes.left(16 * 1024)).text;
        const QChar sep = separatorOf(head);
        // separatorOf() falls back to a comma, so the text must also hold the separator it
        // returned.
        return m_separator == QLatin1Char('\t') ? sep == QLatin1Char('\t')
                                                 : (sep != QLatin1Char('\t') && head.contains(sep));
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions&) const override
    {
        const QString text = decodeText(bytes).text;
        const QChar separator = m_separator == QLatin1Char('\t') ? m_separator : separatorOf(text);
        bool unclosed = false;
        const QList<Record> records = recordsOf(text, separator, &unclosed);
        // The open quote has set any, so its row is still stored and is the last record: the
        // failure names the line where that row starts, not the end of the file.
        if (unclosed)
            return ReadResult::failedWith(QStringLiteral("importUnclosedQuote"), {},
                                          {SourcePlace::Unit::Line,
                                           QString::number(records.isEmpty() ? 1 : records.back().line)});
        QList<QStringList> rows;
        // rows keeps the order and count of records, so a row index handed back below finds its
        // line.
        for (const Record& r : records)
            rows << r.cells;
        ReadResult result;
        result.questions = questionsOfTable(rows, [&](int row) {
            return SourcePlace{SourcePlace::Unit::Line, QString::number(records[row].line)};
        });
        return result;
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions& options) const override
    {
        const QChar separator = m_separator == QLatin1Char('\t') ? m_separator : QLatin1Char(';');
        QString text;
        for (const QStringList& row : tableOfQuestions(questions, options.language, options.category)) {
            QStringList cells;
            for (const QString& cell : row)
                cells << quoted(cell, separator);
            // The last row ends in CR LF too; recordsOf() adds no empty row for it.
            text += cells.join(separator) + QStringLiteral("\r\n");
        }
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }

private:
    QString m_key;
    QChar m_separator;
};

} // namespace

const ExchangeFormat& csvFormat()
{
    static const DelimitedFormat format(QStringLiteral("csv"), QLatin1Char(','));
    return format;
}

const ExchangeFormat& tsvFormat()
{
    static const DelimitedFormat format(QStringLiteral("tsv"), QLatin1Char('\t'));
    return format;
}

} // namespace kevo
