#include "SoundFixture.h"
#include "platform/MessageWindow.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "speech/sound/EngineSettings.h"
#include "speech/sound/winmain.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using Samples = std::vector<std::uint8_t>;

Samples run(std::uint8_t value, int count)
{
    return Samples(std::size_t(count), value);
}

Samples concat(std::initializer_list<Samples> parts)
{
    Samples all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Samples syllable(char letter, int extra = 0)
{
    return run(soundtest::recordingValue(letter), soundtest::recordingLength(letter) + extra);
}

const Samples gap = run(128, 2992);

// Speaks through the WAV-file backend with the fixture's voice files, as the test window
// drives the engine: set-up calls, textOut, polling isStop, break.
class SpeakerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { soundtest::ensureApplication(); }

    void SetUp() override
    {
        qputenv("MORVANE_HOME", dir.filePath(QStringLiteral("registry")).toUtf8());
        speech::resetEngineForTests();
        soundtest::installNotationPipeline();
        dataDir = dir.path().toStdString() + "/";
        soundtest::writeVoiceFiles(dataDir);
        speech::setPath(dataDir.c_str());
        wavPath = dataDir + "speech.wav";
        useWaveOut("file:" + wavPath + ",fast");
        messages.clear();
        speech::setMessageBoxSink([this](const QString& text, const QString&) { messages.push_back(text); });
    }

    void TearDown() override
    {
        speech::breakSpeech();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        speech::setMessageBoxSink(nullptr);
        qunsetenv("TVSPEECH_WAVEOUT");
        speech::resetEngineForTests();
        qunsetenv("MORVANE_HOME");
    }

    static void useWaveOut(const std::string& value)
    {
        qputenv("TVSPEECH_WAVEOUT", QByteArray::fromStdString(value));
    }
    Samples spoken() const { return soundtest::wavSamples(wavPath); }

    QTemporaryDir dir;
    std::string dataDir;
    std::string wavPath;
    std::vector<QString> messages;
};

TEST_F(SpeakerTest, SpeaksASentenceAndReportsTheEndThroughIsStop)
{
    EXPECT_EQ(speech::isStop(), 1);
    ASSERT_EQ(speech::textOut("abc"), 0);
    EXPECT_EQ(speech::isStop(), 0);
    EXPECT_TRUE(speech::hasSpeakingWindow());
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_FALSE(speech::hasSpeakingWindow());
    EXPECT_EQ(spoken(), concat({syllable('a'), gap, syllable('b'), gap, syllable('c'), gap}));
}

TEST_F(SpeakerTest, VoiceTypeSelectsTheRecordings)
{
    speech::setVoiceType('w');
    ASSERT_EQ(speech::textOut("d"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(spoken(), syllable('d', 1));
}

TEST_F(SpeakerTest, SpeedCutsMainRecordingsButPlaysCustomSoundsWhole)
{
    speech::setPercentOfWavLen(58);
    ASSERT_EQ(speech::textOut("ax"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    Samples custom = run(soundtest::CustomValue, soundtest::CustomLength);
    custom.back() = 128;
    // The first unit is followed by a custom sound (code 0): no gaps in this block.
    EXPECT_EQ(spoken(), concat({run(soundtest::recordingValue('a'), 580), custom}));
}

TEST_F(SpeakerTest, FortySyllablesPlayAsBlocksOfThirtyAndTen)
{
    const std::string text(40, 'e');
    ASSERT_EQ(speech::textOut(text.c_str()), 0);
    ASSERT_NE(speech::speechQueue(), nullptr);
    EXPECT_EQ(speech::speechQueue()->idx(), 30);
    EXPECT_EQ(speech::speechQueue()->max(), 40);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    Samples expected;
    for (int i = 0; i < 40; ++i)
        expected = concat({expected, syllable('e'), gap});
    EXPECT_EQ(spoken(), expected);
}

TEST_F(SpeakerTest, APauseWithoutEchoIsHeardAsSilenceOfItsLength)
{
    // Rendering into a file writes the pause at once: 400 ms with the default rest and
    // rate is a timer of (400 × 80 / 80) × 2 + 60 = 860 ms, 9481 samples at 11025 Hz.
    ASSERT_EQ(speech::textOut("a,b"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(spoken(), concat({syllable('a'), run(128, 9481), syllable('b')}));
}

TEST_F(SpeakerTest, WithEchoAPauseBecomesSilenceInsideTheBlock)
{
    speech::engine().nEcho = 3;
    ASSERT_EQ(speech::textOut(",a"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    // 3 × 90 samples in the block, and no timed pause after them.
    EXPECT_EQ(spoken().size(), 270u + 1000u);
}

TEST_F(SpeakerTest, BreakDuringAPauseEndsSpeechAtOnce)
{
    useWaveOut("file:" + wavPath); // played in real time, so the pause is waited for
    speech::engine().nRest = 200; // a pause of (400 × 230 / 80) × 2 + 60 = 2360 ms
    ASSERT_EQ(speech::textOut("a,b"), 0);
    // The caller's own timer runs inside the engine's pause loop, as the test window's does.
    bool broke = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!speech::engine().delayTm)
            return;
        watch.stop();
        speech::breakSpeech();
        broke = true;
        EXPECT_EQ(speech::isStop(), 1);
        EXPECT_FALSE(speech::engine().delayTm);
        EXPECT_FALSE(speech::hasSpeakingWindow());
    });
    watch.start(5);
    ASSERT_TRUE(soundtest::waitForStop(10000));
    EXPECT_TRUE(broke) << "the pause was never seen running";
    EXPECT_EQ(spoken(), syllable('a'));
}

TEST_F(SpeakerTest, TextsThatQueueNothingEndSpeechAtOnce)
{
    for (const char* text : {"qq", "", "7", "-!"}) {
        EXPECT_EQ(speech::textOut(text), 0) << text;
        EXPECT_EQ(speech::isStop(), 1) << text;
        EXPECT_FALSE(speech::hasSpeakingWindow()) << text;
    }
    // Units missing from the index are skipped and the rest is spoken.
    ASSERT_EQ(speech::textOut("qaq"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(spoken(), syllable('a'));
}

TEST_F(SpeakerTest, ATextQueuedWhileABlockPlaysFollowsItOnTheSameStream)
{
    ASSERT_EQ(speech::textOut("ab"), 0);
    ASSERT_EQ(speech::textOut("c"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(spoken(), concat({syllable('a'), gap, syllable('b'), gap, syllable('c')}));
}

// The test window waits for the end of speech before the next sentence: a text that
// fails must report stopped at once, and the next text must try again.
TEST_F(SpeakerTest, AFailedTextReportsStoppedAndTheNextTextTriesAgain)
{
    struct Case
    {
        const char* what;
        std::function<void()> breakIt;
        int code;
    };
    const std::vector<Case> cases = {
        {"no sound device", [] { useWaveOut("none"); }, speech::ErrDeviceId},
        {"damaged reading tables", [] { soundtest::installNotationPipeline(1); }, speech::ErrTables},
    };
    for (const Case& c : cases) {
        c.breakIt();
        EXPECT_EQ(speech::textOut("abc"), c.code) << c.what;
        EXPECT_EQ(speech::isStop(), 1) << c.what;
        speech::showLastError(c.code);
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0], speech::getAppTxt(speech::messageForError(c.code), 2)) << c.what;
        messages.clear();

        useWaveOut("file:" + wavPath + ",fast");
        soundtest::installNotationPipeline();
        std::filesystem::remove(wavPath);
        ASSERT_EQ(speech::textOut("a"), 0) << c.what;
        ASSERT_TRUE(soundtest::waitForStop(5000)) << c.what;
        EXPECT_EQ(spoken(), syllable('a')) << c.what;
    }
}

TEST_F(SpeakerTest, AChunkThatQueuesNothingLeavesTheRestOfTheTextToBeSpoken)
{
    ASSERT_EQ(speech::textOut("q;-;ab"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(spoken(), concat({syllable('a'), gap, syllable('b'), gap}));
}

TEST_F(SpeakerTest, AWindowClosedDuringAPauseLeavesNoPauseForTheNextText)
{
    useWaveOut("file:" + wavPath); // played in real time, so the pause is waited for
    speech::engine().nRest = 200; // a pause of seconds: the window is closed inside it
    ASSERT_EQ(speech::textOut("a,b"), 0);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (speech::engine().delayTm) {
            watch.stop();
            speech::deliverToSpeaker(platform::Message::Close, 0, 0);
        }
    });
    watch.start(5);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    ASSERT_FALSE(speech::engine().delayTm) << "the next pause would wait for ever";
    EXPECT_EQ(spoken(), syllable('a'));

    std::filesystem::remove(wavPath);
    useWaveOut("file:" + wavPath + ",fast");
    speech::setParam(0, 50, 0); // the next window pauses (400 × 30 / 80) × 2 + 60 = 360 ms
    ASSERT_EQ(speech::textOut("a,b"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(spoken(), concat({syllable('a'), run(128, 3969), syllable('b')}));
}

TEST_F(SpeakerTest, AnUtteranceReadsItsSettingsOnce)
{
    int reads = 0;
    speech::setEngineSettingsReader([&reads] {
        ++reads;
        return speech::readEngineSettings();
    });
    speech::setParam(0, 50, 0);
    // Two chunks, a pause, and a text appended while the first plays.
    ASSERT_EQ(speech::textOut("a,b;c"), 0);
    ASSERT_EQ(speech::textOut("d"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(speech::textOut("a"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(reads, 2) << "a new utterance reads them again";
    speech::setEngineSettingsReader(nullptr);
}

TEST_F(SpeakerTest, MissingOrDamagedVoiceFilesGiveTheirCodes)
{
    namespace fs = std::filesystem;
    const std::string spktab = dataDir + "SPKTAB/";
    struct Case
    {
        const char* what;
        std::function<void()> damage;
        int code;
    };
    const std::vector<Case> cases = {
        {"main index missing", [&] { fs::remove(spktab + "OKMAIN.NDX"); }, speech::ErrMainIndexOpen},
        {"custom index missing", [&] { fs::remove(spktab + "CUSTOM.NDX"); }, speech::ErrCustomIndexOpen},
        {"main data missing", [&] { fs::remove(spktab + "OKMAIN.WAV"); }, speech::ErrMainDataOpen},
        {"custom data missing", [&] { fs::remove(spktab + "CUSTOM.WAV"); }, speech::ErrCustomDataOpen},
        {"main data truncated", [&] { fs::resize_file(spktab + "OKMAIN.WAV", 500); },
         speech::ErrMainDataOpen},
        {"main index unsorted",
         [&] {
             std::fstream ndx(spktab + "OKMAIN.NDX", std::ios::in | std::ios::out | std::ios::binary);
             ndx.write("zzzzzz", 6);
         },
         speech::ErrIndexRead},
    };
    for (const Case& c : cases) {
        soundtest::writeVoiceFiles(dataDir);
        c.damage();
        EXPECT_EQ(speech::textOut("a"), c.code) << c.what;
        EXPECT_EQ(speech::isStop(), 1) << c.what;
        // The window stays; with the files repaired the next text loads and speaks.
        soundtest::writeVoiceFiles(dataDir);
        EXPECT_EQ(speech::textOut("a"), 0) << c.what;
        ASSERT_TRUE(soundtest::waitForStop(5000)) << c.what;
    }
}

TEST_F(SpeakerTest, ParamsAreStoredClampedAndTakeEffectWithTheNextWindow)
{
    speech::engine().nRest = 50;
    ASSERT_EQ(speech::textOut("a,b"), 0);
    speech::setParam(250, -5, 101);
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::open(platform::Hive::CurrentUser,
                                          QStringLiteral("Software\\Morvane\\TTS"),
                                          platform::RegistryKey::Access::Read, key),
              platform::RegStatus::Ok);
    for (const auto& [name, value] : {std::pair {"nrest", "200"}, {"NFREQ", "0"}, {"Necho", "100"}}) {
        platform::RegValue stored;
        ASSERT_EQ(key.queryValue(QString::fromLatin1(name), stored), platform::RegStatus::Ok) << name;
        EXPECT_EQ(stored.text, QString::fromLatin1(value)) << name;
    }
    // The running window keeps the values it was created with.
    EXPECT_EQ(speech::engine().nRest, 50);
    speech::breakSpeech();
    ASSERT_EQ(speech::textOut("a"), 0);
    EXPECT_EQ(speech::engine().nRest, 200);
    EXPECT_EQ(speech::engine().nFreq, 0);
    EXPECT_EQ(speech::engine().nEcho, 100);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    int rate = 0;
    soundtest::wavSamples(wavPath, &rate);
    EXPECT_EQ(rate, 3725);
}

TEST_F(SpeakerTest, SetUpCallsClampTheirValues)
{
    struct Case
    {
        int in;
        float volume;
    };
    for (const Case& c : {Case {0, 1.0f}, Case {-5, 1.0f}, Case {25, 10.0f}, Case {7, 7.0f}}) {
        speech::setVolume(c.in);
        EXPECT_EQ(speech::engine().volume, c.volume) << c.in;
    }
    for (const auto& [percent, fraction] : {std::pair {75, 0.75}, {-50, 0.0}, {150, 1.0}}) {
        speech::setPercentOfWavLen(percent);
        EXPECT_DOUBLE_EQ(speech::engine().percentOfWavLen, fraction) << percent;
    }
    // A length below nothing plays nothing (it used to run the block past its buffer).
    std::filesystem::remove(wavPath);
    speech::setPercentOfWavLen(-50);
    ASSERT_EQ(speech::textOut("ab"), 0);
    ASSERT_TRUE(soundtest::waitForStop(5000));
    EXPECT_EQ(spoken(), concat({gap, gap}));
    speech::setPath("/data/");
    char buffer[260];
    speech::getPath(buffer);
    EXPECT_STREQ(buffer, "/data/");
    speech::setPath("/data");
    speech::getPath(buffer);
    EXPECT_STREQ(buffer, "/data/");
}

// The settings an utterance reads, from the registry store and WIN.INI.
TEST_F(SpeakerTest, EngineSettingsComeFromTheStoreWithTheirFallbacks)
{
    const QString tts = QStringLiteral("Software\\Morvane\\TTS");
    const QString tovin = QStringLiteral("Software\\Morvane\\IME\\Tovin32");
    auto put = [](platform::Hive hive, const QString& path, const char* name, const QString& text) {
        platform::RegistryKey key;
        ASSERT_EQ(platform::RegistryKey::create(hive, path, key), platform::RegStatus::Ok);
        ASSERT_EQ(key.setString(QString::fromLatin1(name), text), platform::RegStatus::Ok);
    };
    using Snapshot = speech::EngineSettingsSnapshot;
    struct Case
    {
        const char* what;
        std::function<void()> store;
        std::function<void(const Snapshot&)> check;
    };
    const std::vector<Case> cases = {
        {"nothing stored", [] {},
         [](const Snapshot& s) {
             EXPECT_FALSE(s.maxWidx);
             EXPECT_FALSE(s.codePage);
             EXPECT_EQ(s.directory32, "");
         }},
        {"numbers as atoi reads them",
         [&] {
             put(platform::Hive::CurrentUser, tts, "MAXWIDX", QStringLiteral(" 500x"));
             put(platform::Hive::CurrentUser, tovin, "DCodePg", QStringLiteral("1"));
             put(platform::Hive::CurrentUser, tts, "nRest", QStringLiteral("-7"));
         },
         [](const Snapshot& s) {
             EXPECT_EQ(s.maxWidx, 500);
             EXPECT_EQ(s.codePage, 1);
             EXPECT_EQ(s.nRest, -7);
         }},
        {"empty and over-long values count as missing",
         [&] {
             put(platform::Hive::CurrentUser, tts, "MAXWIDX", QString());
             put(platform::Hive::CurrentUser, tovin, "DCodePg", QString(41, QLatin1Char('1')));
         },
         [](const Snapshot& s) {
             EXPECT_FALSE(s.maxWidx);
             EXPECT_FALSE(s.codePage);
         }},
        {"Directory32 from WIN.INI when the machine key has none",
         [] {
             ASSERT_TRUE(
                 platform::writeProfileString(platform::winIniPath(), "TOVIN", "Directory32", "/ini/dir"));
         },
         [](const Snapshot& s) { EXPECT_EQ(s.directory32, "/ini/dir"); }},
        {"Directory32 of the machine key first",
         [&] { put(platform::Hive::LocalMachine, tovin, "Directory32", QStringLiteral("/hklm/dir")); },
         [](const Snapshot& s) { EXPECT_EQ(s.directory32, "/hklm/dir"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.store();
        c.check(speech::readEngineSettings());
    }
    // What the engine makes of them: the queue size, and the data directory without a path.
    speech::resetEngineForTests();
    EXPECT_EQ(speech::getExePath(), "/hklm/dir/");
}

TEST_F(SpeakerTest, StopEndsARunningPauseAndSpeechGoesOn)
{
    useWaveOut("file:" + wavPath); // played in real time, so the pause is waited for
    speech::engine().nRest = 200;
    ASSERT_EQ(speech::textOut("a,b"), 0);
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!speech::engine().delayTm)
            return;
        watch.stop();
        speech::stop();
        stopped = true;
        EXPECT_FALSE(speech::engine().delayTm) << "the pause goes on";
        EXPECT_EQ(speech::isStop(), 0) << "speech must go on";
    });
    watch.start(5);
    ASSERT_TRUE(soundtest::waitForStop(10000));
    ASSERT_TRUE(stopped);
    const Samples all = spoken();
    ASSERT_GT(all.size(), 2100u);
    EXPECT_EQ(Samples(all.begin(), all.begin() + 1000), syllable('a'));
    EXPECT_EQ(Samples(all.end() - 1100, all.end()), syllable('b'));
}

TEST_F(SpeakerTest, TheNumeralModeReachesTheConversion)
{
    std::vector<long> seen;
    speech::SpeechPipeline pipeline = speech::speechPipeline();
    pipeline.convertChunk = [&seen](std::string&, std::uint8_t*, int, long voiceOfNum2) {
        seen.push_back(voiceOfNum2);
        return 0;
    };
    speech::setSpeechPipeline(pipeline);
    for (long mode : {2L, 1L}) {
        speech::setProunceNumber2(mode);
        ASSERT_EQ(speech::textOut("a"), 0);
    }
    EXPECT_EQ(seen, (std::vector<long> {2, 1}));
}

} // namespace
