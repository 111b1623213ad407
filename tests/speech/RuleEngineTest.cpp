// Compiled rules running inside the conversion: a polyphone's reading chosen by a rule
// from the rule area, and a damaged rule area that must not stop the conversion.

#include "speech/ruleEngine.h"

#include "FixtureTables.h"
#include "speech/RuleCompiler.h"
#include "speech/s2pai.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace speech;

namespace {

// The fixture tables with the rules of each sense taken from a compiled rule area: the
// fixture's rule id n names the cluster of compiled word n - 1, sense 0.
class CompiledRuleTables : public conversionTables
{
public:
    CompiledRuleTables(const FixtureTables& fixture, const CompiledRules& rules)
        : base(fixture)
    {
        std::vector<std::uint32_t> offsets;
        area = rules.ruleArea(&offsets);
        for (std::size_t w = 0; w < rules.words.size(); ++w) {
            const CompiledSense& s = rules.words[w].senses.at(0);
            clusterAt[static_cast<int>(w) + 1]
                = offsets[w] + 2 + 3 * static_cast<std::uint32_t>(s.tones.size());
        }
    }
    std::vector<std::uint8_t> area;

    int getChrIndices(uint16_t b5code, vocaIndexInfo* out, int maxOut) const override
    {
        return base.getChrIndices(b5code, out, maxOut);
    }
    int getVocIndices(const uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const override
    {
        return base.getVocIndices(b5codes, len, out, maxOut);
    }
    int getCamnVirtual(const vocaIndexInfo& voc, ruleInfo* out, int maxOut) const override
    {
        const int n = base.getCamnVirtual(voc, out, maxOut);
        for (int k = 0; k < n; ++k) {
            const auto found = clusterAt.find(static_cast<int>(out[k].roff >> 16));
            out[k].roff = found == clusterAt.end() ? 0 : found->second;
            out[k].rulen = found == clusterAt.end() ? 0 : 1;
            out[k].tonel = 0;
        }
        return n;
    }
    int getToneModifiers(const ruleInfo&, sparseToneElem*, int) const override { return 0; }
    uint16_t b52pcode(uint16_t b5code) const override { return base.b52pcode(b5code); }
    bool branchTo(uint8_t a, uint8_t b) const override { return base.branchTo(a, b); }
    uint8_t category(semCategory which) const override { return base.category(which); }

private:
    const FixtureTables& base;
    std::map<int, std::uint32_t> clusterAt;
};

// The fixture's semantic tree, declared in code order so the compiled codes agree.
const std::string kTree = "semantic N\nsemantic Na < N\nsemantic Nec < N\nsemantic Nf < N\n"
                          "semantic Name < N\nsemantic Fname < Name\nsemantic Gname < Name\nsemantic Verb\n";

class CompiledRulesInConversion : public ::testing::Test
{
protected:
    void build(const std::string& ruleText)
    {
        std::string error;
        auto compiled = compileRuleSource(big5(kTree + ruleText), CharOrdinal(big5Ordinal), &error);
        ASSERT_TRUE(compiled) << error;
        rules = std::move(*compiled);
        ASSERT_TRUE(general.load(rules.generalRules));
        fixture.addChar("三", {"ㄙㄢ"});
        fixture.addChar("我", {"ㄨㄛˇ"});
        fixture.addChar("字", {"ㄗˋ"});
        // 行: ㄒㄧㄥˊ first (a verb, no rule), ㄏㄤˊ as a measure word with rule 1.
        fixture.addChar(
            "行", {"ㄒㄧㄥˊ", "ㄏㄤˊ"},
            {{FixtureTables::sense(fixtureSema::Verb)}, {FixtureTables::sense(fixtureSema::Nf, 1)}});
        tables = std::make_unique<CompiledRuleTables>(fixture, rules);
        runner = std::make_unique<ruleEngine>(tables->area, general, env);
        engine->install(*tables, runner.get());
    }
    std::string reading(const std::string& utf8)
    {
        std::vector<voiceUnit> units(128);
        std::vector<uint8_t> vind(128);
        const int n = engine->translate(big5(utf8).c_str(), vind.data(), 128, units.data(), 128);
        std::string out;
        for (int k = 0; k < n; ++k)
            out += (k > 0 ? " " : "") + zhuyinOf(units[static_cast<std::size_t>(k)].pcode);
        return out;
    }

    FixtureTables fixture;
    CompiledRules rules;
    gnRuleManager general;
    environment env;
    std::unique_ptr<CompiledRuleTables> tables;
    std::unique_ptr<ruleEngine> runner;
    std::unique_ptr<analysisIntegrator> engine = std::make_unique<analysisIntegrator>();
};

} // namespace

TEST_F(CompiledRulesInConversion, ARuleChoosesTheReadingOfAPolyphone)
{
    build("general afterNumber\n  left when score 6 left [@Nec 三]\nend\n"
          "word 行 ㄏㄤˊ\n  sense Nf\n    use afterNumber\n");
    EXPECT_EQ(reading("我行"), "ㄨㄛˇ ㄒㄧㄥˊ");
    EXPECT_EQ(reading("三行"), "ㄙㄢ ㄏㄤˊ");
    EXPECT_EQ(reading("3行"), "ㄙㄢ ㄏㄤˊ");
}

TEST_F(CompiledRulesInConversion, ADamagedClusterCountsAsNoRule)
{
    build("word 行 ㄏㄤˊ\n  sense Nf\n    when score 3 left [三]\n");
    EXPECT_EQ(reading("三行"), "ㄙㄢ ㄏㄤˊ");
    // Make the pattern set claim 15 units the area does not hold: the reading falls back
    // to the first one.
    ASSERT_EQ(tables->area.size(), 2u + 1 + 1 + 2);
    tables->area[3] = 1 | 15 << 2;
    EXPECT_EQ(reading("三行"), "ㄙㄢ ㄒㄧㄥˊ");
}
