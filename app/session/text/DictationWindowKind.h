#pragma once

namespace session {

// The two test windows. They share their behaviour but cut, normalise and trim sentences
// slightly differently (marks absorbed after a sentence end, numeral set, speech trimming).
enum class DictationWindowKind
{
    Standard,
    Large,
};

} // namespace session
