#pragma once
// The backends behind WaveOut (internal to the platform library).

#include "platform/WaveOut.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Runs on the device's own schedule; `played` must be called exactly once per block, from
// any thread, when the block has been played (not after stop()).
class WaveOutBackend
{
public:
    virtual ~WaveOutBackend() = default;
    virtual void play(const char* data, std::uint32_t length, std::function<void()> played) = 0;
    // Drops what is playing; no `played` call follows for it.
    virtual void stop() = 0;
};

// What TVSPEECH_WAVEOUT selects.
struct WaveOutChoice
{
    enum Kind
    {
        Device,
        File,
        None
    } kind
        = Device;
    QString path;
    bool fast = false;
};
WaveOutChoice waveOutChoice();

unsigned openFileBackend(std::unique_ptr<WaveOutBackend>& backend, const WaveOutChoice& choice,
                         const WaveFormat& format);
unsigned openSdlBackend(std::unique_ptr<WaveOutBackend>& backend, const WaveFormat& format);

// The ding through each backend.
bool playSoundToFile(const QString& path, const QByteArray& wavFile);
bool playSoundOnDevice(const QByteArray& wavFile);

// A 44-byte canonical WAV header for PCM data of `dataBytes` bytes.
QByteArray wavFileHeader(const WaveFormat& format, std::uint32_t dataBytes);

} // namespace platform
