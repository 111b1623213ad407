#pragma once
// The blocks of the run's transcript (ScoreTally::Detail), Big5 with CR LF line breaks:
// one per scoring step of the answer box, and the closing block of a no-wait run for the
// text read but never typed.

#include <cstdint>
#include <string>
#include <string_view>

struct TranscriptCounts
{
    int read = 0;
    int correct = 0;
    int wrong = 0;
    int missing = 0;
    int extra = 0;
    std::int64_t elapsedSeconds = 0; // since the previous scoring step or Start
};

// The block of one scoring step. The three texts come wrapped for the transcript already.
std::string TranscriptBlock(std::string_view wrappedExam, std::string_view wrappedTyped,
                            std::string_view wrappedMarks, const TranscriptCounts& counts);

// The closing block of a no-wait run: `wrappedRemainder` read and never typed, all of its
// `missing` characters counted as missing (one "□" each).
std::string RemainderBlock(std::string_view wrappedRemainder, int missing, std::int64_t elapsedSeconds);
