#pragma once
// The speaking side of the engine: engine-wide state, the hidden speaking window
// "BUDTvSpeaker" and its messages, the voice data (indexes and data files), the speech
// queue, the assembly of blocks of sound and the wave output, and the C API behind the
// library's exports.
//
// Everything runs on the thread that speaks: the window belongs to it, and the end of
// each block and the pause timer arrive as window messages through that thread's event
// loop.

#include "speech/sound/TvWavData.h"
#include "speech/sound/VoiceIndex.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace speech {

// Error codes of the exports.
enum SpeechError : int
{
    ErrNone = 0,
    ErrWindow = -10,
    ErrQueue = -11,
    ErrMainIndexOpen = -20,
    ErrIndexMemory = -21,
    ErrIndexRead = -22,
    ErrMainDataOpen = -23,
    ErrHeaderMemory = -24,
    ErrWaveBuffer = -25,
    ErrDeviceId = -30,
    ErrDeviceAllocated = -31,
    ErrDeviceMemory = -32,
    ErrDeviceFormat = -33,
    ErrDeviceOther = -34,
    ErrTables = -40,
    ErrSource = -41,
    ErrCustomDataOpen = -43,
    ErrCustomIndexOpen = -44,
};

// Window commands (wParam of Message::Command) and the pause timer.
enum SpeakerCommand : unsigned
{
    CmdBreak = 13,
    CmdStop = 14,
    CmdPlayText = 30,
};
constexpr unsigned PauseTimerId = 2;

constexpr std::size_t WaveBufferBytes = 400000;
constexpr int MaxUnitsPerChunk = 128;
constexpr int MaxEntriesPerBlock = 30;
constexpr std::size_t VoiceUnitBytes = 15;

// Read-only view of one 15-byte converted unit: 14-bit code and 2-bit cut in the first
// little-endian word, a 6-byte custom name, the 6-byte tone record, the semantic byte.
struct VoiceUnitView
{
    const std::uint8_t* bytes;
    std::uint16_t word() const { return std::uint16_t(bytes[0] | (bytes[1] << 8)); }
    std::uint16_t pcode() const { return word() & 0x3FFF; }
    std::uint16_t cut() const { return word() >> 14; }
    std::string customName() const;
    const std::uint8_t* tone() const { return bytes + 8; }
};

// Where the text path comes from: cutting a text into chunks, loading the reading tables
// and converting a chunk into voice units. The engine's conversion modules install
// themselves here; tests may install their own.
struct SpeechPipeline
{
    // Cuts text into chunks and calls playChunk for each until it returns non-zero.
    std::function<void(std::string_view text, const std::function<int(std::string& chunk)>& playChunk)>
        cutText;
    // Loads the reading tables of dataDir with the user dictionary; 0 on success.
    std::function<int(const std::string& dataDir, const std::string& userDictionary)> loadTables;
    std::function<void()> unloadTables;
    // Converts one chunk into at most `max` 15-byte units (written to units); the number
    // of units, 0 or less for none.
    std::function<int(std::string& chunk, std::uint8_t* units, int max, long voiceOfNum2)> convertChunk;
    // Zhuyin text (Big5) of one phonetic code.
    std::function<std::string(std::uint16_t code)> codeToZhuyin;
};
void setSpeechPipeline(SpeechPipeline pipeline);
const SpeechPipeline& speechPipeline();

// Shows a message box of the engine (title = message 101). Tests may take the boxes.
using MessageBoxSink = std::function<void(const QString& text, const QString& title)>;
void setMessageBoxSink(MessageBoxSink sink);
void showEngineMessage(const QString& text);

// Message number → text of the selected table (codePg 1: the first, else the second); empty
// for an unknown number.
QString getAppTxt(int number, int codePage);
// Message number shown for an error code, or 0 when the code shows nothing.
int messageForError(int code);

// --- The exports' behaviour ---
int textOut(const char* text);
int bcodeOut(unsigned short code);
int isStop();
void stop();
void breakSpeech();
void setVoiceType(char type);
void setPercentOfWavLen(int percent);
void setVolume(int volume);
void setParam(int rest, int freq, int echo);
void setPath(const char* path);
void getPath(char* buffer);
void setProunceNumber2(long mode);
void showLastError(int code);
int text2pcode14(const char* text, int* codes);
int text2ph(const char* text, char* phonetic);
// Hands a window message to the speaking window, if there is one (0 otherwise).
long deliverToSpeaker(unsigned message, unsigned long wParam, long lParam);
// Library load and unload.
void libraryLoaded();
void libraryUnloaded();

// --- Internals, reachable for tests and tools ---
struct EngineState
{
    char voiceType = 'm';
    double percentOfWavLen = 1.0;
    float volume = 10.0f;
    short nRest = 50;
    short nFreq = 50;
    short nEcho = 0;
    long voiceOfNum2 = 1;
    int codePg = 2;
    bool customPath = false;
    std::string path;
    int errCode = 0;
    bool firstLoad = true;
    bool delayTm = false;
};
EngineState& engine();
// Forgets every setting (tests).
void resetEngineForTests();

std::string getExePath();
// The five key characters of a phonetic code (without the voice letter).
std::string getVoiceName(std::uint16_t code);
short installAudio();
short initAudio(const std::string& mainIndex, const std::string& mainData, const std::string& customIndex,
                const std::string& customData);
short LoadIndex(const std::string& mainIndex, const std::string& customIndex);
short WhereIs(const std::string& name);
short WhereIsCustom(const std::string& name);
int allocTVWAVDATA();
TvWavData* speechQueue();
// Appends `total` 15-byte units to the queue and starts the device.
void tovinPlay(const std::uint8_t* units, int total);
// The error code of a wave-out result (0 for success).
short deviceError(unsigned waveResult);
short openSpeaker();
void openWav();
void playWav(std::uint32_t length);
void closeSpeaker();
void closeWav();
void silentAudio(const std::uint8_t* tone6);
void closeProgram();
void freeAll();
int playText(std::string& chunk);
void tovinParsing(std::string& chunk);
bool hasSpeakingWindow();

// Block effects, on the first `length` samples of a block.
void echoWavBuff(std::uint8_t* samples, std::size_t length, int nEcho);
void volumeWavBuff(std::uint8_t* samples, std::size_t length, float volume);
// Gap after a unit, in samples.
int delayGap(std::uint16_t nextCode, bool chunkEnd, bool lastOfBlock, int nFreq, int nRest);
// Pause timer length in ms for a pause unit's tone record.
int pauseMilliseconds(const std::uint8_t* tone6, int nFreq, int nRest);
int sampleRate(int nFreq);

} // namespace speech
