#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scoring {

// Outcome of comparing a typed stretch with the exam stretch it was meant to reproduce.
struct ScoreResult
{
    std::int32_t score = 0; // typed units that are correct
    std::int32_t wrongCount = 0; // typed units standing for a different exam unit
    std::int32_t loseCount = 0; // exam units skipped inside the typed stretch
    std::int32_t overCount = 0; // typed units that match nothing in the exam text
    std::int32_t unTypeWords = 0; // exam units after the last one the comparison reached
    std::int32_t unTypePos = 0; // byte offset in the exam text as given where those begin
    std::string revisedAnswer; // the normalised typed text with the marks written in
};

// Aligns the typed text with the exam text (both Big5) and marks it up. Any bytes are
// accepted.
ScoreResult compareTexts(std::string_view exam, std::string_view typed);

// Number of units of a text once letters are folded and punctuation is removed (a run
// of ASCII digits counts once): the character count shown to the examinee.
std::int32_t countWords(std::string_view text);

// Byte offset in the exam text as given after `passedUnits` countable characters (a run
// of ASCII letters and digits counting once), moved on to the next countable character.
std::size_t untypedPosition(std::string_view exam, std::int64_t passedUnits);

} // namespace scoring
