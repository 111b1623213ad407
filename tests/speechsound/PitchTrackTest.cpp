#include "tools/spktab-build/PitchTrack.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <tuple>
#include <vector>

namespace {

constexpr int Rate = 11025;

// A voiced sound whose pitch glides exponentially from `startHz` to `endHz`, with a second
// harmonic of `second` of the fundamental's strength, as 8-bit unsigned samples.
spktab::Sound glide(double startHz, double endHz, double seconds, double second)
{
    spktab::Sound out;
    out.rate = Rate;
    double phase = 0;
    const int n = int(seconds * Rate);
    for (int i = 0; i < n; ++i) {
        const double hz = startHz * std::pow(endHz / startHz, double(i) / n);
        phase += 2 * std::numbers::pi * hz / Rate;
        const double v = (std::sin(phase) + second * std::sin(2 * phase)) / (1 + second);
        out.samples.push_back(float(0.8 * v));
    }
    return out;
}

TEST(PitchTrackTest, LevelAndFallingTonesOfLowAndHighVoicesAreMeasured)
{
    // A low male level tone with a strong second harmonic, a female level tone, and
    // falling tones of both, the female one starting well above 400 Hz.
    for (const auto& [startHz, endHz, second] :
         {std::tuple {100.0, 100.0, 0.8}, std::tuple {300.0, 300.0, 0.3}, std::tuple {160.0, 95.0, 0.5},
          std::tuple {470.0, 280.0, 0.3}}) {
        SCOPED_TRACE(std::to_string(startHz) + " to " + std::to_string(endHz) + " Hz");
        const auto change = spktab::pitchChange(spktab::pitchTrack(glide(startHz, endHz, 0.33, second)));
        ASSERT_TRUE(change);
        // The middle halves of the voiced frames: 15-40 % against 60-85 % of the glide.
        const double expected = 12 * std::log2(endHz / startHz) * 0.45;
        EXPECT_NEAR(*change, expected, 0.7);
    }
}

} // namespace
