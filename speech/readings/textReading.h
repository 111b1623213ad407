#pragma once
// The reading of a whole text as the speaking path produces it, without sound: cleaned,
// cut into chunks, rewritten and converted over the installed tables. For tools that
// print or measure readings.

#include <cstdint>
#include <string_view>
#include <vector>

namespace speech {

struct readingUnit
{
    std::uint16_t character = 0; // Big5 value of the character read, 0 when unknown
    std::uint16_t pcode = 0; // phonetic code; 0 no reading, 0x2E00 and above a pause mark
    std::uint8_t cut = 0; // grouping bits of the unit
};

// Reads a Big5 text; the tables must be installed (installS2p). A chunk the engine
// cannot convert adds nothing; failed counts such chunks when given.
std::vector<readingUnit> readText(std::string_view big5, long voiceOfNum2 = 1, int* failed = nullptr);

} // namespace speech
