#include "session/text/SentenceCursor.h"

#include "Big5Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using session::DictationWindowKind;
using session::NextSentence;
using session::SentenceCursor;

namespace {

constexpr auto kStandard = DictationWindowKind::Standard;
constexpr auto kLarge = DictationWindowKind::Large;

// Cuts the whole text and returns the sentences in UTF-8.
std::vector<std::string> cutAll(const std::string& big5Text, DictationWindowKind window)
{
    SentenceCursor cursor;
    std::vector<std::string> sentences;
    while (cursor.position < big5Text.size()) {
        const std::size_t before = cursor.position;
        sentences.push_back(utf8(NextSentence(cursor, big5Text, window, 1)));
        if (cursor.position <= before) {
            ADD_FAILURE() << "the cursor did not move";
            break;
        }
    }
    return sentences;
}

struct CutCase
{
    const char* name;
    const char* text; // UTF-8
    std::vector<std::string> standard;
    std::vector<std::string> large;
};

TEST(NextSentence, CutsAtEndingMarksAndClosedLinesInBothWindows)
{
    const std::vector<CutCase> cases = {
        {"comma and full stop",
         "今天天氣很好，我們去公園。",
         {"今天天氣很好，", "我們去公園。"},
         {"今天天氣很好，", "我們去公園。"}},
        {"doubled question mark is absorbed", "好嗎？？對", {"好嗎？？", "對"}, {"好嗎？？", "對"}},
        {"second colon absorbed only in the standard window",
         "好嗎：：對",
         {"好嗎：：", "對"},
         {"好嗎：", "：", "對"}},
        {"small colon ends but is absorbed only in the standard window",
         "是﹕﹕否",
         {"是﹕﹕", "否"},
         {"是﹕", "﹕", "否"}},
        {"exclamation, semicolon and enumeration comma do not end",
         "好！對；是、不",
         {"好！對；是、不"},
         {"好！對；是、不"}},
        {"title closed by a full-width space",
         "第一章　\r\n今天好。",
         {"第一章　", "\r\n今天好。"},
         {"第一章　", "\r\n今天好。"}},
        {"title without the space runs on",
         "第一章\r\n今天好。",
         {"第一章\r\n今天好。"},
         {"第一章\r\n今天好。"}},
        {"full-width closing bracket at a line end",
         "（附件）\r\n下文",
         {"（附件）", "\r\n下文"},
         {"（附件）", "\r\n下文"}},
        {"line of only a full-width space has no content", "　\r\n下文", {"　\r\n下文"}, {"　\r\n下文"}},
        {"ASCII marks and closed lines",
         "a:b?c )\r\nd",
         {"a:", "b?", "c )", "\r\nd"},
         {"a:", "b?", "c )", "\r\nd"}},
        {"ASCII colon absorbed only in the standard window",
         "a::b??c",
         {"a::", "b??", "c"},
         {"a:", ":", "b??", "c"}},
        {"'0' is no content, '1' is", "0 \r\n1 \r\nx", {"0 \r\n1 ", "\r\nx"}, {"0 \r\n1 ", "\r\nx"}},
        {"marks of both kinds absorbed in turn", "是，?。否", {"是，?。", "否"}, {"是，?。", "否"}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutAll(b5(c.text), kStandard), c.standard);
        EXPECT_EQ(cutAll(b5(c.text), kLarge), c.large);
    }
}

TEST(NextSentence, CollectsTheFirstThreeRealCharactersAsHeads)
{
    struct HeadCase
    {
        const char* text;
        int showTextFlag;
        const char* heads;
    };
    const HeadCase cases[] = {
        {"「今天」天氣很好，", 2, "「今天」天"},
        {"今天天氣很好，我們去公園。", 2, "今天天我們去"},
        {"　○一二三。", 2, "○一二"}, // "　" never joins, "○" counts
        {"ab cd,e。", 2, "abc"}, // ASCII above the space counts one each
        {"今天天氣很好，", 1, ""}, // only shown-heads mode collects
        {"今天天氣很好，", 3, ""},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = b5(c.text);
        SentenceCursor cursor;
        while (cursor.position < text.size())
            NextSentence(cursor, text, kStandard, c.showTextFlag);
        EXPECT_EQ(utf8(cursor.heads), c.heads);
    }
}

TEST(NextSentence, HandlesBytesThatAreNoCharacters)
{
    // 0x80 and the byte after it are skipped; a lead byte at the very end stands alone.
    SentenceCursor cursor;
    const std::string text = "a\x80\xFF"
                             "b"
                             "\xA4";
    EXPECT_EQ(NextSentence(cursor, text, kStandard, 2), "ab\xA4");
    EXPECT_EQ(cursor.position, text.size());
    EXPECT_EQ(cursor.heads, "ab"); // an incomplete character is not shown

    SentenceCursor atEnd;
    const std::string endsOn80 = "x\x80";
    EXPECT_EQ(NextSentence(atEnd, endsOn80, kLarge, 1), "x");
    EXPECT_EQ(atEnd.position, endsOn80.size());
    EXPECT_EQ(NextSentence(atEnd, endsOn80, kLarge, 1), "");
    EXPECT_EQ(atEnd.position, endsOn80.size());
}

TEST(NextSentence, LosesNoByteOfAnyInput)
{
    // Whatever the bytes, the sentences put together give the text back, except 0x80 and
    // the byte after it.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245U + 12345U;
        return static_cast<char>((seed >> 16) & 0xFF);
    };
    const char interesting[] = {'\r', ' ', ':', '?', ')', '\x80', '\xA1', '\x40', '\x41', '\x43', '\x5E'};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = round % 40;
        for (int i = 0; i < length; ++i)
            text.push_back(round % 2 ? next()
                                     : interesting[static_cast<unsigned char>(next()) % sizeof interesting]);
        std::string expected;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '\x80') {
                i += 2;
                continue;
            }
            const bool lead = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size();
            expected.append(text, i, lead ? 2 : 1);
            i += lead ? 2 : 1;
        }
        for (const auto window : {kStandard, kLarge}) {
            SentenceCursor cursor;
            std::string joined;
            while (cursor.position < text.size())
                joined += NextSentence(cursor, text, window, 2);
            ASSERT_EQ(joined, expected) << "round " << round;
        }
    }
}

} // namespace
