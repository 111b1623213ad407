// Mandarin readings of the Unihan database (Debian's unicode-data ships it compressed
// with bzip2), turned into the engine's phonetic codes. The builder orders a character's
// readings by them when the dictionary's frequencies do not decide.
#ifndef VELLORA_TOOLS_SPKTAB_BUILD_UNIHANREADINGS_H
#define VELLORA_TOOLS_SPKTAB_BUILD_UNIHANREADINGS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace spktab {

// Phonetic code of one Hanyu Pinyin syllable with its tone mark ("zhōng", "lǜ", "ma"
// without a mark is the neutral tone); 0 when it is not a Mandarin syllable.
std::uint16_t codeOfPinyin(std::string_view syllable);

// Code point -> phonetic code of its first kMandarin value. Reads a plain or a
// bzip2-compressed Unihan_Readings.txt; false with a message when it cannot.
bool readUnihanMandarin(const std::string& path, std::unordered_map<char32_t, std::uint16_t>& out,
                        std::string& error);

} // namespace spktab

#endif
