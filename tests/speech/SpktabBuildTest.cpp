#include "TablesFixture.h"
#include "platform/Cp950.h"
#include "speech/units/phoneticCode.h"
#include "tools/spktab-build/ChewingDictionary.h"
#include "tools/spktab-build/ReadingTables.h"
#include "tools/spktab-build/RuleSource.h"
#include "tools/spktab-build/UnihanReadings.h"

#include <gtest/gtest.h>

using namespace tablesfixture;

namespace {

std::uint16_t code(unsigned ini, unsigned med, unsigned fin, unsigned tone)
{
    return static_cast<std::uint16_t>(ini << 9 | med << 7 | fin << 3 | tone);
}

std::uint16_t b5(const char* utf8)
{
    const std::string b = platform::utf8ToCp950(utf8);
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[0])
                                      | static_cast<unsigned char>(b[1]) << 8);
}

TEST(Pinyin, SyllablesBecomeCodesWithTheirTone)
{
    struct Case
    {
        const char* pinyin;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"zhōng", code(15, 2, 12, 0)},
        {"lǜ", code(8, 3, 0, 3)},
        {"ma", code(3, 0, 1, 4)},
        {"yī", code(0, 1, 0, 0)},
        {"wǒ", code(0, 2, 2, 2)},
        {"yuán", code(0, 3, 9, 1)},
        {"shì", code(17, 0, 0, 3)},
        {"xiōng", code(14, 3, 12, 0)},
        {"ér", code(0, 0, 13, 1)},
        {"jué", code(12, 3, 4, 1)},
        {"qù", code(13, 3, 0, 3)},
        {"liù", code(8, 1, 8, 3)},
        {"duì", code(5, 2, 6, 3)},
        {"lùn", code(8, 2, 10, 3)},
        {"yǒng", code(0, 3, 12, 2)},
        {"hm", 0},
        {"xyz", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spktab::codeOfPinyin(c.pinyin), c.code) << c.pinyin;
}

// A phone tree written the way the dictionary package stores it.
struct TreeWriter
{
    std::vector<std::uint8_t> tree;
    std::vector<std::uint8_t> phrases;
    void node(std::uint16_t phone, std::uint32_t a, std::uint32_t b)
    {
        tree.insert(tree.end(),
                    {static_cast<std::uint8_t>(phone), static_cast<std::uint8_t>(phone >> 8),
                     static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
                     static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(b),
                     static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b >> 16)});
    }
    std::uint32_t phrase(const std::string& utf8)
    {
        const auto at = static_cast<std::uint32_t>(phrases.size());
        phrases.insert(phrases.end(), utf8.begin(), utf8.end());
        phrases.push_back(0);
        return at;
    }
};

TEST(ChewingDictionary, ReadsPhrasesWithTheirReadingsAndFrequencies)
{
    // ㄇㄚ (first tone, stored tone 0) -> 媽; ㄇㄚ˙ (stored tone 1) -> 嗎, then ㄇㄚ˙ ㄇㄚ -> 嗎媽 (7).
    const std::uint16_t ma0 = 3 << 9 | 1 << 3 | 0;
    const std::uint16_t ma1 = 3 << 9 | 1 << 3 | 1;
    TreeWriter w;
    w.node(0, 1, 3); // 0 root
    w.node(ma0, 3, 4); // 1
    w.node(ma1, 4, 6); // 2
    w.node(0, w.phrase("媽"), 0); // 3
    w.node(0, w.phrase("嗎"), 0); // 4
    w.node(ma0, 6, 7); // 5
    w.node(0, w.phrase("嗎媽"), 7); // 6
    Dir dir("chewing");
    dir.write("index_tree.dat", w.tree);
    dir.write("dictionary.dat", w.phrases);

    std::vector<spktab::DictPhrase> phrases;
    std::string error;
    ASSERT_TRUE(spktab::readChewingDictionary(dir.spktab("index_tree.dat"), dir.spktab("dictionary.dat"),
                                              phrases, error))
        << error;
    ASSERT_EQ(phrases.size(), 3u);
    EXPECT_EQ(phrases[0].utf8, "媽");
    EXPECT_EQ(phrases[0].codes, std::vector<std::uint16_t> {code(3, 0, 1, 0)});
    EXPECT_EQ(phrases[1].codes, std::vector<std::uint16_t> {code(3, 0, 1, 4)}); // neutral tone
    EXPECT_EQ(phrases[2].utf8, "嗎媽");
    EXPECT_EQ(phrases[2].codes, (std::vector<std::uint16_t> {code(3, 0, 1, 4), code(3, 0, 1, 0)}));
    EXPECT_EQ(phrases[2].frequency, 7u);

    // A child pointing back at its parent, and a phrase offset outside the phrase file.
    for (auto damage : {std::pair<std::size_t, std::uint8_t> {8 + 2, 0}, {8 * 3 + 2, 200}}) {
        auto tree = w.tree;
        tree[damage.first] = damage.second;
        dir.write("index_tree.dat", tree);
        EXPECT_FALSE(spktab::readChewingDictionary(dir.spktab("index_tree.dat"), dir.spktab("dictionary.dat"),
                                                   phrases, error));
        EXPECT_FALSE(error.empty());
    }
}

class Builder : public ::testing::Test
{
protected:
    // ㄏㄤˊ ㄒㄧㄥˊ ㄧㄣˊ ㄖㄣˊ ㄧㄠˋ ㄌㄜˋ
    const std::uint16_t hang = code(11, 0, 11, 1), xing = code(14, 1, 12, 1), yin = code(0, 1, 10, 1),
                        ren = code(18, 0, 10, 1), yao = code(0, 1, 7, 3), le = code(8, 0, 3, 3);
    std::vector<spktab::DictPhrase> phrases = {
        {"行", {hang}, 0},
        {"行", {xing}, 0},
        {"銀", {yin}, 0},
        {"人", {ren}, 0},
        {"樂", {yao}, 0},
        {"樂", {le}, 0},
        {"吖", {code(0, 0, 1, 0)}, 0},
        {"行人", {xing, ren}, 100},
        {"銀行", {yin, hang}, 10},
        {"吖人", {code(0, 0, 1, 0), ren}, 5},
        {"一二三四五", {yin, yin, yin, yin, yin}, 3},
    };
    std::unordered_map<char32_t, std::uint16_t> unihan = {{U'樂', le}};
    spktab::ReadingTablesBuilder builder;
    speech::WNDbase4s2p tables;
    RecordingPrompter prompter;
    Dir dir {"builder"};

    // The dictionary, then the rule source when one is given.
    bool finish(spktab::TableSet& set, std::string& error, const std::string& rulesUtf8 = {})
    {
        if (!builder.addDictionary(phrases, unihan, error))
            return false;
        if (!rulesUtf8.empty()) {
            dir.writeText("rules.txt", rulesUtf8);
            if (!spktab::addRuleSource(builder, dir.spktab("rules.txt"), error))
                return false;
        }
        return builder.finish(42, set, error);
    }

    void build(const std::string& rulesUtf8 = {})
    {
        std::string error;
        spktab::TableSet set;
        spktab::TableBytes bytes;
        spktab::WriteReport report;
        ASSERT_TRUE(finish(set, error, rulesUtf8)) << error;
        ASSERT_TRUE(spktab::writeTables(set, bytes, report, error)) << error;
        dir.writeTables(bytes);
        tables.setPrompter(&prompter);
        ASSERT_EQ(tables.loadTable(speech::s2pFilesIn(dir.root.string())), 0);
    }
};

TEST_F(Builder, OrdersReadingsByPhraseFrequencyThenUnihan)
{
    build();
    std::uint16_t codes[8];
    ASSERT_EQ(tables.getBlockPhon(tables.charNumber(b5("行")), codes, 8), 2);
    EXPECT_EQ(codes[0], xing); // 行人 is used more than 銀行
    EXPECT_EQ(codes[1], hang);
    ASSERT_EQ(tables.getBlockPhon(tables.charNumber(b5("樂")), codes, 8), 2);
    EXPECT_EQ(codes[0], le); // no phrase decides: Unihan's reading first
    EXPECT_EQ(tables.b52pcode(b5("人")), ren);

    const auto xingren = wordCandidates(tables, {b5("行"), b5("人")});
    const auto yinhang = wordCandidates(tables, {b5("銀"), b5("行")});
    ASSERT_EQ(xingren.size(), 1u);
    ASSERT_EQ(yinhang.size(), 1u);
    EXPECT_EQ(yinhang[0].pcode[1], hang);
    EXPECT_GT(xingren[0].lFreq, yinhang[0].lFreq); // binding strength follows frequency
    // Every reading of a character with several is a candidate, the first one strongest.
    const auto xingAlone = charCandidates(tables, b5("行"));
    ASSERT_EQ(xingAlone.size(), 2u);
    EXPECT_GT(xingAlone[0].lFreq, xingAlone[1].lFreq);
}

TEST_F(Builder, DeBetweenAVerbAndItsComplementIsNeutralInDictionaryWords)
{
    // ㄊㄧㄥ ㄉㄜˊ ㄉㄨㄥˇ ㄙㄨㄛˇ ㄕㄨㄟˋ ㄅㄨˋ ㄌㄧㄠˇ
    const std::uint16_t ting = code(6, 1, 12, 0), de = code(5, 0, 3, 1), dong = code(5, 2, 12, 2),
                        suo = code(21, 2, 2, 2), shui = code(17, 2, 6, 3), bu = code(1, 2, 0, 3),
                        liao = code(8, 1, 7, 2);
    struct Case
    {
        const char* word;
        const char* chars[3];
        std::vector<std::uint16_t> codes;
        int deTone; // the tone 得 keeps in the built word
    };
    const Case cases[] = {
        {"聽得懂", {"聽", "得", "懂"}, {ting, de, dong}, phoneticCode::toneNeutral}, // verb, 得, complement
        {"所得稅", {"所", "得", "稅"}, {suo, de, shui}, phoneticCode::toneSecond}, // 得 "obtain"
        {"不得了", {"不", "得", "了"}, {bu, de, liao}, phoneticCode::toneSecond}, // 得 "may"
    };
    for (const Case& c : cases)
        phrases.push_back({c.word, c.codes, 10});
    build();
    for (const Case& c : cases) {
        const auto found = wordCandidates(tables, {b5(c.chars[0]), b5(c.chars[1]), b5(c.chars[2])});
        ASSERT_EQ(found.size(), 1u) << c.word;
        EXPECT_EQ(phoneticCode::tone(found[0].pcode[1]), c.deTone) << c.word;
    }
}

TEST_F(Builder, LeavesOutWhatCodePage950CannotHoldAndCountsIt)
{
    build();
    const spktab::BuildReport& r = builder.report();
    EXPECT_EQ(r.droppedCharacters, 1);
    EXPECT_EQ(r.droppedPhrases, 1);
    EXPECT_EQ(r.longPhrases, 1);
    EXPECT_EQ(r.phrases, 3);
    EXPECT_EQ(r.characters, 4 + 52); // the dictionary's four and the full-width letters
}

TEST_F(Builder, TreesHoldEveryCategoryTheEngineNames)
{
    build();
    for (semCategory c : {semCategory::N, semCategory::Na, semCategory::Nec, semCategory::Nf,
                          semCategory::Fname, semCategory::Gname, semCategory::Name})
        EXPECT_GT(tables.category(c), 0);
    EXPECT_TRUE(tables.branchTo(tables.category(semCategory::Name), tables.category(semCategory::Fname)));
    EXPECT_TRUE(tables.branchTo(tables.category(semCategory::N), tables.category(semCategory::Nec)));
    EXPECT_FALSE(tables.branchTo(tables.category(semCategory::Fname), tables.category(semCategory::Gname)));
    EXPECT_GT(tables.envNum(), 1);
}

TEST_F(Builder, SensesAttachToWordsAndAddMissingOnes)
{
    spktab::RuleGroup surname;
    surname.sema = static_cast<std::uint8_t>(spktab::defaultSemanticTree().code("Fname"));
    std::string error;
    ASSERT_TRUE(builder.attachSenses({{platform::utf8ToCp950("行"), {hang}, {surname}},
                                      {platform::utf8ToCp950("銀人"), {yin, ren}, {surname}}},
                                     error))
        << error;
    build();
    const auto xingAlone = charCandidates(tables, b5("行"));
    ASSERT_EQ(xingAlone.size(), 2u);
    const auto& withSense = xingAlone[0].pcode[0] == hang ? xingAlone[0] : xingAlone[1];
    ASSERT_EQ(withSense.rcNum, 1);
    const auto s = senses(tables, withSense);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].sema, surname.sema);
    EXPECT_EQ(wordCandidates(tables, {b5("銀"), b5("人")}).size(), 1u);
}

// Words of two characters of every kind the builder ranks, the frequent ones plain.
class FullLength : public Builder
{
protected:
    // ㄏㄠˇ ㄐㄧㄡˇ
    const std::uint16_t hao = code(11, 0, 7, 2), jiu = code(12, 1, 8, 2);
    void SetUp() override
    {
        phrases.push_back({"好", {hao}, 0});
        phrases.push_back({"酒", {jiu}, 0});
        phrases.push_back({"好酒", {hao, jiu}, 50}); // two third tones, one reading each
        phrases.push_back({"人人", {ren, ren}, 1000}); // one reading each, the most frequent
    }
    bool has(const char* a, const char* b) { return !wordCandidates(tables, {b5(a), b5(b)}).empty(); }
};

TEST_F(FullLength, KeepsWordsThatChooseReadingsThenThirdTonesThenPolyphonesThenTheRest)
{
    // 銀行 takes the rarer reading of 行, 好酒 groups two third tones, 行人 holds 行 in its
    // first reading, 人人 only adds grouping however frequent it is.
    struct Case
    {
        int capacity;
        bool yinhang, haojiu, xingren, renren;
    };
    const Case cases[] = {
        {1, true, false, false, false},
        {2, true, true, false, false},
        {3, true, true, true, false},
        {4, true, true, true, true},
    };
    for (const Case& c : cases) {
        builder = {};
        builder.setWordCapacity(c.capacity);
        build();
        EXPECT_EQ(has("銀", "行"), c.yinhang) << c.capacity;
        EXPECT_EQ(has("好", "酒"), c.haojiu) << c.capacity;
        EXPECT_EQ(has("行", "人"), c.xingren) << c.capacity;
        EXPECT_EQ(has("人", "人"), c.renren) << c.capacity;
    }
    EXPECT_EQ(builder.report().droppedOverCapacity, 0);
    // What a full length leaves out is counted by the information it carried.
    builder = {};
    builder.setWordCapacity(1);
    build();
    EXPECT_EQ(builder.report().droppedByLength[2], 3);
    EXPECT_EQ(builder.report().droppedChoosingReadings, 0);
    EXPECT_EQ(builder.report().droppedThirdTonePairs, 1);
    EXPECT_EQ(builder.report().droppedMonophonic, 2);
}

const char* const kCategories = "semantic Learn\nsemantic N\nsemantic Na < N\nsemantic Ne < N\n"
                                "semantic Nec < N\nsemantic Nf < N\nsemantic Nh < N\n"
                                "semantic Nlearn < Learn\nsemantic Vhd\nsemantic Name < N\n"
                                "semantic Fname < Name\nsemantic Gname < Name\nsemantic V\n";

TEST_F(FullLength, WordsARuleNamesAsNeighboursAreKeptOrTheBuildFails)
{
    // 人人 is named in a pattern ([人人 !好酒]); 好酒 only as an exclusion, which needs the word too.
    const std::string rules
        = std::string(kCategories) + "word 行 ㄏㄤˊ\n  sense Fname\n    when score 4 right [人人 !好酒]\n";
    builder.setWordCapacity(2);
    build(rules);
    EXPECT_TRUE(has("人", "人"));
    EXPECT_TRUE(has("好", "酒"));
    EXPECT_FALSE(has("銀", "行")); // outranked by the words the rule needs

    // One place for two words the rule needs: the build stops and names the one left out
    // (the rarer one).
    builder = {};
    builder.setWordCapacity(1);
    spktab::TableSet set;
    std::string error;
    EXPECT_FALSE(finish(set, error, rules));
    EXPECT_NE(error.find("好酒"), std::string::npos) << error;
}

} // namespace
