#include "session/text/TextNormaliser.h"

#include "Big5Text.h"

#include <gtest/gtest.h>

using session::NormaliseAnswer;
using session::NormaliseExamSentence;
using session::NumeralSet;

namespace {

struct NormaliseCase
{
    const char* raw; // UTF-8
    const char* normalised; // UTF-8
};

TEST(NormaliseExamSentence, RewritesNumbersByTheCharactersAroundThem)
{
    const NormaliseCase cases[] = {
        {"３．５公尺", "３點５公尺"},
        {"－５度", "負５度"},
        {"５－３", "５－３"}, // the minus follows a digit
        {"Ｂ－２", "Ｂ－２"}, // the minus follows a letter
        {"X-2", "X－２"}, // ASCII X is a letter in exam sentences
        {"２５%", "２５百分比"},
        {"２５％的人", "２５百分比的人"},
        {"Ａ%", "Ａ%"}, // a percent sign after no digit stays
        {"第 1 條", "第１條"},
        {"3.14", "３點１４"},
        {"-3.5", "負３點５"},
        {"３ｘ４", "３ｘ４"}, // times signs are letters here, never replaced
        {"民國○九年", "民國零九年"},
        {"一．五", "一點五"}, // the common numerals are digits
        {"第一章\r\n 今天", "第一章今天"},
        {"3 .5", "３點５"},
        {"3. 5", "３．５"}, // after the space previous and before-previous are both point
    };
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(utf8(NormaliseExamSentence(b5(c.raw), NumeralSet::Common)), c.normalised);
    }
}

TEST(NormaliseExamSentence, FoldsDotAndDashVariants)
{
    EXPECT_EQ(utf8(NormaliseExamSentence(b5("甲˙乙‧丙﹒丁·戊"), NumeralSet::Common)), "甲．乙．丙．丁．戊");
    EXPECT_EQ(utf8(NormaliseExamSentence(b5("甲﹣乙–丙—丁"), NumeralSet::Common)), "甲－乙－丙－丁");
    // Folded variants then take part in the number rules.
    EXPECT_EQ(utf8(NormaliseExamSentence(b5("３‧５與—２"), NumeralSet::Common)), "３點５與負２");
}

TEST(NormaliseExamSentence, FormalNumeralsAreDigitsOnlyInTheLargeWindowSet)
{
    const NormaliseCase common[] = {{"參．伍", "參．伍"}, {"－伍元", "－伍元"}, {"三．五", "三點五"}};
    const NormaliseCase formal[] = {{"參．伍", "參點伍"}, {"－伍元", "負伍元"}, {"三．五", "三點五"}};
    for (const NormaliseCase& c : common)
        EXPECT_EQ(utf8(NormaliseExamSentence(b5(c.raw), NumeralSet::Common)), c.normalised) << c.raw;
    for (const NormaliseCase& c : formal)
        EXPECT_EQ(utf8(NormaliseExamSentence(b5(c.raw), NumeralSet::CommonAndFormal)), c.normalised) << c.raw;
    EXPECT_EQ(session::NumeralSetOf(session::DictationWindowKind::Standard), NumeralSet::Common);
    EXPECT_EQ(session::NumeralSetOf(session::DictationWindowKind::Large), NumeralSet::CommonAndFormal);
}

TEST(NormaliseExamSentence, RemovesUserDefinedCharactersWhichAnswersKeep)
{
    const std::string withMarker = b5("３") + "\x8A\x40" + b5("．５") + "\x81\x40";
    EXPECT_EQ(utf8(NormaliseExamSentence(withMarker, NumeralSet::Common)), "３．５");
    // In an answer the bytes stay, each examined alone, and the point keeps its place.
    EXPECT_EQ(NormaliseAnswer(withMarker), withMarker);
}

TEST(NormaliseAnswer, RewritesTypedNumbers)
{
    const NormaliseCase cases[] = {
        {"3x4", "３乘４"},       {"3X4", "３乘４"},      {"３Ｘ４", "３乘４"}, {"３ｘ４", "３乘４"},
        {"3x4x5", "３乘４乘５"}, {"x4", "x４"}, // needs a digit before the times sign too
        {"3.5", "３點５"},       {"5-3", "５負３"}, // always "負", even after a digit
        {"Ｂ-2", "Ｂ負２"}, // letters are class other in answers
        {"50%", "５０百分比"},   {"50 %", "５０百分比"}, {"3 .5", "３點５"},   {"3. 5", "３．５"},
        {"參．伍", "參．伍"}, // formal numerals are not digits in answers
        {"○.五", "零點五"},      {" 他 說\r\n", "他說"},
    };
    for (const NormaliseCase& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(utf8(NormaliseAnswer(b5(c.raw))), c.normalised);
    }
}

TEST(Normalisers, HandleAnyBytesWithoutReadingPastTheEnd)
{
    // Lead bytes at the end, lone 0x80–0xA0 bytes and controls in every position; run under
    // the sanitizers this catches any read outside the text.
    const std::string samples[] = {
        "\xA4",
        "3\xA2",
        "\x80",
        "\x81",
        "\x90\xC6",
        "3x\xA1",
        "%\xFF",
        "-\xA1\xD0",
        std::string("\x00\x01 3.5\xA2\xAF", 9),
        "\xA1\xD0\xA2\xAF\xA1\x44\xA2",
        "x\xA2\xE6\xA3",
    };
    for (const std::string& sample : samples) {
        for (std::size_t cut = 0; cut <= sample.size(); ++cut) {
            const std::string text = sample.substr(0, cut);
            const std::string exam = NormaliseExamSentence(text, NumeralSet::CommonAndFormal);
            const std::string answer = NormaliseAnswer(text);
            for (const char c : exam + answer)
                EXPECT_GT(static_cast<unsigned char>(c), 0x20) << "a space or control byte survived";
        }
    }
    EXPECT_EQ(NormaliseAnswer("3\xA4"), "\xA2\xB2\xA4");
    EXPECT_EQ(NormaliseExamSentence("\xA1", NumeralSet::Common), "\xA1");
}

} // namespace
