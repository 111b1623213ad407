// The sound-device backend on SDL2.

#include "platform/WaveOutBackend.h"

#include <QCoreApplication>
#include <QTimer>
#include <SDL.h>
#include <mutex>
#include <vector>

namespace platform {

BackgroundCloser::BackgroundCloser()
    : m_thread([this] {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            std::function<void()> closing = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            closing();
            lock.lock();
        }
    })
{ }

BackgroundCloser::~BackgroundCloser()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void BackgroundCloser::close(std::function<void()> closing)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(closing));
    }
    m_wake.notify_one();
}

namespace {

// The audio subsystem is started once per process and stays up: opening and closing it
// for every block would cost far more than keeping it.
bool startAudio()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; });
    return ok;
}

BackgroundCloser& deviceCloser()
{
    static BackgroundCloser closer;
    return closer;
}

unsigned openFailure()
{
    return SDL_GetNumAudioDevices(0) <= 0 ? WaveBadDeviceId : WaveError;
}

// What the device's callback works on. It lives until the device has been closed, which
// may be after the backend that opened it is gone.
struct Stream
{
    Uint8 silence = 0x80;
    const char* data = nullptr;
    std::uint32_t length = 0;
    std::uint32_t position = 0;
    std::function<void()> played;
    PlaybackTail tail;
};

class SdlBackend : public WaveOutBackend
{
public:
    SdlBackend() = default;
    ~SdlBackend() override
    {
        if (m_device == 0)
            return;
        stop();
        // Closing drains what the device still holds; the caller goes on meanwhile.
        deviceCloser().close([device = m_device, stream = m_stream] { SDL_CloseAudioDevice(device); });
    }
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    unsigned open(const WaveFormat& format)
    {
        SDL_AudioSpec want {};
        want.freq = int(format.samplesPerSec);
        want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = Uint8(format.channels);
        want.samples = 512;
        want.callback = &SdlBackend::fill;
        want.userdata = m_stream.get();
        SDL_AudioSpec have {};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0)
            return openFailure();
        m_stream->silence = have.silence;
        SDL_PauseAudioDevice(m_device, 0);
        return WaveOk;
    }

    void play(const char* data, std::uint32_t length, std::function<void()> played) override
    {
        SDL_LockAudioDevice(m_device);
        m_stream->data = data;
        m_stream->length = length;
        m_stream->position = 0;
        m_stream->played = std::move(played);
        m_stream->tail.cancel();
        SDL_UnlockAudioDevice(m_device);
    }

    void stop() override
    {
        if (m_device == 0)
            return;
        SDL_LockAudioDevice(m_device);
        m_stream->data = nullptr;
        m_stream->played = nullptr;
        m_stream->tail.cancel();
        SDL_UnlockAudioDevice(m_device);
    }

private:
    // Runs on SDL's audio thread with the device locked, once per period.
    static void fill(void* userdata, Uint8* stream, int length)
    {
        auto* s = static_cast<Stream*>(userdata);
        if (s->tail.periodRequested()) {
            if (s->played)
                s->played();
            s->played = nullptr;
        }
        int copied = 0;
        if (s->data) {
            const auto left = s->length - s->position;
            copied = int(std::min<std::uint32_t>(left, std::uint32_t(length)));
            SDL_memcpy(stream, s->data + s->position, size_t(copied));
            s->position += std::uint32_t(copied);
            if (s->position >= s->length) {
                s->data = nullptr;
                s->tail.lastByteCopied();
            }
        }
        SDL_memset(stream + copied, s->silence, size_t(length - copied));
    }

    SDL_AudioDeviceID m_device = 0;
    std::shared_ptr<Stream> m_stream = std::make_shared<Stream>();
};

// Ding streams still playing; each is closed once its queue has drained.
std::vector<SDL_AudioDeviceID>& dingDevices()
{
    static std::vector<SDL_AudioDeviceID> devices;
    return devices;
}

void closeDrainedDings()
{
    std::erase_if(dingDevices(), [](SDL_AudioDeviceID device) {
        if (SDL_GetQueuedAudioSize(device) != 0)
            return false;
        deviceCloser().close([device] { SDL_CloseAudioDevice(device); });
        return true;
    });
}

} // namespace

unsigned openSdlBackend(std::unique_ptr<WaveOutBackend>& backend, const WaveFormat& format)
{
    if (!startAudio())
        return WaveBadDeviceId;
    auto sdl = std::make_unique<SdlBackend>();
    const unsigned result = sdl->open(format);
    if (result == WaveOk)
        backend = std::move(sdl);
    return result;
}

bool playSoundOnDevice(const QByteArray& wavFile)
{
    if (!startAudio())
        return false;
    closeDrainedDings();
    SDL_AudioSpec audio {};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    SDL_RWops* source = SDL_RWFromConstMem(wavFile.constData(), int(wavFile.size()));
    if (!source || !SDL_LoadWAV_RW(source, 1, &audio, &samples, &length))
        return false;
    audio.callback = nullptr;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &audio, nullptr, 0);
    const bool ok = device != 0 && SDL_QueueAudio(device, samples, length) == 0;
    SDL_FreeWAV(samples);
    if (!ok) {
        if (device != 0)
            deviceCloser().close([device] { SDL_CloseAudioDevice(device); });
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    dingDevices().push_back(device);
    if (QCoreApplication::instance()) {
        const int bytesPerSecond
            = std::max(1, audio.freq * audio.channels * int(SDL_AUDIO_BITSIZE(audio.format)) / 8);
        const int milliseconds = int(std::int64_t(length) * 1000 / bytesPerSecond) + 250;
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), closeDrainedDings);
    }
    return true;
}

} // namespace platform
