// A speech library with the engine's nine entry points that speaks nothing. Its stop flag
// stays 0 after a refused text, as a faulty engine's may. FAKE_TVSPEECH_REFUSE=all refuses
// every text (the speech test too); otherwise only texts other than the speech test word.
#include <cstdlib>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
bool g_lastRefused = false;
}

FAKE_EXPORT int _TVVOC_isStop()
{
    return g_lastRefused ? 0 : 1;
}
FAKE_EXPORT void _TVVOC_showLastError(int) { }
FAKE_EXPORT void _TVVOC_setVolume(int) { }
FAKE_EXPORT void _TVVOC_setParam(int, int, int) { }
FAKE_EXPORT void _TVVOC_setPath(char*) { }
FAKE_EXPORT int _TVVOC_textOut(char* text)
{
    const char* refuse = std::getenv("FAKE_TVSPEECH_REFUSE");
    const bool testWord = std::strcmp(text, "\xB4\xFA\xB8\xD5") == 0; // the speech test
    g_lastRefused = (refuse && std::strcmp(refuse, "all") == 0) || !testWord;
    return g_lastRefused ? -1 : 0;
}
FAKE_EXPORT void _TVVOC_setPercentOfWavLen(int) { }
FAKE_EXPORT void _TVVOC_setVoiceType(char) { }
FAKE_EXPORT void _TVVOC_break() { }
