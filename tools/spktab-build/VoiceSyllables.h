#pragma once
// Which syllables the voices need and where their recordings come from.

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace spktab {

// The recordings of one syllable (code with its tone) in the per-syllable folders.
struct SyllableSources
{
    std::string male; // path of the male recording, or empty
    std::string female; // path of the female recording, or empty
};

// Phonetic code of a folder name: zhuyin (UTF-8) and a tone suffix (none for the first
// tone, 2, 3, 4, and 1 for the neutral tone); 0 when the name is not a syllable.
std::uint16_t syllableOfFolderName(const std::string& name);

// Scans the recordings folder (one folder per syllable holding maleFile and femaleFile).
std::map<std::uint16_t, SyllableSources>
scanRecordings(const std::string& folder, const std::string& maleFile, const std::string& femaleFile);

// Every syllable in the phone index of a chewing dictionary tree file; empty when it
// cannot be read.
std::set<std::uint16_t> syllablesOfChewingTree(const std::string& path);

// Every syllable the reading tables in spktabDir (S2P.TAB, B2P.TAB, CAMN.TAB, ENV.TAB)
// can give: all readings of every character (a word's readings are readings of its
// characters). Empty, with the reason in *error, when the tables cannot be loaded.
std::set<std::uint16_t> syllablesOfTables(const std::string& spktabDir, std::string* error);

// Syllables listed in a text file, one zhuyin syllable with its tone suffix a line.
std::set<std::uint16_t> syllablesOfList(const std::string& path);

// The syllables speech can produce from a set of readings: the readings themselves and,
// for every third tone, the second tone the third-tone rule turns it into before another
// third tone.
std::set<std::uint16_t> withToneSandhi(const std::set<std::uint16_t>& readings);

// Pinyin with a tone number (1–4, 5 neutral) for espeak-ng's cmn-latn-pinyin voice.
std::string pinyinOf(std::uint16_t code);

// Zhuyin text (UTF-8) with tone suffix, for messages.
std::string zhuyinOf(std::uint16_t code);

} // namespace spktab
