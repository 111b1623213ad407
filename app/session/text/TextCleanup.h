#pragma once
// Small byte-level clean-ups of sentences: the text handed to the speech engine and the
// texts written into the transcript.

#include "DictationWindowKind.h"

#include <string>
#include <string_view>

namespace session {

// Removes leading ASCII spaces and leading full-width space, punctuation and symbols
// (codes 0xA140–0xA2AE), so the engine does not start on a mark. The standard window never
// removes the last such character of the text; the large window may leave the text empty.
std::string TrimForSpeech(std::string_view normalisedSentence, DictationWindowKind window);

// The text without its bytes below 0x20 (line breaks, tabs, other control bytes).
std::string StripControls(std::string_view text);

// The text without the user-defined character 0x90C6, removed wherever its two bytes occur.
std::string StripMarker(std::string_view text);

} // namespace session
