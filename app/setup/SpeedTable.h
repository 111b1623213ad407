#pragma once
// The speed table: a speed level as characters per minute and as the speech engine's
// rest and wave-length parameters. The large test window reads levels 7-9 a little faster.

#include <optional>

enum class TestWindowSize
{
    Standard,
    Big,
};

struct SpeedRow
{
    int SpeechRest = 0;
    int SpeechPercent = 0;

    bool operator==(const SpeedRow&) const = default;
};

// The row of a level 1-15; no row for any other level (the caller keeps its values).
std::optional<SpeedRow> SpeedTableRow(int level, TestWindowSize window);

// Characters per minute read at a level: 50 + 10 x level.
int CharactersPerMinute(int level);
