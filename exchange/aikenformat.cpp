// Aiken: a question on a line, lettered answers ("A) ..." or "A. ..."), then "ANSWER: B".
// Read with Latin and Cyrillic answer letters alike (А Б В Г Д, and the Cyrillic look-alikes
// of A B C E typed on a Russian keyboard), and with the answer line in Russian or Kazakh
// (ОТВЕТ:, ЖАУАБЫ:). Written with Latin letters and ANSWER:, as every reader takes it.

#include "exchange/answerletters.h"
#include "exchange/formats.h"
#include "platform/textbytes.h"

#include <QRegularExpression>

namespace kevo {
namespace {

const QRegularExpression& answerLine()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\p{L})\\s*[.)]\\s*(.*)$"));
    return re;
}

const QRegularExpression& keyLine()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(ANSWER|ОТВЕТ|ЖАУАБЫ|ЖАУАП)\\s*[:：]\\s*(.*?)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

class AikenFormat final : public ExchangeFormat
{
public:
    QString key() const override { return QStringLiteral("aiken"); }
    QStringList suffixes() const override { return {QStringLiteral("txt"), QStringLiteral("aiken")}; }

    bool recognises(const QByteArray& bytes) const override
    {
        const QStringList lines = splitLines(decodeText(bytes.left(64 * 1024)).text);
        for (const QString& line : lines)
            if (keyLine().match(line).hasMatch())
                return true;
        return false;
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions&) const override
    {
        ReadResult result;
        const QStringList lines = splitLines(decodeText(bytes).text);
        ExchangeQuestion q;
        QList<QChar> labels;
        QStringList questionLines;
        bool open = false;

        auto close = [&](bool keyed) {
            if (!open)
                return;
            q.text = questionLines.join(QLatin1Char('\n'));
            if (!keyed)
                q.findings << ImportFinding{ImportNote::NoRightAnswer, {}};
            result.questions << q;
            q = ExchangeQuestion();
            labels.clear();
            questionLines.clear();
            open = false;
        };

        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (line.trimmed().isEmpty()) {
                // A blank line after the answers ends a question whose key line is missing.
                if (open && !q.answers.isEmpty())
                    close(false);
                continue;
            }
            if (const auto key = keyLine().match(line); key.hasMatch() && open) {
                const int right = answerOfKey(key.captured(2), labels);
                if (right >= 0)
                    q.right << right;
                else
                    q.findings << ImportFinding{ImportNote::Unparsed, line.trimmed().left(40)};
                close(true);
                continue;
            }
            const auto answer = answerLine().match(line);
            if (open && !questionLines.isEmpty() && answer.hasMatch() &&
                lettersAnswer(answer.captured(1)[0], int(q.answers.size()))) {
                labels << answer.captured(1)[0];
                q.answers << answer.captured(2);
                continue;
            }
            if (open && !q.answers.isEmpty()) {
                // Text after the answers that is neither an answer nor the key: a line of the
                // last answer that was broken, as a word processor breaks it.
                q.answers.back() += QLatin1Char('\n') + line;
                continue;
            }
            if (!open) {
                open = true;
                q.place = {SourcePlace::Unit::Line, QString::number(i + 1)};
            }
            questionLines << line;
        }
        close(false);
        return result;
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions&) const override
    {
        QString text;
        for (const ExchangeQuestion& q : questions) {
            text += q.text + QLatin1Char('\n');
            for (int i = 0; i < q.answers.size() && i < letteredAnswers; ++i)
                text += latinLetter(i) + QStringLiteral(") ") + q.answers[i] + QLatin1Char('\n');
            const int right = q.rightAnswer();
            if (right >= 0 && right < letteredAnswers)
                text += QStringLiteral("ANSWER: ") + latinLetter(right) + QLatin1Char('\n');
            text += QLatin1Char('\n');
        }
        return text.toUtf8();
    }
};

} // namespace

const ExchangeFormat& aikenFormat()
{
    static const AikenFormat format;
    return format;
}

} // namespace kevo
