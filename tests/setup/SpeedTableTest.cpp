#include "setup/SpeedTable.h"

#include <gtest/gtest.h>

TEST(SpeedTable, RowsDifferOnlyWhereTheLargeWindowReadsFaster)
{
    struct Case
    {
        int level;
        int rest;
        int standard;
        int big;
    };
    const Case cases[] = {
        {1, 110, 100, 100}, {2, 90, 100, 100}, {3, 70, 100, 100}, {4, 58, 100, 100}, {5, 45, 100, 100},
        {6, 35, 100, 100},  {7, 25, 100, 90},  {8, 18, 100, 90},  {9, 10, 100, 88},  {10, 17, 75, 75},
        {11, 16, 68, 68},   {12, 12, 66, 66},  {13, 8, 66, 66},   {14, 4, 63, 63},   {15, 2, 58, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(SpeedTableRow(c.level, TestWindowSize::Standard), (SpeedRow {c.rest, c.standard}));
        EXPECT_EQ(SpeedTableRow(c.level, TestWindowSize::Big), (SpeedRow {c.rest, c.big}));
    }
}

TEST(SpeedTable, LevelsOutsideOneToFifteenHaveNoRow)
{
    for (int level : {-1, 0, 16, 20}) {
        EXPECT_FALSE(SpeedTableRow(level, TestWindowSize::Standard).has_value()) << level;
        EXPECT_FALSE(SpeedTableRow(level, TestWindowSize::Big).has_value()) << level;
    }
}

TEST(SpeedTable, CharactersPerMinuteOfEveryLevel)
{
    const int expected[] = {60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200};
    for (int level = 1; level <= 15; ++level) {
        EXPECT_EQ(CharactersPerMinute(level), expected[level - 1]) << level;
    }
}
