// The engine as the test window drives it: the library loaded by name, the set-up calls,
// _TVVOC_textOut for each sentence, polling _TVVOC_isStop from the caller's own timer,
// _TVVOC_break; with small reading tables and voices and the WAV-file backend.

#include "../speech/TablesFixture.h"
#include "SoundFixture.h"
#include "speech/sound/winmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using namespace tablesfixture;

struct Api
{
    int (*isStop)();
    void (*showLastError)(int);
    void (*setVolume)(int);
    void (*setParam)(int, int, int);
    void (*setPath)(char*);
    int (*textOut)(char*);
    void (*setPercentOfWavLen)(int);
    void (*setVoiceType)(char);
    void (*breakSpeech)();
    // Exports the test window does not bind.
    int (*bcodeOut)(unsigned short);
    void (*stop)();
    void (*getPath)(char*);
    void (*setProunceNumber2)(long);
    int (*text2pcode14)(char*, int*);
    int (*text2ph)(char*, char*);
};

void* g_library = nullptr;
Api g_api {};

template<typename F> void bind(F& f, const char* name)
{
    f = reinterpret_cast<F>(dlsym(g_library, name));
    ASSERT_NE(f, nullptr) << name;
}

// Samples of each syllable's recording: value and length differ per syllable and voice.
struct Voice
{
    std::uint16_t code;
    std::uint8_t value;
    int length;
};
const std::vector<Voice>& voices()
{
    static const std::vector<Voice> v = {{kYinCode, 140, 900},
                                         {xingReadings()[0], 150, 1000},
                                         {xingReadings()[1], 160, 1100},
                                         {kRenCode, 170, 1200}};
    return v;
}

class ApiFlowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        soundtest::ensureApplication();
        g_library = dlopen(VELLORA_BIN_DIR "/libtvspeech.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(g_library, nullptr) << dlerror();
        bind(g_api.isStop, "_TVVOC_isStop");
        bind(g_api.showLastError, "_TVVOC_showLastError");
        bind(g_api.setVolume, "_TVVOC_setVolume");
        bind(g_api.setParam, "_TVVOC_setParam");
        bind(g_api.setPath, "_TVVOC_setPath");
        bind(g_api.textOut, "_TVVOC_textOut");
        bind(g_api.setPercentOfWavLen, "_TVVOC_setPercentOfWavLen");
        bind(g_api.setVoiceType, "_TVVOC_setVoiceType");
        bind(g_api.breakSpeech, "_TVVOC_break");
        bind(g_api.bcodeOut, "_TVVOC_bcodeOut");
        bind(g_api.stop, "_TVVOC_stop");
        bind(g_api.getPath, "_TVVOC_getPath");
        bind(g_api.setProunceNumber2, "_TVVOC_setProunceNumber2");
        bind(g_api.text2pcode14, "_TVVOC_text2pcode14");
        bind(g_api.text2ph, "_TVVOC_text2ph");
    }
    static void TearDownTestSuite()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (g_library)
            dlclose(g_library);
    }

    void SetUp() override
    {
        qputenv("MORVANE_HOME", dir.filePath(QStringLiteral("registry")).toUtf8());
        data = dir.path().toStdString() + "/";
        std::filesystem::create_directories(data + "SPKTAB");
        const auto tables = tableBytes();
        writeFile("S2P.TAB", tables.s2p);
        writeFile("B2P.TAB", tables.b2p);
        writeFile("CAMN.TAB", tables.camn);
        writeFile("ENV.TAB", tables.env);
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> recordings;
        for (const Voice& v : voices()) {
            recordings.emplace_back("m" + speech::getVoiceName(v.code),
                                    std::vector<std::uint8_t>(std::size_t(v.length), v.value));
            recordings.emplace_back("w" + speech::getVoiceName(v.code),
                                    std::vector<std::uint8_t>(std::size_t(v.length + 1), v.value));
        }
        soundtest::writeVoicePair(data + "SPKTAB/OKMAIN.NDX", data + "SPKTAB/OKMAIN.WAV", recordings);
        soundtest::writeVoicePair(data + "SPKTAB/CUSTOM.NDX", data + "SPKTAB/CUSTOM.WAV",
                                  {{"xding", std::vector<std::uint8_t>(100, 60)}});
        wav = data + "speech.wav";
        qputenv("TVSPEECH_WAVEOUT", QByteArray::fromStdString("file:" + wav + ",fast"));

        // Once after loading, then before each run, as the test window does.
        g_api.setPath(data.data());
        g_api.setVolume(10);
        g_api.setVoiceType('m');
        g_api.setParam(0, 50, 0);
        g_api.setPercentOfWavLen(100);
    }

    void TearDown() override
    {
        g_api.breakSpeech();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("TVSPEECH_WAVEOUT");
        qunsetenv("MORVANE_HOME");
    }

    void writeFile(const char* name, const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream f(data + "SPKTAB/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The test window's loop: a 500 ms timer polls isStop (here 50 ms, to keep tests short).
    bool pollUntilStopped(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        bool stopped = false;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { stopped = (g_api.isStop() & 0xFF) != 0; });
        tick.start(50);
        while (!stopped && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return stopped;
    }

    std::vector<std::uint8_t> spoken() const { return soundtest::wavSamples(wav); }

    QTemporaryDir dir;
    std::string data;
    std::string wav;
};

std::vector<std::uint8_t> recording(int index, int extra = 0)
{
    const Voice& v = voices()[std::size_t(index)];
    return std::vector<std::uint8_t>(std::size_t(v.length + extra), v.value);
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& all, std::size_t from, std::size_t count)
{
    if (from + count > all.size())
        return {};
    return {all.begin() + long(from), all.begin() + long(from + count)};
}

TEST_F(ApiFlowTest, ASentenceIsReadWordByWordAndTheEndIsSeenByPolling)
{
    char text[] = "\xbb\xc8\xa6\xe6\xa4\x48"; // 銀行人 → ㄧㄣˊ ㄏㄤˊ ㄖㄣˊ (the word 銀行人)
    EXPECT_EQ(g_api.isStop(), 1);
    ASSERT_EQ(g_api.textOut(text), 0);
    EXPECT_EQ(g_api.isStop(), 0);
    ASSERT_TRUE(pollUntilStopped(5000));
    // Rest 0: no gaps between the syllables, only the fixed one after the block's last.
    const auto all = spoken();
    ASSERT_EQ(all.size(), 900u + 1100u + 1200u + 2992u);
    EXPECT_EQ(slice(all, 0, 900), recording(0));
    EXPECT_EQ(slice(all, 900, 1100), recording(2));
    EXPECT_EQ(slice(all, 2000, 1200), recording(3));
}

TEST_F(ApiFlowTest, ABreakAfterTheFirstChunkEndsSpeechAtOnce)
{
    // Played in real time, with the longest pauses (about 2.4 s for a comma): the break
    // comes from the caller's tick once the first chunk has gone out.
    qputenv("TVSPEECH_WAVEOUT", QByteArray::fromStdString("file:" + wav));
    g_api.setParam(200, 50, 0);
    char text[] = "\xa6\xe6\xa4\x48\xa1\x41\xbb\xc8\xa6\xe6"; // 行人，銀行
    const std::size_t gap = 35 * 200 / 100 * 176;
    const std::size_t firstChunk = 1000u + gap + 1200u + gap;
    ASSERT_EQ(g_api.textOut(text), 0);
    bool broke = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (broke || spoken().size() < firstChunk)
            return;
        g_api.breakSpeech();
        broke = true;
        EXPECT_EQ(g_api.isStop(), 1) << "speech goes on after the break";
    });
    tick.start(20);
    ASSERT_TRUE(pollUntilStopped(10000));
    ASSERT_TRUE(broke);
    // Only the first chunk was heard, each syllable followed by the gap of rest 200.
    const auto all = spoken();
    ASSERT_EQ(all.size(), firstChunk);
    EXPECT_EQ(slice(all, 0, 1000), recording(1));
    EXPECT_EQ(slice(all, 1000 + gap, 1200), recording(3));
}

TEST_F(ApiFlowTest, TextsWithoutSoundEndAtOnce)
{
    for (const char* sample :
         {"\xb4\xfa\xb8\xd5" /* 測試: no reading in the small tables */, "7", "", "\xa1\x43"}) {
        std::string text = sample;
        EXPECT_EQ(g_api.textOut(text.data()), 0) << sample;
        EXPECT_EQ(g_api.isStop(), 1) << sample;
    }
}

TEST_F(ApiFlowTest, NoSoundDeviceGivesTheDeviceCodeWithoutHanging)
{
    qputenv("TVSPEECH_WAVEOUT", "none");
    char text[] = "\xa6\xe6\xa4\x48"; // 行人
    EXPECT_EQ(g_api.textOut(text), -30);
    // The test window waits for the end before the next sentence: it must come at once.
    EXPECT_EQ(g_api.isStop(), 1);
}

TEST_F(ApiFlowTest, MissingTablesGiveTheirCodeAndTheNextTextTriesAgain)
{
    const auto s2p = data + "SPKTAB/S2P.TAB";
    std::filesystem::rename(s2p, s2p + ".away");
    char text[] = "\xa6\xe6\xa4\x48"; // 行人
    EXPECT_EQ(g_api.textOut(text), -40);
    EXPECT_EQ(g_api.isStop(), 1);
    std::filesystem::rename(s2p + ".away", s2p);
    EXPECT_EQ(g_api.textOut(text), 0);
    ASSERT_TRUE(pollUntilStopped(5000));
    EXPECT_EQ(spoken().size(), 1000u + 1200u + 2992u);
}

TEST_F(ApiFlowTest, ConvertingWithoutSpeakingGivesCodesAndZhuyin)
{
    const std::uint16_t hang = xingReadings()[1];
    struct Case
    {
        const char* text;
        int count;
        std::vector<int> codes;
        const char* zhuyin; // Big5
    };
    const Case cases[] = {
        {"\xbb\xc8\xa6\xe6\xa4\x48",
         3,
         {kYinCode, hang, kRenCode}, // 銀行人
         "\xa3\xb8\xa3\xb4\xa3\xbd \xa3\x7e\xa3\xb5\xa3\xbd \xa3\xa6\xa3\xb4\xa3\xbd "},
        {"\xa4\x48", 1, {kRenCode}, "\xa3\xa6\xa3\xb4\xa3\xbd "}, // 人
        {"", -1, {}, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::vector<int> codes(128, -5);
        ASSERT_EQ(g_api.text2pcode14(text.data(), codes.data()), c.count) << c.text;
        codes.resize(std::size_t(std::max(c.count, 0)));
        EXPECT_EQ(codes, c.codes) << c.text;
        std::vector<char> zhuyin(128 * 16, '\x7f');
        ASSERT_EQ(g_api.text2ph(text.data(), zhuyin.data()), c.count) << c.text;
        if (c.count > 0) {
            EXPECT_STREQ(zhuyin.data(), c.zhuyin) << c.text;
        }
    }
    // Without tables there is nothing to convert with.
    const auto s2p = data + "SPKTAB/S2P.TAB";
    std::filesystem::rename(s2p, s2p + ".away");
    char text[] = "\xa4\x48";
    int codes[128];
    EXPECT_EQ(g_api.text2pcode14(text, codes), 0);
    std::filesystem::rename(s2p + ".away", s2p);
}

TEST_F(ApiFlowTest, OneCharacterByCodeAndThePathInUse)
{
    // 人 is A4 48: the low-order byte of the value comes first.
    ASSERT_EQ(g_api.bcodeOut(0x48A4), 0);
    ASSERT_TRUE(pollUntilStopped(5000));
    EXPECT_EQ(spoken(), recording(3));

    char path[260];
    g_api.getPath(path);
    EXPECT_EQ(std::string(path), data);
    // A stop while nothing speaks finds no window and leaves the next text alone.
    g_api.stop();
    std::filesystem::remove(wav);
    ASSERT_EQ(g_api.bcodeOut(0x48A4), 0);
    ASSERT_TRUE(pollUntilStopped(5000));
    EXPECT_EQ(spoken(), recording(3));
}

} // namespace
