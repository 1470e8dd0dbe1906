#include "core/randomsource.h"

#include <chrono>
#include <random>

namespace kevo {

namespace {

// Mersenne twister reseeded from the low 32 bits of the finest clock the system offers.
class ClockRandomSource : public RandomSource
{
public:
    ClockRandomSource() { reseed(); }

    void reseed() override
    {
        const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        m_engine.seed(static_cast<std::mt19937::result_type>(static_cast<quint64>(ticks) & 0xFFFFFFFFu));
    }

    quint32 below(quint32 n) override
    {
        if (n == 0)
            return 0;
        std::uniform_int_distribution<quint32> pick(0, n - 1);
        return pick(m_engine);
    }

private:
    std::mt19937 m_engine;
};

} // namespace

std::unique_ptr<RandomSource> makeClockRandomSource()
{
    return std::make_unique<ClockRandomSource>();
}

} // namespace kevo
