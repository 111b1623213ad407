#include "session/text/TopicSizeRules.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct Bound
{
    int examTimeSpan;
    int speechLevel;
    std::uintmax_t longEnough; // smallest size that passes TopicLongEnough and ChooserKeeps
    std::uintmax_t drawn; // smallest size that passes DrawCandidate
};

TEST(TopicSizeRules, PassAtTheirBoundsInBytes)
{
    const Bound bounds[] = {
        {5, 5, 1200, 1681}, // (5+1)×(5+5)×20; more than (5+2)×(5+1)×40
        {10, 15, 4400, 7481}, // ten minutes at the fastest level of the dialog
        {10, 16, 4620, 7921}, // level 16 from the settings file
        {1, 1, 240, 241},     {30, 8, 8060, 12401}, {5, 0, 600, 481}, // level 0 from exam parameters
    };
    for (const Bound& b : bounds) {
        SCOPED_TRACE(testing::Message() << "E=" << b.examTimeSpan << " S=" << b.speechLevel);
        EXPECT_FALSE(session::TopicLongEnough(b.longEnough - 1, b.examTimeSpan, b.speechLevel));
        EXPECT_TRUE(session::TopicLongEnough(b.longEnough, b.examTimeSpan, b.speechLevel));
        EXPECT_FALSE(session::ChooserKeeps(b.longEnough - 1, b.examTimeSpan, b.speechLevel));
        EXPECT_TRUE(session::ChooserKeeps(b.longEnough, b.examTimeSpan, b.speechLevel));
        EXPECT_FALSE(session::DrawCandidate(b.drawn - 1, b.examTimeSpan, b.speechLevel));
        EXPECT_TRUE(session::DrawCandidate(b.drawn, b.examTimeSpan, b.speechLevel));
    }
}

TEST(TopicSizeRules, EveryFilePassesWithoutATimeLimit)
{
    for (const int level : {0, 1, 15, 16}) {
        EXPECT_TRUE(session::TopicLongEnough(0, 0, level));
        EXPECT_TRUE(session::DrawCandidate(0, 0, level));
        EXPECT_TRUE(session::ChooserKeeps(0, 0, level));
    }
    // Values nobody range-checked neither overflow nor reject a file.
    EXPECT_TRUE(session::DrawCandidate(0, -2, 5));
    EXPECT_FALSE(session::TopicLongEnough(UINTMAX_MAX / 2, 2'000'000'000, 2'000'000'000));
}

} // namespace
