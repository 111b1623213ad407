#include "tools/spktab-build/PitchTrack.h"

#include "tools/spktab-build/ToneCheck.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

namespace {

constexpr int Rate = 11025;

// A voiced sound whose pitch glides exponentially from `startHz` to `endHz`, with a second
// harmonic of `second` of the fundamental's strength.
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

// A hiss like that of a fricative: noise through a narrow resonance at 3.5 kHz, which
// correlates with itself over a few milliseconds.
spktab::Sound hiss(double seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    spktab::Sound out;
    out.rate = Rate;
    const double radius = 0.985;
    const double a1 = -2 * radius * std::cos(2 * std::numbers::pi * 3500.0 / Rate);
    double y1 = 0, y2 = 0;
    for (int i = 0; i < int(seconds * Rate); ++i) {
        const double y = noise(random) - a1 * y1 - radius * radius * y2;
        y2 = y1, y1 = y;
        out.samples.push_back(float(y));
    }
    return out;
}

spktab::Sound joined(spktab::Sound a, const spktab::Sound& b)
{
    a.samples.insert(a.samples.end(), b.samples.begin(), b.samples.end());
    return a;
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

TEST(PitchTrackTest, CreakyOctaveJumpsAreFoldedOntoTheLine)
{
    // Creak halves or doubles the period between neighbouring frames; across a gap of
    // unvoiced frames a large step may be real and stays.
    const std::vector<double> track {200, 196, 192, 95, 93, 91, 182, 178, 0, 0, 0, 100, 98};
    const auto contour = spktab::continuousContour(track);
    ASSERT_EQ(contour.size(), 10u);
    for (std::size_t i = 1; i < 8; ++i)
        EXPECT_LT(std::abs(contour[i] - contour[i - 1]), 1.0) << "frame " << i;
    EXPECT_NEAR(contour[8] - contour[7], 12 * std::log2(100.0 / 178.0), 0.01);
}

TEST(PitchTrackTest, ThePitchLineKeepsTheOctaveMostFramesAreIn)
{
    // Three frames of creak at half the pitch open the syllable; after a short gap the voice
    // goes on at 150 Hz. The line runs at 150 Hz throughout, bridging the gap.
    const std::vector<double> track {75, 76, 75, 150, 151, 0, 0, 0, 152, 150, 149, 150, 151, 150};
    const auto line = spktab::smoothPitchLine(track);
    ASSERT_EQ(line.size(), track.size());
    for (std::size_t f = 0; f < line.size(); ++f)
        EXPECT_NEAR(line[f], 12 * std::log2(150.0), 1.0) << "frame " << f;
    // Too few voiced frames give no line.
    EXPECT_TRUE(spktab::smoothPitchLine({0, 150, 150, 0, 150, 150, 150}).empty());
}

TEST(PitchTrackTest, OffsetAndHissAreNotTakenForVoice)
{
    // A fall on a recording that sits far off zero.
    auto offset = glide(180, 120, 0.33, 0.3);
    for (float& s : offset.samples)
        s = s * 0.3f + 0.6f;
    const auto change = spktab::pitchChange(spktab::pitchTrack(offset));
    ASSERT_TRUE(change);
    EXPECT_NEAR(*change, 12 * std::log2(120.0 / 180.0) * 0.45, 0.7);

    // A hiss before the vowel is not voice, even on a slowly drifting offset: the
    // vowel's pitch starts after it.
    auto drifting = joined(hiss(0.15), glide(200, 200, 0.2, 0.3));
    for (std::size_t i = 0; i < drifting.samples.size(); ++i)
        drifting.samples[i] += 0.5f * float(std::sin(2 * std::numbers::pi * 8.0 * double(i) / Rate));
    const auto track = spktab::pitchTrack(drifting);
    const auto onset = spktab::voiceOnset(track);
    ASSERT_TRUE(onset);
    EXPECT_NEAR(double(*onset), 15.0, 2.0);
    for (std::size_t f = 0; f + 3 < *onset; ++f)
        EXPECT_EQ(track[f], 0.0) << "frame " << f;
}

TEST(PitchTrackTest, ARecordingIsBentOntoTheShapeOfItsTone)
{
    // A rising recording made a fall and made level; a level one stays level.
    const auto rising = glide(140, 220, 0.33, 0.4);
    ASSERT_FALSE(spktab::hasToneShape(rising, 3));
    ASSERT_FALSE(spktab::hasToneShape(rising, 0));
    EXPECT_TRUE(spktab::hasToneShape(spktab::reshapeTone(rising, 3), 3));
    EXPECT_TRUE(spktab::hasToneShape(spktab::reshapeTone(rising, 0), 0));
    const auto level = glide(220, 220, 0.33, 0.3);
    EXPECT_TRUE(spktab::hasToneShape(spktab::reshapeTone(level, 0), 0));
    // Without enough voice to measure, the recording comes back as it was.
    const auto silent = hiss(0.3);
    EXPECT_EQ(spktab::reshapeTone(silent, 3).samples, silent.samples);
}

TEST(PitchTrackTest, ARecordingIsBentIntoTheRegisterOfItsToneAgainstItsVoice)
{
    // Recordings with the right shape in the wrong register, in a voice whose median is
    // 220 Hz: a fall that starts low (heard as a third tone), a rise of one semitone, a
    // level tone below the middle, a third tone in the middle.
    const double voiceMedian = 220.0;
    struct Case
    {
        int tone;
        double fromHz, toHz;
    };
    const Case cases[] = {{3, 210, 160}, {1, 200, 212}, {0, 190, 190}, {2, 220, 215}};
    for (const Case& c : cases) {
        const auto recording = glide(c.fromHz, c.toHz, 0.33, 0.3);
        const auto before = spktab::toneContour(spktab::pitchTrack(recording), voiceMedian);
        ASSERT_TRUE(before) << c.tone;
        ASSERT_FALSE(spktab::toneMatches(c.tone, *before)) << c.tone;
        const auto after = spktab::toneContour(
            spktab::pitchTrack(spktab::reshapeToneInRegister(recording, c.tone, voiceMedian)), voiceMedian);
        ASSERT_TRUE(after) << c.tone;
        EXPECT_EQ(spktab::toneFault(c.tone, *after), "") << c.tone;
    }
    // An octave off is more than bending may do while keeping the voice: it stays wrong.
    const auto octaveLow = glide(120, 80, 0.33, 0.3);
    const auto bent = spktab::toneContour(
        spktab::pitchTrack(spktab::reshapeToneInRegister(octaveLow, 3, voiceMedian)), voiceMedian);
    ASSERT_TRUE(bent);
    EXPECT_FALSE(spktab::toneMatches(3, *bent));
}

TEST(PitchTrackTest, StretchingKeepsTheInitialShortAndGivesTheLengthToTheVowel)
{
    // A long hiss is shortened to a third of the syllable; a short one keeps its length.
    for (const auto& [hissSeconds, expectedOnset] : {std::tuple {0.2, 0.11}, std::tuple {0.06, 0.06}}) {
        SCOPED_TRACE(hissSeconds);
        const auto out
            = spktab::stretchKeepingInitial(joined(hiss(hissSeconds), glide(150, 150, 0.1, 0.3)), 0.33);
        EXPECT_NEAR(double(out.samples.size()), 0.33 * Rate, 2.0);
        const auto onset = spktab::voiceOnset(spktab::pitchTrack(out));
        ASSERT_TRUE(onset);
        EXPECT_NEAR(double(*onset) / 100.0, expectedOnset, 0.025);
    }
}

TEST(VoiceAudioTest, RumbleAndOffsetAreTakenOutAndTheVoiceKept)
{
    auto sound = glide(200, 200, 0.4, 0.0);
    const float peakBefore = 0.8f;
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] += 0.3f + 0.2f * float(std::sin(2 * std::numbers::pi * 20.0 * double(i) / Rate));
    spktab::removeRumble(sound);
    double sum = 0;
    float peak = 0;
    const std::size_t settled = Rate / 10; // after the filter has settled
    for (std::size_t i = settled; i < sound.samples.size(); ++i) {
        sum += sound.samples[i];
        peak = std::max(peak, std::abs(sound.samples[i]));
    }
    EXPECT_NEAR(sum / double(sound.samples.size() - settled), 0.0, 0.01);
    EXPECT_NEAR(peak, peakBefore, 0.08);
}

} // namespace

namespace {

// A track of 30 voiced frames moving linearly from `from` to `to` semitones around 200 Hz,
// with unvoiced frames at both ends.
std::vector<double> glide(double from, double to)
{
    std::vector<double> track(4, 0.0);
    for (int f = 0; f < 30; ++f)
        track.push_back(200.0 * std::pow(2.0, (from + (to - from) * f / 29.0) / 12.0));
    track.insert(track.end(), 4, 0.0);
    return track;
}

TEST(ToneCheckTest, EachToneNeedsItsShapeAndItsRegister)
{
    struct Case
    {
        int tone; // 0 first … 3 fourth
        double from, to; // semitones against the voice's median
        const char* fault; // "" when it matches
    };
    const Case cases[] = {
        {0, 2.0, 2.5, ""},
        {0, -2.0, -1.5, "low"}, // level, but in the register of a third tone
        {0, 3.0, -1.0, "not level"},
        {1, -1.0, 3.0, ""},
        {1, 0.0, 1.7, "rises too little"},
        {2, -1.0, -4.0, ""},
        {2, 0.0, -1.0, "not low"},
        {3, 3.0, -2.0, ""},
        {3, -1.0, -5.0, "starts low"}, // falls, from below the median: heard as a third tone
        {3, 3.0, 2.0, "falls too little"},
    };
    for (const Case& c : cases) {
        const auto contour = spktab::toneContour(glide(c.from, c.to), 200.0);
        ASSERT_TRUE(contour) << c.tone << " " << c.from;
        EXPECT_EQ(spktab::toneFault(c.tone, *contour), c.fault) << c.tone << " " << c.from << " " << c.to;
        EXPECT_EQ(spktab::toneMatches(c.tone, *contour), std::string(c.fault).empty());
    }
    // Too few voiced frames, or no median, give no contour.
    EXPECT_FALSE(spktab::toneContour(std::vector<double>(5, 200.0), 200.0));
    EXPECT_FALSE(spktab::toneContour(glide(0, 1), 0.0));
    // The voice's median is taken over every voiced frame of every track.
    EXPECT_DOUBLE_EQ(spktab::voiceMedianHz({{0, 100, 100}, {300, 0}}), 100.0);
}

TEST(ToneCheckTest, AMarginHoldsEachToneFurtherInsideItsLimits)
{
    // Each contour lies half a semitone inside a limit: it matches, but not by a semitone.
    struct Case
    {
        int tone;
        double from, to;
        const char* fault;
    };
    const Case cases[] = {
        {0, 0.5, 0.5, "low"},      {0, 3.0, 5.0, "not level"},   {1, -1.5, 3.0, "rises too little"},
        {2, 0.0, -2.5, "not low"}, {3, 1.5, -2.0, "starts low"}, {3, 4.5, 1.0, "falls too little"},
    };
    for (const Case& c : cases) {
        const auto contour = spktab::toneContour(glide(c.from, c.to), 200.0);
        ASSERT_TRUE(contour);
        EXPECT_EQ(spktab::toneFault(c.tone, *contour), "") << c.tone << " " << c.from << " " << c.to;
        EXPECT_EQ(spktab::toneFault(c.tone, *contour, 1.0), c.fault)
            << c.tone << " " << c.from << " " << c.to;
    }
}

TEST(ToneCheckTest, AVoiceIsTalliedPerToneAgainstItsOwnMedian)
{
    // Four level tones, two second tones and a fourth tone around a median of 200 Hz: one
    // level tone sits low, one second tone cannot be measured, the neutral tone is left out.
    const std::uint16_t ba = 1 << 9 | 1 << 3;
    const std::vector<std::uint16_t> codes {ba,
                                            ba | 0,
                                            ba | 0,
                                            ba | 0,
                                            std::uint16_t(ba | 1),
                                            std::uint16_t(ba | 1),
                                            std::uint16_t(ba | 3),
                                            std::uint16_t(ba | 4)};
    const std::vector<std::vector<double>> tracks {
        glide(2, 2),  glide(1, 1.5), glide(1, 1), glide(-4, -4), glide(-2, 2), std::vector<double>(5, 200.0),
        glide(3, -3), glide(-6, -6),
    };
    const spktab::ToneTally tally = spktab::tallyTones(codes, tracks);
    EXPECT_EQ(tally.total[0], 4);
    EXPECT_EQ(tally.matching[0], 3);
    EXPECT_EQ(tally.total[1], 2);
    EXPECT_EQ(tally.matching[1], 1);
    EXPECT_DOUBLE_EQ(tally.share(1), 0.5);
    EXPECT_EQ(tally.total[3], 1);
    EXPECT_DOUBLE_EQ(tally.share(2), 1.0); // no third tones
    ASSERT_EQ(tally.faults.size(), 2u);
    EXPECT_NE(tally.faults[0].find(" low: "), std::string::npos) << tally.faults[0];
    EXPECT_NE(tally.faults[1].find("unmeasured"), std::string::npos) << tally.faults[1];
}

} // namespace
