#include "setup/SpeedTable.h"

#include <array>

namespace {

struct LevelRow
{
    int rest;
    int percentStandard;
    int percentBig;
};

constexpr std::array<LevelRow, 15> kRows {{
    {110, 100, 100}, // 1
    {90, 100, 100},
    {70, 100, 100},
    {58, 100, 100},
    {45, 100, 100}, // 5
    {35, 100, 100},
    {25, 100, 90},
    {18, 100, 90},
    {10, 100, 88},
    {17, 75, 75}, // 10
    {16, 68, 68},
    {12, 66, 66},
    {8, 66, 66},
    {4, 63, 63},
    {2, 58, 58}, // 15
}};

} // namespace

std::optional<SpeedRow> SpeedTableRow(int level, TestWindowSize window)
{
    if (level < 1 || level > static_cast<int>(kRows.size())) {
        return std::nullopt;
    }
    const LevelRow& row = kRows[static_cast<std::size_t>(level - 1)];
    return SpeedRow {row.rest, window == TestWindowSize::Big ? row.percentBig : row.percentStandard};
}

int CharactersPerMinute(int level)
{
    return 50 + 10 * level;
}
