// Sentence preprocessing: cleaning, chunking, the rewrite of numbers, letters, marks and
// annotations, and the grouping of converted syllables.

#include "Big5Text.h"
#include "speech/text/readutl.h"
#include "speech/text/s2pwd.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace speech;
using speechtest::b5;

namespace {

std::string rewrite(const std::string& text, long voiceOfNum2 = 1)
{
    std::string chunk = text;
    setPhObj sPh;
    analysisNumInSentence(chunk, sPh, voiceOfNum2);
    return chunk;
}

std::vector<std::string> chunksOf(const std::string& text)
{
    std::vector<std::string> chunks;
    openLine(text, [&](std::string& chunk) {
        chunks.push_back(chunk);
        return 0;
    });
    return chunks;
}

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Phonetic code from its fields.
constexpr std::uint16_t ph(int initial, int medial, int final, int tone)
{
    return static_cast<std::uint16_t>(initial << 9 | medial << 7 | final << 3 | tone);
}

} // namespace

struct RewriteCase
{
    const char* name;
    std::string in;
    std::string out;
    long voiceOfNum2 = 1;
};

TEST(AnalysisNumInSentence, RewritesNumbersLettersAndMarks)
{
    const RewriteCase cases[] = {
        {"year", b5("2005年"), b5("二千零五年")},
        {"date", b5("2026年12月1日"), b5("二千零二十六年十二月1日")},
        {"thousands separators", b5("1,234元"), b5("一千二百三十四元")},
        {"millions", b5("共1,000,000元"), b5("共一百萬元")},
        {"decimal", b5("3.14"), b5("三點一四")},
        {"leading zero decimal", b5("0.5"), b5("零點五")},
        {"single digit stays a digit", b5("我有7個人"), b5("我有7個人")},
        {"ten drops its one", b5("10個"), b5("十個")},
        {"inner zeros", b5("1005 1010"), b5("一千零五一千零一十")},
        {"zero group after a unit", b5("100010元"), b5("十萬零一十元")},
        {"empty groups", b5("100000元"), b5("十萬元")},
        {"two after a unit stays two by default", b5("200 20000"), b5("二百二萬")},
        {"two read liang", b5("200 20000 2,222 20"), b5("兩百兩萬兩千兩百二十二二十"), 2},
        {"dollar amount", "$12", b5("十二")},
        {"telephone digits and extension", b5("電話02-2345-6789轉123"), b5("電話0223456789轉123")},
        {"area code in brackets", "(02)2345-6789", "0223456789"},
        {"TEL keeps digits", "TEL:02-2345", b5("ＴＥＬ022345")},
        {"yuan further on reads a number after a telephone word", b5("電話費1234元"),
         b5("電話費一千二百三十四元")},
        {"percent sign is not read", b5("12.5%"), b5("十二點五")},
        {"percent in words", b5("25百分比"), b5("二十五百分比")},
        {"letter then digit", "A4", b5("Ａ") + "4"},
        {"lower case letters", b5("abc是"), b5("ＡＢＣ是")},
        {"question mark after letters dropped", "abc?", b5("ＡＢＣ")},
        {"marks become full width", b5("你好!是?"), b5("你好！是？")},
        {"of repeated dots only the last", b5("你好..."), b5("你好。")},
        {"final point after a number becomes a colon", b5("共3."), b5("共3：")},
        {"trailing comma given back", b5("有12,是"), b5("有十二，是")},
        {"other bytes dropped", b5("你-好#"), b5("你好")},
        {"more digits than units read one by one", std::string(29, '1'), repeat(b5("一"), 29)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewrite(c.in, c.voiceOfNum2), c.out) << c.name;
}

TEST(AnalysisNumInSentence, AnnotationsForceReadingsOfTheCharacterBefore)
{
    std::string chunk = b5("我行/CP=ㄒㄧㄥˊ/是自/CT=x001/的");
    setPhObj sPh;
    analysisNumInSentence(chunk, sPh);
    EXPECT_EQ(chunk, b5("我行是自的"));
    ASSERT_EQ(sPh.count(), 2);
    EXPECT_EQ(sPh.at(0).num, 1);
    EXPECT_EQ(static_cast<int>(sPh.at(0).ph14), ph(14, 1, 12, 1));
    EXPECT_EQ(sPh.at(1).num, 3);
    EXPECT_EQ(static_cast<int>(sPh.at(1).ph14), 0);
    EXPECT_STREQ(sPh.at(1).custom, "x001");

    // Digits count one character each in the positions.
    sPh.clear();
    chunk = b5("12行/CP=ㄒㄧㄥˊ/");
    analysisNumInSentence(chunk, sPh);
    ASSERT_EQ(sPh.count(), 1);
    EXPECT_EQ(sPh.at(0).num, 2); // 十二行
    sPh.clear();
    chunk = b5("電話12行/CP=ㄒㄧㄥˊ/");
    analysisNumInSentence(chunk, sPh);
    ASSERT_EQ(sPh.count(), 1);
    EXPECT_EQ(sPh.at(0).num, 4); // 電話 1 2 行
}

TEST(AnalysisNumInSentence, BrokenAnnotationsAreConsumedWithoutEffect)
{
    const std::string cases[] = {
        b5("行/CP=ㄒㄧㄥˊ"), // not closed
        b5("自/CT=x12345/"), // name too long
        b5("行/CP=") + repeat(b5("ㄒㄧㄥˊ"), 6) + "/", // longer than 40 bytes
    };
    for (const auto& in : cases) {
        std::string chunk = in;
        setPhObj sPh;
        analysisNumInSentence(chunk, sPh);
        EXPECT_EQ(sPh.count(), 0) << chunk;
        EXPECT_TRUE(chunk == b5("行") || chunk == b5("自")) << testing::PrintToString(chunk);
    }
}

TEST(AnalysisNumInSentence, AtMostTwentyReadingsAreKept)
{
    std::string chunk = repeat(b5("行/CP=ㄒㄧㄥˊ/"), 25);
    setPhObj sPh;
    analysisNumInSentence(chunk, sPh);
    EXPECT_EQ(chunk, repeat(b5("行"), 25));
    ASSERT_EQ(sPh.count(), setPhObj::Capacity);
    EXPECT_EQ(sPh.at(19).num, 19);
}

TEST(AnalysisNumInSentence, ARewriteThatDoesNotFitLeavesTheChunkAsItWas)
{
    // 120 one-digit numbers separated by commas would grow past the rewrite room.
    std::string chunk = repeat(b5("一") + "1,", 60) + b5("行/CP=ㄒㄧㄥˊ/");
    const std::string original = chunk;
    setPhObj sPh;
    analysisNumInSentence(chunk, sPh);
    EXPECT_EQ(chunk, original);
    EXPECT_EQ(sPh.count(), 0);
}

TEST(ChiNum, NumeralWords)
{
    const std::pair<std::string, std::string> cases[] = {
        {"0", b5("零")},
        {"007", b5("七")},
        {"+5", b5("正五")},
        {"-12", b5("負十二")},
        {"10", b5("十")},
        {"110", b5("一百一十")},
        {"100000005", b5("一億零五")},
        {"100050000", b5("一億零五萬")},
        {"1234567890123456789012345678",
         b5("一千二百三十四紫五千六百七十八垓九千零一十二京三千四百五十六兆七千八百九十億一千二百三十四萬五千"
            "六百七十八")},
        {"3.1415", b5("三點一四一五")},
    };
    for (const auto& [digits, word] : cases) {
        std::string out;
        getChiNum(out, digits);
        EXPECT_EQ(out, word) << digits;
    }
    std::string word = b5("二萬二千二百二十二");
    AdjustChiNum2(word);
    EXPECT_EQ(word, b5("兩萬兩千兩百二十二"));
}

TEST(GetPcode, ZhuyinToCodes)
{
    const std::pair<std::string, std::vector<std::uint16_t>> cases[] = {
        {b5("ㄒㄧㄥˊ"), {ph(14, 1, 12, 1)}},
        {b5("ㄏㄤˊㄒㄧㄥ"), {ph(11, 0, 11, 1), ph(14, 1, 12, 0)}},
        {b5("ㄇㄚ ㄇㄚ˙"), {ph(3, 0, 1, 0), ph(3, 0, 1, 4)}},
        {b5("ㄚㄚˇ"), {ph(0, 0, 1, 0), ph(0, 0, 1, 2)}},
        {b5("ˊ是"), {}},
    };
    for (const auto& [text, codes] : cases)
        EXPECT_EQ(getPcode(text), codes);
}

TEST(PreProcess, SkipsLeadingMarksAndCleansTheRest)
{
    const std::pair<std::string, std::string> cases[] = {
        {b5("「你好」"), b5("你好」")},
        {b5("　，、 ..(") + "abc", "abc"},
        {"a b\tc\r\nd\ne\rf", "a,b.c\r\nd\ne.f"},
        {b5("你好。？"), b5("你好")},
        {b5("你好！"), b5("你好！")},
        {b5("你好：；"), b5("你好")},
        // The last two bytes look like "，" but are a trail byte and an ASCII letter.
        {b5("你")
             + "\xa4\xa1"
               "A",
         b5("你")
             + "\xa4\xa1"
               "A"},
        {b5("。。。"), ""},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        preProcess(text);
        EXPECT_EQ(text, out) << in;
    }
}

TEST(OpenLine, CutsChunksAtSentenceMarksAndLineEnds)
{
    EXPECT_EQ(chunksOf(b5("「你好。我在。") + "\r\n" + b5("你好，是") + "\n\n"),
              (std::vector<std::string> {b5("你好。"), b5("我在。"), b5("你好，"), b5("是。")}));
    EXPECT_EQ(chunksOf("ok;go!"), (std::vector<std::string> {"ok;", "go!"}));
    // User-defined characters are dropped, a lone lead byte at the end is kept.
    EXPECT_EQ(chunksOf(b5("你") + "\x81\x40\xfa\x40" + b5("好") + "\xa4"),
              (std::vector<std::string> {b5("你好") + "\xa4"}));
    EXPECT_TRUE(chunksOf(b5("「」。")).empty());
}

TEST(OpenLine, FullChunksKeepWordsAndNumbersWhole)
{
    // 70 characters: 128 bytes, then the rest.
    const std::string plain = repeat(b5("天"), 70);
    EXPECT_EQ(chunksOf(plain), (std::vector<std::string> {repeat(b5("天"), 64), repeat(b5("天"), 6)}));

    // A chunk that would end on 電 gives it to the next chunk.
    EXPECT_EQ(chunksOf(repeat(b5("天"), 63) + b5("電話12")),
              (std::vector<std::string> {repeat(b5("天"), 63), b5("電話12")}));

    // 電話 starting within the last 50 bytes moves whole to the next chunk.
    EXPECT_EQ(chunksOf(repeat(b5("天"), 60) + b5("電話0223456789轉123")),
              (std::vector<std::string> {repeat(b5("天"), 60), b5("電話0223456789轉123")}));

    // An amount near the cut moves whole as well.
    EXPECT_EQ(chunksOf(repeat(b5("天"), 59) + "ab$12,345,678" + b5("元")),
              (std::vector<std::string> {repeat(b5("天"), 59) + "ab", "$12,345,678" + b5("元")}));

    // Dropped user-defined characters inside the handed-back part come back with it
    // and are dropped again: nothing of the input is lost or repeated.
    const auto chunks = chunksOf(repeat(b5("天"), 63) + "\x81\x40" + b5("電話"));
    EXPECT_EQ(chunks, (std::vector<std::string> {repeat(b5("天"), 63), b5("電話")}));
}

TEST(OpenLine, StopsWhenPlaybackReportsAnError)
{
    int calls = 0;
    openLine(b5("你好。我在。是"), [&](std::string&) { return ++calls == 1 ? -25 : 0; });
    EXPECT_EQ(calls, 1);
}

TEST(AdjustSentence, CutsBeforeWordsThatWouldBeSplit)
{
    const std::string body = repeat(b5("天"), 60); // 120 bytes
    EXPECT_EQ(AdjustSentence(body + "ab" + b5("天") + b5("天") + "cd"), 0);
    EXPECT_EQ(AdjustSentence(body + "atel:123"), 7);
    // The ASCII byte right after a two-byte character is not looked at.
    EXPECT_EQ(AdjustSentence(body + "tel:1234"), 0);
    EXPECT_EQ(AdjustSentence(body + b5("天分機")), 4);
    EXPECT_EQ(AdjustSentence(body + b5("天天天轉")), 2);
    EXPECT_EQ(AdjustSentence(body + b5("自") + "/CT=x1"), 8);
    EXPECT_EQ(AdjustSentence(body.substr(0, 40) + "a/CP=" + b5("ㄒ") + body.substr(0, 80)), 0);
    EXPECT_EQ(AdjustSentence(body.substr(0, 80) + "a/CP=" + b5("ㄒ") + body.substr(0, 40)), 46);
}

TEST(ReadTogether, GroupsAndAppliesTheThirdToneRuleFromTheEnd)
{
    struct Case
    {
        std::vector<int> tones, expectTones, expectCuts;
    };
    const Case cases[] = {
        {{2}, {2}, {voiceCut::none}},
        {{2, 2}, {1, 2}, {voiceCut::first, voiceCut::last}},
        {{2, 2, 2}, {2, 1, 2}, {voiceCut::first, voiceCut::inner, voiceCut::last}},
        {{2, 2, 2, 2}, {1, 2, 1, 2}, {voiceCut::first, voiceCut::inner, voiceCut::inner, voiceCut::last}},
        {{3, 2, 0}, {3, 2, 0}, {voiceCut::first, voiceCut::inner, voiceCut::last}},
    };
    for (const auto& c : cases) {
        std::vector<voiceUnit> units;
        for (int t : c.tones)
            units.push_back(makeVoiceUnit(ph(3, 0, 1, t)));
        readTogether(units.data(), static_cast<int>(units.size()));
        for (std::size_t k = 0; k < units.size(); ++k) {
            EXPECT_EQ(phoneticCode::tone(units[k].pcode), c.expectTones[k]) << k;
            EXPECT_EQ(units[k].cut, c.expectCuts[k]) << k;
        }
    }
}

TEST(CombineVoc1, GroupsRunsBetweenBreaks)
{
    std::vector<voiceUnit> units = {
        makeVoiceUnit(ph(1, 0, 1, 2)),
        makeVoiceUnit(ph(1, 0, 1, 2)), // run of two
        makeVoiceUnit(0), // break
        makeVoiceUnit(ph(2, 0, 1, 0)), // single before a symbol
        makeVoiceUnit(0x2E08), // pause mark
        makeVoiceUnit(ph(3, 0, 1, 0)), // single before a grouped unit
        makeVoiceUnit(ph(4, 0, 1, 0)),
        makeVoiceUnit(ph(5, 0, 1, 0)), // already grouped
        makeVoiceUnit(ph(6, 0, 1, 0)), // single at the end
    };
    units[6].cut = voiceCut::first;
    units[7].cut = voiceCut::last;
    combineVoc1(units.data(), static_cast<int>(units.size()));
    const int cuts[] = {voiceCut::first, voiceCut::last,  voiceCut::none, voiceCut::last, voiceCut::none,
                        voiceCut::none,  voiceCut::first, voiceCut::last, voiceCut::last};
    for (std::size_t k = 0; k < units.size(); ++k)
        EXPECT_EQ(units[k].cut, cuts[k]) << k;
    EXPECT_EQ(phoneticCode::tone(units[0].pcode), 1); // third tone before third tone
}

TEST(SetPhObj, WorkAppliesReadingsThroughTheIndexAndClears)
{
    // 我1,234行自 as the conversion sees it: the comma yields no unit, so 行 (character 6)
    // is unit 5 and 自 unit 6. The index counts bytes: a two-byte character's entry is at
    // its first byte, so character and byte positions part after 我.
    std::vector<voiceUnit> units(7, makeVoiceUnit(ph(1, 0, 1, 0)));
    units[5].cut = voiceCut::last;
    const std::uint8_t vind[] = {1, 0, 2, 0, 3, 4, 5, 6, 0, 7, 0};
    setPhObj sPh;
    const setPhType forced {6, ph(14, 1, 12, 1), {}};
    const setPhType custom {7, 0, {'x', '0', '0', '1', 0, 0}};
    const setPhType outside {40, ph(1, 0, 2, 0), {}};
    sPh.add(forced);
    sPh.add(custom);
    sPh.add(outside);
    EXPECT_EQ(sPh.work(b5("我1,234行自"), vind, sizeof vind, units.data(), 7), 2);
    EXPECT_EQ(units[5].pcode, ph(14, 1, 12, 1));
    EXPECT_EQ(units[5].cut, voiceCut::last) << "the grouping is kept";
    EXPECT_EQ(units[6].pcode, 0);
    EXPECT_STREQ(units[6].custom, "x001");
    EXPECT_EQ(sPh.count(), 0);
}
