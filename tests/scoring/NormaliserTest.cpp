#include "scoring/Normaliser.h"

#include "Big5Literal.h"
#include "ReferenceComparison.h"

#include <gtest/gtest.h>

namespace {

TEST(Normaliser, FoldsForComparison)
{
    const std::pair<const char*, const char*> cases[] = {
        {"溫度-5度", "溫度負五度"}, // minus before a number
        {"3-5", "三 五"}, // dash between digits: the space after the digit survives
        {"5-3", "五 三"},
        {"3.5", "三點五"},
        {".5", "五"},
        {"5.", "五"},
        {"3,000", "三 ○○○"},
        {"a-b", "ＡＢ"},
        {"ａｂｃｘｙｚ Zz", "ＡＢＣＸＹＺＺＺ"},
        {"１２", "一二"},
        {"壹拾貳佰零", "一十二百○"},
        {"廿", "二十"},
        {"二○○八", "二○○八"},
        {"姊姊妹", "姐姐妹"},
        {"台她它妳那座得再予作念畫越盡逾証沈復裏定占揹囍匣",
         "臺他他你哪坐的在與做唸劃愈儘踰證沉覆裡訂佔背喜夾"},
        {"了解須要制造工會部份保母傢俱像片公布姊妹", "瞭解需要製造公會部分褓姆家具相片公佈姐妹"},
        {"今\t天\r\n氣", "今天氣"},
        {"「今天」，（天氣）！", "今天天氣"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(utf8(scoring::normaliseForComparison(big5(input))), expected) << input;
        EXPECT_EQ(utf8(reference::normaliseForComparison(big5(input))), expected) << input;
    }
}

TEST(Normaliser, CleanupKeepsASpaceOnlyAfterADigit)
{
    // The space rule checks the byte before and the byte before that, so a trail byte
    // that looks like a lower-case letter ("負" ends in 't') does not keep a space.
    const std::pair<const char*, const char*> cases[] = {
        {"3 4", "3 4"}, {"a b", "ＡＢ"}, {"-5 6", "負5 6"}, {"負 5", "負5"},
        {" 5", "5"},    {"5 ", "5"},     {"5,,6", "5 6"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(utf8(scoring::normaliseForCount(big5(input))), expected) << input;
}

TEST(Normaliser, ReplacesOnlyWholeCharacters)
{
    // 0xA4A5 followed by 0x78: the bytes A5 78 spell 台 only across a character boundary.
    EXPECT_EQ(scoring::foldDigitsAndVariants("\xA4\xA5\x78\xA5\x78"), "\xA4\xA5\x78\xBB\x4F");
    // 0x85 leads a two-byte character under the multibyte rules, so the digit after it
    // is its trail byte and is not folded.
    EXPECT_EQ(scoring::foldDigitsAndVariants("\x85"
                                             "5"
                                             "5"),
              "\x85"
              "5\xA4\xAD");
}

TEST(Normaliser, LetterFoldingTakesBytesBelow0xA1Singly)
{
    // Letter folding is a byte scan: 0x85 stands alone, so "ａ" after it is still raised.
    EXPECT_EQ(scoring::foldLetters("\x85\xA2\xE9"), "\x85\xA2\xCF");
    EXPECT_EQ(reference::normaliseForCount("\x85\xA2\xE9"), "\x85\xA2\xCF");
}

TEST(Normaliser, TakesAnyBytes)
{
    // A lead byte at the very end, bytes 0x81-0xA0, control bytes and NUL.
    const std::string inputs[]
        = {std::string("\xA4", 1),    std::string("\xA2", 1),  std::string("\x81\x82\xA0", 3),
           std::string("\0\x01-", 3), std::string("a\xFF", 2), std::string("9.\xA4", 3)};
    for (const std::string& input : inputs) {
        EXPECT_EQ(scoring::normaliseForComparison(input), reference::normaliseForComparison(input));
        EXPECT_EQ(scoring::normaliseForCount(input), reference::normaliseForCount(input));
    }
}

} // namespace
