#pragma once
// Breaking transcript texts into lines of at most 80 columns.

#include <string>
#include <string_view>

namespace session {

inline constexpr int kTranscriptColumns = 80;

// Breaks the text into lines of at most 80 columns, a byte of 0xA1 or above starting a
// two-column character. The first line starts at column `indent` (after a label printed
// before it); every further line starts with "\r\n" and (indent − 1) ÷ 2 + 1 "　", none for
// indent 0, so that it lines up under the first. A character wider than what is left of a
// fresh line is placed anyway rather than broken before again and again.
std::string WrapTranscript(std::string_view text, int indent);

} // namespace session
