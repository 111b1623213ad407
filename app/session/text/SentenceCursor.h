#pragma once
// Cutting the exam text into the sentences that are read aloud one by one.

#include "DictationWindowKind.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace session {

// Where the test window stands in the exam text, and the first characters of every
// sentence cut so far (shown while only sentence heads are displayed).
struct SentenceCursor
{
    std::size_t position = 0; // byte index into the exam text; never beyond its end
    std::string heads;
};

// ShowTextFlag value under which the sentence heads are collected.
inline constexpr int kShowSentenceHeads = 2;

// Cuts the next raw sentence from the cursor position: up to and including a sentence-ending
// mark (，。：？﹕ ':' '?'), then the marks that directly follow it; or up to a line break that
// closes a line of real content after a space, "　", ')' or "）"; or up to the end of the text.
// With showTextFlag kShowSentenceHeads the first three real characters of the sentence (and
// the punctuation among them) are appended to cursor.heads. Works on any bytes; once the
// position has reached the end of the text the result is empty.
std::string NextSentence(SentenceCursor& cursor, std::string_view examText, DictationWindowKind window,
                         int showTextFlag);

} // namespace session
