// Random bytes through the sentence preprocessing: every buffer limit must hold and
// nothing may read or write out of bounds (the sanitizers watch that).

#include "speech/text/readutl.h"
#include "speech/text/s2pwd.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void convertChunk(std::string& chunk, long voiceOfNum2)
{
    const std::string before = chunk;
    speech::setPhObj sPh;
    speech::analysisNumInSentence(chunk, sPh, voiceOfNum2);
    check(chunk == before || chunk.size() < speech::RewriteLimit);
    check(sPh.count() <= speech::setPhObj::Capacity);

    // Stand-in units: one per byte, codes taken from the text so breaks and third tones occur.
    std::vector<voiceUnit> units;
    std::vector<std::uint8_t> vind(chunk.size());
    for (std::size_t i = 0; i < chunk.size() && units.size() < 128; ++i) {
        vind[i] = static_cast<std::uint8_t>(units.size() + 1);
        units.push_back(
            makeVoiceUnit(static_cast<std::uint16_t>(static_cast<unsigned char>(chunk[i]) * 0x31)));
    }
    sPh.work(chunk, vind.data(), vind.size(), units.data(), static_cast<int>(units.size()));
    check(sPh.count() == 0);
    speech::combineVoc1(units.data(), static_cast<int>(units.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long voiceOfNum2 = size > 0 && (data[0] & 1) ? 2 : 1;

    speech::openLine(text, [&](std::string& chunk) {
        check(!chunk.empty());
        // 128 bytes of text, one byte over for a last lone lead byte, and a closing mark.
        check(chunk.size() <= speech::ChunkTextLimit + 1 + 2);
        convertChunk(chunk, voiceOfNum2);
        return 0;
    });

    // The rewrite on its own takes any text, not only chunks.
    std::string whole = text;
    convertChunk(whole, voiceOfNum2);

    std::string cleaned = text;
    speech::preProcess(cleaned);
    check(cleaned.size() <= text.size());

    std::string word;
    speech::getChiNum(word, text);
    speech::AdjustChiNum2(word);
    speech::getPcode(text);
    return 0;
}
