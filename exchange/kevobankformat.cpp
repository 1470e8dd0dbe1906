// The encoded bank (.tst) as a format: read as a test reads it, written as kevo-bank encode writes.

#include "banks/banktext.h"
#include "core/category.h"
#include "core/failure.h"
#include "core/questionbank.h"
#include "exchange/formats.h"
#include "exchange/importrules.h"

#include <QRegularExpression>

namespace kevo {
namespace {

class KevoBankFormat final : public ExchangeFormat
{
public:
    QString key() const override { return QStringLiteral("tst"); }
    QStringList suffixes() const override { return {QStringLiteral("tst")}; }

    bool recognises(const QByteArray& bytes) const override
    {
        // One line of six-character groups: no line break, no space, a length divisible by six.
        static const QRegularExpression group(QStringLiteral("^(?:.[0-9A-Fa-f]{4}.)+$"));
        const QByteArray head = bytes.left(6 * 200);
        return !head.isEmpty() && head.size() % 6 == 0 && !head.contains('\n') && !head.contains(' ') &&
               group.match(QString::fromLatin1(head)).hasMatch();
    }

    ReadResult read(const QByteArray& bytes, const ReadOptions&) const override
    {
        try {
            ReadResult result;
            result.questions = questionsOfBankLines(decodeBank(bankFileText(bytes)));
            return result;
        } catch (const Failure& failure) {
            return ReadResult::failedWith(QStringLiteral("importNotDecoded"), {failure.message()});
        }
    }

    QByteArray write(const QList<ExchangeQuestion>& questions, const WriteOptions& options) const override
    {
        const Category* subject = categoryByKey(options.category);
        return encodeLines(bankSourceLines(questions, subject ? *subject : categories()[0]));
    }
};

} // namespace

const ExchangeFormat& kevoBankFormat()
{
    static const KevoBankFormat format;
    return format;
}

} // namespace kevo
