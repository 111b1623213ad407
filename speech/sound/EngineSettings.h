#pragma once
// The speech engine's settings in the registry store:
//   HKCU\Software\Morvane\TTS          "nRest", "nFreq", "nEcho", "MAXWIDX"
//   HKCU\Software\Morvane\IME\Tovin32  "DCodePg"
//   HKLM\Software\Morvane\IME\Tovin32  "Directory32"
// and the "Directory32" fallback in section "TOVIN" of the user's WIN.INI profile file.
// Values are strings of decimal integers; a value is read as at most 40 bytes.

#include <functional>
#include <optional>
#include <string>

namespace speech {

// A number setting: empty or missing gives nullopt, otherwise the decimal number the text
// starts with (as atoi reads it).
std::optional<long> readTtsNumber(const char* name);
std::optional<long> readCodePage();
// Stores "Nrest", "Nfreq", "Necho" (creating the TTS key when it does not exist).
void writeTtsParams(int rest, int freq, int echo);
// "Directory32" of HKLM, else of WIN.INI section "TOVIN"; empty when neither is set.
std::string readDirectory32();

// Every setting one utterance uses, read together: an utterance reads the store once, so
// speaking costs no file reads between its sentences.
struct EngineSettingsSnapshot
{
    std::optional<long> nRest;
    std::optional<long> nFreq;
    std::optional<long> nEcho;
    std::optional<long> maxWidx;
    std::optional<long> codePage;
    std::string directory32;
};
EngineSettingsSnapshot readEngineSettings();
// Tests may put a reader of their own in place (an empty function restores the store).
using EngineSettingsReader = std::function<EngineSettingsSnapshot()>;
void setEngineSettingsReader(EngineSettingsReader reader);
// What the engine reads at the start of an utterance: the installed reader or the store.
EngineSettingsSnapshot currentEngineSettings();

// The decimal number a setting text starts with, as atoi reads it (leading blanks, a sign).
long settingNumber(const std::string& text);

} // namespace speech
