// The library's C exports. Each one hands on to the engine; no exception leaves the library.

#include "speech/sound/winmain.h"

#define TVSPEECH_EXPORT extern "C" __attribute__((visibility("default")))

TVSPEECH_EXPORT int _TVVOC_textOut(char* text)
{
    try {
        return speech::textOut(text);
    } catch (...) {
        return speech::ErrQueue;
    }
}

TVSPEECH_EXPORT int _TVVOC_bcodeOut(unsigned short code)
{
    try {
        return speech::bcodeOut(code);
    } catch (...) {
        return speech::ErrQueue;
    }
}

TVSPEECH_EXPORT int _TVVOC_isStop()
{
    return speech::isStop();
}

TVSPEECH_EXPORT void _TVVOC_stop()
{
    speech::stop();
}

TVSPEECH_EXPORT void _TVVOC_break()
{
    speech::breakSpeech();
}

TVSPEECH_EXPORT void _TVVOC_setVoiceType(char type)
{
    speech::setVoiceType(type);
}

TVSPEECH_EXPORT void _TVVOC_setPercentOfWavLen(int percent)
{
    speech::setPercentOfWavLen(percent);
}

TVSPEECH_EXPORT void _TVVOC_setVolume(int volume)
{
    speech::setVolume(volume);
}

TVSPEECH_EXPORT void _TVVOC_setParam(int rest, int freq, int echo)
{
    try {
        speech::setParam(rest, freq, echo);
    } catch (...) { }
}

TVSPEECH_EXPORT void _TVVOC_setPath(char* path)
{
    speech::setPath(path);
}

TVSPEECH_EXPORT void _TVVOC_getPath(char* buffer)
{
    speech::getPath(buffer);
}

TVSPEECH_EXPORT void _TVVOC_setProunceNumber2(long mode)
{
    speech::setProunceNumber2(mode);
}

TVSPEECH_EXPORT void _TVVOC_showLastError(int code)
{
    try {
        speech::showLastError(code);
    } catch (...) { }
}

TVSPEECH_EXPORT int _TVVOC_text2pcode14(char* text, int* codes)
{
    try {
        return speech::text2pcode14(text, codes);
    } catch (...) {
        return 0;
    }
}

TVSPEECH_EXPORT int _TVVOC_text2ph(char* text, char* phonetic)
{
    try {
        return speech::text2ph(text, phonetic);
    } catch (...) {
        return 0;
    }
}

// The window procedures, for callers that deliver messages themselves.
TVSPEECH_EXPORT long vocWndProc(void* window, unsigned message, unsigned long wParam, long lParam)
{
    (void)window;
    return speech::deliverToSpeaker(message, wParam, lParam);
}

TVSPEECH_EXPORT long progWndProc(void* window, unsigned message, unsigned long wParam, long lParam)
{
    (void)window;
    (void)message;
    (void)wParam;
    (void)lParam;
    return 0;
}

// Library load and unload.
__attribute__((constructor)) static void tvspeechLoaded()
{
    speech::libraryLoaded();
}

__attribute__((destructor)) static void tvspeechUnloaded()
{
    speech::libraryUnloaded();
}
