// Feeds arbitrary bytes through the phonetic conversion (and the chunk path around it):
// no input may crash the engine, read outside its buffers or produce more units than room.
#include "../speech/FixtureTables.h"
#include "speech/readings/s2pai.h"
#include "speech/readings/s2pairun.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Engine
{
    FixtureTables tables;
    FixtureRules rules;
    std::unique_ptr<analysisIntegrator> engine = std::make_unique<analysisIntegrator>();

    Engine()
    {
        for (const char* c : {"零", "一", "二", "三", "五", "九", "十", "百", "千", "萬", "點", "兩", "參"})
            tables.addChar(c, {"ㄌㄧㄥˊ"});
        tables.addChar("不", {"ㄅㄨˋ"});
        tables.addChar(
            "好", {"ㄏㄠˇ", "ㄏㄠˋ"},
            {{FixtureTables::sense(fixtureSema::Na)}, {FixtureTables::sense(fixtureSema::Verb, 1, true)}});
        tables.addChar("曾", {"ㄘㄥˊ", "ㄗㄥ"}, {{}, {FixtureTables::sense(fixtureSema::Fname, 2)}});
        tables.addChar("明", {"ㄇㄧㄥˊ"}, {{FixtureTables::sense(fixtureSema::Gname)}});
        tables.addChar("，", {});
        tables.addChar("Ａ", {"ㄟ"});
        tables.addWord("你好", "ㄋㄧˇ ㄏㄠˇ", 5, 5);
        tables.addWord("好好好好", "ㄏㄠˇ ㄏㄠˇ ㄏㄠˇ ㄏㄠˇ", 3, 3);
        tables.addWord("一一", "ㄧ ㄧ", 2, 9);
        // Rules that vote anywhere in the window, including its edges.
        rules.add(1, [](const ruleWindow& w, analysisIntegrator& e) -> uint16_t {
            const uint16_t codes[4] = {0x0E13, 0x0E13, 0, 0};
            e.addScoreTo(w.end, 1, codes, 0, 7, false);
            e.addScoreTo(w.leftLimit, 2, codes, fixtureSema::N, 3, false);
            return static_cast<uint16_t>(w.start & 1 ? 0 : ruleResult::invalid);
        });
        rules.add(2, [](const ruleWindow& w, analysisIntegrator& e) -> uint16_t {
            return e.isChineseAt(w.start - 1) ? (5 | ruleResult::leftMatched) : 0;
        });
        engine->install(tables, &rules);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Engine e;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // the engine reads NUL-terminated text

    std::array<uint8_t, 300> vind {};
    std::array<voiceUnit, 128> units {};
    const int n = e.engine->translate(text.c_str(), vind.data(), static_cast<int>(vind.size()), units.data(),
                                      static_cast<int>(units.size()));
    if (n != analysisIntegrator::failed && (n < 0 || n > 255))
        std::abort();

    std::string chunk = text;
    const int m = convertChunk(*e.engine, chunk, units.data(), static_cast<int>(units.size()), 2);
    if (m > static_cast<int>(units.size()))
        std::abort();
    return 0;
}
