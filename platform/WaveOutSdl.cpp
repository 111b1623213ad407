// The sound-device backend on SDL2. The SDL2 library is loaded when sound is first
// needed, not at program start: its audio chain costs start-up time in every program that
// links the platform library, most of which never play a sound.

#include "platform/WaveOutBackend.h"

#include <QCoreApplication>
#include <QTimer>
#include <SDL.h>
#include <cstring>
#include <dlfcn.h>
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

// The SDL2 functions the backend calls, bound by name from the library loaded at run time.
// The types come from SDL's own declarations, so a changed signature fails to compile.
struct SdlLibrary
{
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_GetNumAudioDevices) GetNumAudioDevices = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_LockAudioDevice) LockAudioDevice = nullptr;
    decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) QueueAudio = nullptr;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
    decltype(&SDL_RWFromConstMem) RWFromConstMem = nullptr;
    decltype(&SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&SDL_FreeWAV) FreeWAV = nullptr;

    // Loads the library and binds every function; false (and nothing bound) when any is
    // missing. The library stays loaded for the rest of the process: devices may still be
    // closing on the closer's thread at exit.
    bool load()
    {
        void* handle = dlopen(VELLORA_SDL2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        const bool bound = bind(handle, SetHint, "SDL_SetHint")
            && bind(handle, InitSubSystem, "SDL_InitSubSystem")
            && bind(handle, GetNumAudioDevices, "SDL_GetNumAudioDevices")
            && bind(handle, OpenAudioDevice, "SDL_OpenAudioDevice")
            && bind(handle, PauseAudioDevice, "SDL_PauseAudioDevice")
            && bind(handle, LockAudioDevice, "SDL_LockAudioDevice")
            && bind(handle, UnlockAudioDevice, "SDL_UnlockAudioDevice")
            && bind(handle, CloseAudioDevice, "SDL_CloseAudioDevice")
            && bind(handle, QueueAudio, "SDL_QueueAudio")
            && bind(handle, GetQueuedAudioSize, "SDL_GetQueuedAudioSize")
            && bind(handle, RWFromConstMem, "SDL_RWFromConstMem")
            && bind(handle, LoadWAV_RW, "SDL_LoadWAV_RW") && bind(handle, FreeWAV, "SDL_FreeWAV");
        if (!bound) {
            *this = SdlLibrary {};
            dlclose(handle);
        }
        return bound;
    }

private:
    template<typename Function> static bool bind(void* handle, Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(handle, name));
        return function != nullptr;
    }
};

SdlLibrary& sdl()
{
    static SdlLibrary library;
    return library;
}

// The library is loaded and the audio subsystem started once per process, and both stay
// up: opening and closing them for every block would cost far more than keeping them.
// Every other function of this file runs only after this has returned true.
bool startAudio()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        if (!sdl().load()) {
            return;
        }
        // Left to itself, starting audio makes SDL catch SIGINT and SIGTERM and turn them into
        // quit events that this program never reads: it would then outlive a kill, Ctrl+C and
        // the end of the desktop session.
        sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ok = sdl().InitSubSystem(SDL_INIT_AUDIO) == 0;
    });
    return ok;
}

BackgroundCloser& deviceCloser()
{
    static BackgroundCloser closer;
    return closer;
}

unsigned openFailure()
{
    return sdl().GetNumAudioDevices(0) <= 0 ? WaveBadDeviceId : WaveError;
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
        deviceCloser().close([device = m_device, stream = m_stream] { sdl().CloseAudioDevice(device); });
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
        m_device = sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0)
            return openFailure();
        m_stream->silence = have.silence;
        sdl().PauseAudioDevice(m_device, 0);
        return WaveOk;
    }

    void play(const char* data, std::uint32_t length, std::function<void()> played) override
    {
        sdl().LockAudioDevice(m_device);
        m_stream->data = data;
        m_stream->length = length;
        m_stream->position = 0;
        m_stream->played = std::move(played);
        m_stream->tail.cancel();
        sdl().UnlockAudioDevice(m_device);
    }

    void stop() override
    {
        if (m_device == 0)
            return;
        sdl().LockAudioDevice(m_device);
        m_stream->data = nullptr;
        m_stream->played = nullptr;
        m_stream->tail.cancel();
        sdl().UnlockAudioDevice(m_device);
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
            std::memcpy(stream, s->data + s->position, size_t(copied));
            s->position += std::uint32_t(copied);
            if (s->position >= s->length) {
                s->data = nullptr;
                s->tail.lastByteCopied();
            }
        }
        std::memset(stream + copied, s->silence, size_t(length - copied));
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
        if (sdl().GetQueuedAudioSize(device) != 0)
            return false;
        deviceCloser().close([device] { sdl().CloseAudioDevice(device); });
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
    SDL_RWops* source = sdl().RWFromConstMem(wavFile.constData(), int(wavFile.size()));
    if (!source || !sdl().LoadWAV_RW(source, 1, &audio, &samples, &length))
        return false;
    audio.callback = nullptr;
    const SDL_AudioDeviceID device = sdl().OpenAudioDevice(nullptr, 0, &audio, nullptr, 0);
    const bool ok = device != 0 && sdl().QueueAudio(device, samples, length) == 0;
    sdl().FreeWAV(samples);
    if (!ok) {
        if (device != 0)
            deviceCloser().close([device] { sdl().CloseAudioDevice(device); });
        return false;
    }
    sdl().PauseAudioDevice(device, 0);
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
