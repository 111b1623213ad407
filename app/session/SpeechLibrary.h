#pragma once
// The speech engine as the test window uses it: the library "tvspeech" loaded from the
// program's folder and its nine entry points bound by their export names. A library
// lacking one of them counts as one that cannot be loaded. Unloaded on destruction.

#include <QString>
#include <memory>

class SpeechLibrary
{
public:
    using IsStopFunction = int (*)();
    using ShowLastErrorFunction = void (*)(int);
    using SetVolumeFunction = void (*)(int);
    using SetParamFunction = void (*)(int, int, int);
    using SetPathFunction = void (*)(char*);
    using TextOutFunction = int (*)(char*);
    using SetPercentOfWavLenFunction = void (*)(int);
    using SetVoiceTypeFunction = void (*)(char);
    using BreakFunction = void (*)();

    // Loads the library from the search folder; nullptr when it cannot be loaded or lacks an
    // entry point.
    static std::unique_ptr<SpeechLibrary> load();
    // The folder the library is looked for in: the program's folder unless set (tests).
    static QString searchFolder();
    static void setSearchFolder(const QString& folder);

    ~SpeechLibrary();
    SpeechLibrary(const SpeechLibrary&) = delete;
    SpeechLibrary& operator=(const SpeechLibrary&) = delete;

    // The entry points, in the order they are bound.
    IsStopFunction isStop = nullptr;
    ShowLastErrorFunction showLastError = nullptr;
    SetVolumeFunction setVolume = nullptr;
    SetParamFunction setParam = nullptr;
    SetPathFunction setPath = nullptr;
    TextOutFunction textOut = nullptr;
    SetPercentOfWavLenFunction setPercentOfWavLen = nullptr;
    SetVoiceTypeFunction setVoiceType = nullptr;
    BreakFunction breakSpeech = nullptr;

private:
    explicit SpeechLibrary(void* handle);
    void* m_handle;
};
