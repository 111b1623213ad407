#include "scoring/Comparison.h"

#include "Big5Literal.h"
#include "ReferenceComparison.h"

#include <cctype>
#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* name;
    const char* exam;
    const char* typed;
    int score, wrong, lose, over, unTypeWords, unTypePos;
    const char* revised;
};

constexpr const char* kExam = "今天天氣很好我們一起去公園散步";

const Case kCases[] = {
    // The worked examples on one exam sentence.
    {"identical", kExam, kExam, 15, 0, 0, 0, 0, 30, kExam},
    {"one wrong character", kExam, "今天天汽很好我們一起去公園散步", 14, 1, 0, 0, 0, 30,
     "今天天╳很好我們一起去公園散步"},
    {"one skipped character", kExam, "今天天很好我們一起去公園散步", 14, 0, 1, 0, 0, 30,
     "今天天□很好我們一起去公園散步"},
    {"one extra character", kExam, "今天天氣很很好我們一起去公園散步", 15, 0, 0, 1, 0, 30,
     "今天天氣很＃好我們一起去公園散步"},
    {"typing starts mid-text", kExam, "我們一起去公園散步", 9, 0, 6, 0, 0, 30, "□□□□□□我們一起去公園散步"},
    {"typing stops early", kExam, "今天天氣很好我們", 8, 0, 0, 0, 7, 16, "今天天氣很好我們"},
    {"transposition at the end", kExam, "今天天氣好很", 4, 2, 0, 0, 9, 12, "今天天氣╳╳"},
    {"skip then wrong near the end", kExam, "今天天很汽", 4, 1, 1, 0, 9, 12, "今天天□很╳"},
    {"nothing typed", kExam, "", 0, 0, 0, 0, 15, 0, "※"},
    // Folding.
    {"letters, digits, variants", "她說ABC是3.5公斤", "他說abc是３點５公斤", 11, 0, 0, 0, 0, 16,
     "他說ＡＢＣ是三點五公斤"},
    {"arabic against chinese numerals", "民國九十年", "民國90年", 4, 1, 0, 0, 0, 10, "民國九╳年"},
    {"punctuation, line ends, case and width", "今天，天氣很好。\r\nOK！", "今天天氣很好 ok", 8, 0, 0, 0, 0,
     22, "今天天氣很好ＯＫ"},
    {"listed equivalences", "她的台灣了解部份", "他得臺灣瞭解部分", 8, 0, 0, 0, 0, 16, "他的臺灣瞭解部分"},
    {"digits compare one by one", "2008年3月", "2008年3月", 7, 0, 0, 0, 0, 9, "二○○八年三月"},
    // Ends and edges.
    {"empty exam text", "", "今天", 0, 0, 0, 2, 0, 0, "＃＃"},
    {"both empty", "", "", 0, 0, 0, 0, 0, 0, "※"},
    {"only punctuation typed", kExam, "，。！", 0, 0, 0, 0, 15, 0, "※"},
    {"untyped position skips leading marks", "「今天」", "", 0, 0, 0, 0, 2, 2, "※"},
    {"wrong last unit found further on", "今天天氣很好", "今天好", 3, 0, 3, 0, 0, 12, "今天□□□好"},
    // The typed unit turns up again 10 units on: the units before it count as skipped;
    // 11 units on is too far, and it counts as wrong.
    {"look-ahead within the distance limit", "今一二三四五六七八九好", "好汽", 1, 0, 10, 1, 0, 22,
     "□□□□□□□□□□好＃"},
    {"look-ahead at the distance limit", "今一二三四五六七八九十好", "好汽", 0, 2, 0, 0, 10, 4, "╳╳"},
    {"trailing extras", "今天", "今天天氣", 2, 0, 0, 2, 0, 4, "今天＃＃"},
    // A trailing extra takes the space after it, also when that space ends the answer:
    // the mark that followed it in the typed text is gone and must not count as typed.
    {"trailing extra digit before a line break and a mark", "今天開庭。", "今天開庭2\n。", 4, 0, 0, 1, 0, 10,
     "今天開庭＃ "},
    {"trailing extra digit before a space and a mark", "今天開庭。", "今天開庭2 。", 4, 0, 0, 1, 0, 10,
     "今天開庭＃ "},
    // A run of Latin letters counts once for the position, so it falls later.
    {"position after a Latin run", "ABC公司今天", "ABC公司", 5, 0, 0, 0, 2, 11, "ＡＢＣ公司"},
};

class ComparisonCases : public testing::TestWithParam<Case>
{
};

void expectResult(const scoring::ScoreResult& r, const Case& c)
{
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.wrongCount, c.wrong);
    EXPECT_EQ(r.loseCount, c.lose);
    EXPECT_EQ(r.overCount, c.over);
    EXPECT_EQ(r.unTypeWords, c.unTypeWords);
    EXPECT_EQ(r.unTypePos, c.unTypePos);
    EXPECT_EQ(utf8(r.revisedAnswer), c.revised);
}

TEST_P(ComparisonCases, GivesTheDefinedCountsMarksAndPosition)
{
    const Case& c = GetParam();
    expectResult(scoring::compareTexts(big5(c.exam), big5(c.typed)), c);
}

TEST_P(ComparisonCases, PlainRenderingAgrees)
{
    const Case& c = GetParam();
    expectResult(reference::compareTexts(big5(c.exam), big5(c.typed)), c);
}

INSTANTIATE_TEST_SUITE_P(Table, ComparisonCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(WordCount, CountsUnitsAfterLetterAndPunctuationCleanup)
{
    const std::pair<const char*, int> cases[] = {
        {"", 0},     {"，。！？「」", 0},      {"2008年3月", 4}, // a digit run is one unit here
        {"abc", 3},  {"3,000元", 3}, // 3 000元: "3", "000", 元
        {kExam, 15}, {"今天 天氣\r\n很好", 6},
    };
    for (const auto& [text, count] : cases) {
        EXPECT_EQ(scoring::countWords(big5(text)), count) << text;
        EXPECT_EQ(reference::countWords(big5(text)), count) << text;
    }
}

TEST(Comparison, LeavesNothingBehindBetweenCalls)
{
    const auto first = scoring::compareTexts(big5(kExam), big5("今天天汽很好"));
    scoring::compareTexts(big5(kExam), big5("我們"));
    const auto again = scoring::compareTexts(big5(kExam), big5("今天天汽很好"));
    EXPECT_EQ(first.score, again.score);
    EXPECT_EQ(first.wrongCount, again.wrongCount);
    EXPECT_EQ(first.unTypePos, again.unTypePos);
    EXPECT_EQ(first.revisedAnswer, again.revisedAnswer);
}

} // namespace
