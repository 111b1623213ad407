/*
 * Checks that ScoreFigures::Compute turns read and correct counts, elapsed milliseconds and a
 * speech level into whole minutes and seconds, a span, speeds, an upload score and a
 * single-precision rate. A table of runs drives one Compute call per row and compares every
 * figure. Further tests pin how the float rate prints, the guarded field texts built from the
 * figures, and the captions for each display mode. Each row is traced under its description.
 */
#include "report/ScoreFigures.h"

#include <gtest/gtest.h>

namespace {

struct FiguresCase
{
    const char* what;
    std::int32_t read;
    std::int32_t correct;
    std::uint32_t elapsedMs;
    std::int64_t minutes;
    std::int64_t seconds;
    std::int64_t span;
    std::int64_t correctPerMinute;
    std::int64_t uploadScore;
    float uploadRate;
};

// First row: 65432 ms is a 65 s span, shown as 1 min 5 s. 100 × 60 / 65 ≈ 92.3 gives 92, and the
// rate is 100 × 100 / 120. The last row takes 4294967295 ms to 4294967 s, which is 71582 min 47 s.
const FiguresCase kFigures[] = {
    {"minutes and seconds from milliseconds", 120, 100, 65432, 1, 5, 65, 92, 92, 100.0F * 100 / 120},
    {"below a second: no speed, no score", 10, 10, 999, 0, 0, 0, 0, 0, 100},
    {"exactly one second", 10, 1, 1000, 0, 1, 1, 60, 60, 10},
    {"upload score and rate of a five-minute run", 320, 300, 300000, 5, 0, 300, 60, 60, 93.75F},
    {"an hour and a second is counted whole", 200, 100, 3601000, 60, 1, 3601, 2, 2, 50},
    {"59 min 30 s", 10, 0, 3570000, 59, 30, 3570, 0, 0, 0},
    {"60 min 30 s does not wrap to 30 s", 10, 0, 3630000, 60, 30, 3630, 0, 0, 0},
    {"nothing read: rate 0", 0, 0, 120000, 2, 0, 120, 0, 0, 0},
    // 25 / 24 * 60 is 62.5 exactly, but 62.499996 in single precision.
    {"upload score in single precision", 30, 25, 24000, 0, 24, 24, 63, 62, 25.0F * 100 / 30},
    {"the largest tick count", 1, 1, 4294967295U, 71582, 47, 4294967, 0, 0, 100},
};

} // namespace

TEST(ScoreFigures, DerivedFiguresTable)
{
    for (const FiguresCase& c : kFigures) {
        SCOPED_TRACE(c.what);
        // Speech level 5 gives a reading speed of 100 on every row.
        const ScoreFigures figures = ScoreFigures::Compute(c.read, c.correct, c.elapsedMs, 5);
        EXPECT_EQ(figures.TestMinutes, c.minutes);
        EXPECT_EQ(figures.TestSeconds, c.seconds);
        EXPECT_EQ(figures.TestSpan, c.span);
        EXPECT_EQ(figures.CorrectPerMinute, c.correctPerMinute);
        EXPECT_EQ(figures.UploadScore, c.uploadScore);
        // EXPECT_FLOAT_EQ allows a difference of a few units in the last place, so a rate computed
        // as 100.0F * 100 / 120 matches.
        EXPECT_FLOAT_EQ(figures.UploadRate, c.uploadRate);
        EXPECT_EQ(figures.ReadingPerMinute, 100);
    }
}

TEST(ScoreFigures, UploadRateIsSinglePrecisionAndPrintsAsSuch)
{
    // 1462 / 1491 is 98.0550...: "98.05" in double precision, "98.06" in single.
    const ScoreFigures figures = ScoreFigures::Compute(1491, 1462, 60000, 0);
    char text[16];
    // The float is widened to double for printing. It is the single-precision quotient that rounds
    // up to 98.06.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(figures.UploadRate));
    EXPECT_STREQ(text, "98.06");
    // Speech level 0 gives a reading speed of 50.
    EXPECT_EQ(figures.ReadingPerMinute, 50);
}

TEST(ScoreFigures, FieldTextsGuardEveryDivision)
{
    struct FieldCase
    {
        std::int32_t typed, read, correct;
        std::uint32_t elapsedMs;
        const char* accuracy;
        const char* speed;
    };
    // The speed text uses the milliseconds: 300 correct over 65432 ms gives 275 (≈ 275.1), not the
    // roughly 277 that 65 whole seconds would give. Under a second the text is a bare "0" without
    // the three-wide padding.
    const FieldCase cases[] = {
        {100, 100, 95, 60000, "95.00", " 95"},  {0, 100, 0, 60000, "0", "  0"}, // nothing typed
        {5, 0, 0, 60000, "0", "  0"}, // typed against nothing read: no 0 / 0
        {10, 10, 10, 999, "100.00", "0"}, // under a second
        {300, 320, 300, 65432, "93.75", "275"}, {3, 3, 1, 1500, "33.33", " 40"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.typed << '/' << c.read << '/' << c.correct << '/' << c.elapsedMs);
        const ScoreFigures figures = ScoreFigures::Compute(c.read, c.correct, c.elapsedMs, 3);
        EXPECT_EQ(AccuracyFieldText(figures, c.typed, c.read), c.accuracy);
        EXPECT_EQ(CorrectSpeedFieldText(figures), c.speed);
    }
    // Level 3 gives 80, padded to three characters; level 10 gives 150.
    EXPECT_EQ(ReadingSpeedFieldText(ScoreFigures::Compute(0, 0, 0, 3)), "約  80 字／分鐘");
    EXPECT_EQ(ReadingSpeedFieldText(ScoreFigures::Compute(0, 0, 0, 10)), "約 150 字／分鐘");
}

TEST(ScoreFigures, ShowTextCaptions)
{
    EXPECT_EQ(ShowTextCaption(1), "全部顯示");
    EXPECT_EQ(ShowTextCaption(2), "顯示每句開頭");
    EXPECT_EQ(ShowTextCaption(3), "不顯示");
    // Flag 0 shows the same caption as flag 3.
    EXPECT_EQ(ShowTextCaption(0), "不顯示");
}
