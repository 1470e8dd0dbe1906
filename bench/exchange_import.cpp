// The preview of an import: a Word document of 2,000 questions (as an office brings a whole bank
// in) read, judged against a bank of 5,000 questions for duplicates, and counted; and the same
// number of questions from a workbook and a GIFT file. Goal: the Word preview within one second.

#include "core/category.h"
#include "exchange/exchangeformat.h"
#include "exchange/formats.h"
#include "exchange/importpreview.h"

#include <benchmark/benchmark.h>

namespace {

QList<kevo::ExchangeQuestion> questions(int count, const QString& kind)
{
    QList<kevo::ExchangeQuestion> list;
    for (int i = 0; i < count; ++i) {
        kevo::ExchangeQuestion q;
        q.text = QStringLiteral("%1 № %2: какой из ответов ниже соответствует норме статьи закона о службе?")
                     .arg(kind)
                     .arg(i);
        for (int a = 0; a < 4; ++a)
            q.answers << QStringLiteral("вариант ответа %1 к вопросу %2 с пояснением").arg(a + 1).arg(i);
        q.right = {i % 4};
        list << q;
    }
    return list;
}

void preview(benchmark::State& state, const QString& formatKey)
{
    const kevo::ExchangeFormat* format = kevo::formatByKey(formatKey);
    const QByteArray bytes = format->write(questions(2000, QStringLiteral("Вопрос")), kevo::WriteOptions{});
    kevo::ImportRequest request;
    request.fileName = QStringLiteral("bank.") + format->suffixes().front();
    request.subject = &kevo::category(kevo::CategoryId::pravoohr);
    request.target.language = QStringLiteral("ru");
    for (const kevo::ExchangeQuestion& q : questions(5000, QStringLiteral("В банке")))
        request.target.bankQuestions << q.text;
    for (auto _ : state) {
        const kevo::ImportPreview result = kevo::previewImport(bytes, request);
        if (result.taken() != 2000)
            state.SkipWithError("not every question was taken");
        benchmark::DoNotOptimize(result);
    }
    state.counters["file_kB"] = double(bytes.size()) / 1024;
}

} // namespace

BENCHMARK_CAPTURE(preview, docx, QStringLiteral("docx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(preview, xlsx, QStringLiteral("xlsx"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(preview, gift, QStringLiteral("gift"))->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
