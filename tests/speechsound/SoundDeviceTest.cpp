// The sound-device backend: its library is loaded when sound is first needed, not with the
// program, and once loaded it plays blocks and the ding. SDL's "dummy" driver stands in for a sound card: it
// asks for sound at the pace of a real device, so blocks finish as they would be heard.

#include "SoundFixture.h"
#include "platform/MessageWindow.h"
#include "platform/WaveOut.h"
#include "platform/WaveOutBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

bool sdlLoaded()
{
    void* handle = dlopen(VELLORA_SDL2_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle); // NOLOAD took a reference of its own
    return true;
}

TEST(SoundDevice, LibraryIsLoadedOnFirstOpenAndTheDevicePlaysABlockToItsEnd)
{
    soundtest::ensureApplication();
    qunsetenv("TVSPEECH_WAVEOUT");
    qputenv("SDL_AUDIODRIVER", "dummy");
    EXPECT_FALSE(sdlLoaded()) << "the sound library was loaded before any sound was needed";

    int done = 0;
    QPointer<platform::MessageWindow> window = platform::MessageWindow::create(
        QStringLiteral("Device"), QStringLiteral("test"),
        [&done](platform::MessageWindow&, unsigned message, std::uintptr_t, std::intptr_t) {
            done += message == platform::Message::WaveOutDone ? 1 : 0;
            return std::intptr_t(0);
        });
    std::unique_ptr<platform::WaveOut> device;
    ASSERT_EQ(platform::WaveOut::open(device, platform::WaveFormat {}, window), platform::WaveOk);
    EXPECT_TRUE(sdlLoaded());

    const std::vector<char> block(1100, char(0x80)); // 0.1 s at 11025 Hz, 8 bits
    platform::WaveHeader header;
    header.data = block.data();
    header.bufferLength = std::uint32_t(block.size());
    ASSERT_EQ(device->prepareHeader(header), platform::WaveOk);
    ASSERT_EQ(device->write(header), platform::WaveOk);
    const QDeadlineTimer deadline(10000);
    while (done == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(header.flags & platform::WaveHeaderDone);
    EXPECT_EQ(device->close(), platform::WaveOk);
    device.reset();
    window->destroy();

    // The ding goes through the same library: anything but a WAV image is refused, a WAV
    // image plays. The dummy driver has a single device, which the closer thread frees
    // once the stream above has drained.
    EXPECT_FALSE(platform::playSoundAsync(QByteArrayLiteral("not a sound file")));
    const QByteArray ding
        = platform::wavFileHeader(platform::WaveFormat {}, 1100) + QByteArray(1100, char(0x80));
    bool dingPlayed = false;
    const QDeadlineTimer freed(10000);
    while (!(dingPlayed = platform::playSoundAsync(ding)) && !freed.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(dingPlayed);
    qunsetenv("SDL_AUDIODRIVER");
}

// SIGTERM (a kill, the end of the desktop session) and SIGINT (Ctrl+C) still end the
// program once sound has been started: the sound library installs no handler for them.
TEST(SoundDevice, OpeningTheDeviceLeavesTheTerminationSignalsToTheProgram)
{
    soundtest::ensureApplication();
    qunsetenv("TVSPEECH_WAVEOUT");
    qputenv("SDL_AUDIODRIVER", "dummy");
    struct sigaction before[2] {};
    const int terminating[2] = {SIGTERM, SIGINT};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(sigaction(terminating[i], nullptr, &before[i]), 0);

    std::unique_ptr<platform::WaveOut> device;
    ASSERT_EQ(platform::WaveOut::open(device, platform::WaveFormat {}, nullptr), platform::WaveOk);
    ASSERT_TRUE(sdlLoaded());
    for (int i = 0; i < 2; ++i) {
        struct sigaction after
        {
        };
        ASSERT_EQ(sigaction(terminating[i], nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before[i].sa_handler) << "signal " << terminating[i];
    }
    EXPECT_EQ(device->close(), platform::WaveOk);
    qunsetenv("SDL_AUDIODRIVER");
}

} // namespace
