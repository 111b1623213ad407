#include "session/text/TextCleanup.h"

#include "Big5Text.h"
#include "session/text/TranscriptWrap.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using session::DictationWindowKind;

namespace {

TEST(TrimForSpeech, RemovesLeadingMarksAndTheLargeWindowMayEmptyTheText)
{
    struct TrimCase
    {
        const char* sentence;
        const char* standard;
        const char* large;
    };
    const TrimCase cases[] = {
        {"，", "，", ""},
        {"。」", "」", ""},
        {"  ，。今天", "今天", "今天"},
        {"「他說」", "他說」", "他說」"},
        {"，a", "a", "a"},
        {"╳０", "０", "０"}, // 0xA2AE is the last symbol, full-width digits are spoken
        {" ", "", ""},
        {"", "", ""},
        {"今天，", "今天，", "今天，"},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(utf8(session::TrimForSpeech(b5(c.sentence), DictationWindowKind::Standard)), c.standard);
        EXPECT_EQ(utf8(session::TrimForSpeech(b5(c.sentence), DictationWindowKind::Large)), c.large);
    }
    // A lone lead byte is shorter than a character: nothing to remove.
    EXPECT_EQ(session::TrimForSpeech("\xA1", DictationWindowKind::Large), "\xA1");
}

TEST(StripControls, RemovesEveryByteBelowTheSpaceOnly)
{
    const std::string text
        = std::string("\r\n") + b5("今天") + "\t a\x1F" + std::string(1, '\0') + "\x7F\x80\xFF";
    EXPECT_EQ(session::StripControls(text), b5("今天") + " a\x7F\x80\xFF");
}

TEST(StripMarker, RemovesThe90C6PairWhereverItStarts)
{
    EXPECT_EQ(session::StripMarker("\x90\xC6" + b5("今") + "\x90\xC6\x90\xC6" + b5("天") + "\x90\xC6"),
              b5("今天"));
    // The scan stays where a pair was removed and does not look back.
    EXPECT_EQ(session::StripMarker("\x90\x90\xC6\xC6"), "\x90\xC6");
    EXPECT_EQ(session::StripMarker("\x90"), "\x90");
    EXPECT_EQ(session::StripMarker(""), "");
}

// Splits a wrapped text at its line breaks.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 2;
    }
}

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(WrapTranscript, BreaksAtEightyColumnsAndIndentsContinuationLines)
{
    const std::string ideograph = b5("字");
    const std::string indent = repeat(b5("　"), 4);
    const auto lines = linesOf(session::WrapTranscript(repeat(ideograph, 100), 8));
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], repeat(ideograph, 36));
    EXPECT_EQ(lines[1], indent + repeat(ideograph, 36));
    EXPECT_EQ(lines[2], indent + repeat(ideograph, 28));

    // Indent 0: forty characters a line, no leading spaces.
    const auto flush = linesOf(session::WrapTranscript(repeat(ideograph, 81), 0));
    ASSERT_EQ(flush.size(), 3U);
    EXPECT_EQ(flush[1], repeat(ideograph, 40));
    EXPECT_EQ(flush[2], ideograph);

    // Single-byte characters take one column; a two-column character that no longer fits
    // moves to the next line whole.
    EXPECT_EQ(session::WrapTranscript(std::string(85, 'a'), 0),
              std::string(80, 'a') + "\r\n" + std::string(5, 'a'));
    EXPECT_EQ(session::WrapTranscript(std::string(79, 'a') + ideograph, 0),
              std::string(79, 'a') + "\r\n" + ideograph);
    EXPECT_EQ(session::WrapTranscript(std::string(80, 'a'), 0), std::string(80, 'a'));
    // Indent 1 and 2 give one "　", indent 3 two.
    EXPECT_EQ(linesOf(session::WrapTranscript(std::string(80, 'a'), 1))[1], b5("　") + "a");
    EXPECT_EQ(linesOf(session::WrapTranscript(std::string(80, 'a'), 3))[1], b5("　　") + "aaa");
}

TEST(WrapTranscript, PlacesACharacterThatCanNeverFitInsteadOfLoopingForever)
{
    const std::string ideograph = b5("字");
    const std::string wrapped = session::WrapTranscript(repeat(ideograph, 3), 79);
    const auto lines = linesOf(wrapped);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], ideograph);
    EXPECT_EQ(lines[2], repeat(b5("　"), 40) + ideograph);
    // A lead byte at the end is written as it is.
    EXPECT_EQ(session::WrapTranscript("ab\xA4", 8), "ab\xA4");
}

} // namespace
