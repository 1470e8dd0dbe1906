// A file of questions as outside input: any bytes go through one format's reader (the build makes
// one target per format, KEVO_FUZZ_FORMAT) and the rules that judge its questions. A reader must
// never crash, hang or throw; a failed read takes no question; a question taken has one line, two
// to five answers and one right answer among them; and what the format writes of the questions
// taken reads back as the same questions.

#include "exchange/exchangeformat.h"
#include "exchange/importpreview.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "import " KEVO_FUZZ_FORMAT ": %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kevo;
    static const ExchangeFormat* format = formatByKey(QStringLiteral(KEVO_FUZZ_FORMAT));
    require(format != nullptr, "no such format");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ImportRequest request;
    request.formatKey = format->key();
    request.fileName = QStringLiteral("input.") + format->suffixes().front();
    const ImportPreview preview = previewImport(bytes, request);
    if (preview.result.failed()) {
        require(preview.result.questions.isEmpty(), "a failed read took questions");
        return 0;
    }
    QList<ExchangeQuestion> taken;
    for (const ExchangeQuestion& q : preview.result.questions) {
        if (!q.taken())
            continue;
        require(!q.text.isEmpty() && !q.text.contains(QLatin1Char('\n')) && !q.text.contains(QLatin1Char('\r')),
                "a question taken is not one line");
        require(q.answers.size() >= 2 && q.answers.size() <= 5, "a question taken has a wrong number of answers");
        require(q.right.size() == 1 && q.right.front() >= 0 && q.right.front() < q.answers.size(),
                "a question taken has no single right answer among its answers");
        taken << q;
    }
    if (taken.isEmpty())
        return 0;
    ReadOptions options;
    options.fileName = request.fileName;
    const ReadResult back = format->read(format->write(taken, WriteOptions{}), options);
    require(!back.failed() && back.questions.size() == taken.size(), "what was written does not read back");
    return 0;
}
