// The office's bank document on large banks: opening the twelve banks of an installation of 5,000
// questions each, and the live check after one keystroke in a question (the changed bank judged
// again and the draw figures of its language), on one such bank and on all twelve. The goal of a
// keystroke is one frame (16 ms), of the opening half a second.

#include "banks/banktext.h"
#include "core/category.h"
#include "office/bankdocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kQuestions = 5000;

std::unique_ptr<QTemporaryDir> folder;

// A bank of kQuestions questions of four answers in the language's letters; ovd repeats the first
// 200 questions of konst, so its draw figures are worked out against an earlier bank.
QStringList bankLines(const kevo::Category& c, const QString& language)
{
    const bool kz = language == QLatin1String("kz");
    QStringList lines;
    lines.reserve(kQuestions * 7);
    for (int i = 0; i < kQuestions; ++i) {
        const QString key = c.id == kevo::CategoryId::ovd && i < 200 ? QStringLiteral("konst") : c.key;
        lines << c.tag
              << (kz ? QStringLiteral("Қазақстан Республикасының заңы бойынша %1 сұрағы %2 қандай?")
                     : QStringLiteral(
                           "Что предусматривает закон Республики Казахстан по вопросу %1 номер %2?"))
                     .arg(key)
                     .arg(i)
              << QStringLiteral("+%1 дұрыс жауап %2").arg(key).arg(i)
              << QStringLiteral("-бірінші қате %1").arg(i) << QStringLiteral("-екінші қате %1").arg(i)
              << QStringLiteral("-үшінші қате %1").arg(i) << QStringLiteral("\\/");
    }
    return lines;
}

const QString& installation()
{
    static const QString path = [] {
        folder = std::make_unique<QTemporaryDir>();
        for (const QString& language : {QStringLiteral("kz"), QStringLiteral("ru")}) {
            const QString dir = folder->filePath(QStringLiteral("subdivision/") + language);
            QDir().mkpath(dir);
            for (const kevo::Category& c : kevo::categories()) {
                QFile file(dir + QLatin1Char('/') + c.bankFile);
                file.open(QIODevice::WriteOnly);
                file.write(kevo::encodeLines(bankLines(c, language)));
            }
        }
        QFile source(folder->filePath(QStringLiteral("konst.txt")));
        source.open(QIODevice::WriteOnly);
        source.write(
            bankLines(kevo::category(kevo::CategoryId::konst), QStringLiteral("kz")).join('\n').toUtf8());
        return folder->path();
    }();
    return path;
}

void BM_OpenTwelveBanks(benchmark::State& state)
{
    const QString path = installation();
    for (auto _ : state) {
        kevo::BankDocument document;
        if (!document.openFolder(path))
            state.SkipWithError("the banks did not open");
        benchmark::DoNotOptimize(document.bankCount());
    }
    state.counters["questions"] = 12.0 * kQuestions;
}

// One letter typed into a question in the middle of the bank, then taken away again: two
// keystrokes an iteration.
void keystrokes(benchmark::State& state, kevo::BankDocument& document, int bank)
{
    const int row = kQuestions / 2;
    const QString text = document.question(bank, row).question;
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        document.setQuestionText(bank, row, longer ? text + QLatin1Char('!') : text);
    }
    state.counters["findings"] = double(document.bank(bank).findings.size());
}

void BM_KeystrokeOneBank(benchmark::State& state)
{
    kevo::BankDocument document;
    document.openSource(installation() + QStringLiteral("/konst.txt"));
    keystrokes(state, document, 0);
}

void BM_KeystrokeTwelveBanks(benchmark::State& state)
{
    kevo::BankDocument document;
    document.openFolder(installation());
    // ovd: the bank whose figures depend on the banks before it, itself judged again.
    keystrokes(state, document, document.bankIndex(QStringLiteral("kz"), kevo::CategoryId::ovd));
}

} // namespace

BENCHMARK(BM_OpenTwelveBanks)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_KeystrokeOneBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeTwelveBanks)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
