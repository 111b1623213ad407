#pragma once
// The speech engine's settings in the registry store:
//   HKCU\Software\Morvane\TTS          "nRest", "nFreq", "nEcho", "MAXWIDX"
//   HKCU\Software\Morvane\IME\Tovin32  "DCodePg"
//   HKLM\Software\Morvane\IME\Tovin32  "Directory32"
// and the "Directory32" fallback in section "TOVIN" of the user's WIN.INI profile file.
// Values are strings of decimal integers; a value is read as at most 40 bytes.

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

// The decimal number a setting text starts with, as atoi reads it (leading blanks, a sign).
long settingNumber(const std::string& text);

} // namespace speech
