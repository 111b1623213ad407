#pragma once
// Pseudo-random numbers with the behaviour of the C runtime's srand()/rand() on the
// system's original platform (a linear congruential generator giving 0 to 32767), so a
// given seed draws the same sequence. Tests seed it or replace the source.

#include <cstdint>

namespace platform {

// Largest value nextRandom() returns.
constexpr int kRandMax = 0x7FFF;

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void seed(unsigned int seed) = 0;
    // Next number in 0 … kRandMax.
    virtual int next() = 0;
};

// state = state × 214013 + 2531011 (mod 2^32); result = bits 16 to 30 of the state.
class LinearCongruentialSource : public RandomSource
{
public:
    void seed(unsigned int seed) override { m_state = seed; }
    int next() override
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state = 1;
};

// Seeds the source in use (the built-in generator is one per thread).
void seedRandom(unsigned int seed);
// Next number of the source in use, 0 … kRandMax.
int nextRandom();
// Uses `replacement` from now on (not owned; it must outlive its use); nullptr goes back
// to the built-in generator.
void setRandomSource(RandomSource* replacement);

} // namespace platform
