#include "tools/spktab-build/VoiceResynthesis.h"

#include "tools/spktab-build/PitchTrack.h"
#include "tools/spktab-build/ToneCheck.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int Rate = 11025;

// A vowel from a pulse train through two formant resonances. With `creak` every other
// pulse comes late and weak, as in the creaky voice of a low male speaker; `hzAt(t)` is
// the pitch the pulses follow.
spktab::Sound vowel(double seconds, double creak, const std::function<double(double)>& hzAt)
{
    std::vector<double> pulses(std::size_t(seconds * Rate), 0.0);
    bool odd = false;
    for (double t = 0.01; t < seconds - 0.01;) {
        const double period = 1.0 / hzAt(t);
        pulses[std::size_t(t * Rate)] = odd ? 1.0 - 0.5 * creak : 1.0;
        t += period * (odd ? 1.0 + 0.1 * creak : 1.0 - 0.1 * creak);
        odd = !odd;
    }
    spktab::Sound out;
    out.rate = Rate;
    out.samples.assign(pulses.size(), 0.0f);
    std::vector<double> signal = pulses;
    for (const auto& [hz, bandwidth] : {std::pair {650.0, 80.0}, std::pair {1150.0, 100.0}}) {
        const double radius = std::exp(-std::numbers::pi * bandwidth / Rate);
        const double a1 = -2 * radius * std::cos(2 * std::numbers::pi * hz / Rate);
        const double a2 = radius * radius;
        double y1 = 0, y2 = 0;
        for (double& s : signal) {
            const double y = s - a1 * y1 - a2 * y2;
            y2 = y1, y1 = y;
            s = y;
        }
    }
    double peak = 0;
    for (double s : signal)
        peak = std::max(peak, std::abs(s));
    for (std::size_t i = 0; i < signal.size(); ++i)
        out.samples[i] = float(0.8 * signal[i] / peak);
    return out;
}

// Jitter of the sound's pulses: the mean change of spacing from one period to the next, as
// a fraction of the mean spacing. Creak's uneven periods give much; a smooth glide little.
double jitter(const spktab::Sound& sound)
{
    const auto line = spktab::smoothPitchLine(spktab::pitchTrack(sound));
    const auto pulses = spktab::glottalPulses(
        sound.samples, Rate / 20, sound.samples.size() - Rate / 20, [&](double position) {
            const auto f = std::clamp<long>(long((position - 165) / 110), 0, long(line.size()) - 1);
            return Rate / std::pow(2.0, line[std::size_t(f)] / 12);
        });
    double changes = 0, spacing = 0;
    for (std::size_t i = 2; i < pulses.size(); ++i) {
        const double before = double(pulses[i - 1] - pulses[i - 2]);
        const double now = double(pulses[i] - pulses[i - 1]);
        changes += std::abs(now - before);
        spacing += now;
    }
    return changes / spacing;
}

double medianPitch(const spktab::Sound& sound)
{
    return spktab::voiceMedianHz({spktab::pitchTrack(sound)});
}

TEST(VoiceResynthesisTest, ACreakyVowelComesOutWithRegularPeriodsAtItsOwnPitch)
{
    const auto creaky = vowel(0.33, 1.0, [](double) { return 125.0; });
    const auto clean = vowel(0.33, 0.0, [](double) { return 125.0; });
    ASSERT_GT(spktab::creakiness(creaky), 0.3);
    EXPECT_LT(spktab::creakiness(clean), 0.1);
    ASSERT_GT(jitter(creaky), 0.15);

    const auto mended = spktab::regularisePeriods(creaky);
    EXPECT_EQ(mended.samples.size(), creaky.samples.size());
    EXPECT_LT(spktab::creakiness(mended), 0.1);
    EXPECT_LT(jitter(mended), 0.02);
    EXPECT_NEAR(12 * std::log2(medianPitch(mended) / 125.0), 0.0, 0.5);
}

TEST(VoiceResynthesisTest, TheVoicedStretchFollowsTheTargetContour)
{
    // A creaky level vowel laid out as a fall from 4 semitones above 125 Hz to 5 below, and
    // a clean fall laid out level: the own tracker reads the target in both.
    const double base = 12 * std::log2(125.0);
    const auto fall = [&](double part, double) { return base + 4.0 - 9.0 * part; };
    const auto level = [&](double, double) { return base; };
    struct Case
    {
        spktab::Sound sound;
        std::function<double(double, double)> target;
        double expectedChange; // pitchChange: 15-40 % against 60-85 % of the voiced frames
    };
    const Case cases[] = {
        {vowel(0.33, 1.0, [](double) { return 125.0; }), fall, -9.0 * 0.45},
        {vowel(0.33, 0.0, [](double t) { return 160.0 * std::pow(100.0 / 160.0, t / 0.33); }), level, 0.0},
    };
    for (const Case& c : cases) {
        const auto out = spktab::resynthesiseVoiced(c.sound, c.target);
        const auto change = spktab::pitchChange(spktab::pitchTrack(out));
        ASSERT_TRUE(change);
        EXPECT_NEAR(*change, c.expectedChange, 0.8);
        const auto contour = spktab::toneContour(spktab::pitchTrack(out), 125.0);
        ASSERT_TRUE(contour);
        EXPECT_NEAR(contour->fifths[2], c.target(0.5, 0) - base, 1.0);
        EXPECT_LT(jitter(out), 0.03);
    }
}

TEST(VoiceResynthesisTest, WhatIsNotVoicedIsKeptAndAHissAloneComesBackUnchanged)
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    spktab::Sound hiss;
    hiss.rate = Rate;
    for (int i = 0; i < Rate / 10; ++i)
        hiss.samples.push_back(float(noise(random)));
    EXPECT_EQ(spktab::regularisePeriods(hiss).samples, hiss.samples);

    auto syllable = hiss;
    const auto creaky = vowel(0.25, 1.0, [](double) { return 125.0; });
    syllable.samples.insert(syllable.samples.end(), creaky.samples.begin(), creaky.samples.end());
    const auto mended = spktab::regularisePeriods(syllable);
    ASSERT_EQ(mended.samples.size(), syllable.samples.size());
    // The hiss before the vowel, up to the cross-fade, is untouched.
    for (std::size_t i = 0; i < std::size_t(Rate / 20); ++i)
        ASSERT_EQ(mended.samples[i], syllable.samples[i]) << "sample " << i;
    EXPECT_LT(spktab::creakiness(mended), 0.1);
}

TEST(VoiceResynthesisTest, ToneCoverIsTheShareOfTheVowelTheTrackerHearsWhole)
{
    const auto sound = vowel(0.33, 0.0, [](double) { return 125.0; });
    const auto track = spktab::pitchTrack(sound);
    ASSERT_FALSE(track.empty());
    EXPECT_GT(spktab::toneCover(sound, track), 0.9);
    // The tracker losing the second half of the vowel, but for stray frames far apart: the
    // tone covers about half of it.
    auto lost = track;
    const std::size_t half = lost.size() / 2;
    for (std::size_t f = half; f < lost.size(); ++f)
        if ((f - half) % 6 != 5)
            lost[f] = 0;
    const double cover = spktab::toneCover(sound, lost);
    EXPECT_GT(cover, 0.3);
    EXPECT_LT(cover, 0.65);
    EXPECT_EQ(spktab::toneCover(sound, std::vector<double>(track.size(), 0.0)), 0.0);
}

} // namespace
