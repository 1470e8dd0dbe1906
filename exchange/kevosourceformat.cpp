// The bank source of docs/banks.md as a format of its own: questions in and out of KEVO's text.

#include "banks/banktext.h"
#include "core/category.h"
#include "exchange/formats.h"
#include "exchange/importrules.h"
#include "platform/textbytes.h"

namespace kevo {

// A tag line opens a block, the next line is the question, lines starting with + or - are answers,
// and "\/" closes it. Lines between blocks are passed over silently; inside a block an unknown
// line, even an empty one, is recorded and so refuses the question. The encoded bank format uses
// this too, on its decoded lines.
QList<ExchangeQuestion> questionsOfBankLines(const QStringList& lines)
{
    QList<ExchangeQuestion> questions;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Category* subject = categoryOfLine(lines[i]);
        if (!subject || lines[i].startsWith(QLatin1String("\\/")))
            continue;
        ExchangeQuestion q;
        q.category = subject->key;
        // Points to the tag line, counted from 1 as an editor shows it.
        q.place = {SourcePlace::Unit::Line, QString::number(i + 1)};
        qsizetype j = i + 1;
        // When "\/" follows the tag directly, j stays on it, so the loop below sees the end and
        // the text remains empty.
        if (j < lines.size() && !lines[j].startsWith(QLatin1String("\\/")))
            q.text = lines[j++];
        bool ended = false;
        for (; j < lines.size(); ++j) {
            const QString& line = lines[j];
            if (line.startsWith(QLatin1String("\\/"))) {
                ended = true;
                break;
            }
            if (line.startsWith(QLatin1Char('+')) || line.startsWith(QLatin1Char('-'))) {
                // The index is taken before the answer is appended, so it is the answer's own:
                // "-A", "+B" gives right = {1}.
                if (line.startsWith(QLatin1Char('+')))
                    q.right << int(q.answers.size());
                q.answers << line.mid(1);
            } else {
                q.findings << ImportFinding{ImportNote::Unparsed, line.left(40)};
            }
        }
        // The lines ran out before the block was closed; the missing terminator is itself the
        // value reported.
        if (!ended)
            q.findings << ImportFinding{ImportNote::Unparsed, QStringLiteral("\\/")};
        questions << q;
        // Leaves i on the terminator, and the loop's own step moves past it.
        i = j;
    }
    return questions;
}

namespace {

class KevoSourceFormat final : public ExchangeFormat
{
public:
    QString key() const override { return QStringLiteral("kevo"); }
    QStringList suffixes() const override { return {QStringLiteral("txt")}; }

    bool recognises(const QByteArray& bytes) const override
    {
        // Only the first 64 KiB are looked at, so a tag and a terminator must both occur there.
        const QStringList lines = splitLines(decodeText(bytes.left(64 * 1024)).text);
        bool tag = false, terminator = false;
        for (const QString& line : lines) {
            tag = tag || (categoryOfLine(line) && line.trimmed().startsWith(QLatin1Char('[')));
            terminator = terminator || line.startsWith(QLatin1String("\\/"));
        }
        return tag && terminator;
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions&) const override
    {
        ReadResult result;
        const QString text = decodeText(bytes).text;
        // A NUL fails the whole file here, before any question is built.
        if (text.contains(QChar(0)))
            return ReadResult::failedWith(QStringLiteral("importNul"));
        result.questions = questionsOfBankLines(splitLines(text));
        return result;
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions& options) const override
    {
        // An unknown category falls back to the first subject, because a block cannot be written
        // without a tag.
        const Category* subject = categoryByKey(options.category);
        QString text;
        for (const QString& line : bankSourceLines(questions, subject ? *subject : categories()[0]))
            text += line + QLatin1Char('\n');
        return text.toUtf8();
    }
};

} // namespace

const ExchangeFormat& kevoSourceFormat()
{
    static const KevoSourceFormat format;
    return format;
}

} // namespace kevo
