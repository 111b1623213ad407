/*
 * Checks the replaceable random-number and clock sources: seeding reproduces a fixed sequence, a
 * replacement source is used until it is removed, and a fake clock keeps calendar time and a
 * wrapping tick count in step.
 */
#include "platform/Clock.h"
#include "platform/Random.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

TEST(Random, SeedGivesTheRuntimeLibrarySequence)
{
    // The first values of the runtime library's rand() after seedRandom(1) and seedRandom(42).
    seedRandom(1);
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i)
        drawn.push_back(nextRandom());
    EXPECT_EQ(drawn, (std::vector<int> {41, 18467, 6334, 26500, 19169}));
    seedRandom(42);
    EXPECT_EQ(nextRandom(), 175);
    EXPECT_EQ(nextRandom(), 400);
}

TEST(Random, ReplacementSourceIsUsedUntilRemoved)
{
    // Ignores its seed and always returns 7; removing it with nullptr brings back the seeded
    // sequence.
    struct Fixed : RandomSource
    {
        void seed(unsigned int) override { }
        int next() override { return 7; }
    } fixed;
    setRandomSource(&fixed);
    EXPECT_EQ(nextRandom(), 7);
    setRandomSource(nullptr);
    seedRandom(1);
    EXPECT_EQ(nextRandom(), 41);
}

TEST(Clock, FakeClockMovesCalendarAndTicksTogether)
{
    // Starts one second before midnight with ticks 256 below the wrap; after advancing 1000,
    // 0xFFFFFF00 + 1000 wraps to 0x2E8.
    FakeClock fake(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59)), 0xFFFFFF00u);
    setClock(&fake);
    fake.advance(1000);
    EXPECT_EQ(currentClock().currentDateTime(), QDateTime(QDate(2024, 3, 2), QTime(0, 0, 0)));
    // The tick count wraps; differences stay right in unsigned arithmetic.
    EXPECT_EQ(currentClock().tickCount(), 0x000002E8u);
    EXPECT_EQ(currentClock().tickCount() - 0xFFFFFF00u, 1000u);
    // With no fake installed the real clock is used, checked loosely against std::time.
    setClock(nullptr);
    const std::uint32_t first = currentClock().tickCount();
    EXPECT_NEAR(static_cast<double>(currentClock().time()), static_cast<double>(std::time(nullptr)), 2.0);
    EXPECT_LE(currentClock().tickCount() - first, 1000u);
}

} // namespace
