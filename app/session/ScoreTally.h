#pragma once
// The run record: counts, times and transcript of the current test run, filled by the
// test window and the answer box and read by the score report; and the run state the test
// window shares with its answer box. Both are process-wide: one per thread, and the program
// uses them from its user-interface thread only (the load test runs an exam visit per thread).

#include <cstdint>
#include <string>

struct ScoreTally
{
    std::int32_t Read = 0; // characters of exam text scored
    std::int32_t Typed = 0; // characters typed
    std::int32_t Correct = 0;
    std::int32_t Wrong = 0;
    std::int32_t Missing = 0;
    std::int32_t Extra = 0;
    std::int64_t StartTime = 0; // calendar time of Start, seconds
    std::int64_t LastMarkTime = 0; // calendar time of Start, then of each scoring step
    std::uint32_t StartTick = 0; // millisecond tick at Start
    std::uint32_t ElapsedMs = 0; // milliseconds since Start at the last timer tick
    std::string SpokenText; // every scored exam stretch, Big5
    std::string Detail; // the transcript, Big5

    // Start of a cycle: texts emptied, the six counts zero; the times are left to Start.
    void ResetForNewCycle();
};

struct RunState
{
    std::string Pending; // read aloud, not scored yet (Big5)
    bool Reading = false; // a sentence is with the speech engine
    bool Scored = false; // the typed text was scored since the current sentence began

    // Construction of a test window: nothing pending, not reading, scored.
    void Reset();
};

ScoreTally& scoreTally();
RunState& runState();
