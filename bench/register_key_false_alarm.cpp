// How often the item statistics call the key of a question that measures nothing wrong: seasons of
// the synthetic office (each its own banks and examinees), every sitting's answers summed as the
// register sums them, every question analysed as kevo-admin items analyses it. Per season, the
// planted question whose answer does not depend on ability is either called a wrong key or not;
// the planted wrong key should always be. Prints the counts and the rates, and the rate the key's
// tests would give if each were taken at two standard errors without regard to their number.
//
//   bench_register_key_false_alarm [SEASONS [SITTINGS [THREADS]]]    (defaults 1000, 3000, 4)
//
// A measurement, not a test: a few minutes on two cores. Figures: docs/reliability.md.

#include "register/itemanalysis.h"
#include "register/itemstatistics.h"
#include "register/sittinganswers.h"
#include "register/syntheticoffice.h"

#include <QDateTime>
#include <QHash>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace kevo;

namespace {

struct Counts
{
    int seasons = 0;
    int nullCalledWrongKey = 0; // the question that measures nothing called a wrong key
    int nullPastTwoErrors = 0;  // ... by some test past two standard errors, uncorrected
    int nullDoesNotDiscriminate = 0;
    int wrongKeyFound = 0; // the planted wrong key flagged, naming its true answer
    qint64 soundQuestions = 0;
    qint64 soundCalledWrongKey = 0; // a sound question called a wrong key
};

void runSeason(int season, int sittings, Counts& counts)
{
    SyntheticOffice office(quint32(7001 + season), 40);
    QMap<QString, ItemSums> sums;
    const QDateTime start(QDate(2026, 1, 12), QTime(9, 0));
    for (int n = 0; n < sittings; ++n)
        addSittingToItemSums(office.sitting(n, start.addSecs(n * 60)).answers, sums);
    // The key of each question, as the register's questions table holds it.
    QHash<QString, int> keyOf;
    for (const SyntheticOffice::Question& q : office.questions()) {
        for (int k = 1; k <= q.block.answerCount(); ++k) {
            if (q.block.isCorrect(k))
                keyOf.insert(q.id, k);
        }
    }
    ++counts.seasons;
    for (const SyntheticOffice::Question& q : office.questions()) {
        if (!sums.contains(q.id))
            continue;
        ItemSums s = sums.value(q.id);
        s.questionId = q.id;
        s.keySlot = keyOf.value(q.id);
        s.choiceCount = q.block.answerCount();
        const ItemAnalysis a = analyseItem(s);
        const bool wrongKey = a.flags.contains(ItemFlag::KeyMayBeWrong);
        switch (q.fault) {
        case SyntheticOffice::Fault::NoDiscrimination:
            counts.nullCalledWrongKey += int(wrongKey);
            counts.nullPastTwoErrors += int(a.keyEvidence > 2.0);
            counts.nullDoesNotDiscriminate += int(a.flags.contains(ItemFlag::DoesNotDiscriminate));
            break;
        case SyntheticOffice::Fault::WrongKey:
            counts.wrongKeyFound += int(wrongKey && a.suspectSlot == q.trueSlot);
            break;
        case SyntheticOffice::Fault::None:
            ++counts.soundQuestions;
            counts.soundCalledWrongKey += int(wrongKey);
            break;
        case SyntheticOffice::Fault::EveryonePasses:
            break;
        }
    }
}

// The upper end of the 95 % interval of a rate seen k times in n (Wilson).
double upperBound(int k, int n)
{
    const double z = 1.96, p = double(k) / n;
    const double centre = p + z * z / (2 * n);
    const double spread = z * std::sqrt(p * (1 - p) / n + z * z / (4.0 * n * n));
    return (centre + spread) / (1 + z * z / n);
}

} // namespace

int main(int argc, char** argv)
{
    const int seasons = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int sittings = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;
    if (seasons < 1 || sittings < 1) {
        std::fprintf(stderr, "usage: %s [SEASONS [SITTINGS [THREADS]]]\n", argv[0]);
        return 2;
    }
    std::atomic<int> next{0};
    std::mutex lock;
    Counts total;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            Counts mine;
            for (int season = next++; season < seasons; season = next++)
                runSeason(season, sittings, mine);
            std::lock_guard<std::mutex> guard(lock);
            total.seasons += mine.seasons;
            total.nullCalledWrongKey += mine.nullCalledWrongKey;
            total.nullPastTwoErrors += mine.nullPastTwoErrors;
            total.nullDoesNotDiscriminate += mine.nullDoesNotDiscriminate;
            total.wrongKeyFound += mine.wrongKeyFound;
            total.soundQuestions += mine.soundQuestions;
            total.soundCalledWrongKey += mine.soundCalledWrongKey;
        });
    }
    for (std::thread& w : workers)
        w.join();

    const int n = total.seasons;
    const ItemThresholds limits;
    std::printf("seasons: %d of %d sittings each (synthetic office, banks of 40 questions)\n", n, sittings);
    std::printf(
        "question that measures nothing called a wrong key: %d seasons, %.2f %% (95 %% up to %.2f %%; "
        "goal <= %.1f %%)\n",
        total.nullCalledWrongKey, 100.0 * total.nullCalledWrongKey / n,
        100.0 * upperBound(total.nullCalledWrongKey, n), 100 * limits.keyFalseAlarm);
    std::printf("  the same with each test at two standard errors, uncorrected: %d seasons, %.2f %%\n",
                total.nullPastTwoErrors, 100.0 * total.nullPastTwoErrors / n);
    std::printf("  flagged \"does not discriminate\": %d seasons, %.2f %%\n", total.nullDoesNotDiscriminate,
                100.0 * total.nullDoesNotDiscriminate / n);
    std::printf("planted wrong key flagged with its true answer: %d seasons, %.2f %%\n", total.wrongKeyFound,
                100.0 * total.wrongKeyFound / n);
    std::printf("sound questions called a wrong key: %lld of %lld\n", qlonglong(total.soundCalledWrongKey),
                qlonglong(total.soundQuestions));
    return 0;
}
