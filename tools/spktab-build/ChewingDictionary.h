// Reader of the zhuyin dictionary shipped in Debian's libchewing3-data: a phone tree
// (index_tree.dat) whose leaves point into a phrase file (dictionary.dat).
//
// index_tree.dat is an array of 8-byte little-endian nodes {u16 phone; u24 a; u24 b}.
// Node 0 is the root; a node with a phone has the children [a, b); a leaf (phone 0) holds
// in a the byte offset of a NUL-terminated UTF-8 phrase and in b its frequency. The path
// of phones from the root to a leaf is the phrase's reading, one phone per character:
// phone = initial << 9 | medial << 7 | final << 3 | tone, with tone 0 the first tone,
// 1 the neutral tone and 2-4 the second to the fourth.
#ifndef VELLORA_TOOLS_SPKTAB_BUILD_CHEWINGDICTIONARY_H
#define VELLORA_TOOLS_SPKTAB_BUILD_CHEWINGDICTIONARY_H

#include <cstdint>
#include <string>
#include <vector>

namespace spktab {

struct DictPhrase
{
    std::string utf8;
    std::vector<std::uint16_t> codes; // engine phonetic codes, one per character
    std::uint32_t frequency = 0;
};

// The engine's phonetic code of a dictionary phone, 0 when the phone is not a syllable.
std::uint16_t codeOfChewingPhone(std::uint16_t phone);

// Reads every phrase in tree order (the dictionary's own order). False with a message
// when the files are missing or damaged.
bool readChewingDictionary(const std::string& indexTreePath, const std::string& dictionaryPath,
                           std::vector<DictPhrase>& out, std::string& error);

} // namespace spktab

#endif
