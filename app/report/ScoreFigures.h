#pragma once
// The figures of one run derived from the counts of the run record: test time, accuracy,
// correct-character speed, reading speed and the score sent to the exam server. Integer
// arithmetic truncates; the two upload figures are computed in single precision.

#include <cstdint>
#include <string>

struct ScoreTally;

struct ScoreFigures
{
    std::int64_t TestMinutes = 0; // whole minutes of the run
    std::int64_t TestSeconds = 0; // seconds past the whole minutes (0-59)
    std::int64_t TestSpan = 0; // whole seconds of the run
    double AccuracyPercent = 0; // correct / read * 100; 0 when read is 0
    std::int64_t CorrectPerMinute = 0; // from the millisecond count; 0 when TestSpan is 0
    int ReadingPerMinute = 0; // characters per minute of the reading speed
    std::int64_t UploadScore = 0; // correct characters per minute over TestSpan; 0 when TestSpan is 0
    float UploadRate = 0; // correct * 100 / read; 0 when read is 0

    static ScoreFigures Compute(std::int32_t read, std::int32_t correct, std::uint32_t elapsedMs,
                                int speechLevel);
    static ScoreFigures Compute(const ScoreTally& tally, int speechLevel);
};

// Texts of the report's figure fields (UTF-8).
std::string AccuracyFieldText(const ScoreFigures& figures, std::int32_t typed, std::int32_t read);
std::string CorrectSpeedFieldText(const ScoreFigures& figures);
std::string ReadingSpeedFieldText(const ScoreFigures& figures);
// The caption of a text-display flag: 1 all text, 2 sentence heads, anything else none.
std::string ShowTextCaption(int showTextFlag);
