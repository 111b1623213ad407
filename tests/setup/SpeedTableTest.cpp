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
        {1, 110, 100, 100}, {5, 45, 100, 100}, {6, 35, 100, 100}, {7, 25, 100, 90}, {8, 18, 100, 90},
        {9, 10, 100, 88},   {10, 17, 75, 75},  {11, 16, 68, 68},  {14, 4, 63, 63},  {15, 2, 58, 58},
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

TEST(SpeedTable, CharactersPerMinuteIsFiftyPlusTenPerLevel)
{
    EXPECT_EQ(CharactersPerMinute(1), 60);
    EXPECT_EQ(CharactersPerMinute(5), 100);
    EXPECT_EQ(CharactersPerMinute(15), 200);
    EXPECT_EQ(CharactersPerMinute(16), 210);
}
