// Weak characters from transcripts written the way the answer box writes them: real
// comparisons, wrapped lines, remainder blocks, several runs.
#include "history/WeakCharacters.h"

#include "platform/Cp950.h"
#include "scoring/Comparison.h"
#include "session/TranscriptBlock.h"
#include "session/text/TranscriptWrap.h"

#include <gtest/gtest.h>

namespace {

std::string b5(const std::string& utf8)
{
    return platform::utf8ToCp950(utf8);
}

std::string utf8(const std::string& big5)
{
    return platform::fromCp950(big5).toStdString();
}

// One scoring step as the answer box records it.
std::string block(const std::string& examUtf8, const std::string& typedUtf8)
{
    const std::string exam = b5(examUtf8);
    const std::string typed = b5(typedUtf8);
    const scoring::ScoreResult result = scoring::compareTexts(exam, typed);
    // What the comparison never reached is marked missing after the revised answer.
    std::string marks = typed.empty() ? std::string() : result.revisedAnswer;
    for (int n = 0; n < result.unTypeWords; ++n) {
        marks += b5("□");
    }
    return TranscriptBlock(session::WrapTranscript(exam, 8), session::WrapTranscript(typed, 8),
                           session::WrapTranscript(marks, 8),
                           {10, result.score, result.wrongCount, result.loseCount, result.overCount, 3});
}

const WeakCharacter* find(const std::vector<WeakCharacter>& weak, const std::string& characterUtf8)
{
    for (const WeakCharacter& w : weak) {
        if (w.Character == b5(characterUtf8)) {
            return &w;
        }
    }
    return nullptr;
}

TEST(WeakCharacters, CountsWrongAndMissedCharactersWithTheWordsTheyStoodIn)
{
    WeakCharacterCounter counter;
    // 告 typed as 高, 賣 left out; an extra character shifts nothing.
    counter.AddTranscript(block("法院公告拍賣不動產。", "法院公高拍不動產"));
    counter.AddTranscript(block("債務人應於公告後繳納。", "債務人應於公高後繳納嗎"));
    const auto weak = counter.Ranked();
    ASSERT_EQ(weak.size(), 2u);
    EXPECT_EQ(utf8(weak[0].Character), "告");
    EXPECT_EQ(weak[0].Wrong, 2);
    EXPECT_EQ(weak[0].Missing, 0);
    ASSERT_EQ(weak[0].Words.size(), 2u);
    EXPECT_EQ(utf8(weak[0].Words[0].first) + utf8(weak[0].Words[1].first), "公告拍公告後");
    const WeakCharacter* sold = find(weak, "賣");
    ASSERT_NE(sold, nullptr);
    EXPECT_EQ(sold->Wrong, 0);
    EXPECT_EQ(sold->Missing, 1);
    EXPECT_EQ(utf8(sold->Words.at(0).first), "拍賣不");
}

TEST(WeakCharacters, WrappedLinesAndTheRemainderBlockAreRead)
{
    // A sentence longer than a transcript line, its last character mistyped.
    const std::string longExam = "本院受理民事強制執行事件經查債務人名下所有坐落於臺北市之不動產業經查封並定"
                                 "期拍賣請各界踴躍參加投標以維權益特此公告周知";
    std::string typed = longExam;
    typed.replace(typed.rfind("知"), std::string("知").size(), "之");
    std::string detail = block(longExam, typed);
    ASSERT_NE(detail.find("\r\n" + b5("　　　　")), std::string::npos) << "the fixture must wrap";
    // The closing block of a no-wait run: everything read and not typed is missing.
    detail += RemainderBlock(session::WrapTranscript(b5("強制"), 8), 2, 5);

    WeakCharacterCounter counter;
    counter.AddTranscript(detail);
    const auto weak = counter.Ranked();
    const WeakCharacter* known = find(weak, "知");
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->Wrong, 1);
    EXPECT_EQ(utf8(known->Words.at(0).first), "周知");
    ASSERT_NE(find(weak, "強"), nullptr);
    EXPECT_EQ(find(weak, "強")->Missing, 1);
    EXPECT_EQ(find(weak, "制")->Missing, 1);
    EXPECT_EQ(weak.size(), 3u) << "nothing else was wrong";
}

TEST(WeakCharacters, RankingAndLimit)
{
    WeakCharacterCounter counter;
    counter.AddTranscript(block("甲乙丙丁", "甲乙丙"));
    counter.AddTranscript(block("甲乙丙丁", "乙丙"));
    counter.AddTranscript(block("丁戊", "戊"));
    const auto weak = counter.Ranked(1);
    ASSERT_EQ(weak.size(), 1u);
    EXPECT_EQ(utf8(weak[0].Character), "丁");
    EXPECT_EQ(weak[0].Total(), 3);
}

TEST(WeakCharacters, TextsThatAreNoTranscriptGiveNothing)
{
    WeakCharacterCounter counter;
    for (const std::string& text : {std::string(), b5("標　記：╳□╳"),
                                    std::string("\xA2\xAE\r\n\xFF\xFF\x00\x81", 8), b5("測驗句：甲乙")}) {
        counter.AddTranscript(text);
    }
    EXPECT_TRUE(counter.Ranked().empty());
}

} // namespace
