#pragma once
// Wave output: one device interface with the calls the speech engine uses (open, prepare
// and unprepare a header, write, reset, close) and their result codes, and the ding.
//
// The backend is chosen by the environment variable TVSPEECH_WAVEOUT when a device is
// opened:
//   unset or empty   the sound device (SDL2);
//   file:PATH        every block is appended to the WAV file PATH and reported done after
//                    the time it would take to play; the time the device stays closed
//                    between two blocks becomes silence, so the file holds what a listener
//                    would hear (a new path, or a new format, starts the file afresh);
//   file:PATH,fast   as file:PATH, but each block is reported done at once and no time
//                    passes between streams: pauses are written by renderSilence();
//   none             a machine without a sound device: open fails with WaveBadDeviceId.

#include "platform/MessageWindow.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

namespace platform {

// Result codes of the wave-out calls.
enum WaveResult : unsigned
{
    WaveOk = 0,
    WaveError = 1, // any other failure
    WaveBadDeviceId = 2, // no such device (no sound device at all)
    WaveAllocated = 4, // the device is in use
    WaveInvalidHandle = 5, // the device has been closed
    WaveNoMemory = 7, // no memory for the device
    WaveBadFormat = 32, // the device cannot play this format
    WaveStillPlaying = 33, // a block is still queued
    WaveUnprepared = 34, // the header was not prepared
};

struct WaveFormat
{
    std::uint16_t formatTag = 1; // 1 = PCM, the only format supported
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 11025;
    std::uint32_t avgBytesPerSec = 11025;
    std::uint16_t blockAlign = 1;
    std::uint16_t bitsPerSample = 8;
};

// Header flags.
enum WaveHeaderFlag : std::uint32_t
{
    WaveHeaderDone = 0x01,
    WaveHeaderPrepared = 0x02,
    WaveHeaderBeginLoop = 0x04,
    WaveHeaderEndLoop = 0x08,
    WaveHeaderInQueue = 0x10,
};

struct WaveHeader
{
    const char* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
    std::uint32_t flags = 0;
    std::uint32_t loops = 0;
};

class WaveOutBackend;

// An open wave-out stream. A written block is played once; when it has been played the
// header is marked done and Message::WaveOutDone (lParam = the header) is posted to the
// window given at open.
class WaveOut
{
public:
    // Opens the default device of the backend chosen by TVSPEECH_WAVEOUT.
    static unsigned open(std::unique_ptr<WaveOut>& device, const WaveFormat& format,
                         QPointer<MessageWindow> notify);
    ~WaveOut();
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    unsigned prepareHeader(WaveHeader& header);
    // Fails with WaveStillPlaying while the block is queued.
    unsigned unprepareHeader(WaveHeader& header);
    // Queues a prepared block (one at a time: a second write while one plays is refused).
    unsigned write(WaveHeader& header);
    // Stops playback at once; a queued block is marked done without a notice.
    unsigned reset();
    // Fails with WaveStillPlaying while a block is queued; the object stays usable only
    // for destruction afterwards.
    unsigned close();

private:
    struct CompletionState;
    WaveOut(std::unique_ptr<WaveOutBackend> backend, QPointer<MessageWindow> notify);
    std::unique_ptr<WaveOutBackend> m_backend;
    // Shared with completions in flight, which may outlive the stream.
    std::shared_ptr<CompletionState> m_state;
    bool m_closed = false;
};

// True when the chosen backend renders into a file without time passing (file:PATH,fast).
// A pause is then written as silence at once instead of being waited for, so rendering
// takes only the time to compute it.
bool waveOutRendersOffline();
// Appends `milliseconds` of silence to the file being rendered offline; nothing otherwise.
void renderSilence(int milliseconds);

// Plays a complete WAV file image asynchronously on the same backend (the ding). Returns
// false when it cannot be played (no device, not a PCM WAV image). With the file backend the
// sound is written to PATH + ".ding.wav".
bool playSoundAsync(const QByteArray& wavFile);

} // namespace platform
