#pragma once
// The backends behind WaveOut (internal to the platform library).

#include "platform/WaveOut.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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

// Runs the closing of sound devices on a thread of its own, in order: closing a device
// waits for the output it still holds to drain, which must not hold up the event loop of
// the caller (typing goes on while the engine moves from block to block). The destructor
// runs the closings still queued before it returns.
class BackgroundCloser
{
public:
    BackgroundCloser();
    ~BackgroundCloser();
    BackgroundCloser(const BackgroundCloser&) = delete;
    BackgroundCloser& operator=(const BackgroundCloser&) = delete;
    void close(std::function<void()> closing);

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

// When a block has been heard: a device asks for its sound one period at a time, and the
// period holding a block's last byte is still ahead of the listener when it is handed
// over. The block counts as heard once the device has asked for `periodsToHear` further
// periods, so the sound itself, not the copying, marks the end.
class PlaybackTail
{
public:
    static constexpr int DefaultPeriods = 2;
    explicit PlaybackTail(int periodsToHear = DefaultPeriods)
        : m_periodsToHear(periodsToHear)
    { }
    // The last byte of the block went into the current period.
    void lastByteCopied() { m_left = m_periodsToHear; }
    // The device asks for the next period; true exactly once, when the block has been heard.
    bool periodRequested()
    {
        if (m_left <= 0)
            return false;
        return --m_left == 0;
    }
    bool pending() const { return m_left > 0; }
    void cancel() { m_left = 0; }

private:
    int m_periodsToHear;
    int m_left = 0;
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

// Appends silence to the file of the file backend when `path` is the file in progress.
void appendSilenceToFile(const QString& path, int milliseconds);

// The ding through each backend.
bool playSoundToFile(const QString& path, const QByteArray& wavFile);
bool playSoundOnDevice(const QByteArray& wavFile);

// A 44-byte canonical WAV header for PCM data of `dataBytes` bytes.
QByteArray wavFileHeader(const WaveFormat& format, std::uint32_t dataBytes);

} // namespace platform
