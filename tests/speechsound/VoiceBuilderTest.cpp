/*
 * Tests the voice-table build tool: recording folder names become packed syllable codes, codes
 * become pinyin and zhuyin, audio helpers trim, level, resample, stretch and bend synthetic sine
 * tones, and the writer's index and wave files are read back by the engine's VoiceIndex. The
 * helpers build sine tones at a chosen rate and count sign changes, so a pitch is measured as
 * crossings divided by two and by the duration. The build tests point buildVoices at a temporary
 * tree whose only recording cannot be decoded. They then check the report and that no index was
 * written.
 */
#include "tools/spktab-build/VoiceBuilder.h"

#include "../speech/TablesFixture.h"
#include "speech/sound/VoiceIndex.h"
#include "speech/sound/winmain.h"
#include "tools/spktab-build/VoiceAudio.h"
#include "tools/spktab-build/VoiceSyllables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <tuple>

namespace {

// Packs the four fields by shifting c by 9, b by 7 and m by 3 and ORing them with t, without
// masking, so each value must fit its slot (b under 4, m under 16, t under 8); code(1, 0, 1, 0) is
// 512 | 8 = 520.
std::uint16_t code(unsigned c, unsigned b, unsigned m, unsigned t)
{
    return std::uint16_t((c << 9) | (b << 7) | (m << 3) | t);
}

TEST(VoiceSyllablesTest, FolderNamesGiveCodesWithTheirTones)
{
    struct Case
    {
        const char* name;
        std::uint16_t expected;
    };
    // The tone digit sets t: no digit gives 0, "2" gives 1, "3" gives 2, "4" gives 3 and an
    // explicit "1" gives 4. Names that are not zhuyin, and the empty name, give 0.
    for (const Case& k : std::initializer_list<Case> {
             {"ㄅㄚ", code(1, 0, 1, 0)},
             {"ㄅㄚ2", code(1, 0, 1, 1)},
             {"ㄅㄚ3", code(1, 0, 1, 2)},
             {"ㄅㄚ4", code(1, 0, 1, 3)},
             {"ㄅㄚ1", code(1, 0, 1, 4)},
             {"ㄓ4", code(15, 0, 0, 3)},
             {"ㄒㄩㄥ2", code(14, 3, 12, 1)},
             {"ㄦ", code(0, 0, 13, 0)},
             {"abc", 0},
             {"", 0},
         })
        EXPECT_EQ(spktab::syllableOfFolderName(k.name), k.expected) << k.name;
}

TEST(VoiceSyllablesTest, ThirdTonesAlsoNeedTheSecondToneTheyTurnInto)
{
    // Only the third-tone input (t = 2) gains a partner, the same syllable with t = 1; the
    // first-tone code passes through alone.
    const auto all = spktab::withToneSandhi({code(9, 2, 11, 2), code(1, 0, 1, 0)});
    EXPECT_EQ(all, (std::set<std::uint16_t> {code(9, 2, 11, 2), code(9, 2, 11, 1), code(1, 0, 1, 0)}));
}

TEST(VoiceSyllablesTest, PinyinForTheSynthesiser)
{
    struct Case
    {
        std::uint16_t code;
        const char* pinyin;
    };
    // Cases cover the spelling rules the synthesiser needs: an empty initial turns the medial into
    // y or w, the contracted finals liu and gui, ü written v after n, u after j and x, and t = 4
    // spelt as tone 5.
    for (const Case& k : std::initializer_list<Case> {
             {code(1, 0, 1, 0), "ba1"},
             {code(15, 0, 0, 3), "zhi4"},
             {code(8, 0, 0, 2), "lu3"},
             {code(7, 3, 0, 2), "nv3"},
             {code(12, 3, 9, 3), "juan4"},
             {code(0, 1, 0, 0), "yi1"},
             {code(0, 2, 12, 0), "weng1"},
             {code(0, 3, 12, 1), "yong2"},
             {code(5, 2, 12, 0), "dong1"},
             {code(8, 1, 8, 1), "liu2"},
             {code(9, 2, 6, 3), "gui4"},
             {code(3, 0, 1, 4), "ma5"},
             {code(0, 0, 13, 1), "er2"},
             {code(14, 3, 0, 0), "xu1"},
         })
        EXPECT_EQ(spktab::pinyinOf(k.code), k.pinyin) << spktab::zhuyinOf(k.code);
}

TEST(VoiceFilesTest, WrittenFilesAreFoundByTheEngine)
{
    QTemporaryDir dir;
    const std::string ndx = dir.filePath(QStringLiteral("V.NDX")).toStdString();
    const std::string wav = dir.filePath(QStringLiteral("V.WAV")).toStdString();
    std::string error;
    // Three sounds of 30, 20 and 10 bytes are written. The index then counts four records while
    // the wave file holds exactly their 60 bytes, so the extra record carries no samples.
    ASSERT_TRUE(spktab::writeVoiceFiles(ndx, wav,
                                        {{"w0@o1f", std::vector<std::uint8_t>(30, 1)},
                                         {"m0@o1f", std::vector<std::uint8_t>(20, 2)},
                                         {"m1mx4f", std::vector<std::uint8_t>(10, 3)}},
                                        error))
        << error;
    speech::VoiceIndex index;
    ASSERT_EQ(index.load(ndx), speech::VoiceIndex::LoadResult::Ok);
    EXPECT_EQ(index.count(), 4);
    const short male = index.find("m0@o1f");
    ASSERT_GE(male, 0);
    EXPECT_EQ(index.length(male), 20);
    EXPECT_EQ(index.length(index.find("w0@o1f")), 30);
    EXPECT_EQ(QFileInfo(QString::fromStdString(wav)).size(), 60);

    // Every custom sound must have an 'x' name of at most five characters and must hold samples.
    const auto custom = spktab::customSounds();
    ASSERT_FALSE(custom.empty());
    for (const auto& [name, samples] : custom) {
        EXPECT_EQ(name[0], 'x');
        EXPECT_LE(name.size(), 5u);
        EXPECT_FALSE(samples.empty());
    }
}

// Makes int(seconds * rate) samples of level · sin(2πfi/rate); rate defaults to the voice rate, so
// most tests need no resampling.
spktab::Sound sine(double frequency, double seconds, double level, int rate = spktab::VoiceRate)
{
    spktab::Sound sound;
    sound.rate = rate;
    for (int i = 0; i < int(seconds * rate); ++i)
        sound.samples.push_back(float(level * std::sin(2 * std::numbers::pi * frequency * i / rate)));
    return sound;
}

// A zero sample counts as non-negative. A tone of f Hz over d seconds gives about 2·f·d crossings,
// which is why callers divide by 2 and by the duration.
int zeroCrossings(const spktab::Sound& sound)
{
    int crossings = 0;
    for (std::size_t i = 1; i < sound.samples.size(); ++i)
        crossings += (sound.samples[i - 1] < 0) != (sound.samples[i] < 0) ? 1 : 0;
    return crossings;
}

TEST(VoiceAudioTest, TrimmingLeavesOnlyAShortMarginOfSilence)
{
    spktab::Sound sound;
    sound.samples.assign(2205, 0.0005f); // 200 ms of near silence
    const auto tone = sine(200, 0.3, 0.5);
    sound.samples.insert(sound.samples.end(), tone.samples.begin(), tone.samples.end());
    sound.samples.insert(sound.samples.end(), 2205, -0.0005f);
    // The faint padding at both ends must go, keeping the 300 ms tone (5 ms leeway for its quiet
    // edges) plus only a short margin.
    spktab::trimSilence(sound);
    const double ms = double(sound.samples.size()) * 1000.0 / spktab::VoiceRate;
    EXPECT_GE(ms, 300.0 - 5);
    EXPECT_LE(ms, 300.0 + 2 * 8 + 10);
}

TEST(VoiceAudioTest, LoudnessIsEvenedOutWithoutClipping)
{
    auto quiet = sine(300, 0.3, 0.02);
    auto loud = sine(300, 0.3, 0.9);
    // Tones of level 0.02 and 0.9 must both land within 0.3 dB of the −20 dB target as
    // voicedLevelDb measures it.
    spktab::normaliseLoudness(quiet, -20);
    spktab::normaliseLoudness(loud, -20);
    EXPECT_NEAR(spktab::voicedLevelDb(quiet), -20, 0.3);
    EXPECT_NEAR(spktab::voicedLevelDb(loud), -20, 0.3);
    // A level the peak cannot reach stops below full scale.
    auto peaky = sine(300, 0.3, 0.5);
    // Reaching 0 dB from a 0.5 peak would need the peak pushed to full scale. No 8-bit sample at 0
    // or 255 shows that the gain stops short of clipping.
    spktab::normaliseLoudness(peaky, 0);
    const auto samples = spktab::toUnsigned8(peaky);
    EXPECT_EQ(
        std::count_if(samples.begin(), samples.end(), [](std::uint8_t s) { return s == 0 || s == 255; }), 0);
}

TEST(VoiceAudioTest, ResamplingKeepsPitchAndDuration)
{
    const auto source = sine(440, 0.5, 0.5, 44100);
    // Half a second at 44100 Hz must come out within 2 samples of half the voice rate. About 440
    // crossings in 0.5 s means 440 Hz is kept.
    const auto out = spktab::resample(source, spktab::VoiceRate);
    EXPECT_NEAR(double(out.samples.size()), 0.5 * spktab::VoiceRate, 2);
    EXPECT_NEAR(zeroCrossings(out), 440, 4);
}

TEST(VoiceAudioTest, NeutralToneIsShorterAndLower)
{
    const auto first = sine(200, 0.4, 0.5);
    // The expected result is 0.6 of the source length and 2 semitones lower. Each pitch is
    // estimated from crossings over its own length and compared as 12·log2 of the ratio.
    const auto neutral = spktab::neutralFromFirstTone(first, 2.0, 0.6);
    EXPECT_NEAR(double(neutral.samples.size()), 0.6 * double(first.samples.size()), 2);
    const double firstHz = zeroCrossings(first) / 2.0 / 0.4;
    const double neutralHz
        = zeroCrossings(neutral) / 2.0 / (double(neutral.samples.size()) / spktab::VoiceRate);
    EXPECT_NEAR(12 * std::log2(neutralHz / firstHz), -2.0, 0.3);
}

TEST(VoiceBuilderTest, ASyllableWithoutAnySourceIsReportedAndTheBuildFails)
{
    QTemporaryDir dir;
    // The only folder holds an undecodable file, and the chewing tree, espeak and licence sources
    // are all absent. So the one required syllable is missing for both voices, the build fails,
    // and OKMAIN.NDX is never written.
    QDir(dir.path()).mkpath(QStringLiteral("rec/ㄅㄚ"));
    QFile bogus(dir.filePath(QStringLiteral("rec/ㄅㄚ/3.ogg")));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("not an ogg file");
    bogus.close();
    spktab::VoiceBuildOptions options;
    options.recordings = dir.filePath(QStringLiteral("rec")).toStdString();
    options.chewingTree = "/nonexistent";
    options.licenceFiles.clear();
    options.espeak.clear();
    options.outDir = dir.filePath(QStringLiteral("SPKTAB")).toStdString();
    spktab::VoiceBuildReport report;
    EXPECT_FALSE(spktab::buildVoices(options, report));
    EXPECT_EQ(report.required, 1);
    ASSERT_EQ(report.missing.size(), 2u); // both voices
    EXPECT_NE(report.missing[0].find("ㄅㄚ"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("SPKTAB/OKMAIN.NDX"))));
}

// A reading the tables hold must get a sound even when no list of syllables names it.
TEST(VoiceBuilderTest, EverySyllableTheTablesCanReadIsRequired)
{
    QTemporaryDir dir;
    // The fixture's four table files are written into a SPKTAB folder so syllablesOfTables reads
    // real table bytes.
    const std::string spktab = dir.filePath(QStringLiteral("tables/SPKTAB")).toStdString();
    std::filesystem::create_directories(spktab);
    const auto tables = tablesfixture::tableBytes();
    const std::pair<const char*, const std::vector<std::uint8_t>*> files[] = {{"S2P.TAB", &tables.s2p},
                                                                              {"B2P.TAB", &tables.b2p},
                                                                              {"CAMN.TAB", &tables.camn},
                                                                              {"ENV.TAB", &tables.env}};
    for (const auto& [name, bytes] : files) {
        std::ofstream out(spktab + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }
    std::string error;
    const auto readable = spktab::syllablesOfTables(spktab, &error);
    EXPECT_TRUE(readable.contains(tablesfixture::kRenCode)) << error;
    EXPECT_TRUE(readable.contains(tablesfixture::xingReadings()[4])) << "the fifth reading of 行";

    QDir(dir.path()).mkpath(QStringLiteral("rec/ㄅㄚ"));
    spktab::VoiceBuildOptions options;
    options.recordings = dir.filePath(QStringLiteral("rec")).toStdString();
    QFile bogus(dir.filePath(QStringLiteral("rec/ㄅㄚ/3.ogg")));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("not an ogg file");
    bogus.close();
    options.chewingTree = "/nonexistent";
    options.licenceFiles.clear();
    options.espeak.clear();
    options.tablesDir = spktab;
    options.outDir = dir.filePath(QStringLiteral("SPKTAB")).toStdString();
    spktab::VoiceBuildReport report;
    EXPECT_FALSE(spktab::buildVoices(options, report));
    // The table readings plus the folder's ㄅㄚ are all required. Each missing entry starts with the
    // voice letter and a space, then the zhuyin.
    EXPECT_EQ(report.required, int(readable.size()) + 1);
    const std::string ren = spktab::zhuyinOf(tablesfixture::kRenCode);
    for (const char* voice : {"m ", "w "})
        EXPECT_TRUE(std::any_of(report.missing.begin(), report.missing.end(),
                                [&](const std::string& m) { return m.starts_with(voice + ren); }))
            << voice << ren;

    // Tables that cannot be loaded stop the build instead of leaving their syllables out.
    options.tablesDir = dir.filePath(QStringLiteral("nowhere")).toStdString();
    // A tablesDir that does not exist must fail the build with errors recorded, not shrink the
    // required set.
    spktab::VoiceBuildReport unreadable;
    EXPECT_FALSE(spktab::buildVoices(options, unreadable));
    EXPECT_FALSE(unreadable.errors.empty());
}

} // namespace

namespace {

TEST(VoiceAudioTest, ALevelToneBentIntoTheFourthToneFalls)
{
    const auto first = sine(200, 0.4, 0.5);
    // The output's first and last quarters are compared by crossing count. Bending into t = 0 must
    // return the samples unchanged.
    const auto fourth = spktab::bendFirstToneInto(first, 3);
    const std::size_t quarter = fourth.samples.size() / 4;
    spktab::Sound head, tail;
    head.samples.assign(fourth.samples.begin(), fourth.samples.begin() + long(quarter));
    tail.samples.assign(fourth.samples.end() - long(quarter), fourth.samples.end());
    // Crossings per sample fall by a fifth (about four semitones) or more from start to end.
    EXPECT_LT(double(zeroCrossings(tail)), double(zeroCrossings(head)) * 0.8);
    EXPECT_EQ(spktab::bendFirstToneInto(first, 0).samples, first.samples);
}

} // namespace

namespace {

TEST(VoiceAudioTest, StretchingReachesTheLengthAndKeepsThePitch)
{
    // A low male pitch and a high female one, lengthened and shortened.
    for (const auto& [hz, from, to] : {std::tuple {110.0, 0.25, 0.36}, std::tuple {110.0, 0.6, 0.36},
                                       std::tuple {260.0, 0.2, 0.36}, std::tuple {260.0, 0.5, 0.2}}) {
        SCOPED_TRACE(std::to_string(hz) + " Hz, " + std::to_string(from) + " s to " + std::to_string(to));
        const auto source = sine(hz, from, 0.5);
        // The output length must be exactly int(to · VoiceRate) samples, and the pitch must stay
        // within 3 % of the source.
        const auto out = spktab::stretchTo(source, to);
        ASSERT_EQ(out.samples.size(), std::size_t(to * spktab::VoiceRate));
        EXPECT_NEAR(zeroCrossings(out) / 2.0 / to, hz, hz * 0.03);
        // Joined in phase: no window cancels another, so the level stays even throughout.
        float quietest = 1;
        // Frames are a hundredth of the voice rate. The loop skips the first frame and stops while
        // two frames still fit, so the edges are not judged; every inner frame must peak above
        // 0.45 against the source's 0.5.
        const std::size_t frame = spktab::VoiceRate / 100;
        for (std::size_t start = frame; start + 2 * frame <= out.samples.size(); start += frame) {
            float peak = 0;
            for (std::size_t i = start; i < start + frame; ++i)
                peak = std::max(peak, std::abs(out.samples[i]));
            quietest = std::min(quietest, peak);
        }
        EXPECT_GT(quietest, 0.45f);
    }
}

} // namespace

namespace {

TEST(VoiceAudioTest, SoundingFramesLeaveOutTheSilentEndsOnly)
{
    // 30 ms of silence (six 5 ms frames), 100 ms of tone, then 12 ms of silence; the frame
    // that holds the tone's last samples still sounds.
    std::vector<std::uint8_t> samples(330, 128);
    const auto tone = spktab::toUnsigned8(sine(300, 0.1, 0.5));
    samples.insert(samples.end(), tone.begin(), tone.end());
    const std::size_t toneEnd = samples.size();
    samples.insert(samples.end(), 132, 128);
    // frame is the frame size in samples, and first is 330 / 55 = 6. last rounds the tone's end up
    // to a whole frame, so the 12 ms of silence after it add no frame.
    const auto sounding = spktab::soundingFrames(samples);
    ASSERT_EQ(sounding.frame, 55u);
    EXPECT_EQ(sounding.first, 6u);
    EXPECT_EQ(sounding.last, (toneEnd + 54) / 55);
    // Silence throughout: nothing sounds.
    const auto silent = spktab::soundingFrames(std::vector<std::uint8_t>(1000, 128));
    // With no sound at all, first and last coincide and the range is empty.
    EXPECT_EQ(silent.last - silent.first, 0u);
}

} // namespace
