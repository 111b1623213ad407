/*
 * openLine hands over the text in chunks. Each chunk is converted into a fixed array of voice
 * units, and every converted unit is appended with its character, phonetic code and cut bits. A
 * negative count adds no units and is counted in failed when the caller passes a counter.
 */
#include "speech/readings/textReading.h"

#include "speech/readings/s2pairun.h"
#include "speech/text/s2pwd.h"

#include <array>

namespace speech {

std::vector<readingUnit> readText(std::string_view big5, long voiceOfNum2, int* failed)
{
    std::vector<readingUnit> out;
    if (failed != nullptr)
        *failed = 0;
    openLine(big5, [&](std::string& chunk) {
        std::array<voiceUnit, analysisIntegrator::auMax> units {};
        const int count
            = convertChunk(cvtBase(), chunk, units.data(), static_cast<int>(units.size()), voiceOfNum2);
        if (count < 0 && failed != nullptr)
            ++*failed;
        for (int k = 0; k < count; ++k)
            out.push_back({cvtBase().voiceCharacter(k),
                           static_cast<std::uint16_t>(units[static_cast<std::size_t>(k)].pcode),
                           static_cast<std::uint8_t>(units[static_cast<std::size_t>(k)].cut)});
        return 0;
    });
    return out;
}

} // namespace speech
