#pragma once

#include <QtGlobal>
#include <memory>

namespace kevo {

// The generator composition draws with. Reseeded once per question; below(n) gives a uniform
// integer from 0 to n - 1 (n > 0).
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void reseed() = 0;
    virtual quint32 below(quint32 n) = 0;
};

// The real one: reseeds from the low 32 bits of the high-resolution clock.
std::unique_ptr<RandomSource> makeClockRandomSource();

} // namespace kevo
