#include "FixtureTables.h"
#include "speech/readings/s2pai.h"
#include "speech/readings/s2pairun.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class ConversionEngine : public ::testing::Test
{
protected:
    FixtureTables tables;
    FixtureRules rules;
    std::unique_ptr<analysisIntegrator> engine = std::make_unique<analysisIntegrator>();
    std::vector<voiceUnit> units;
    std::vector<uint8_t> vind = std::vector<uint8_t>(128);
    int produced = 0;

    void SetUp() override
    {
        tables.addChar("，", {});
        tables.addChar("。", {});
        tables.addChar("一", {"ㄧ"});
        tables.addChar("不", {"ㄅㄨˋ"});
        tables.addChar("個", {"ㄍㄜˋ"});
        tables.addChar("是", {"ㄕˋ"});
        tables.addChar("天", {"ㄊㄧㄢ"});
        tables.addChar("同", {"ㄊㄨㄥˊ"});
        tables.addChar("定", {"ㄉㄧㄥˋ"});
        tables.addChar("之", {"ㄓ"});
        tables.addChar("你", {"ㄋㄧˇ"});
        tables.addChar("好", {"ㄏㄠˇ", "ㄏㄠˋ"});
        tables.addChar("我", {"ㄨㄛˇ"});
        tables.addChar("很", {"ㄏㄣˇ"});
        tables.addChar("行", {"ㄒㄧㄥˊ", "ㄏㄤˊ"});
        tables.addChar("銀", {"ㄧㄣˊ"});
        tables.addChar("長", {"ㄔㄤˊ", "ㄓㄤˇ"});
        tables.addChar("零", {"ㄌㄧㄥˊ"});
        tables.addChar("二", {"ㄦˋ"});
        tables.addChar("三", {"ㄙㄢ"});
        tables.addChar("五", {"ㄨˇ"});
        tables.addChar("九", {"ㄐㄧㄡˇ"});
        tables.addChar("十", {"ㄕˊ"});
        tables.addChar("百", {"ㄅㄞˇ"});
        tables.addChar("千", {"ㄑㄧㄢ"});
        tables.addChar("萬", {"ㄨㄢˋ"});
        tables.addChar("兩", {"ㄌㄧㄤˇ"});
        tables.addChar("的", {"ㄉㄜ˙", "ㄉㄧˊ", "ㄉㄧˋ"});
        tables.addChar("法", {"ㄈㄚˇ"});
        tables.addChar("刑", {"ㄒㄧㄥˊ"});
        tables.addChar("小", {"ㄒㄧㄠˇ"});
        tables.addChar("老", {"ㄌㄠˇ"});
        tables.addChar("虎", {"ㄏㄨˇ"});
        tables.addChar("月", {"ㄩㄝˋ"});
        tables.addChar("日", {"ㄖˋ"});
        tables.addChar("第", {"ㄉㄧˋ"});
        tables.addChar("等", {"ㄉㄥˇ"});
        tables.addChar("條", {"ㄊㄧㄠˊ"});
        tables.addChar("下", {"ㄒㄧㄚˋ"});
        tables.addChar("致", {"ㄓˋ"});
        tables.addChar("了", {"ㄌㄜ˙"});
        tables.addWord("一條", "ㄧˋ ㄊㄧㄠˊ", 5, 5);
        tables.addWord("第一", "ㄉㄧˋ ㄧ", 5, 5);
        tables.addWord("一致", "ㄧ ㄓˋ", 5, 5);
        tables.addChar("這", {"ㄓㄜˋ"});
        tables.addChar("人", {"ㄖㄣˊ"});
        tables.addWord("三個人", "ㄙㄢ ㄍㄜ˙ ㄖㄣˊ", 5, 5);
        tables.addWord("這個", "ㄓㄜˋ ㄍㄜ˙", 5, 5);
        tables.addWord("一日", "ㄧˊ ㄖˋ", 5, 5);
        tables.addWord("一等", "ㄧˋ ㄉㄥˇ", 5, 5);
        tables.addWord("銀行", "ㄧㄣˊ ㄏㄤˊ", 5, 5);
        tables.addWord("你好", "ㄋㄧˇ ㄏㄠˇ", 5, 5);
        tables.addWord("刑法", "ㄒㄧㄥˊ ㄈㄚˇ", 5, 5);
        tables.addWord("老虎", "ㄌㄠˇ ㄏㄨˇ", 5, 5);
        tables.addWord("不是", "ㄅㄨˊ ㄕˋ", 5, 5);
        tables.addChar("處", {"ㄔㄨˇ"});
        tables.addChar("理", {"ㄌㄧˇ"});
        tables.addChar("此", {"ㄘˇ"});
        tables.addChar("案", {"ㄢˋ"});
        tables.addChar("手", {"ㄕㄡˇ"});
        tables.addChar("寫", {"ㄒㄧㄝˇ"});
        tables.addChar("稿", {"ㄍㄠˇ"});
        tables.addWord("處理", "ㄔㄨˇ ㄌㄧˇ", 5, 5);
        tables.addWord("此案", "ㄘˇ ㄢˋ", 5, 5);
        tables.addWord("手寫稿", "ㄕㄡˇ ㄒㄧㄝˇ ㄍㄠˇ", 5, 5);
        tables.addChar("請", {"ㄑㄧㄥˇ"});
        tables.addChar("往", {"ㄨㄤˇ"});
        tables.addChar("北", {"ㄅㄟˇ"});
        tables.addChar("走", {"ㄗㄡˇ"});
        tables.addChar("想", {"ㄒㄧㄤˇ"});
        tables.addWord("你想", "ㄋㄧˇ ㄒㄧㄤˇ", 5, 5);
        engine->install(tables, &rules);
    }

    int convert(const std::string& utf8)
    {
        units.assign(128, voiceUnit {});
        produced = engine->translate(big5(utf8).c_str(), vind.data(), static_cast<int>(vind.size()),
                                     units.data(), static_cast<int>(units.size()));
        return produced;
    }
    // Readings of the units produced, blank-separated.
    std::string reading(const std::string& utf8)
    {
        convert(utf8);
        std::string out;
        for (int k = 0; k < std::min(produced, 128); ++k)
            out += (k > 0 ? " " : "") + zhuyinOf(units[static_cast<size_t>(k)].pcode);
        return out;
    }
    // Grouping marks of the units produced: '-' none, '[' first, '=' inner, ']' last.
    std::string cuts() const
    {
        std::string out;
        for (int k = 0; k < std::min(produced, 128); ++k)
            out += "-][="[units[static_cast<size_t>(k)].cut];
        return out;
    }
};

TEST_F(ConversionEngine, SingleCharactersTakeTheirFirstReadingAndWordsFixTheirOwn)
{
    EXPECT_EQ(reading("行"), "ㄒㄧㄥˊ");
    EXPECT_EQ(reading("銀行"), "ㄧㄣˊ ㄏㄤˊ");
    EXPECT_EQ(cuts(), "[]");
    EXPECT_EQ(reading("長"), "ㄔㄤˊ");
}

TEST_F(ConversionEngine, FourCharacterWordIsCommittedBeforeOverlappingShorterWords)
{
    tables.addWord("長行", "ㄓㄤˇ ㄒㄧㄥˊ", 15, 15);
    tables.addWord("銀行長行", "ㄧㄣˊ ㄏㄤˊ ㄔㄤˊ ㄏㄤˊ", 1, 1);
    EXPECT_EQ(reading("銀行長行"), "ㄧㄣˊ ㄏㄤˊ ㄔㄤˊ ㄏㄤˊ");
    EXPECT_EQ(cuts(), "[==]");
}

TEST_F(ConversionEngine, OfTwoWordsSharingACharacterTheSecondWinsOnlyWithTheStrongerBinding)
{
    struct Case
    {
        int abRight;
        int bcLeft;
        const char* expected;
    };
    // 長行 (ㄓㄤˇ ㄒㄧㄥˊ) against 行長 (ㄏㄤˊ ㄓㄤˇ) over 長行長.
    for (const Case& c : {Case {6, 5, "ㄓㄤˇ ㄒㄧㄥˊ ㄔㄤˊ"}, Case {6, 6, "ㄓㄤˇ ㄒㄧㄥˊ ㄔㄤˊ"},
                          Case {5, 6, "ㄔㄤˊ ㄏㄤˊ ㄓㄤˇ"}}) {
        FixtureTables t = tables;
        t.addWord("長行", "ㄓㄤˇ ㄒㄧㄥˊ", 5, c.abRight);
        t.addWord("行長", "ㄏㄤˊ ㄓㄤˇ", c.bcLeft, 5);
        engine->install(t, &rules);
        EXPECT_EQ(reading("長行長"), c.expected) << c.abRight << " vs " << c.bcLeft;
    }
}

TEST_F(ConversionEngine, OneAndNotChangeTheirToneBeforeTheNextSyllable)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {
             Case {"一個", "ㄧ ㄍㄜˋ"}, // kept before 個
             Case {"一定", "ㄧˊ ㄉㄧㄥˋ"}, // second tone before a fourth
             Case {"一天", "ㄧˋ ㄊㄧㄢ"}, // fourth before any other
             Case {"一，", "ㄧ |"}, // before a mark it stays
             Case {"之一天", "ㄓ ㄧ ㄊㄧㄢ"}, // 之一 is left alone
             Case {"不是", "ㄅㄨˊ ㄕˋ"},
             Case {"不定", "ㄅㄨˊ ㄉㄧㄥˋ"},
             Case {"不同", "ㄅㄨˋ ㄊㄨㄥˊ"},
             Case {"一月一日", "ㄧ ㄩㄝˋ ㄧ ㄖˋ"}, // a date keeps the digit
             Case {"月一定", "ㄩㄝˋ ㄧˊ ㄉㄧㄥˋ"}, // ...but 月 alone makes no date
             Case {"第一天", "ㄉㄧˋ ㄧ ㄊㄧㄢ"}, // so does an ordinal
             Case {"等一等", "ㄉㄥˇ ㄧ ㄉㄥˇ"}, // a verb doubled around 一, whatever the words
             Case {"等一", "ㄉㄥˇ ㄧ"},
             Case {"等了一等", "ㄉㄥˇ ㄌㄜ˙ ㄧ ㄉㄥˇ"}, // ...with 了 after the first
             Case {"十一條", "ㄕˊ ㄧ ㄊㄧㄠˊ"}, // the word 一條 continues the number
             Case {"一條", "ㄧˋ ㄊㄧㄠˊ"},
             Case {"下月一日", "ㄒㄧㄚˋ ㄩㄝˋ ㄧ ㄖˋ"}, // 月一日 is a date without a number before it
             Case {"一日", "ㄧˊ ㄖˋ"}, // ...a day otherwise
             Case {"第一百", "ㄉㄧˋ ㄧˋ ㄅㄞˇ"}, // the word 第一 took the lead of a number
             Case {"一致", "ㄧˊ ㄓˋ"}, // a word stored with 一 in its own tone
             Case {"第一致", "ㄉㄧˋ ㄧ ㄓˋ"},
             // The single digit 1 counting what follows is said like 一; as a date, an
             // ordinal or before a mark it stays.
             Case {"1天", "ㄧˋ ㄊㄧㄢ"},
             Case {"1日", "ㄧˊ ㄖˋ"},
             Case {"月1日", "ㄩㄝˋ ㄧ ㄖˋ"},
             Case {"1月", "ㄧ ㄩㄝˋ"},
             Case {"第1天", "ㄉㄧˋ ㄧ ㄊㄧㄢ"},
             Case {"之1", "ㄓ ㄧ"},
             Case {"1，", "ㄧ |"},
         })
        EXPECT_EQ(reading(c.text), c.expected) << c.text;
}

TEST_F(ConversionEngine, OneAfterNotIsSaidLikeOneStandingAloneWhenItLeadsAWord)
{
    // 不一 stored as a word binds tighter than 一致 and takes 一: 一 still leads 一致.
    tables.addWord("不一", "ㄅㄨˋ ㄧ", 15, 15);
    tables.addWord("不一定", "ㄅㄨˋ ㄧ ㄉㄧㄥˋ", 5, 5);
    engine->install(tables, &rules);
    struct Case
    {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {
             Case {"不一定", "ㄅㄨˋ ㄧˊ ㄉㄧㄥˋ"}, // inside the word after 不
             Case {"不一致", "ㄅㄨˋ ㄧˊ ㄓˋ"}, // 一致 is a word of the tables
             Case {"不一，", "ㄅㄨˋ ㄧ |"}, // closing the phrase it stays
             Case {"不一天", "ㄅㄨˋ ㄧ ㄊㄧㄢ"}, // 一天 is no word
         })
        EXPECT_EQ(reading(c.text), c.expected) << c.text;
}

TEST_F(ConversionEngine, TheDigitTwoCountingWhatFollowsIsSaidLiang)
{
    tables.addChar("有", {"ㄧㄡˇ"});
    tables.addChar("民", {"ㄇㄧㄣˊ"});
    tables.addChar("國", {"ㄍㄨㄛˊ"});
    tables.addChar("年", {"ㄋㄧㄢˊ"});
    tables.addChar("次", {"ㄘˋ"});
    tables.addChar("時", {"ㄕˊ"});
    struct Case
    {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {
             Case {"2人", "ㄌㄧㄤˇ ㄖㄣˊ"}, Case {"2次", "ㄌㄧㄤˇ ㄘˋ"}, Case {"2年", "ㄌㄧㄤˇ ㄋㄧㄢˊ"},
             Case {"有2人", "ㄧㄡˊ ㄌㄧㄤˇ ㄖㄣˊ"}, // 兩 is a third tone as said
             Case {"民國2年", "ㄇㄧㄣˊ ㄍㄨㄛˊ ㄦˋ ㄋㄧㄢˊ"}, // a year of the era
             Case {"2月2日", "ㄦˋ ㄩㄝˋ ㄦˋ ㄖˋ"}, // a date
             Case {"2時", "ㄦˋ ㄕˊ"}, // a time
             Case {"第2人", "ㄉㄧˋ ㄦˋ ㄖㄣˊ"}, // an ordinal
             Case {"2千", "ㄦˋ ㄑㄧㄢ"}, // a unit of the number
             Case {"22人", "ㄦˋ ㄦˋ ㄖㄣˊ"}, // only the single digit
         })
        EXPECT_EQ(reading(c.text), c.expected) << c.text;
}

TEST_F(ConversionEngine, TheMeasureWordAfterANumberKeepsItsTone)
{
    EXPECT_EQ(reading("三個人"), "ㄙㄢ ㄍㄜˋ ㄖㄣˊ"); // the word's neutral tone is not kept
    EXPECT_EQ(reading("這個人"), "ㄓㄜˋ ㄍㄜ˙ ㄖㄣˊ");
}

TEST_F(ConversionEngine, ThirdTonesChangeInsideWordsAndAcrossWordsOfOnePhrase)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {
             Case {"你好", "ㄋㄧˊ ㄏㄠˇ"},
             Case {"我好", "ㄨㄛˊ ㄏㄠˇ"},
             // A run inside one word keeps only its last third tone.
             Case {"手寫稿", "ㄕㄡˊ ㄒㄧㄝˊ ㄍㄠˇ"},
             Case {"五百九", "ㄨˊ ㄅㄞˊ ㄐㄧㄡˇ"},
             // Across a word boundary inside the phrase the rule applies too.
             Case {"處理此案", "ㄔㄨˊ ㄌㄧˊ ㄘˇ ㄢˋ"},
             Case {"老虎好", "ㄌㄠˊ ㄏㄨˊ ㄏㄠˇ"},
             Case {"刑法好", "ㄒㄧㄥˊ ㄈㄚˊ ㄏㄠˇ"},
             // From the end, against the neighbour as said: a single word before a word
             // whose first third tone has changed keeps its own (小｜老虎, 我｜很好).
             Case {"小老虎", "ㄒㄧㄠˇ ㄌㄠˊ ㄏㄨˇ"},
             Case {"我很好", "ㄨㄛˇ ㄏㄣˊ ㄏㄠˇ"},
             // A mark between them keeps them apart.
             Case {"處理，此案", "ㄔㄨˊ ㄌㄧˇ | ㄘˇ ㄢˋ"},
             // A run of single words alternates from the right, each taken before the
             // next as said; a word of the tables inside it (你想) changes first.
             Case {"請你", "ㄑㄧㄥˊ ㄋㄧˇ"},
             Case {"請你往北走", "ㄑㄧㄥˇ ㄋㄧˊ ㄨㄤˇ ㄅㄟˊ ㄗㄡˇ"},
             Case {"請你想", "ㄑㄧㄥˇ ㄋㄧˊ ㄒㄧㄤˇ"},
             Case {"你我好", "ㄋㄧˇ ㄨㄛˊ ㄏㄠˇ"},
             Case {"老虎你好", "ㄌㄠˊ ㄏㄨˇ ㄋㄧˊ ㄏㄠˇ"},
         })
        EXPECT_EQ(reading(c.text), c.expected) << c.text;
}

TEST_F(ConversionEngine, NeutralToneSyllableJoinsTheWordBeforeIt)
{
    EXPECT_EQ(reading("銀行的"), "ㄧㄣˊ ㄏㄤˊ ㄉㄜ˙");
    EXPECT_EQ(cuts(), "[=]");
}

TEST_F(ConversionEngine, NumeralRunsAreReadAsNumbersInParts)
{
    EXPECT_EQ(reading("兩千三百"), "ㄌㄧㄤˇ ㄑㄧㄢ ㄙㄢ ㄅㄞˇ");
    EXPECT_EQ(cuts(), "[][]");
    EXPECT_EQ(units[0].semantic, fixtureSema::Nec);
    EXPECT_EQ(reading("一千五百"), "ㄧˋ ㄑㄧㄢ ㄨˊ ㄅㄞˇ");
    EXPECT_EQ(reading("一萬"), "ㄧˊ ㄨㄢˋ");
    EXPECT_EQ(reading("九十九"), "ㄐㄧㄡˇ ㄕˊ ㄐㄧㄡˇ");
    // A word of the tables inside the run (九九) does not keep its own tone changes: the
    // digits said one by one pair up from the end.
    tables.addWord("九九", "ㄐㄧㄡˇ ㄐㄧㄡˇ", 5, 5);
    engine->install(tables, &rules);
    EXPECT_EQ(reading("一九九五"), "ㄧ ㄐㄧㄡˇ ㄐㄧㄡˊ ㄨˇ");
}

TEST_F(ConversionEngine, DigitRunsAreReadDigitByDigitWithoutChangingOne)
{
    tables.addChar("四", {"ㄙˋ"});
    tables.addChar("．", {"ㄉㄧㄢˇ"});
    EXPECT_EQ(reading("0912"), "ㄌㄧㄥˊ ㄐㄧㄡˇ ㄧ ㄦˋ");
    EXPECT_EQ(reading("1234"), "ㄧ ㄦˋ ㄙㄢ ㄙˋ");
    EXPECT_EQ(reading("3.5"), "ㄙㄢ ㄉㄧㄢˊ ㄨˇ"); // 點 before a third tone, as said
    // Groups of four digits, each group read together in feet of two and kept apart.
    EXPECT_EQ(reading("55555"), "ㄨˊ ㄨˇ ㄨˊ ㄨˇ ㄨˇ");
    EXPECT_EQ(cuts(), "[==]-");
}

TEST_F(ConversionEngine, MarksGetTheirPauseAndBreakSegments)
{
    EXPECT_EQ(reading("你，好。"), "ㄋㄧˇ | ㄏㄠˇ |");
    EXPECT_EQ(units[1].tone.attr[1].num, 4);
    EXPECT_EQ(units[3].tone.attr[1].num, 8);
    // The word 你好 does not bind across the comma.
    EXPECT_EQ(units[0].cut, voiceCut::none);
}

TEST_F(ConversionEngine, IndexMapsCharactersToTheirFirstUnit)
{
    ASSERT_EQ(convert("AB你12好"), 6);
    // By byte: A and B form one run, 12 another; each byte of a run points at the run's
    // first unit + 1, a two-byte character at its first byte.
    EXPECT_EQ((std::vector<int>(vind.begin(), vind.begin() + 8)),
              (std::vector<int> {1, 1, 3, 0, 4, 4, 6, 0}));
}

TEST_F(ConversionEngine, CompoundUnitCharacterYieldsTwoSyllablesAndUserAreaNone)
{
    EXPECT_EQ(reading("兝"), "ㄍㄨㄥ ㄈㄣ");
    EXPECT_EQ(cuts(), "[]");
    // A user-defined character, then 好.
    EXPECT_EQ(engine->translate("\x8e\x40\xa6\x6e", vind.data(), 128, units.data(), 128), 1);
}

TEST_F(ConversionEngine, OverlongOrCrowdedChunksFailWholly)
{
    std::string text;
    for (int k = 0; k < 129; ++k)
        text += "你";
    EXPECT_EQ(convert(text), analysisIntegrator::failed);
    text.resize(text.size() - 3); // 128 characters fit
    EXPECT_EQ(convert(text), 128);

    // Many readings with many senses each fill the candidate store.
    FixtureTables crowded;
    std::vector<std::vector<FixtureTables::Sense>> senses(8, std::vector<FixtureTables::Sense>(7));
    crowded.addChar("好", {"ㄏㄠˇ", "ㄏㄠˋ", "ㄏㄠ", "ㄏㄠˊ", "ㄏㄠˇ", "ㄏㄠˋ", "ㄏㄠ", "ㄏㄠˊ"}, senses);
    engine->install(crowded, &rules);
    EXPECT_EQ(convert("好好好好好好好好好好好好好好好好"), analysisIntegrator::failed);
    EXPECT_EQ(convert("好"), 1);
}

TEST_F(ConversionEngine, RuleScoresPickTheSenseAndSurnamesMakeNames)
{
    // 曾 reads ㄗㄥ as a surname when a rule finds a title word before it.
    const auto S = &FixtureTables::sense;
    tables.addChar("曾", {"ㄘㄥˊ", "ㄗㄥ"},
                   {{S(fixtureSema::Verb, 0, false)}, {S(fixtureSema::Fname, 1, false)}});
    tables.addChar("國", {"ㄍㄨㄛˊ"}, {{S(fixtureSema::Gname, 0, false)}});
    tables.addChar("城", {"ㄔㄥˊ"}, {{S(fixtureSema::Gname, 0, false)}});
    tables.addChar("被", {"ㄅㄟˋ"});
    tables.addChar("告", {"ㄍㄠˋ"});
    tables.addWord("被告", "ㄅㄟˋ ㄍㄠˋ", 5, 5);
    rules.add(1, [](const ruleWindow& w, analysisIntegrator& e) -> uint16_t {
        return w.start >= 2 && e.firstCandidate(w.start - 2) >= 0
                && e.voc(e.firstCandidate(w.start - 2)).len == 2
            ? 5 | ruleResult::leftMatched
            : 0;
    });
    EXPECT_EQ(reading("曾"), "ㄘㄥˊ");
    EXPECT_EQ(reading("被告曾國城"), "ㄅㄟˋ ㄍㄠˋ ㄗㄥ ㄍㄨㄛˊ ㄔㄥˊ");
    EXPECT_EQ(cuts(), "[][=]");
    EXPECT_EQ(units[2].semantic, fixtureSema::Name);
}

TEST_F(ConversionEngine, ANameIsReadAsOneWordFromItsCommittedReadings)
{
    // 李 is a surname only where its rule finds a role word before it; the given name
    // after it (one word of two characters, or up to two single characters, not a word that
    // follows names such as 很) is read with it as one word.
    const auto S = &FixtureTables::sense;
    tables.addChar("李", {"ㄌㄧˇ"}, {{S(fixtureSema::Fname, 1, false)}});
    tables.addChar("美", {"ㄇㄟˇ"});
    tables.addChar("被", {"ㄅㄟˋ"});
    tables.addChar("告", {"ㄍㄠˋ"});
    tables.addWord("被告", "ㄅㄟˋ ㄍㄠˋ", 5, 5);
    tables.addWord("小美", "ㄒㄧㄠˇ ㄇㄟˇ", 5, 5);
    tables.addChar("里", {"ㄌㄧˇ"});
    tables.addWord("百里", "ㄅㄞˇ ㄌㄧˇ", 5, 5, {S(fixtureSema::Fname, 1, false)});
    // The rule scores anywhere (as before a title such as 小姐) but finds a name's place on
    // the left only after a role word.
    rules.add(1, [](const ruleWindow& w, analysisIntegrator& e) -> uint16_t {
        const bool role = w.start >= 2 && e.firstCandidate(w.start - 2) >= 0
            && e.voc(e.firstCandidate(w.start - 2)).len == 2;
        return role ? 5 | ruleResult::leftMatched : 5;
    });
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        // The given name's own word already turned 小 to the second tone: 李 changes too.
        {"被告李小美", "ㄅㄟˋ ㄍㄠˋ ㄌㄧˊ ㄒㄧㄠˊ ㄇㄟˇ"},
        {"被告李小我", "ㄅㄟˋ ㄍㄠˋ ㄌㄧˊ ㄒㄧㄠˊ ㄨㄛˇ"},
        // 很 follows the name: 我 keeps its tone before the 很 that changed.
        {"被告李我很好", "ㄅㄟˋ ㄍㄠˋ ㄌㄧˊ ㄨㄛˇ ㄏㄣˊ ㄏㄠˇ"},
        // No name's place on the left: a surname and words, falling into feet of two.
        {"李小我", "ㄌㄧˇ ㄒㄧㄠˊ ㄨㄛˇ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading(c.text), c.expected) << c.text;

    // A compound surname and its given name: third tones over the whole name, said as
    // surname and given name.
    EXPECT_EQ(reading("被告百里小我"), "ㄅㄟˋ ㄍㄠˋ ㄅㄞˊ ㄌㄧˊ ㄒㄧㄠˊ ㄨㄛˇ");
    EXPECT_EQ(cuts(), "[][][]");
}

TEST_F(ConversionEngine, TitlesFrequentSurnamesAndGivenNamePolyphonesMakeTheName)
{
    // 李 scores before a title wherever it stands and is then one word with it. 陳, a frequent
    // surname with no rule, starts a name only before a given name and a verb of what its
    // bearer does (否認, 表示), or after a role word a connective (於); inside a name 為 takes
    // its given-name reading.
    const auto S = &FixtureTables::sense;
    tables.addChar("李", {"ㄌㄧˇ"}, {{S(fixtureSema::Fname, 1, false)}});
    tables.addChar("陳", {"ㄔㄣˊ"});
    const std::pair<const char*, const char*> singles[]
        = {{"小", "ㄒㄧㄠˇ"}, {"美", "ㄇㄟˇ"}, {"姐", "ㄐㄧㄝˇ"}, {"表", "ㄅㄧㄠˇ"},
           {"示", "ㄕˋ"},     {"很", "ㄏㄣˇ"}, {"雪", "ㄒㄩㄝˇ"}, {"好", "ㄏㄠˇ"},
           {"民", "ㄇㄧㄣˊ"}, {"否", "ㄈㄡˇ"}, {"認", "ㄖㄣˋ"}};
    for (const auto& [character, zhuyin] : singles)
        tables.addChar(character, {zhuyin});
    tables.addChar("為", {"ㄨㄟˋ", "ㄨㄟˊ"});
    tables.addChar("被", {"ㄅㄟˋ"});
    tables.addChar("告", {"ㄍㄠˋ"});
    tables.addChar("於", {"ㄩˊ"});
    tables.addWord("被告", "ㄅㄟˋ ㄍㄠˋ", 5, 5);
    tables.addWord("小姐", "ㄒㄧㄠˇ ㄐㄧㄝˇ", 5, 5);
    tables.addWord("小美", "ㄒㄧㄠˇ ㄇㄟˇ", 5, 5);
    tables.addWord("表示", "ㄅㄧㄠˇ ㄕˋ", 5, 5);
    tables.addWord("為民", "ㄨㄟˋ ㄇㄧㄣˊ", 5, 5);
    tables.addWord("否認", "ㄈㄡˇ ㄖㄣˋ", 5, 5);
    rules.add(1, [](const ruleWindow&, analysisIntegrator&) -> uint16_t { return 5; });
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"李小姐", "ㄌㄧˊ ㄒㄧㄠˊ ㄐㄧㄝˇ"},
        // No role word and no title: a surname and a word, in feet of two.
        {"李小美", "ㄌㄧˇ ㄒㄧㄠˊ ㄇㄟˇ"},
        // Word by word 美 would keep its tone before the 雪 that changed.
        {"陳美雪表示", "ㄔㄣˊ ㄇㄟˊ ㄒㄩㄝˊ ㄅㄧㄠˇ ㄕˋ"},
        {"陳為民否認", "ㄔㄣˊ ㄨㄟˊ ㄇㄧㄣˊ ㄈㄡˇ ㄖㄣˋ"},
        // Nothing its bearer does follows: 為民 stays the word it is.
        {"陳為民很好", "ㄔㄣˊ ㄨㄟˋ ㄇㄧㄣˊ ㄏㄣˊ ㄏㄠˇ"},
        // After a role word a connective shows the name too; elsewhere it does not.
        {"被告陳為民於", "ㄅㄟˋ ㄍㄠˋ ㄔㄣˊ ㄨㄟˊ ㄇㄧㄣˊ ㄩˊ"},
        {"陳為民於", "ㄔㄣˊ ㄨㄟˋ ㄇㄧㄣˊ ㄩˊ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading(c.text), c.expected) << c.text;
}

TEST_F(ConversionEngine, ANameOutlastsTheWordItsSurnameStartsWhenItsLastCharacterIsStranded)
{
    // 單 is a surname after a role word unless 純 follows it (單純 "simply"): 單純華 before
    // 否認 is still a name, 華 making no word with anything; 單純否認, 單純也否認 and 單純騎機車
    // are not.
    const auto S = &FixtureTables::sense;
    tables.addChar("單", {"ㄉㄢ", "ㄕㄢˋ"},
                   {{S(fixtureSema::Verb, 0, false)}, {S(fixtureSema::Fname, 1, false)}});
    for (const auto& [character, reading] :
         std::vector<std::pair<const char*, const char*>> {{"純", "ㄔㄨㄣˊ"},
                                                           {"華", "ㄏㄨㄚˊ"},
                                                           {"否", "ㄈㄡˇ"},
                                                           {"認", "ㄖㄣˋ"},
                                                           {"也", "ㄧㄝˇ"},
                                                           {"被", "ㄅㄟˋ"},
                                                           {"告", "ㄍㄠˋ"},
                                                           {"騎", "ㄑㄧˊ"},
                                                           {"機", "ㄐㄧ"},
                                                           {"車", "ㄔㄜ"}})
        tables.addChar(character, {reading});
    tables.addWord("被告", "ㄅㄟˋ ㄍㄠˋ", 5, 5);
    tables.addWord("單純", "ㄉㄢ ㄔㄨㄣˊ", 5, 5);
    tables.addWord("否認", "ㄈㄡˇ ㄖㄣˋ", 5, 5);
    tables.addWord("機車", "ㄐㄧ ㄔㄜ", 5, 5);
    const std::string pure = big5("純");
    const auto pureCode
        = static_cast<uint16_t>(static_cast<uint8_t>(pure[0]) | static_cast<uint8_t>(pure[1]) << 8);
    rules.add(1, [pureCode](const ruleWindow& w, analysisIntegrator& e) -> uint16_t {
        if (w.end < e.unitCount() && e.unit(w.end).b5code == pureCode)
            return ruleResult::invalid;
        return w.start >= 2 && e.firstCandidate(w.start - 2) >= 0
                && e.voc(e.firstCandidate(w.start - 2)).len == 2
            ? 5 | ruleResult::leftMatched
            : 0;
    });
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"被告單純華否認", "ㄅㄟˋ ㄍㄠˋ ㄕㄢˋ ㄔㄨㄣˊ ㄏㄨㄚˊ ㄈㄡˇ ㄖㄣˋ"},
        {"被告單純否認", "ㄅㄟˋ ㄍㄠˋ ㄉㄢ ㄔㄨㄣˊ ㄈㄡˇ ㄖㄣˋ"},
        {"被告單純也否認", "ㄅㄟˋ ㄍㄠˋ ㄉㄢ ㄔㄨㄣˊ ㄧㄝˊ ㄈㄡˇ ㄖㄣˋ"},
        // A verb and its object follow the word, not what follows a name.
        {"被告單純騎機車", "ㄅㄟˋ ㄍㄠˋ ㄉㄢ ㄔㄨㄣˊ ㄑㄧˊ ㄐㄧ ㄔㄜ"},
        // Without the role word no name's place: the word stays.
        {"單純華否認", "ㄉㄢ ㄔㄨㄣˊ ㄏㄨㄚˊ ㄈㄡˇ ㄖㄣˋ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading(c.text), c.expected) << c.text;
}

TEST_F(ConversionEngine, RepellentSenseWithoutMatchDropsOut)
{
    const auto S = &FixtureTables::sense;
    // The second reading would win on binding strength but its repellent rule finds nothing.
    tables.addChar(
        "調", {"ㄉㄧㄠˋ", "ㄊㄧㄠˊ"},
        {{S(fixtureSema::Na, 0, false)}, {S(fixtureSema::Verb, 2, true), S(fixtureSema::Verb, 3, false)}});
    rules.add(2, [](const ruleWindow&, analysisIntegrator&) -> uint16_t { return 0; });
    rules.add(3, [](const ruleWindow&, analysisIntegrator&) -> uint16_t { return 9; });
    EXPECT_EQ(reading("調"), "ㄊㄧㄠˊ"); // the second sense of the same candidate carries it
    rules.add(3, [](const ruleWindow&, analysisIntegrator&) -> uint16_t { return ruleResult::invalid; });
    EXPECT_EQ(reading("調"), "ㄉㄧㄠˋ");
}

TEST_F(ConversionEngine, ToneModifiersOfTheChosenSenseReachTheVoiceUnits)
{
    const auto S = &FixtureTables::sense;
    FixtureTables::Sense stressed = S(fixtureSema::Na, 0, false);
    stressed.tones = {sparseToneElem {3, 2, -1, 1, 0}};
    tables.addWord("天天", "ㄊㄧㄢ ㄊㄧㄢ", 5, 5, {stressed});
    reading("天天");
    EXPECT_EQ(units[1].tone.attr[0].num, 3);
    EXPECT_EQ(units[1].tone.attr[0].den, 2);
    EXPECT_EQ(units[1].tone.attr[0].inc, -1);
    EXPECT_EQ(units[0].tone.attr[0].num, 1);
}

TEST_F(ConversionEngine, RuleVotesCanCreateAReading)
{
    const auto S = &FixtureTables::sense;
    tables.addChar("看", {"ㄎㄢˋ"}, {{S(fixtureSema::Verb, 4, false)}});
    // The rule votes for 好 read ㄏㄠ after 看: no reading of 好 in the tables, so the vote
    // creates the candidate it votes for.
    rules.add(4, [](const ruleWindow& w, analysisIntegrator& e) -> uint16_t {
        const uint16_t code = zhuyin("ㄏㄠ").at(0);
        e.addScoreTo(w.end, 1, &code, 0, 10, false);
        return 0;
    });
    EXPECT_EQ(reading("看好"), "ㄎㄢˋ ㄏㄠ");
}

} // namespace

namespace {

TEST_F(ConversionEngine, ChunkPathRewritesNumbersAndAppliesForcedReadings)
{
    auto chunkReading = [&](const std::string& utf8) {
        std::string chunk = big5(utf8);
        units.assign(128, voiceUnit {});
        produced = convertChunk(*engine, chunk, units.data(), 128, 1);
        std::string out;
        for (int k = 0; k < produced; ++k)
            out += (k > 0 ? " " : "") + zhuyinOf(units[static_cast<size_t>(k)].pcode);
        return out;
    };
    EXPECT_EQ(chunkReading("2005"), "ㄦˋ ㄑㄧㄢ ㄌㄧㄥˊ ㄨˇ");
    // The forced reading lands on its own character however many bytes come before it.
    EXPECT_EQ(chunkReading("天同行/CP=ㄏㄤˊ/"), "ㄊㄧㄢ ㄊㄨㄥˊ ㄏㄤˊ");
    EXPECT_EQ(chunkReading("2天長/CP=ㄓㄤˇ/"), "ㄌㄧㄤˇ ㄊㄧㄢ ㄓㄤˇ"); // 2 counting days is 兩
    EXPECT_EQ(chunkReading("行/CP=ㄏㄤˊ/長"), "ㄏㄤˊ ㄔㄤˊ");
    // The two single syllables are then grouped for reading together.
    EXPECT_EQ(cuts(), "[]");
}

} // namespace
