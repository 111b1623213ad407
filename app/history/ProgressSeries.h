#pragma once
// The data of the progress chart: correct characters per minute and accuracy of the last
// runs over time, with the current run picked out. Pure logic.

#include "history/PracticeRun.h"

#include <cstdint>
#include <optional>
#include <vector>

struct ProgressPoint
{
    std::int64_t TimeMs = 0; // start of the run, milliseconds since the epoch
    double CorrectPerMinute = 0;
    double AccuracyPercent = 0;
};

struct ProgressSeries
{
    std::vector<ProgressPoint> Points; // oldest first
    std::optional<std::size_t> Current; // index of the current run in Points
    double SpeedCeiling = 0; // top of the speed axis: above the fastest run, its quarters round
};

// The last `lastCount` of `runs` (any order) by start time, the run with id `currentId`
// among them marked.
ProgressSeries BuildProgressSeries(std::vector<PracticeRun> runs, std::optional<std::int64_t> currentId,
                                   std::size_t lastCount);
