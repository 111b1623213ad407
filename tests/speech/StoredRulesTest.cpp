// Rules written in the rule source, compiled into tables by the builder and run by the
// conversion over those tables: the path the shipped reading rules take.
#include "FixtureTables.h"
#include "TablesFixture.h"
#include "speech/readings/s2pai.h"
#include "speech/readings/tableRuleRunner.h"
#include "tools/spktab-build/ReadingTables.h"
#include "tools/spktab-build/RuleSource.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class StoredRules : public ::testing::Test
{
protected:
    tablesfixture::Dir dir {"stored-rules"};
    tablesfixture::RecordingPrompter prompter;
    speech::WNDbase4s2p tables;
    std::unique_ptr<speech::tableRuleRunner> runner;
    std::unique_ptr<analysisIntegrator> engine = std::make_unique<analysisIntegrator>();

    void build(const std::string& rulesUtf8, const std::vector<spktab::DictPhrase>& extraPhrases = {})
    {
        auto c = [](const char* z) { return zhuyin(z).at(0); };
        std::vector<spktab::DictPhrase> phrases = {
            {"曾", {c("ㄘㄥˊ")}, 0},
            {"曾", {c("ㄗㄥ")}, 0},
            {"被", {c("ㄅㄟˋ")}, 0},
            {"告", {c("ㄍㄠˋ")}, 0},
            {"志", {c("ㄓˋ")}, 0},
            {"明", {c("ㄇㄧㄥˊ")}, 0},
            {"是", {c("ㄕˋ")}, 0},
            {"假", {c("ㄐㄧㄚˋ")}, 0},
            {"假", {c("ㄐㄧㄚˇ")}, 0},
            {"的", {c("ㄉㄜ˙")}, 0},
            {"的", {c("ㄉㄧˊ")}, 0},
            {"他", {c("ㄊㄚ")}, 0},
            {"和", {c("ㄏㄜˊ")}, 0},
            {"我", {c("ㄨㄛˇ")}, 0},
            {"經", {c("ㄐㄧㄥ")}, 0},
            {"曾經", {c("ㄘㄥˊ"), c("ㄐㄧㄥ")}, 50},
            {"被告", {c("ㄅㄟˋ"), c("ㄍㄠˋ")}, 50},
            {"的確", {c("ㄉㄧˊ"), c("ㄑㄩㄝˋ")}, 5},
            {"假期", {c("ㄐㄧㄚˋ"), c("ㄑㄧˊ")}, 9},
            {"我的", {c("ㄨㄛˇ"), c("ㄉㄜ˙")}, 30},
        };
        phrases.insert(phrases.end(), extraPhrases.begin(), extraPhrases.end());
        dir.writeText("rules.txt", rulesUtf8);
        std::string error;
        spktab::ReadingTablesBuilder builder;
        spktab::TableSet set;
        spktab::TableBytes bytes;
        spktab::WriteReport report;
        ASSERT_TRUE(builder.addDictionary(phrases, {}, error)) << error;
        ASSERT_TRUE(spktab::addRuleSource(builder, dir.spktab("rules.txt"), error)) << error;
        ASSERT_TRUE(builder.finish(7, set, error)) << error;
        ASSERT_TRUE(spktab::writeTables(set, bytes, report, error)) << error;
        dir.writeTables(bytes);
        tables.setPrompter(&prompter);
        ASSERT_EQ(tables.loadTable(speech::s2pFilesIn(dir.root.string())), 0);
        runner = std::make_unique<speech::tableRuleRunner>(tables);
        engine->install(tables, runner.get());
    }

    std::string reading(const std::string& utf8)
    {
        std::vector<voiceUnit> units(128);
        std::vector<uint8_t> vind(300);
        const int n = engine->translate(big5(utf8).c_str(), vind.data(), 300, units.data(), 128);
        std::string out;
        for (int k = 0; k < n; ++k)
            out += (k > 0 ? " " : "") + zhuyinOf(units[static_cast<size_t>(k)].pcode);
        return out;
    }
};

const char* const kCategories = "semantic Learn\nsemantic N\nsemantic Na < N\nsemantic Ne < N\n"
                                "semantic Nec < N\nsemantic Nf < N\nsemantic Nh < N\n"
                                "semantic Nlearn < Learn\nsemantic Vhd\nsemantic Name < N\n"
                                "semantic Fname < Name\nsemantic Gname < Name\nsemantic V\n";

TEST_F(StoredRules, SurnameRuleReadsTheNameAfterATitleOnly)
{
    build(std::string(kCategories)
          + "word 曾 ㄗㄥ\n  sense Fname\n    when score 4 left [告 人 官] right [opt !經 在 於]\n");
    EXPECT_EQ(reading("被告曾志明"), "ㄅㄟˋ ㄍㄠˋ ㄗㄥ ㄓˋ ㄇㄧㄥˊ");
    EXPECT_EQ(reading("曾志明"), "ㄘㄥˊ ㄓˋ ㄇㄧㄥˊ"); // no title before it
    EXPECT_EQ(reading("被告曾經"), "ㄅㄟˋ ㄍㄠˋ ㄘㄥˊ ㄐㄧㄥ"); // the word comes first
}

TEST_F(StoredRules, AnExclusionOnTheRightRulesTheSurnameOut)
{
    build(std::string(kCategories)
          + "word 曾 ㄗㄥ\n  sense Fname\n    when score 4 left [告 人 官] right [opt !是]\n");
    EXPECT_EQ(reading("被告曾志明"), "ㄅㄟˋ ㄍㄠˋ ㄗㄥ ㄓˋ ㄇㄧㄥˊ");
    // No word 曾是 in these tables: the exclusion alone must rule the surname out.
    EXPECT_EQ(reading("被告曾是"), "ㄅㄟˋ ㄍㄠˋ ㄘㄥˊ ㄕˋ");
}

TEST_F(StoredRules, AnExclusionRulesTheSurnameOutInASenseOfSeveralLines)
{
    build(std::string(kCategories)
          + "word 曾 ㄗㄥ\n  sense Fname\n    when score 4 left [告 人 官] right [opt !經 !是]\n"
            "    when score 4 right [先生 小姐]\n    when score 4 left [姓]\n");
    EXPECT_EQ(reading("被告曾志明"), "ㄅㄟˋ ㄍㄠˋ ㄗㄥ ㄓˋ ㄇㄧㄥˊ");
    EXPECT_EQ(reading("被告曾是"), "ㄅㄟˋ ㄍㄠˋ ㄘㄥˊ ㄕˋ");
}

TEST_F(StoredRules, ASurnameAfterARoleWordIsNotSwallowedByAWord)
{
    // 曾志 stands for any dictionary word that begins with a surname (查理, 樂天): after a
    // role word the name wins; where the surname rule excludes the next character
    // (曾經) or nothing names a person, the word stays.
    build(std::string(kCategories)
          + "word 曾 ㄗㄥ\n  sense Fname\n    when score 4 left [告 人 官] right [opt !經 !是]\n"
            "word 曾志 ㄘㄥˊ ㄓˋ\n  sense V\nword 曾經 ㄘㄥˊ ㄐㄧㄥ\n  sense V\n");
    EXPECT_EQ(reading("被告曾志明"), "ㄅㄟˋ ㄍㄠˋ ㄗㄥ ㄓˋ ㄇㄧㄥˊ");
    EXPECT_EQ(reading("曾志明"), "ㄘㄥˊ ㄓˋ ㄇㄧㄥˊ");
    EXPECT_EQ(reading("被告曾經"), "ㄅㄟˋ ㄍㄠˋ ㄘㄥˊ ㄐㄧㄥ");
}

TEST_F(StoredRules, AWordStartingOnTheLastCharacterOfARoleWordDoesNotHideTheSurname)
{
    // 告曾 and 曾志 stand for 人種 and 種玉 in 上訴人種玉堂: the first character of 告曾
    // already ends 被告, so it cannot join the surname to what stands before, and the
    // name wins over 曾志; without 被 the word 告曾 stays.
    const auto c = [](const char* z) { return zhuyin(z).at(0); };
    build(std::string(kCategories)
              + "word 曾 ㄗㄥ\n  sense Fname\n    when score 4 left [告 人 官] right [opt !經 !是]\n",
          {{"告曾", {c("ㄍㄠˋ"), c("ㄘㄥˊ")}, 40}, {"曾志", {c("ㄘㄥˊ"), c("ㄓˋ")}, 40}});
    EXPECT_EQ(reading("被告曾志明"), "ㄅㄟˋ ㄍㄠˋ ㄗㄥ ㄓˋ ㄇㄧㄥˊ");
    EXPECT_EQ(reading("告曾志明"), "ㄍㄠˋ ㄘㄥˊ ㄓˋ ㄇㄧㄥˊ");
}

TEST_F(StoredRules, AlwaysRuleAddsAReadingTheDictionaryLacks)
{
    build(std::string(kCategories) + "word 和 ㄏㄢˋ\n  sense V\n    when score 5\n");
    EXPECT_EQ(reading("他和我"), "ㄊㄚ ㄏㄢˋ ㄨㄛˇ");
}

TEST_F(StoredRules, MatchingANeighbourDoesNotChooseItsReading)
{
    // The rule on 假 matches the neighbour 的 by its character; both readings of 的 gain
    // the vote, so 的 keeps the reading its frequency gives.
    build(std::string(kCategories) + "word 假 ㄐㄧㄚˇ\n  sense Vhd\n    when score 4 right [的]\n"
          + "word 的確 ㄉㄧˊ ㄑㄩㄝˋ\n  sense V\n    when score 5 left [他]\n");
    EXPECT_EQ(reading("是假的"), "ㄕˋ ㄐㄧㄚˇ ㄉㄜ˙");
    EXPECT_EQ(reading("他的確"), "ㄊㄚ ㄉㄧˊ ㄑㄩㄝˋ");
}

TEST_F(StoredRules, RepellentWordDropsOutWhereItsRuleFails)
{
    build(std::string(kCategories) + "word 曾 ㄗㄥ\n  sense Fname\n    when score 4 left [告]\n"
          + "word 曾經 ㄘㄥˊ ㄐㄧㄥ\n  sense V repel\n    when score 1 left [opt !告]\n");
    EXPECT_EQ(reading("曾經"), "ㄘㄥˊ ㄐㄧㄥ");
    EXPECT_EQ(reading("被告曾經"), "ㄅㄟˋ ㄍㄠˋ ㄗㄥ ㄐㄧㄥ");
}

} // namespace
