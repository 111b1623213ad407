// The progress chart's data: which runs, in what order, the current one marked.
#include "history/ProgressSeries.h"

#include <gtest/gtest.h>

namespace {

PracticeRun run(std::int64_t id, std::int64_t startTime, std::int64_t perMinute, double accuracy)
{
    PracticeRun r;
    r.Id = id;
    r.StartTime = startTime;
    r.CorrectPerMinute = perMinute;
    r.AccuracyPercent = accuracy;
    return r;
}

TEST(ProgressSeries, KeepsTheLatestRunsOldestFirstAndMarksTheCurrentOne)
{
    const std::vector<PracticeRun> runs {run(4, 400, 40, 80), run(1, 100, 10, 50), run(3, 300, 31, 70),
                                         run(2, 200, 20, 60)};
    const ProgressSeries series = BuildProgressSeries(runs, 3, 3);
    ASSERT_EQ(series.Points.size(), 3u);
    EXPECT_EQ(series.Points[0].TimeMs, 200'000);
    EXPECT_EQ(series.Points[1].TimeMs, 300'000);
    EXPECT_EQ(series.Points[2].TimeMs, 400'000);
    EXPECT_DOUBLE_EQ(series.Points[1].CorrectPerMinute, 31);
    EXPECT_DOUBLE_EQ(series.Points[1].AccuracyPercent, 70);
    ASSERT_TRUE(series.Current.has_value());
    EXPECT_EQ(*series.Current, 1u);
    EXPECT_DOUBLE_EQ(series.SpeedCeiling, 60) << "above the fastest run, in round quarters";
}

TEST(ProgressSeries, TheSpeedAxisTopIsAboveTheFastestRunInRoundQuarters)
{
    const struct
    {
        std::int64_t fastest;
        double ceiling;
    } cases[] = {{0, 20},    {19, 20},   {20, 40},   {59, 60},   {60, 80},    {123, 160},
                 {130, 160}, {160, 200}, {299, 300}, {300, 400}, {1999, 2000}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(BuildProgressSeries({run(1, 1, c.fastest, 50)}, 1, 5).SpeedCeiling, c.ceiling)
            << c.fastest;
    }
}

TEST(ProgressSeries, CurrentRunOutsideTheWindowOrUnknownIsNotMarked)
{
    const std::vector<PracticeRun> runs {run(1, 100, 10, 50), run(2, 200, 20, 60), run(3, 300, 30, 70)};
    EXPECT_FALSE(BuildProgressSeries(runs, 1, 2).Current.has_value());
    EXPECT_FALSE(BuildProgressSeries(runs, std::nullopt, 3).Current.has_value());
}

TEST(ProgressSeries, RunsOfTheSameSecondKeepTheirOrderOfWriting)
{
    const std::vector<PracticeRun> runs {run(7, 100, 70, 90), run(6, 100, 60, 90)};
    const ProgressSeries series = BuildProgressSeries(runs, 7, 10);
    ASSERT_EQ(series.Points.size(), 2u);
    EXPECT_DOUBLE_EQ(series.Points[0].CorrectPerMinute, 60);
    EXPECT_EQ(series.Current, std::optional<std::size_t>(1));
}

TEST(ProgressSeries, EmptyHistoryAndOutOfRangeAccuracyGiveADrawableChart)
{
    const ProgressSeries empty = BuildProgressSeries({}, std::nullopt, 20);
    EXPECT_TRUE(empty.Points.empty());
    EXPECT_GT(empty.SpeedCeiling, 0);
    // Accuracy above 100 % (more correct than read cannot happen, but a hand-edited file can).
    const ProgressSeries clamped = BuildProgressSeries({run(1, 1, 0, 130)}, 1, 20);
    EXPECT_DOUBLE_EQ(clamped.Points[0].AccuracyPercent, 100);
}

} // namespace
