/*
 * Tests the platform message windows and the file backend of the wave output. A MessageWindow is
 * created under a class name with a handler that is called for each message. send calls the
 * handler at once, while post and timers deliver messages through QCoreApplication's event loop.
 * WaveOut picks its backend from the TVSPEECH_WAVEOUT variable. The file backend appends each
 * written block to a WAV file and reports the block's end by posting WaveOutDone to the window, so
 * closing and unpreparing only succeed once the loop has delivered it.
 */
#include "platform/MessageWindow.h"

#include "SoundFixture.h"
#include "platform/Clock.h"
#include "platform/WaveOut.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using platform::Message;
using platform::MessageWindow;

namespace {

// One record per handler call, in the order the handler saw them.
struct Seen
{
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// The handler appends to seen by reference, so seen must outlive the window. It returns 7, which
// lets a test tell a send's result from a default.
QPointer<MessageWindow> recordingWindow(const QString& name, std::vector<Seen>& seen)
{
    return MessageWindow::create(name, QStringLiteral("test"),
                                 [&seen](MessageWindow&, unsigned m, std::uintptr_t w, std::intptr_t l) {
                                     seen.push_back({m, w, l});
                                     return std::intptr_t(7);
                                 });
}

class MessageWindowTest : public ::testing::Test
{
protected:
    // Posted messages and timers need the application's event loop, so the application is created
    // once for the suite.
    static void SetUpTestSuite() { soundtest::ensureApplication(); }
};

TEST_F(MessageWindowTest, FoundByClassNameUntilDestroyed)
{
    std::vector<Seen> seen;
    auto window = recordingWindow(QStringLiteral("FindMe"), seen);
    ASSERT_TRUE(window);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, Message::Create);
    EXPECT_EQ(MessageWindow::find(QStringLiteral("FindMe")), window);
    EXPECT_FALSE(MessageWindow::find(QStringLiteral("Other")));

    // destroy delivers Destroy at once and takes the name out of find's reach. The object itself
    // is only deleted when deferred deletions run, which is when the QPointer becomes null.
    window->destroy();
    EXPECT_EQ(seen.back().message, Message::Destroy);
    EXPECT_FALSE(MessageWindow::find(QStringLiteral("FindMe")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(MessageWindowTest, SentMessagesRunAtOncePostedOnesFromTheLoopInOrder)
{
    std::vector<Seen> seen;
    auto window = recordingWindow(QStringLiteral("Order"), seen);
    // Drops the Create record that creation itself produced.
    seen.clear();
    window->post(Message::Command, 1, 10);
    window->post(Message::Command, 2, 20);
    // The sent message is handled before the two posted ones. After processEvents, seen[1] and
    // seen[2] are the posts in the order they were made.
    EXPECT_EQ(window->send(Message::User, 3, 30), 7);
    ASSERT_EQ(seen.size(), 1u);
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].wParam, 1u);
    EXPECT_EQ(seen[2].lParam, 20);

    // Messages still queued when the window goes are dropped with it.
    window->post(Message::Command, 4);
    window->destroy();
    seen.clear();
    // The message posted just before destroy never reaches the handler.
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.empty());
}

TEST_F(MessageWindowTest, WaitingForATimerSleepsInsteadOfSpinning)
{
    std::vector<Seen> seen;
    auto window = recordingWindow(QStringLiteral("Timer"), seen);
    // Timer id 2 fires after 300 ms and arrives as Message::Timer.
    window->setTimer(2, 300);
    // Each wait sleeps until an event arrives: a loop that spun would come round
    // thousands of times before the timer fires.
    int rounds = 0;
    while (
        std::none_of(seen.begin(), seen.end(), [](const Seen& s) { return s.message == Message::Timer; })) {
        ASSERT_TRUE(platform::waitAndDispatchMessages());
        ++rounds;
    }
    // Fewer than 20 rounds means each waitAndDispatchMessages call blocked until an event arrived.
    EXPECT_LT(rounds, 20) << "the wait did not sleep";
    window->killTimer(2);
    window->destroy();
}

// Points the file backend at a temporary out.wav. The ",fast" mode renders offline instead of in
// real time.
class WaveOutFileTest : public MessageWindowTest
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("out.wav")).toStdString();
        qputenv("TVSPEECH_WAVEOUT", QByteArray("file:") + path.c_str() + ",fast");
    }
    void TearDown() override { qunsetenv("TVSPEECH_WAVEOUT"); }
    QTemporaryDir dir;
    std::string path;
};

TEST_F(WaveOutFileTest, WrittenBlockLandsInTheFileAndItsEndIsPostedToTheWindow)
{
    std::vector<Seen> seen;
    auto window = recordingWindow(QStringLiteral("Wave"), seen);
    std::unique_ptr<platform::WaveOut> device;
    ASSERT_EQ(platform::WaveOut::open(device, platform::WaveFormat {}, window), platform::WaveOk);
    const std::vector<char> block(500, char(200));
    platform::WaveHeader header;
    header.data = block.data();
    header.bufferLength = 500;
    // A header must be prepared before it can be written.
    EXPECT_EQ(device->write(header), platform::WaveUnprepared);
    ASSERT_EQ(device->prepareHeader(header), platform::WaveOk);
    ASSERT_EQ(device->write(header), platform::WaveOk);
    // While the block is pending, both unprepare and close refuse with WaveStillPlaying. After the
    // loop delivers WaveOutDone, with the header's address as lParam, the header is flagged done
    // and both succeed.
    EXPECT_EQ(device->unprepareHeader(header), platform::WaveStillPlaying);
    EXPECT_EQ(device->close(), platform::WaveStillPlaying);

    seen.clear();
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, Message::WaveOutDone);
    EXPECT_EQ(seen[0].lParam, reinterpret_cast<std::intptr_t>(&header));
    EXPECT_TRUE(header.flags & platform::WaveHeaderDone);
    EXPECT_EQ(device->unprepareHeader(header), platform::WaveOk);
    EXPECT_EQ(device->close(), platform::WaveOk);

    int rate = 0;
    const auto samples = soundtest::wavSamples(path, &rate);
    // The default WaveFormat writes an 11025 Hz file.
    EXPECT_EQ(rate, 11025);
    EXPECT_EQ(samples, std::vector<std::uint8_t>(500, 200));
    window->destroy();
}

TEST_F(WaveOutFileTest, ResetDropsTheBlockWithoutANotice)
{
    std::vector<Seen> seen;
    auto window = recordingWindow(QStringLiteral("Reset"), seen);
    std::unique_ptr<platform::WaveOut> device;
    ASSERT_EQ(platform::WaveOut::open(device, platform::WaveFormat {}, window), platform::WaveOk);
    const std::vector<char> block(100, char(128));
    platform::WaveHeader header;
    header.data = block.data();
    header.bufferLength = 100;
    ASSERT_EQ(device->prepareHeader(header), platform::WaveOk);
    ASSERT_EQ(device->write(header), platform::WaveOk);
    // reset drops the pending block: no WaveOutDone is posted, and close succeeds at once.
    EXPECT_EQ(device->reset(), platform::WaveOk);
    EXPECT_EQ(device->close(), platform::WaveOk);
    seen.clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.empty());
    window->destroy();
}

// Played in real time, the time the device stays closed is heard as silence; rendered
// offline, no time passes and a pause is written by renderSilence().
TEST_F(WaveOutFileTest, SilenceBetweenStreamsFollowsTheClockOrTheRenderedPause)
{
    platform::FakeClock clock;
    platform::setClock(&clock);
    // The guard puts the real clock back even when an ASSERT ends the test early.
    const auto restoreClock = qScopeGuard([] { platform::setClock(nullptr); });
    struct Case
    {
        const char* mode;
        bool offline;
        std::size_t silence;
    };
    // Real time: the device stays closed for 200 ms on the fake clock, which is 11025 × 0.2 = 2205
    // samples of silence, and renderSilence adds none. Offline: the clock is ignored and
    // renderSilence(100) writes 11025 × 0.1 = 1102 samples, with the half dropped.
    for (const Case& c : {Case {"", false, 2205u}, Case {",fast", true, 1102u}}) {
        qputenv("TVSPEECH_WAVEOUT", QByteArray("file:") + path.c_str() + c.mode);
        EXPECT_EQ(platform::waveOutRendersOffline(), c.offline) << c.mode;
        std::vector<Seen> seen;
        auto window = recordingWindow(QStringLiteral("Gap"), seen);
        const std::vector<char> block(100, char(200));
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<platform::WaveOut> device;
            ASSERT_EQ(platform::WaveOut::open(device, platform::WaveFormat {}, window), platform::WaveOk);
            platform::WaveHeader header;
            header.data = block.data();
            header.bufferLength = 100;
            ASSERT_EQ(device->prepareHeader(header), platform::WaveOk);
            ASSERT_EQ(device->write(header), platform::WaveOk);
            seen.clear();
            // close is only accepted after WaveOutDone, so the test waits for the notice first.
            while (seen.empty())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_EQ(device->close(), platform::WaveOk);
            if (round == 0) {
                clock.advance(200); // 200 ms closed
                platform::renderSilence(100); // a pause of 100 ms
            }
        }
        const auto samples = soundtest::wavSamples(path);
        // The file holds the first block (100 samples of 200), then the silence at level 128, then
        // the second block. Both opens in one case append to the same file.
        ASSERT_EQ(samples.size(), 200u + c.silence) << c.mode;
        EXPECT_EQ(samples[99], 200) << c.mode;
        EXPECT_EQ(samples[100], 128) << c.mode;
        EXPECT_EQ(samples[99 + c.silence], 128) << c.mode;
        EXPECT_EQ(samples[100 + c.silence], 200) << c.mode;
        window->destroy();
        // Removing the file makes the next mode count only its own samples.
        QFile::remove(QString::fromStdString(path));
    }
}

TEST(WaveOutChoiceTest, NoDeviceAndUnsupportedFormatGiveTheirCodes)
{
    soundtest::ensureApplication();
    std::unique_ptr<platform::WaveOut> device;
    qputenv("TVSPEECH_WAVEOUT", "none");
    // "none" gives no device, leaves the pointer empty and makes playSoundAsync fail. Under the
    // file backend, a 12-bit format is refused with WaveBadFormat, and a file in a missing
    // directory gives WaveError.
    EXPECT_EQ(platform::WaveOut::open(device, platform::WaveFormat {}, nullptr), platform::WaveBadDeviceId);
    EXPECT_FALSE(device);
    EXPECT_FALSE(platform::playSoundAsync(QByteArray("RIFF....WAVE")));

    QTemporaryDir dir;
    qputenv("TVSPEECH_WAVEOUT", "file:" + dir.filePath(QStringLiteral("x.wav")).toUtf8() + ",fast");
    platform::WaveFormat odd;
    odd.bitsPerSample = 12;
    EXPECT_EQ(platform::WaveOut::open(device, odd, nullptr), platform::WaveBadFormat);
    qputenv("TVSPEECH_WAVEOUT", "file:/nonexistent-dir/x.wav");
    EXPECT_EQ(platform::WaveOut::open(device, platform::WaveFormat {}, nullptr), platform::WaveError);
    qunsetenv("TVSPEECH_WAVEOUT");
}

} // namespace
