#pragma once
// What the topic checker reports about a Big5 topic file: problems in its bytes, the
// sentences each test window cuts from it and the size rules it passes.

#include "session/text/DictationWindowKind.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace topictool {

// Counts the characters of a Big5 text as every count of the program does.
using CharacterCounter = std::function<int(std::string_view big5)>;

// A place in a topic file where its bytes are no Big5 text the program can use.
struct Big5Problem
{
    std::size_t offset = 0; // byte offset
    std::size_t line = 0; // 1-based
    std::size_t column = 0; // 1-based, in characters
    std::string reason;
};

// Zero bytes, bytes that start no character, lead bytes without a valid trail byte and
// pairs that code page 950 does not define.
std::vector<Big5Problem> FindBig5Problems(std::string_view big5);

// One sentence as the test window handles it.
struct CutSentence
{
    std::string normalised; // Big5, scored and shown
    std::string spoken; // Big5, handed to the speech engine
    int characters = 0; // counted characters of the normalised sentence
};

// Cuts the whole exam text as the given window does and normalises every sentence.
std::vector<CutSentence> CutTopic(std::string_view examText, session::DictationWindowKind window,
                                  const CharacterCounter& count);

// Listing of the sentences in UTF-8, one numbered line each, with a "spoken:" line where
// the speech text differs from the normalised sentence.
std::string SentenceListing(const std::vector<CutSentence>& sentences, session::DictationWindowKind window);

// Table in UTF-8 of the size rules for every speed level: pass or fail at 5 and 10 minutes,
// the longest custom limit (1–30 minutes) each rule passes, and how long reading the
// counted characters takes at that level.
std::string SizeRuleTable(std::uintmax_t fileSize, int characters);

// Whether the file passes all three size rules at the given limit and level.
bool PassesAllSizeRules(std::uintmax_t fileSize, int examTimeSpan, int speechLevel);

} // namespace topictool
