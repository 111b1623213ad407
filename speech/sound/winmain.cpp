#include "speech/sound/winmain.h"

#include "platform/MessageWindow.h"
#include "platform/WaveOut.h"
#include "platform/ui/MessageBox.h"
#include "speech/pcodex/pcodex.h"
#include "speech/readings/s2pairun.h"
#include "speech/readings/win_s2p.h"
#include "speech/sound/EngineSettings.h"
#include "speech/text/s2pwd.h"
#include "speech/units/voiceUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace speech {

namespace {

const QString SpeakerClass = QStringLiteral("BUDTvSpeaker");
const QString OldSpeakerClass = QStringLiteral("TvSpeaker");

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// What one utterance holds; released as a whole by freeAll().
struct Resources
{
    QPointer<platform::MessageWindow> hWndMain;
    std::unique_ptr<TvWavData> queue;
    VoiceIndex mainIndex;
    VoiceIndex customIndex;
    FilePtr mainData;
    FilePtr customData;
    std::unique_ptr<platform::WaveHeader> header;
    std::unique_ptr<std::uint8_t[]> wavBuffer;
    std::unique_ptr<platform::WaveOut> device;
    bool tablesLoaded = false;
    // The settings of this utterance, read once when its window is made.
    EngineSettingsSnapshot settings;
    // An end-of-block handler is waiting for a pause to run out.
    bool inPause = false;
    // Counts utterances, so a handler that waited in a pause can tell that the utterance it
    // belonged to has ended (and another may have started) meanwhile.
    unsigned generation = 0;
};

static_assert(sizeof(voiceUnit) == VoiceUnitBytes);

// The engine's own text path: preprocessing cuts the text into chunks; each chunk is
// rewritten (numbers, annotations), converted into voice units over the loaded tables,
// given its special readings and grouped.
SpeechPipeline defaultPipeline()
{
    SpeechPipeline pipeline;
    pipeline.cutText = [](std::string_view text, const std::function<int(std::string&)>& playChunk) {
        openLine(text, playChunk);
    };
    pipeline.loadTables = [](const std::string& dataDir, const std::string& userDictionary) {
        return int(installS2p(userDictionary.empty() ? nullptr : userDictionary.c_str(), dataDir));
    };
    pipeline.unloadTables = [] { uninstallS2p(); };
    pipeline.convertChunk = [](std::string& chunk, std::uint8_t* out, int max, long voiceOfNum2) {
        std::vector<voiceUnit> units(static_cast<std::size_t>(MaxUnitsPerChunk));
        const int count
            = convertChunk(cvtBase(), chunk, units.data(), std::min(max, MaxUnitsPerChunk), voiceOfNum2);
        if (count > 0)
            std::memcpy(out, units.data(), std::size_t(count) * VoiceUnitBytes);
        return count;
    };
    pipeline.codeToZhuyin = [](std::uint16_t code) {
        char text[PCODEX_TEXT_MAX] = {};
        _pcode2str14(code, text);
        return std::string(text);
    };
    return pipeline;
}

EngineState g_state;
Resources g_res;
SpeechPipeline g_pipeline = defaultPipeline();
MessageBoxSink g_messageSink;

short clampShort(long value, long low, long high)
{
    return short(value < low ? low : (value > high ? high : value));
}

std::intptr_t vocWndProc(platform::MessageWindow& window, unsigned message, std::uintptr_t wParam,
                         std::intptr_t lParam);
void endSpeechIfSilent();

} // namespace

// --- Messages ---

QString getAppTxt(int number, int codePage)
{
    static const std::map<int, const char*> table = {
        {100, "字轉音"},
        {101, "Tovin聲音模組"},
        {102, "記憶體不足"},
        {110, "\n\r* 略語辭典 %s 讀取中 ..."},
        {111, "\n\r第 %2d 行：奇怪的略語鍵或少空一格的略語"},
        {112, "\n\r第 %2d 行：奇怪的略語鍵 %s"},
        {113, "\n\r第 %2d 行：略語長度超過 255 字元"},
        {120, "主資料檔與語意樹檔不符\n"},
        {121, "主資料檔與破音字表檔不符\n"},
        {122, "主資料檔與語境樹表檔不符\n"},
        {130, "同音字表讀取失敗\n"},
        {131, "語境樹讀取失敗\n"},
        {132, "主資料庫讀取失敗 %lu/%lu\n"},
        {140, "語境樹檔 %s 開啟失敗"},
        {141, "失敗\n"},
        {150, "語境樹配置失敗\n"},
        {160, "載入 TABLE 失敗"},
        {170, "\n\r*『輔助辭典』僅供線上使用，不回存\n\r"},
        {180, "*『輔助辭典』%s 無法開啟為寫入狀態，以 %s 取代\n\r"},
        {200, "無法建立主控程式！"},
        {201, "無法開啟語音索引檔"},
        {202, "無法配置語音索引記憶體"},
        {203, "讀取語音索引記錄失敗"},
        {204, "無法開啟語音資料檔"},
        {205, "無法配置語音資料記憶體"},
        {206, "讀取語音資料記錄失敗"},
        {207, "不合法的指定設備資源 ID 值"},
        {208, "指定的設備資源正在使用中"},
        {209, "無法鎖定記憶體"},
        {210, "無法開啟不明之設備資源"},
        {211, "無法開啟語音設備資源"},
        {212, "Tovin語音模組啟動失敗"},
        {213, "來源檔案開啟失敗"},
        {214, "目的檔案建立失敗"},
    };
    // The two tables differ only in message 207.
    if (number == 207 && codePage == 1)
        return QStringLiteral("您的音效卡未安裝或安裝不完全");
    const auto it = table.find(number);
    return it == table.end() ? QString() : QString::fromUtf8(it->second);
}

int messageForError(int code)
{
    static const std::map<int, int> messages = {
        {ErrWindow, 200},      {ErrQueue, 102},           {ErrMainIndexOpen, 201}, {ErrIndexMemory, 202},
        {ErrIndexRead, 203},   {ErrMainDataOpen, 204},    {ErrHeaderMemory, 205},  {ErrWaveBuffer, 206},
        {ErrDeviceId, 207},    {ErrDeviceAllocated, 208}, {ErrDeviceMemory, 209},  {ErrDeviceFormat, 210},
        {ErrDeviceOther, 211}, {ErrTables, 212},          {ErrSource, 213},
    };
    const auto it = messages.find(code);
    return it == messages.end() ? 0 : it->second;
}

void setMessageBoxSink(MessageBoxSink sink)
{
    g_messageSink = std::move(sink);
}

void showEngineMessage(const QString& text)
{
    const QString title = getAppTxt(101, g_state.codePg);
    if (g_messageSink) {
        g_messageSink(text, title);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        platform::messageBox(text, title, platform::MessageIcon::None, platform::MessageButtons::Ok);
        return;
    }
    // Without a widget application (command-line tools) the message goes to standard error.
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
}

void showLastError(int code)
{
    if (const int number = messageForError(code))
        showEngineMessage(getAppTxt(number, g_state.codePg));
}

// --- Settings and paths ---

EngineState& engine()
{
    return g_state;
}

void resetEngineForTests()
{
    freeAll();
    if (platform::MessageWindow* window = g_res.hWndMain.data())
        window->destroy();
    g_state = EngineState {};
}

void setSpeechPipeline(SpeechPipeline pipeline)
{
    g_pipeline = std::move(pipeline);
}

const SpeechPipeline& speechPipeline()
{
    return g_pipeline;
}

namespace {

std::string dataDirectory(const std::string& directory32)
{
    std::string dir = g_state.customPath ? g_state.path : directory32;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return dir;
}

// The data directory of the running utterance, from the settings it read at its start.
std::string utteranceDataDirectory()
{
    return dataDirectory(g_res.settings.directory32);
}

} // namespace

std::string getExePath()
{
    return dataDirectory(g_state.customPath ? std::string() : readDirectory32());
}

int sampleRate(int nFreq)
{
    return nFreq * 146 + 3725;
}

std::string VoiceUnitView::customName() const
{
    return std::string(reinterpret_cast<const char*>(bytes + 2),
                       strnlen(reinterpret_cast<const char*>(bytes + 2), 6));
}

std::string getVoiceName(std::uint16_t code)
{
    static const char initials[] = "@0123456789abcdefghijk@";
    static const char tones[] = "12340";
    const unsigned c = (code >> 9) & 0x1F;
    const unsigned b = (code >> 7) & 0x3;
    const unsigned m = (code >> 3) & 0xF;
    const unsigned t = code & 0x7;
    std::string name;
    // Fields outside the code's range give a character no key uses, so the look-up fails.
    name += c < sizeof initials - 1 ? initials[c] : '?';
    name += b == 0 ? '@' : char(107 + b);
    name += m == 0 ? '@' : (m == 13 ? '#' : char(110 + m));
    name += t < sizeof tones - 1 ? tones[t] : '?';
    name += 'f';
    return name;
}

// --- Voice data ---

short installAudio()
{
    const std::string dir = utteranceDataDirectory();
    return initAudio(dir + "SPKTAB/OKMAIN.NDX", dir + "SPKTAB/OKMAIN.WAV", dir + "SPKTAB/CUSTOM.NDX",
                     dir + "SPKTAB/CUSTOM.WAV");
}

namespace {

short loadOneIndex(VoiceIndex& index, const std::string& path, short openError)
{
    switch (index.load(path)) {
        case VoiceIndex::LoadResult::Ok:
            return 0;
        case VoiceIndex::LoadResult::CannotOpen:
            return openError;
        case VoiceIndex::LoadResult::CannotRead:
            return ErrIndexRead;
    }
    return ErrIndexRead;
}

// A data file must hold every recording its index names; a shorter file is damaged.
FilePtr openDataFile(const std::string& path, const VoiceIndex& index)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    if (index.count() > 0) {
        if (std::fseek(file.get(), 0, SEEK_END) != 0)
            return nullptr;
        const long size = std::ftell(file.get());
        if (size < index.offset(index.count() - 1))
            return nullptr;
    }
    return file;
}

} // namespace

short LoadIndex(const std::string& mainIndex, const std::string& customIndex)
{
    if (const short err = loadOneIndex(g_res.mainIndex, mainIndex, ErrMainIndexOpen))
        return err;
    return loadOneIndex(g_res.customIndex, customIndex, ErrCustomIndexOpen);
}

short initAudio(const std::string& mainIndex, const std::string& mainData, const std::string& customIndex,
                const std::string& customData)
{
    if (const short err = LoadIndex(mainIndex, customIndex))
        return err;
    g_res.mainData = openDataFile(mainData, g_res.mainIndex);
    if (!g_res.mainData)
        return ErrMainDataOpen;
    g_res.customData = openDataFile(customData, g_res.customIndex);
    if (!g_res.customData)
        return ErrCustomDataOpen;
    g_res.header = std::make_unique<platform::WaveHeader>();
    g_res.wavBuffer.reset(new (std::nothrow) std::uint8_t[WaveBufferBytes]);
    if (!g_res.wavBuffer)
        return ErrWaveBuffer;
    return 0;
}

short WhereIs(const std::string& name)
{
    if (!name.empty() && name[0] == 'x')
        return g_res.mainIndex.find(name);
    return g_res.mainIndex.find(std::string(1, g_state.voiceType) + name);
}

short WhereIsCustom(const std::string& name)
{
    return g_res.customIndex.find(name);
}

// --- Speech queue ---

int allocTVWAVDATA()
{
    if (g_res.queue)
        return 1;
    const long configured = g_res.settings.maxWidx.value_or(TvWavData::DefaultEntries);
    // max and idx are 16-bit numbers: a size they cannot count is refused for the default.
    const int entries = configured > 0 && configured <= 32767 ? int(configured) : TvWavData::DefaultEntries;
    try {
        g_res.queue = std::make_unique<TvWavData>(entries);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

TvWavData* speechQueue()
{
    return g_res.queue.get();
}

void tovinPlay(const std::uint8_t* units, int total)
{
    TvWavData* q = g_res.queue.get();
    if (!q)
        return;
    auto unit = [&](int i) { return VoiceUnitView {units + std::size_t(i) * VoiceUnitBytes}; };
    auto cutAt = [&](int i) -> short { return i >= 0 && i < total ? short(unit(i).cut()) : short(0); };
    int lastAppended = -1;
    for (int i = 0; i < total; ++i) {
        const VoiceUnitView u = unit(i);
        const std::uint16_t code = u.pcode();
        const std::string custom = u.customName();
        if (code == 0 && (custom.empty() || custom[0] != 'x'))
            continue;
        const int e = q->max();
        if (((code >> 9) & 0x1F) == 23) {
            if (e >= q->capacity())
                continue;
            q->setCount(e, 1);
            q->setIndex(e, TvWavData::PauseMarker);
            q->setIsEnd(e, 0);
            q->setCustom(e, 0);
            q->setNextP(e, 0);
            q->setSTone(e, u.tone());
            q->setMax(short(e + 1));
            lastAppended = e;
            continue;
        }
        const short record = code == 0 ? WhereIsCustom(custom) : WhereIs(getVoiceName(code));
        if (record == VoiceIndex::NotFound || e >= q->capacity())
            continue;
        q->setCount(e, 1);
        q->setIndex(e, record);
        q->setCutC0(e, cutAt(i));
        q->setCutP1(e, cutAt(i - 1));
        q->setCutN1(e, cutAt(i + 1));
        q->setCutN2(e, cutAt(i + 2));
        q->setNextP(e, short(i + 1 < total ? unit(i + 1).pcode() : 0));
        q->setCustom(e, code == 0 ? 1 : 0);
        q->setIsEnd(e, 0);
        q->setMax(short(e + 1));
        lastAppended = e;
    }
    // The chunk's last queued entry ends it, even when its last units were skipped.
    if (lastAppended >= 0)
        q->setIsEnd(lastAppended, 1);
    // A chunk that queued nothing does not end speech: later chunks of the same text may
    // still queue sound. The text as a whole is ended once, when it has been handed on.
    if (q->max() > q->idx())
        openSpeaker();
}

// --- Wave output ---

short openSpeaker()
{
    TvWavData* q = g_res.queue.get();
    // One stream at a time: while a block plays (playing reads 0 for later blocks), the
    // queued entries follow when it ends.
    if (!q || q->playing() != 0 || g_res.device)
        return 0;
    platform::WaveFormat format;
    format.samplesPerSec = std::uint32_t(sampleRate(g_state.nFreq));
    format.avgBytesPerSec = format.samplesPerSec;
    const unsigned result = platform::WaveOut::open(g_res.device, format, g_res.hWndMain);
    if (result != platform::WaveOk) {
        const short code = deviceError(result);
        g_state.errCode = code;
        closeSpeaker();
        return code;
    }
    q->setPlaying(1);
    openWav();
    return 0;
}

short deviceError(unsigned waveResult)
{
    switch (waveResult) {
        case platform::WaveOk:
            return ErrNone;
        case platform::WaveBadDeviceId:
            return ErrDeviceId;
        case platform::WaveAllocated:
            return ErrDeviceAllocated;
        case platform::WaveNoMemory:
            return ErrDeviceMemory;
        case platform::WaveBadFormat:
            return ErrDeviceFormat;
        default:
            return ErrDeviceOther;
    }
}

int delayGap(std::uint16_t nextCode, bool chunkEnd, bool lastOfBlock, int nFreq, int nRest)
{
    if (nextCode == 0 || nextCode >= 0x2E00 || chunkEnd)
        return 0;
    int gap = ((50 - nFreq) * 70 / 150 + 35) * nRest / 100 * 176;
    if (lastOfBlock && gap == 0)
        gap = 2992;
    return gap;
}

void echoWavBuff(std::uint8_t* samples, std::size_t length, int nEcho)
{
    const std::size_t delay = std::size_t(nEcho) * 30;
    for (std::size_t pos = length; pos-- > 0;) {
        std::uint8_t s = samples[pos];
        s = std::uint8_t(128 + (int(s) - 128) / 2);
        samples[pos] = s;
        for (std::size_t k = 0; k < 4 && pos >= k * delay; ++k)
            s = std::uint8_t(s + ((int(samples[pos - k * delay]) - 128) >> (k + 2)));
        samples[pos] = std::uint8_t(128 + (5 * int(s) - 640) / 4);
    }
}

void volumeWavBuff(std::uint8_t* samples, std::size_t length, float volume)
{
    const double factor = 1.0 - (10.0 - double(volume)) * 0.1;
    for (std::size_t pos = length; pos-- > 0;)
        samples[pos] = std::uint8_t(int((double(samples[pos]) - 128.0) * factor + 128.0));
}

void openWav()
{
    TvWavData* q = g_res.queue.get();
    if (!q || !g_res.wavBuffer || q->playing() == 2 || q->idx() >= q->max())
        return;
    const int first = q->idx();
    int n = std::min(q->max() - first, MaxEntriesPerBlock);
    std::uint8_t* buffer = g_res.wavBuffer.get();
    std::memset(buffer, 128, WaveBufferBytes);
    std::size_t length = 0;
    const std::uint16_t nextCode = std::uint16_t(q->nextP(first)) & 0x3FFF;
    const bool chunkEnd = q->isEnd(first) != 0;
    for (int i = 0; i < n; ++i) {
        const int e = first + i;
        const short w = q->index(e);
        if (w == TvWavData::PauseMarker) {
            if (i > 0) {
                n = i;
                break;
            }
            const std::size_t silence = std::size_t(g_state.nEcho) * 90;
            if (silence == 0) {
                n = 0;
                break;
            }
            if (length + silence <= WaveBufferBytes)
                length += silence;
            continue;
        }
        const bool custom = q->custom(e) != 0;
        const VoiceIndex& index = custom ? g_res.customIndex : g_res.mainIndex;
        std::FILE* data = custom ? g_res.customData.get() : g_res.mainData.get();
        if (w < 0 || w >= index.count() || !data)
            continue;
        std::size_t bytes = std::size_t(std::max(0, index.length(w)));
        if (!custom)
            bytes = std::size_t(double(bytes) * g_state.percentOfWavLen);
        if (length + bytes > WaveBufferBytes) {
            // A recording longer than a whole block is played as far as it fits, so the
            // queue always moves on.
            if (i > 0) {
                n = i;
                break;
            }
            bytes = WaveBufferBytes - length;
        }
        if (bytes > 0 && std::fseek(data, index.offset(w), SEEK_SET) == 0) {
            // A short read leaves silence in the rest of the unit's place.
            (void)std::fread(buffer + length, 1, bytes, data);
        }
        if (custom && bytes > 0) {
            if (length + bytes < WaveBufferBytes)
                buffer[length + bytes] = 128;
            buffer[length + bytes - 1] = 128;
        }
        length += bytes;
        const bool last = i == n - 1 || (e + 1 < q->max() && q->index(e + 1) == TvWavData::PauseMarker);
        std::size_t gap = std::size_t(delayGap(nextCode, chunkEnd, last, g_state.nFreq, g_state.nRest));
        if (length + gap >= WaveBufferBytes) {
            if (i > 0) {
                // The unit moves to the next block with its gap.
                std::memset(buffer + length - bytes, 128, bytes);
                length -= bytes;
                n = i;
                break;
            }
            gap = WaveBufferBytes - length - 1;
        }
        length += gap;
    }
    if (g_state.nEcho != 0)
        echoWavBuff(buffer, length, g_state.nEcho);
    volumeWavBuff(buffer, length, g_state.volume);
    q->setIdx(short(first + n));
    if (length > 0)
        playWav(std::uint32_t(length));
    else if (platform::MessageWindow* window = g_res.hWndMain.data())
        // A block without sound (a leading pause): the end-of-block handling turns it into
        // a timed pause. It runs from the window's queue, not inside the caller's call.
        window->post(platform::Message::WaveOutDone, 0, 0);
}

void playWav(std::uint32_t length)
{
    platform::WaveHeader& header = *g_res.header;
    header = platform::WaveHeader {};
    header.data = reinterpret_cast<const char*>(g_res.wavBuffer.get());
    header.bufferLength = length;
    header.flags = platform::WaveHeaderBeginLoop | platform::WaveHeaderEndLoop;
    header.loops = 1;
    (void)g_res.device->unprepareHeader(header);
    unsigned result = g_res.device->prepareHeader(header);
    if (result == platform::WaveOk)
        result = g_res.device->write(header);
    g_res.queue->setPlaying(2);
    platform::MessageWindow* window = g_res.hWndMain.data();
    if (result != platform::WaveOk && window) {
        // The block was refused, so no end notice would come: end it now.
        g_state.errCode = ErrDeviceOther;
        window->post(platform::Message::WaveOutDone, 0, 0);
    }
}

void closeSpeaker()
{
    if (g_res.device) {
        (void)g_res.device->reset();
        if (g_res.header)
            (void)g_res.device->unprepareHeader(*g_res.header);
        (void)g_res.device->close();
        g_res.device.reset();
    }
    if (g_res.queue)
        g_res.queue->setPlaying(0);
}

int pauseMilliseconds(const std::uint8_t* tone6, int nFreq, int nRest)
{
    // The second tone record's num field: the pause in units of 100 ms.
    const int num = tone6 ? (tone6[2] & 0x0F) : 0;
    const int base = num != 0 ? 100 * num : 80;
    int d = base + base * (50 - nFreq) * 2 / 150;
    d = d * (nRest + 30) / 80;
    return d * 2 + 60;
}

void silentAudio(const std::uint8_t* tone6)
{
    platform::MessageWindow* window = g_res.hWndMain.data();
    if (g_state.delayTm || !window)
        return;
    const int milliseconds = pauseMilliseconds(tone6, g_state.nFreq, g_state.nRest);
    if (platform::waveOutRendersOffline()) {
        // Rendering into a file: the pause is written as silence, not waited for.
        platform::renderSilence(milliseconds);
        return;
    }
    g_state.delayTm = true;
    window->setTimer(PauseTimerId, milliseconds);
}

void closeProgram()
{
    TvWavData* q = g_res.queue.get();
    if (q && q->idx() < q->max())
        return;
    if (q)
        q->clear();
    if (platform::MessageWindow* window = g_res.hWndMain.data())
        window->destroy();
}

void closeWav()
{
    TvWavData* q = g_res.queue.get();
    closeSpeaker();
    if (!q)
        return;
    if (q->idx() >= q->max()) {
        closeProgram();
        return;
    }
    if (q->index(q->idx()) == TvWavData::PauseMarker) {
        const int marker = q->idx();
        q->setIdx(short(marker + 1));
        if (q->idx() >= q->max()) {
            closeProgram();
            return;
        }
        silentAudio(q->sTone(marker));
    }
    const unsigned generation = g_res.generation;
    g_res.inPause = g_state.delayTm;
    while (g_state.delayTm) {
        if (!g_res.wavBuffer || generation != g_res.generation)
            return;
        if (!platform::waitAndDispatchMessages())
            break;
    }
    g_res.inPause = false;
    if (generation != g_res.generation || !g_res.queue)
        return;
    if (openSpeaker() != 0) {
        // The device went away in the middle of speech: nothing more can play, so speech
        // ends instead of leaving the caller waiting for it.
        g_res.queue->clear();
        closeProgram();
        return;
    }
    if (g_res.queue)
        g_res.queue->setPlaying(0);
}

void freeAll()
{
    if (g_res.queue)
        g_res.queue->clear();
    closeSpeaker();
    g_res.wavBuffer.reset();
    g_res.mainIndex.clear();
    g_res.customIndex.clear();
    g_res.header.reset();
    if (g_res.tablesLoaded && g_pipeline.unloadTables)
        g_pipeline.unloadTables();
    g_res.tablesLoaded = false;
    g_res.queue.reset();
    g_res.mainData.reset();
    g_res.customData.reset();
    // A pause of the ended utterance must not hold up the next one: its timer went with
    // the window, so nothing else would clear the flag.
    if (platform::MessageWindow* window = g_res.hWndMain.data())
        window->killTimer(PauseTimerId);
    g_state.delayTm = false;
    g_res.inPause = false;
    ++g_res.generation;
}

bool hasSpeakingWindow()
{
    platform::MessageWindow* window = g_res.hWndMain.data();
    return window != nullptr && !window->isDestroyed();
}

// --- Text ---

int playText(std::string& chunk)
{
    if (chunk.empty() || chunk[0] == '\0')
        return g_state.errCode;
    if (g_state.firstLoad) {
        if (const auto codePage = g_res.settings.codePage)
            g_state.codePg = int(*codePage);
        if (const short err = installAudio()) {
            g_state.errCode = err;
            return err;
        }
        const std::string dir = utteranceDataDirectory();
        if (g_pipeline.loadTables && g_pipeline.loadTables(dir, dir + "SPKTAB/USER.DIC") != 0) {
            g_state.errCode = ErrTables;
            return ErrTables;
        }
        g_res.tablesLoaded = true;
        g_state.firstLoad = false;
    }
    if (!g_res.wavBuffer) {
        g_state.errCode = ErrWaveBuffer;
        return ErrWaveBuffer;
    }
    // A failed load earlier released the queue while the window stayed: make it again.
    if (!g_res.queue && !allocTVWAVDATA()) {
        g_state.errCode = ErrQueue;
        return ErrQueue;
    }
    const std::size_t textLength = strnlen(chunk.c_str(), chunk.size());
    if (textLength == 1 && chunk[0] >= '0' && chunk[0] <= '9')
        return g_state.errCode;
    tovinParsing(chunk);
    return g_state.errCode;
}

void tovinParsing(std::string& chunk)
{
    if (!g_pipeline.convertChunk)
        return;
    std::vector<std::uint8_t> units(std::size_t(MaxUnitsPerChunk) * VoiceUnitBytes);
    int count = g_pipeline.convertChunk(chunk, units.data(), MaxUnitsPerChunk, g_state.voiceOfNum2);
    count = std::min(count, MaxUnitsPerChunk);
    if (count <= 0)
        return;
    tovinPlay(units.data(), count);
}

namespace {

std::intptr_t vocWndProc(platform::MessageWindow& window, unsigned message, std::uintptr_t wParam,
                         std::intptr_t lParam)
{
    switch (message) {
        case platform::Message::Create:
            g_state.nRest = clampShort(g_res.settings.nRest.value_or(g_state.nRest), 0, 200);
            g_state.nFreq = clampShort(g_res.settings.nFreq.value_or(g_state.nFreq), 0, 100);
            g_state.nEcho = clampShort(g_res.settings.nEcho.value_or(g_state.nEcho), 0, 100);
            return 0;
        case platform::Message::Destroy:
        case platform::Message::Close:
            if (message == platform::Message::Close) {
                window.destroy();
                return 0;
            }
            freeAll();
            if (g_res.hWndMain == &window)
                g_res.hWndMain.clear();
            platform::wakeMessageWait();
            return 0;
        case platform::Message::Command:
            switch (wParam) {
                case CmdBreak:
                    g_state.delayTm = false;
                    window.destroy();
                    break;
                case CmdStop:
                    g_state.delayTm = false;
                    platform::wakeMessageWait();
                    break;
                case CmdPlayText:
                    if (!allocTVWAVDATA())
                        break;
                    if (lParam != 0) {
                        std::string text(reinterpret_cast<const char*>(lParam));
                        playText(text);
                        endSpeechIfSilent();
                    }
                    break;
                default:
                    break;
            }
            return 0;
        case platform::Message::Timer:
            if (wParam == PauseTimerId) {
                window.killTimer(PauseTimerId);
                g_state.delayTm = false;
            }
            return 0;
        case platform::Message::WaveOutDone:
            closeWav();
            return 0;
        default:
            return 0;
    }
}

// Sound is on its way when a block is out on the device (its end notice will come) or a
// pause is running (its timer will end it).
bool soundOnItsWay()
{
    return g_res.device != nullptr || g_state.delayTm || g_res.inPause;
}

// Ends an utterance that has nothing on its way: whatever is still queued could never play
// (the device could not be opened, the loading failed, nothing was queued), and a caller
// polling isStop() must see the end instead of waiting for sound that never comes.
void endSpeechIfSilent()
{
    if (soundOnItsWay())
        return;
    if (g_state.firstLoad && g_state.errCode != 0) {
        // The loading failed: resources go, the window stays for the next try.
        freeAll();
        return;
    }
    if (TvWavData* q = g_res.queue.get())
        q->clear();
    // Destroying the window releases everything; without one, release it here.
    if (platform::MessageWindow* speaker = g_res.hWndMain.data())
        speaker->destroy();
    else
        freeAll();
}

QPointer<platform::MessageWindow> findSpeaker(bool alsoOldName)
{
    auto window = platform::MessageWindow::find(SpeakerClass);
    if (!window && alsoOldName)
        window = platform::MessageWindow::find(OldSpeakerClass);
    return window;
}

// Cuts the text with the installed cutter, or hands it on whole when there is none.
void cutAndPlay(std::string_view text)
{
    auto play = [](std::string& chunk) { return playText(chunk); };
    if (g_pipeline.cutText) {
        g_pipeline.cutText(text, play);
        return;
    }
    std::string chunk(text);
    play(chunk);
}

} // namespace

// --- Exports ---

int textOut(const char* text)
{
    stop();
    g_state.errCode = 0;
    const std::string_view input = text ? std::string_view(text) : std::string_view();
    auto window = findSpeaker(false);
    if (window) {
        if (window != g_res.hWndMain)
            g_res.hWndMain = window;
        cutAndPlay(input);
    } else {
        // A new utterance: its settings are read once, before the window reads its own.
        g_res.settings = currentEngineSettings();
        window = platform::MessageWindow::create(SpeakerClass, getAppTxt(100, g_state.codePg), vocWndProc);
        if (!window) {
            g_state.errCode = ErrWindow;
            return g_state.errCode;
        }
        g_res.hWndMain = window;
        ++g_res.generation;
        if (!allocTVWAVDATA()) {
            g_state.errCode = ErrQueue;
            return g_state.errCode;
        }
        g_state.firstLoad = true;
        cutAndPlay(input);
    }
    // Once per text: either sound is on its way, or speech ends now (a text that queued
    // nothing, a device that could not be opened, tables that could not be loaded).
    endSpeechIfSilent();
    return g_state.errCode;
}

int bcodeOut(unsigned short code)
{
    const char text[3] = {char(code & 0xFF), char(code >> 8), '\0'};
    return textOut(text);
}

int isStop()
{
    const TvWavData* q = g_res.queue.get();
    if (!q)
        return 1;
    if (q->max() > q->idx() || q->max() <= 0)
        return 0;
    return q->playing() == 1 ? 1 : 0;
}

void stop()
{
    const auto window = findSpeaker(true);
    if (platform::MessageWindow* live = window.data())
        live->send(platform::Message::Command, CmdStop);
}

void breakSpeech()
{
    const auto window = findSpeaker(true);
    if (platform::MessageWindow* live = window.data())
        live->send(platform::Message::Command, CmdBreak);
}

void setVoiceType(char type)
{
    g_state.voiceType = type;
}

void setPercentOfWavLen(int percent)
{
    // More than the whole recording would read into the next one, and a negative length
    // into memory before the block.
    g_state.percentOfWavLen = std::clamp(percent, 0, 100) * 0.01;
}

void setVolume(int volume)
{
    g_state.volume = float(volume <= 0 ? 1 : (volume > 10 ? 10 : volume));
}

void setParam(int rest, int freq, int echo)
{
    writeTtsParams(clampShort(rest, 0, 200), clampShort(freq, 0, 100), clampShort(echo, 0, 100));
}

void setPath(const char* path)
{
    g_state.customPath = true;
    g_state.path = path ? std::string(path, strnlen(path, 260)) : std::string();
}

void getPath(char* buffer)
{
    if (!buffer)
        return;
    const std::string dir = getExePath();
    const std::size_t n = std::min<std::size_t>(dir.size(), 259);
    std::memcpy(buffer, dir.data(), n);
    buffer[n] = '\0';
}

void setProunceNumber2(long mode)
{
    g_state.voiceOfNum2 = mode;
}

namespace {

// Converts a text without speaking: loads the tables, runs the conversion, releases them.
int convertOnly(const char* text, std::vector<std::uint8_t>& units)
{
    if (!g_pipeline.convertChunk)
        return 0;
    const std::string dir = getExePath();
    if (g_pipeline.loadTables && g_pipeline.loadTables(dir, std::string()) != 0)
        return 0;
    std::string chunk = text ? text : "";
    units.assign(std::size_t(MaxUnitsPerChunk) * VoiceUnitBytes, 0);
    int count = g_pipeline.convertChunk(chunk, units.data(), MaxUnitsPerChunk, g_state.voiceOfNum2);
    if (g_pipeline.unloadTables && !g_res.tablesLoaded)
        g_pipeline.unloadTables();
    count = std::min(count, MaxUnitsPerChunk);
    return count <= 0 ? -1 : count;
}

} // namespace

int text2pcode14(const char* text, int* codes)
{
    std::vector<std::uint8_t> units;
    const int count = convertOnly(text, units);
    for (int i = 0; i < count && codes; ++i)
        codes[i] = VoiceUnitView {units.data() + std::size_t(i) * VoiceUnitBytes}.pcode();
    return count;
}

int text2ph(const char* text, char* phonetic)
{
    std::vector<std::uint8_t> units;
    const int count = convertOnly(text, units);
    if (phonetic && g_pipeline.codeToZhuyin) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += g_pipeline.codeToZhuyin(
                       VoiceUnitView {units.data() + std::size_t(i) * VoiceUnitBytes}.pcode())
                + ' ';
        std::memcpy(phonetic, out.c_str(), out.size() + 1);
    }
    return count;
}

void libraryLoaded()
{
    if (const auto codePage = readCodePage())
        g_state.codePg = int(*codePage);
}

long deliverToSpeaker(unsigned message, unsigned long wParam, long lParam)
{
    const auto window = findSpeaker(true);
    platform::MessageWindow* live = window.data();
    return live ? long(live->send(message, wParam, lParam)) : 0;
}

void libraryUnloaded()
{
    // At process exit the event loop may be gone already; the window then goes with it.
    platform::MessageWindow* window = g_res.hWndMain.data();
    if (QCoreApplication::instance() && window)
        window->destroy();
    freeAll();
}

} // namespace speech
