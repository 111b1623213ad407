#pragma once
// Whether a topic file is long enough for a time limit and reading speed. The rules look
// at the file size in bytes (a Big5 character is two bytes); with the limit 0 (read until
// the text is done) every file passes.

#include <cstdint>

namespace session {

// OK of the set-up dialog in practice mode: size ≥ (E + 1) × (S + 5) × 20.
bool TopicLongEnough(std::uintmax_t fileSize, int examTimeSpan, int speechLevel);

// Automatic topic draw: size > (S + 2) × (E + 1) × 40.
bool DrawCandidate(std::uintmax_t fileSize, int examTimeSpan, int speechLevel);

// List of the topic chooser: size ≥ (S + 5) × (E + 1) × 20.
bool ChooserKeeps(std::uintmax_t fileSize, int examTimeSpan, int speechLevel);

} // namespace session
