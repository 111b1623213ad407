// The WAV-file backend: what would be played is appended to one WAV file.

#include "platform/Clock.h"
#include "platform/WaveOutBackend.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <optional>

namespace platform {

namespace {

// The file this process is writing, kept across the many short opens of one utterance.
struct FileInProgress
{
    QString path;
    WaveFormat format;
    std::uint32_t dataBytes = 0;
    std::optional<std::uint32_t> closedSince; // tick count of the close, while no stream is open
};

FileInProgress& fileInProgress()
{
    static FileInProgress file;
    return file;
}

bool sameFormat(const WaveFormat& a, const WaveFormat& b)
{
    return a.formatTag == b.formatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec
        && a.bitsPerSample == b.bitsPerSample && a.blockAlign == b.blockAlign;
}

// Appends bytes to the data chunk and keeps the header's sizes current, so the file is a
// valid WAV file after every block.
bool appendToFile(FileInProgress& file, const QByteArray& bytes)
{
    QFile out(file.path);
    if (!out.open(QIODevice::ReadWrite))
        return false;
    if (!out.seek(44 + qint64(file.dataBytes)) || out.write(bytes) != bytes.size())
        return false;
    file.dataBytes += std::uint32_t(bytes.size());
    return out.seek(0) && out.write(wavFileHeader(file.format, file.dataBytes)) == 44;
}

bool startFile(FileInProgress& file, const QString& path, const WaveFormat& format)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (out.write(wavFileHeader(format, 0)) != 44)
        return false;
    file.path = path;
    file.format = format;
    file.dataBytes = 0;
    file.closedSince.reset();
    return true;
}

class FileBackend : public WaveOutBackend
{
public:
    explicit FileBackend(bool fast)
        : m_fast(fast)
    { }
    ~FileBackend() override { fileInProgress().closedSince = currentClock().tickCount(); }

    void play(const char* data, std::uint32_t length, std::function<void()> played) override
    {
        FileInProgress& file = fileInProgress();
        // A failed write loses the block's sound but not the stream: the block still ends.
        appendToFile(file, QByteArray(data, qsizetype(length)));
        if (m_fast) {
            played();
            return;
        }
        const auto rate = std::max<std::uint32_t>(1, file.format.avgBytesPerSec);
        const int milliseconds = int((std::uint64_t(length) * 1000 + rate - 1) / rate);
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, std::move(played));
    }

    void stop() override { }

private:
    bool m_fast;
};

} // namespace

unsigned openFileBackend(std::unique_ptr<WaveOutBackend>& backend, const WaveOutChoice& choice,
                         const WaveFormat& format)
{
    FileInProgress& file = fileInProgress();
    const bool resume = file.path == choice.path && sameFormat(file.format, format)
        && QFileInfo::exists(choice.path) && QFileInfo(choice.path).size() == 44 + qint64(file.dataBytes);
    if (resume) {
        // The time the stream stayed closed (a pause) is heard as silence; rendering
        // offline, no time passes and pauses come through renderSilence().
        if (file.closedSince && !choice.fast) {
            const std::uint32_t closedFor = currentClock().tickCount() - *file.closedSince;
            const qint64 ms = std::min<qint64>(closedFor, 10000);
            const qint64 frames = ms * format.samplesPerSec / 1000;
            const char silence = format.bitsPerSample == 8 ? char(0x80) : char(0);
            if (frames > 0 && !appendToFile(file, QByteArray(frames * format.blockAlign, silence)))
                return WaveError;
        }
    } else if (!startFile(file, choice.path, format)) {
        return WaveError;
    }
    file.closedSince.reset();
    backend = std::make_unique<FileBackend>(choice.fast);
    return WaveOk;
}

void appendSilenceToFile(const QString& path, int milliseconds)
{
    FileInProgress& file = fileInProgress();
    if (file.path != path || !QFileInfo::exists(path)
        || QFileInfo(path).size() != 44 + qint64(file.dataBytes))
        return;
    const qint64 frames = qint64(milliseconds) * file.format.samplesPerSec / 1000;
    const char silence = file.format.bitsPerSample == 8 ? char(0x80) : char(0);
    if (frames > 0)
        (void)appendToFile(file, QByteArray(frames * file.format.blockAlign, silence));
}

bool playSoundToFile(const QString& path, const QByteArray& wavFile)
{
    if (wavFile.size() < 12 || !wavFile.startsWith("RIFF") || wavFile.mid(8, 4) != "WAVE")
        return false;
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(wavFile) == wavFile.size();
}

} // namespace platform
