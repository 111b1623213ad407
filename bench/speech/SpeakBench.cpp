// Time from _TVVOC_textOut to the first block handed to the sound device, with everything
// a new utterance does on the way: the speaking window, the speech queue, loading both
// voice indexes and opening the data files (and the reading tables when they are built),
// converting the sentence and assembling the first block. The WAV-file backend stands in
// for the device. Also the cost of an end-of-block step while speech goes on.

#include "speech/sound/winmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// The program's folder beside the benchmarks, where the build puts SPKTAB/.
std::string dataDir()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"))
               .absolutePath()
               .toStdString()
        + "/";
}

bool haveTables()
{
    return QFileInfo::exists(QString::fromStdString(dataDir() + "SPKTAB/S2P.TAB"));
}

// Without the reading tables, each Big5 character becomes one syllable that is recorded,
// so the sound side is measured on its own.
void useSyllablePerCharacter()
{
    speech::SpeechPipeline pipeline;
    pipeline.convertChunk = [](std::string& chunk, std::uint8_t* units, int max, long) {
        int count = 0;
        for (std::size_t i = 0; i + 1 < chunk.size() && count < max; i += 2, ++count) {
            std::memset(units + std::size_t(count) * 15, 0, 15);
            const std::uint16_t code = std::uint16_t((1 << 9) | (1 << 3) | (count % 4)); // ㄅㄚ, tones 1-4
            units[std::size_t(count) * 15] = std::uint8_t(code & 0xFF);
            units[std::size_t(count) * 15 + 1] = std::uint8_t(code >> 8);
            for (int r = 0; r < 3; ++r)
                units[std::size_t(count) * 15 + 8 + std::size_t(2 * r)] = 0x11;
        }
        return count;
    };
    speech::setSpeechPipeline(pipeline);
}

// 本院審理後認為被告之行為構成詐欺罪
const char Sentence[]
    = "\xa5\xbb\xb0\x7c\xbc\x66\xb2\x7a\xab\xe1\xbb\x7b\xac\xb0\xb3\x51\xa7\x69\xa4\xa7\xa6\xe6"
      "\xac\xb0\xba\x63\xa6\xa8\xb6\x42\xb4\xdb\xb8\x6f";

void BM_TextOutToFirstBlock(benchmark::State& state)
{
    QTemporaryDir out;
    qputenv("TVSPEECH_WAVEOUT", "file:" + out.filePath(QStringLiteral("bench.wav")).toUtf8() + ",fast");
    if (!haveTables())
        useSyllablePerCharacter();
    const std::string dir = dataDir();
    speech::setPath(dir.c_str());
    speech::setVoiceType('w');
    for (auto _ : state) {
        const int result = speech::textOut(Sentence);
        state.PauseTiming();
        if (result != 0 || speech::speechQueue() == nullptr || speech::speechQueue()->idx() == 0) {
            state.SkipWithError(
                "the first block was not handed to the device (no voice data in bin/SPKTAB?)");
            break;
        }
        speech::breakSpeech();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetLabel(haveTables() ? "with the reading tables" : "voice data only (no reading tables built)");
    qunsetenv("TVSPEECH_WAVEOUT");
}
BENCHMARK(BM_TextOutToFirstBlock)->Unit(benchmark::kMillisecond);

// 本院審理後，認為被告之行為，構成詐欺罪。: a whole sentence with its pauses rendered into a
// WAV file, as `tvsay say --wav` does. Rendering offline writes each pause as silence, so
// this is the time to compute the sound, not the time to hear it (about six seconds).
const char SentenceWithPauses[]
    = "\xa5\xbb\xb0\x7c\xbc\x66\xb2\x7a\xab\xe1\xa1\x41\xbb\x7b\xac\xb0\xb3\x51\xa7\x69\xa4\xa7"
      "\xa6\xe6\xac\xb0\xa1\x41\xba\x63\xa6\xa8\xb6\x42\xb4\xdb\xb8\x6f\xa1\x43";

void BM_RenderSentenceWithPausesIntoAFile(benchmark::State& state)
{
    if (!haveTables()) {
        state.SkipWithError("the reading tables are not built (bin/SPKTAB)");
        return;
    }
    QTemporaryDir out;
    qputenv("TVSPEECH_WAVEOUT", "file:" + out.filePath(QStringLiteral("bench.wav")).toUtf8() + ",fast");
    const std::string dir = dataDir();
    speech::setPath(dir.c_str());
    speech::setVoiceType('w');
    for (auto _ : state) {
        if (speech::textOut(SentenceWithPauses) != 0) {
            state.SkipWithError("the sentence could not be spoken (no voice data in bin/SPKTAB?)");
            break;
        }
        while (!speech::isStop())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qunsetenv("TVSPEECH_WAVEOUT");
}
BENCHMARK(BM_RenderSentenceWithPausesIntoAFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
