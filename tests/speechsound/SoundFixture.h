#pragma once
// Small voice files and a converter reading a test notation, for driving the speaking side
// without the reading tables.
//
// Notation, one character per unit: 'a' … 'e' syllables that have recordings, 'q' a
// syllable without one, ',' a pause unit of 400 ms (as "，" gets), 'x' the custom sound
// "xding", ';' ends a chunk; anything else yields no unit.

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

// Starts a QCoreApplication once for the whole test program.
void ensureApplication();

// Phonetic codes of the notation's syllables, and their key letters.
std::uint16_t syllableCode(char letter);
// Length in samples of the recording of a syllable, and its constant sample value.
int recordingLength(char letter);
std::uint8_t recordingValue(char letter);
constexpr int CustomLength = 700;
constexpr std::uint8_t CustomValue = 60;

// Builds index and data files from (key, samples) pairs, sorted by key as the engine needs.
void writeVoicePair(const std::string& indexPath, const std::string& dataPath,
                    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> recordings);

// Writes SPKTAB/ with both voices of the notation's syllables and the custom sound.
void writeVoiceFiles(const std::string& dataDir);

// A 15-byte unit.
std::vector<std::uint8_t> unitBytes(std::uint16_t code, const char* custom = "", int pauseTenths = 0,
                                    int cut = 0);

// Installs the notation converter as the engine's text path (chunks end at ';').
// `tablesLoad` is what loading the reading tables returns (non-zero: they are damaged).
void installNotationPipeline(int tablesLoad = 0);

// The samples of a WAV file written by the file backend (empty when missing).
std::vector<std::uint8_t> wavSamples(const std::string& path, int* sampleRate = nullptr);

// Runs the event loop until isStop() turns 1 or `timeoutMs` passes; true when it stopped.
bool waitForStop(int timeoutMs);

} // namespace soundtest
