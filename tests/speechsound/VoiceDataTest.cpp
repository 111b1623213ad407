/*
 * Tests the engine's sound-side pieces: VoiceIndex parsing of ten-byte records, key names built
 * from packed syllable codes, 8-bit volume and echo effects, gap, pause and sample-rate timing,
 * error messages routed through a replaceable message-box sink, the mapping of wave device results
 * to error codes, and the byte layout of the TvWavData queue block. indexBytes builds index files
 * by hand, so each load rule is checked on exact input.
 */
#include "SoundFixture.h"
#include "platform/WaveOut.h"
#include "speech/sound/VoiceIndex.h"
#include "speech/sound/winmain.h"

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Each record is ten bytes: the key, cut or zero-padded to six, then the 32-bit offset copied in
// host byte order.
std::vector<std::uint8_t> indexBytes(const std::vector<std::pair<std::string, std::int32_t>>& records)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& [key, offset] : records) {
        std::uint8_t record[10] = {};
        std::memcpy(record, key.data(), std::min<std::size_t>(key.size(), 6));
        std::memcpy(record + 6, &offset, 4);
        bytes.insert(bytes.end(), record, record + 10);
    }
    return bytes;
}

// A record's length is the next offset minus its own: record 1 at 10, followed by 30, gives 20.
// "xdin" is not found although it prefixes "xding", because whole six-byte keys are compared.
TEST(VoiceIndexTest, FindsEveryKeyBySixByteComparison)
{
    speech::VoiceIndex index;
    ASSERT_EQ(index.assign(
                  indexBytes({{"m0@o1f", 0}, {"m1mx4f", 10}, {"w0@o1f", 30}, {"xding", 35}, {"xdong", 90}})),
              speech::VoiceIndex::LoadResult::Ok);
    ASSERT_EQ(index.count(), 5);
    for (short r = 0; r < index.count(); ++r)
        EXPECT_EQ(index.find(index.name(r)), r) << index.name(r);
    EXPECT_EQ(index.find("m0@o2f"), speech::VoiceIndex::NotFound);
    EXPECT_EQ(index.find("xdin"), speech::VoiceIndex::NotFound);
    EXPECT_EQ(index.find(""), speech::VoiceIndex::NotFound);
    EXPECT_EQ(index.length(1), 20);
    EXPECT_EQ(index.length(4), 0); // the last record only closes the one before it
}

TEST(VoiceIndexTest, DamagedIndexesAreRefused)
{
    using R = speech::VoiceIndex::LoadResult;
    speech::VoiceIndex index;
    // Keys must ascend, offsets may not decrease and none may be negative. After a refusal the
    // index holds no records.
    EXPECT_EQ(index.assign(indexBytes({{"mb", 0}, {"ma", 10}})), R::CannotRead) << "unsorted";
    EXPECT_EQ(index.assign(indexBytes({{"ma", 10}, {"mb", 5}})), R::CannotRead) << "offset goes back";
    EXPECT_EQ(index.assign(indexBytes({{"ma", -1}})), R::CannotRead) << "negative offset";
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(index.load("/nonexistent/OKMAIN.NDX"), R::CannotOpen);

    // A remainder shorter than a record is ignored.
    auto bytes = indexBytes({{"ma", 0}, {"mb", 4}});
    // Eleven bytes make two whole records plus one stray byte, which is dropped.
    bytes.push_back(0x41);
    EXPECT_EQ(index.assign(bytes), R::Ok);
    EXPECT_EQ(index.count(), 2);
}

TEST(VoiceNameTest, KeysFollowTheFieldsOfTheCode)
{
    struct Case
    {
        unsigned c, b, m, t;
        const char* key;
    };
    // A key has one character each for c, b and m, a tone digit, then 'f'. A zero field gives '@',
    // and t = 0, 2, 3, 4 gives '1', '3', '4', '0'.
    for (const Case& k : std::initializer_list<Case> {
             {1, 0, 1, 0, "0@o1f"},
             {0, 0, 13, 4, "@@#0f"},
             {11, 1, 12, 3, "alz4f"},
             {21, 3, 4, 1, "knr2f"},
             {10, 2, 0, 2, "9m@3f"},
         }) {
        const auto code = std::uint16_t((k.c << 9) | (k.b << 7) | (k.m << 3) | k.t);
        EXPECT_EQ(speech::getVoiceName(code), k.key);
    }
    // Fields out of range never produce a key of a recording.
    EXPECT_EQ(speech::getVoiceName(std::uint16_t((30 << 9) | 7))[0], '?');
}

TEST(BlockEffectsTest, VolumeScalesTheDeviationFromSilence)
{
    std::vector<std::uint8_t> samples = {128, 228, 28, 255, 0};
    auto loud = samples;
    // Volume 10 leaves samples unchanged. At volume 1 the deviation from 128 shrinks to a tenth,
    // rounded down: +100 gives 138, +127 gives 140 and −128 gives 115.
    speech::volumeWavBuff(loud.data(), loud.size(), 10.0f);
    EXPECT_EQ(loud, samples);
    auto quiet = samples;
    speech::volumeWavBuff(quiet.data(), quiet.size(), 1.0f);
    EXPECT_EQ(quiet, (std::vector<std::uint8_t> {128, 138, 118, 140, 115}));
}

TEST(BlockEffectsTest, EchoRepeatsAnImpulseAtItsDelays)
{
    const int nEcho = 2;
    const std::size_t d = 60;
    std::vector<std::uint8_t> samples(4 * d + 10, 128);
    samples[0] = 228;
    // With two echoes, the 100-step impulse drops to 77 (205) and repeats every 60 samples as +15,
    // +7 and +3. Nothing reaches the fourth delay or the neighbouring samples.
    speech::echoWavBuff(samples.data(), samples.size(), nEcho);
    EXPECT_EQ(samples[0], 205);
    EXPECT_EQ(samples[d], 143);
    EXPECT_EQ(samples[2 * d], 135);
    EXPECT_EQ(samples[3 * d], 131);
    EXPECT_EQ(samples[1], 128);
    EXPECT_EQ(samples[4 * d], 128);
}

TEST(BlockTimingTest, GapsAfterSyllables)
{
    const std::uint16_t syllable = 0x0208;
    // Expected gaps come in multiples of 176 (2992 is 17 · 176). Zero is expected when the fifth
    // argument is 0 and the third flag is false, when the first flag is set, and for codes 0x2E00
    // and 0.
    EXPECT_EQ(speech::delayGap(syllable, false, false, 50, 50), 2992);
    EXPECT_EQ(speech::delayGap(syllable, false, false, 50, 0), 0);
    EXPECT_EQ(speech::delayGap(syllable, false, true, 50, 0), 2992);
    EXPECT_EQ(speech::delayGap(syllable, true, true, 50, 50), 0);
    EXPECT_EQ(speech::delayGap(0x2E00, false, true, 50, 50), 0);
    EXPECT_EQ(speech::delayGap(0, false, true, 50, 50), 0);
    EXPECT_EQ(speech::delayGap(syllable, false, false, 0, 100), (23 + 35) * 100 / 100 * 176);
}

TEST(BlockTimingTest, PausesAndRates)
{
    // Tone records of pause units: no length given, the identity record (num 1), and 8 (。).
    const std::uint8_t none[6] = {0x11, 0, 0x00, 0, 0x11, 0};
    const std::uint8_t identity[6] = {0x11, 0, 0x11, 0, 0x11, 0};
    const std::uint8_t period[6] = {0x11, 0, 0x18, 0, 0x11, 0};
    // Only the third byte of each record differs. Its values 0x00, 0x11 and 0x18 are expected to
    // give pauses of 220, 260 and 1660 ms at 50/50.
    EXPECT_EQ(speech::pauseMilliseconds(none, 50, 50), 220);
    EXPECT_EQ(speech::pauseMilliseconds(identity, 50, 50), 260);
    EXPECT_EQ(speech::pauseMilliseconds(period, 50, 50), 800 * 2 + 60);
    EXPECT_EQ(speech::pauseMilliseconds(none, 0, 0), (80 + 80 * 100 / 150) * 30 / 80 * 2 + 60);
    // The rate grows linearly, 146 Hz per step: 3725 + 50 · 146 = 11025.
    EXPECT_EQ(speech::sampleRate(0), 3725);
    EXPECT_EQ(speech::sampleRate(50), 11025);
    EXPECT_EQ(speech::sampleRate(100), 18325);
}

TEST(MessageTableTest, EveryErrorCodeShowsItsMessageAndOthersNothing)
{
    std::vector<std::pair<QString, QString>> shown;
    // The sink collects text and title instead of opening a dialog. The test resets it to nullptr
    // and codePg to 2 at the end, so other tests see the defaults.
    speech::setMessageBoxSink(
        [&](const QString& text, const QString& title) { shown.emplace_back(text, title); });
    struct Case
    {
        int code;
        int codePage;
        const char* text; // nullptr: nothing is shown
    };
    // −30 shows a different message on code page 1 than on code page 2. The listed unknown codes
    // show nothing.
    const Case cases[] = {
        {-10, 2, "無法建立主控程式！"},
        {-11, 2, "記憶體不足"},
        {-20, 2, "無法開啟語音索引檔"},
        {-21, 2, "無法配置語音索引記憶體"},
        {-22, 2, "讀取語音索引記錄失敗"},
        {-23, 2, "無法開啟語音資料檔"},
        {-24, 2, "無法配置語音資料記憶體"},
        {-25, 2, "讀取語音資料記錄失敗"},
        {-30, 2, "不合法的指定設備資源 ID 值"},
        {-30, 1, "您的音效卡未安裝或安裝不完全"},
        {-31, 1, "指定的設備資源正在使用中"},
        {-32, 2, "無法鎖定記憶體"},
        {-33, 2, "無法開啟不明之設備資源"},
        {-34, 2, "無法開啟語音設備資源"},
        {-40, 2, "Tovin語音模組啟動失敗"},
        {-41, 2, "來源檔案開啟失敗"},
        {-43, 2, nullptr},
        {-44, 2, nullptr},
        {0, 2, nullptr},
        {-12, 1, nullptr},
        {5, 2, nullptr},
    };
    for (const Case& c : cases) {
        shown.clear();
        speech::engine().codePg = c.codePage;
        speech::showLastError(c.code);
        if (!c.text) {
            EXPECT_TRUE(shown.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << c.code;
        EXPECT_EQ(shown[0].first, QString::fromUtf8(c.text)) << c.code;
        EXPECT_EQ(shown[0].second, QStringLiteral("Tovin聲音模組")) << c.code;
    }
    EXPECT_EQ(speech::getAppTxt(214, 1), QStringLiteral("目的檔案建立失敗"));
    EXPECT_TRUE(speech::getAppTxt(999, 2).isEmpty());
    speech::engine().codePg = 2;
    speech::setMessageBoxSink(nullptr);
}

TEST(DeviceErrorTest, EveryDeviceResultHasItsErrorCode)
{
    // Results without their own code (general error, invalid handle, still playing) all map to
    // ErrDeviceOther.
    const std::pair<unsigned, int> cases[] = {
        {platform::WaveBadDeviceId, speech::ErrDeviceId},
        {platform::WaveAllocated, speech::ErrDeviceAllocated},
        {platform::WaveNoMemory, speech::ErrDeviceMemory},
        {platform::WaveBadFormat, speech::ErrDeviceFormat},
        {platform::WaveError, speech::ErrDeviceOther},
        {platform::WaveInvalidHandle, speech::ErrDeviceOther},
        {platform::WaveStillPlaying, speech::ErrDeviceOther},
        {platform::WaveOk, speech::ErrNone},
    };
    for (const auto& [result, code] : cases)
        EXPECT_EQ(speech::deviceError(result), code) << result;
}

TEST(QueueLayoutTest, ArraysSitAtTheirOffsetsInOneBlock)
{
    // Ten slots make a 48-byte header plus 24 bytes per slot. Byte 0 holds max, and the two-byte
    // index array starts at 48 + 2·10, so slot 3 is at 74. Custom entries start at 48 + 14·10 with
    // four bytes each, and tone records start at 48 + 18·10 with six bytes each.
    speech::TvWavData q(10);
    EXPECT_EQ(q.block().size(), 48u + 24u * 10u);
    q.setMax(7);
    q.setIndex(3, -2);
    q.setCustom(9, 1);
    const std::uint8_t tone[6] = {1, 2, 3, 4, 5, 6};
    q.setSTone(9, tone);
    const auto& b = q.block();
    EXPECT_EQ(b[0], 7);
    std::int16_t index;
    std::memcpy(&index, b.data() + 48 + 2 * 10 + 2 * 3, 2);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(b[48 + 14 * 10 + 4 * 9], 1);
    EXPECT_EQ(b[48 + 18 * 10 + 6 * 9 + 5], 6);
    EXPECT_EQ(b.size(), 48u + 18u * 10u + 6u * 10u);
}

} // namespace
