#include "platform/WaveOut.h"

#include "platform/WaveOutBackend.h"

#include <QMetaObject>
#include <QtEndian>

namespace platform {

// What a completion must find still valid: a completion queued before reset() or close()
// belongs to an older generation and is ignored.
struct WaveOut::CompletionState
{
    QPointer<MessageWindow> window;
    WaveHeader* header = nullptr;
    unsigned generation = 0;
};

WaveOutChoice waveOutChoice()
{
    WaveOutChoice choice;
    const QString value = qEnvironmentVariable("TVSPEECH_WAVEOUT").trimmed();
    if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        choice.kind = WaveOutChoice::None;
    } else if (value.startsWith(QLatin1String("file:"))) {
        choice.kind = WaveOutChoice::File;
        choice.path = value.mid(5);
        if (choice.path.endsWith(QLatin1String(",fast"))) {
            choice.fast = true;
            choice.path.chop(5);
        }
    }
    return choice;
}

QByteArray wavFileHeader(const WaveFormat& format, std::uint32_t dataBytes)
{
    QByteArray header(44, '\0');
    auto put32 = [&](int at, std::uint32_t v) { qToLittleEndian<quint32>(v, header.data() + at); };
    auto put16 = [&](int at, std::uint16_t v) { qToLittleEndian<quint16>(v, header.data() + at); };
    header.replace(0, 4, "RIFF");
    put32(4, 36 + dataBytes);
    header.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, format.formatTag);
    put16(22, format.channels);
    put32(24, format.samplesPerSec);
    put32(28, format.avgBytesPerSec);
    put16(32, format.blockAlign);
    put16(34, format.bitsPerSample);
    header.replace(36, 4, "data");
    put32(40, dataBytes);
    return header;
}

WaveOut::WaveOut(std::unique_ptr<WaveOutBackend> backend, QPointer<MessageWindow> notify)
    : m_backend(std::move(backend))
    , m_state(std::make_shared<CompletionState>())
{
    m_state->window = std::move(notify);
}

WaveOut::~WaveOut()
{
    ++m_state->generation;
    m_state->header = nullptr;
    if (m_backend)
        m_backend->stop();
}

namespace {

bool formatSupported(const WaveFormat& format)
{
    return format.formatTag == 1 && (format.channels == 1 || format.channels == 2)
        && (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.samplesPerSec >= 1000
        && format.samplesPerSec <= 192000 && format.blockAlign == format.channels * format.bitsPerSample / 8;
}

} // namespace

unsigned WaveOut::open(std::unique_ptr<WaveOut>& device, const WaveFormat& format,
                       QPointer<MessageWindow> notify)
{
    device.reset();
    const WaveOutChoice choice = waveOutChoice();
    if (choice.kind == WaveOutChoice::None)
        return WaveBadDeviceId;
    if (!formatSupported(format))
        return WaveBadFormat;
    std::unique_ptr<WaveOutBackend> backend;
    const unsigned result = choice.kind == WaveOutChoice::File ? openFileBackend(backend, choice, format)
                                                               : openSdlBackend(backend, format);
    if (result != WaveOk)
        return result;
    device.reset(new WaveOut(std::move(backend), std::move(notify)));
    return WaveOk;
}

unsigned WaveOut::prepareHeader(WaveHeader& header)
{
    if (m_closed)
        return WaveInvalidHandle;
    header.flags |= WaveHeaderPrepared;
    return WaveOk;
}

unsigned WaveOut::unprepareHeader(WaveHeader& header)
{
    if (m_closed)
        return WaveInvalidHandle;
    if (header.flags & WaveHeaderInQueue)
        return WaveStillPlaying;
    header.flags &= ~WaveHeaderPrepared;
    return WaveOk;
}

unsigned WaveOut::write(WaveHeader& header)
{
    if (m_closed)
        return WaveInvalidHandle;
    if (!(header.flags & WaveHeaderPrepared))
        return WaveUnprepared;
    const auto& state = m_state;
    if (state->header)
        return WaveStillPlaying;
    header.flags = (header.flags | WaveHeaderInQueue) & ~WaveHeaderDone;
    state->header = &header;
    const unsigned generation = state->generation;
    std::weak_ptr<CompletionState> weak = state;
    auto finish = [weak, generation] {
        auto live = weak.lock();
        if (!live || live->generation != generation || !live->header)
            return;
        WaveHeader* done = live->header;
        live->header = nullptr;
        done->flags = (done->flags | WaveHeaderDone) & ~WaveHeaderInQueue;
        // Already queued through the window's event loop: deliver without a second hop.
        if (MessageWindow* window = live->window.data())
            window->send(Message::WaveOutDone, 0, reinterpret_cast<std::intptr_t>(done));
    };
    QPointer<MessageWindow> window = state->window;
    m_backend->play(header.data, header.bufferLength, [window, finish] {
        // Completions may come from the device's thread: finish on the window's thread.
        if (window)
            QMetaObject::invokeMethod(window.data(), finish, Qt::QueuedConnection);
    });
    return WaveOk;
}

unsigned WaveOut::reset()
{
    if (m_closed)
        return WaveInvalidHandle;
    m_backend->stop();
    const auto& state = m_state;
    ++state->generation;
    if (state->header) {
        state->header->flags = (state->header->flags | WaveHeaderDone) & ~WaveHeaderInQueue;
        state->header = nullptr;
    }
    return WaveOk;
}

unsigned WaveOut::close()
{
    if (m_closed)
        return WaveInvalidHandle;
    if (m_state->header)
        return WaveStillPlaying;
    m_backend->stop();
    m_backend.reset();
    ++m_state->generation;
    m_closed = true;
    return WaveOk;
}

bool waveOutRendersOffline()
{
    const WaveOutChoice choice = waveOutChoice();
    return choice.kind == WaveOutChoice::File && choice.fast;
}

void renderSilence(int milliseconds)
{
    const WaveOutChoice choice = waveOutChoice();
    if (choice.kind == WaveOutChoice::File && choice.fast && milliseconds > 0)
        appendSilenceToFile(choice.path, milliseconds);
}

bool playSoundAsync(const QByteArray& wavFile)
{
    const WaveOutChoice choice = waveOutChoice();
    switch (choice.kind) {
        case WaveOutChoice::None:
            return false;
        case WaveOutChoice::File:
            return playSoundToFile(choice.path + QLatin1String(".ding.wav"), wavFile);
        case WaveOutChoice::Device:
            break;
    }
    return playSoundOnDevice(wavFile);
}

} // namespace platform
