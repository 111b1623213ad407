// The senses and reading rules of data/speech compile, and what they say reaches the
// stored form: a surname sense with its rule, the readings they add.
#include "platform/Cp950.h"
#include "speech/pcodex/pcodex.h"
#include "speech/readings/RuleCompiler.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

std::optional<speech::CompiledRules> compileShippedRules(std::string& error)
{
    std::ifstream in(std::string(VELLORA_SOURCE_DIR) + "/data/speech/readings.rules", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string big5 = platform::utf8ToCp950(text.str());
    const auto ordinal = [](std::uint16_t character) -> int { return _b5Diff(character, 0x40A1); };
    return speech::compileRuleSource(big5, ordinal, &error);
}

TEST(ReadingRules, ShippedSourceCompiles)
{
    std::string error;
    const auto rules = compileShippedRules(error);
    ASSERT_TRUE(rules.has_value()) << error;

    // The categories the engine knows by name are declared, surnames under Name.
    for (const char* name : {"N", "Na", "Nec", "Nf", "Fname", "Gname", "Name"})
        EXPECT_GE(rules->semanticCode(name), 0) << name;

    // 曾 read ㄗㄥ carries a surname sense with a rule.
    const std::string zeng = platform::utf8ToCp950("曾");
    bool found = false;
    for (const auto& word : rules->words) {
        if (word.text != zeng)
            continue;
        found = true;
        ASSERT_EQ(word.codes.size(), 1u);
        char text[PCODEX_TEXT_MAX] = {};
        _pcode2str14(word.codes[0], text);
        EXPECT_EQ(platform::cp950ToUtf8(text), "ㄗㄥ");
        ASSERT_FALSE(word.senses.empty());
        EXPECT_EQ(word.senses[0].sema, rules->semanticCode("Fname"));
        EXPECT_NE(word.senses[0].cluster.at(0), 0) << "the surname sense must carry its rule";
    }
    EXPECT_TRUE(found);
}

TEST(ReadingRules, ExclusionListsExcludeEveryUnit)
{
    // "!" marks one unit only: in [opt !經 在] the 在 would be a pattern that votes for the
    // sense. A set that starts with an exclusion is a list of exclusions throughout.
    std::ifstream in(std::string(VELLORA_SOURCE_DIR) + "/data/speech/readings.rules", std::ios::binary);
    std::string line;
    int number = 0;
    const std::regex set(R"(\[(?:opt )?!([^\]]*)\])");
    while (std::getline(in, line)) {
        ++number;
        for (std::sregex_iterator it(line.begin(), line.end(), set), end; it != end; ++it) {
            std::istringstream units((*it)[1].str());
            std::string unit;
            units >> unit; // the first one carries the "!" the pattern consumed
            while (units >> unit)
                EXPECT_EQ(unit.front(), '!') << "line " << number << ": " << unit;
        }
    }
    EXPECT_GT(number, 0);
}

} // namespace
