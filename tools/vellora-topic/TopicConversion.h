#pragma once
// Turning a topic written in UTF-8 into a Big5 topic file as the program reads it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace topictool {

// Something in the UTF-8 source that keeps it from becoming a topic file.
struct SourceProblem
{
    std::size_t line = 0; // 1-based
    std::size_t column = 0; // 1-based, in characters
    std::string character; // the UTF-8 character concerned (empty for an invalid byte)
    std::string reason;
};

struct ConversionResult
{
    std::string big5; // the topic file's bytes, when problems is empty
    std::vector<SourceProblem> problems; // every character that cannot go into the file
};

// Converts UTF-8 text to Big5 with CR LF line ends (the sentence cutter closes a title line
// only at a carriage return). A leading byte-order mark is dropped. Characters that code
// page 950 cannot hold, invalid UTF-8 and NUL characters are reported with line and column.
ConversionResult ConvertUtf8Topic(std::string_view utf8);

// Length of the UTF-8 character at i, or 0 when the bytes there are not valid UTF-8.
std::size_t Utf8CharLength(std::string_view text, std::size_t i);

} // namespace topictool
