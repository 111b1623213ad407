#pragma once
// Builds the voice files of SPKTAB/: OKMAIN.NDX and OKMAIN.WAV with the male voice `m` and
// the female voice `w`, CUSTOM.NDX and CUSTOM.WAV with the custom sounds, and NOTICE.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace spktab {

struct VoiceBuildOptions
{
    std::string recordings = "/usr/share/gcin-voice/ogg"; // one folder per syllable
    std::string maleFile = "3.ogg";
    std::string femaleFile = "5.ogg";
    std::string chewingTree = "/usr/share/libchewing/index_tree.dat";
    std::string syllableList; // extra syllables, one a line (optional)
    std::string tablesDir; // SPKTAB folder of the built reading tables: all their syllables (optional)
    std::string espeak = "espeak-ng"; // empty: no synthesis
    std::string outDir; // SPKTAB folder to write
    std::vector<std::string> licenceFiles
        = {"/usr/share/doc/gcin-voice/copyright", "/usr/share/doc/libchewing3-data/copyright",
           "/usr/share/doc/espeak-ng/copyright"};
    double targetDb = -20.0;
    // Every syllable is stretched to this length (neutral tones to 60 % of it), so that the
    // engine's pauses give the intended characters per minute in both voices.
    double syllableSeconds = 0.33;
    int jobs = 2;
    // The share of each tone of each voice that must keep its shape and register as
    // ToneCheck measures it on the builder's tracker, or the build fails.
    double minToneShare = 0.95;
    bool verbose = false;
};

struct VoiceBuildReport
{
    int required = 0;
    int recorded[2] = {}; // per voice: own recordings used
    int reshaped[2] = {}; // of those, bent onto the pitch shape of their tone
    int otherTone[2] = {}; // made from another tone of the same syllable
    int synthesised[2] = {}; // made by espeak-ng
    // Per voice and tone (first … fourth): the share of syllables keeping their tone's shape
    // and register as stored, on the builder's tracker.
    double toneShare[2][4] = {};
    std::vector<std::string> missing; // syllables no source could give ("m ㄅㄚ2")
    std::vector<std::string> errors;
};

// Builds everything; false when a syllable could not be made or a file not written.
bool buildVoices(const VoiceBuildOptions& options, VoiceBuildReport& report);

// Writes an index file and its data file from (key, samples) records (sorted here).
bool writeVoiceFiles(const std::string& indexPath, const std::string& dataPath,
                     std::vector<std::pair<std::string, std::vector<std::uint8_t>>> records,
                     std::string& error);

// The custom sounds, named from `x`.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> customSounds();

} // namespace spktab
