// The sound-device backend on SDL2.

#include "platform/WaveOutBackend.h"

#include <QCoreApplication>
#include <QTimer>
#include <SDL.h>
#include <mutex>
#include <vector>

namespace platform {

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

unsigned openFailure()
{
    return SDL_GetNumAudioDevices(0) <= 0 ? WaveBadDeviceId : WaveError;
}

class SdlBackend : public WaveOutBackend
{
public:
    SdlBackend() = default;
    ~SdlBackend() override
    {
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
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
        want.userdata = this;
        SDL_AudioSpec have {};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0)
            return openFailure();
        m_silence = have.silence;
        SDL_PauseAudioDevice(m_device, 0);
        return WaveOk;
    }

    void play(const char* data, std::uint32_t length, std::function<void()> played) override
    {
        SDL_LockAudioDevice(m_device);
        m_data = data;
        m_length = length;
        m_position = 0;
        m_played = std::move(played);
        SDL_UnlockAudioDevice(m_device);
    }

    void stop() override
    {
        if (m_device == 0)
            return;
        SDL_LockAudioDevice(m_device);
        m_data = nullptr;
        m_played = nullptr;
        SDL_UnlockAudioDevice(m_device);
    }

private:
    // Runs on SDL's audio thread with the device locked.
    static void fill(void* self, Uint8* stream, int length)
    {
        auto* backend = static_cast<SdlBackend*>(self);
        int copied = 0;
        if (backend->m_data) {
            const auto left = backend->m_length - backend->m_position;
            copied = int(std::min<std::uint32_t>(left, std::uint32_t(length)));
            SDL_memcpy(stream, backend->m_data + backend->m_position, size_t(copied));
            backend->m_position += std::uint32_t(copied);
            if (backend->m_position >= backend->m_length) {
                backend->m_data = nullptr;
                if (backend->m_played)
                    backend->m_played();
                backend->m_played = nullptr;
            }
        }
        SDL_memset(stream + copied, backend->m_silence, size_t(length - copied));
    }

    SDL_AudioDeviceID m_device = 0;
    Uint8 m_silence = 0x80;
    const char* m_data = nullptr;
    std::uint32_t m_length = 0;
    std::uint32_t m_position = 0;
    std::function<void()> m_played;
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
        SDL_CloseAudioDevice(device);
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
            SDL_CloseAudioDevice(device);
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
