/*
 * Checks two kinds of shared state: the process-wide connection string, which
 * setCurrentConnectionString caps at 511 bytes, cuts at an embedded NUL and never splits a
 * two-byte Big5 character, and the per-cycle records ScoreTally and RunState, whose reset methods
 * clear only some of their fields.
 */
#include "examserver/ConnectionString.h"
#include "session/ScoreTally.h"

#include <gtest/gtest.h>

TEST(ConnectionString, KeepsAtMost511BytesAndEndsAtNul)
{
    // 600 bytes go in and the first 511 are kept.
    setCurrentConnectionString(std::string(600, 'a'));
    EXPECT_EQ(currentConnectionString(), std::string(511, 'a'));

    // The explicit length of 18 keeps the NUL and the bytes after it inside the std::string, so
    // the test really exercises the cut at the NUL.
    setCurrentConnectionString(std::string("Driver=SQLite\0rest", 18));
    EXPECT_EQ(currentConnectionString(), "Driver=SQLite");

    setCurrentConnectionString("");
    EXPECT_EQ(currentConnectionString(), "");
}

TEST(ConnectionString, CutNeverKeepsHalfABig5Character)
{
    // 510 single bytes, then a two-byte character across the 511-byte limit.
    setCurrentConnectionString(std::string(510, 'a') + "\xA4\x40" + "tail");
    // After 510 single bytes, the two-byte character would take bytes 511 and 512, so only its
    // lead byte would fit under the limit; the setter drops the whole character instead.
    EXPECT_EQ(currentConnectionString(), std::string(510, 'a'));

    setCurrentConnectionString(std::string(509, 'a') + "\xA4\x40" + "tail");
    // 509 plus 2 is exactly 511, so the character fits whole.
    EXPECT_EQ(currentConnectionString(), std::string(509, 'a') + "\xA4\x40");
}

TEST(RunRecord, CycleResetClearsCountsAndTextsButNotTimes)
{
    // Fields in order are the six counts, two times, the tick, elapsed milliseconds, the spoken
    // text and the detail.
    ScoreTally tally {1, 2, 3, 4, 5, 6, 1000, 1010, 500, 42, "spoken", "detail"};
    tally.ResetForNewCycle();
    EXPECT_EQ(tally.Read + tally.Typed + tally.Correct + tally.Wrong + tally.Missing + tally.Extra, 0);
    EXPECT_TRUE(tally.SpokenText.empty());
    EXPECT_TRUE(tally.Detail.empty());
    EXPECT_EQ(tally.StartTime, 1000);
    EXPECT_EQ(tally.LastMarkTime, 1010);
    EXPECT_EQ(tally.StartTick, 500u);
    EXPECT_EQ(tally.ElapsedMs, 42u);
}

TEST(RunRecord, RunStateResetLeavesNothingPendingAndCountsAsScored)
{
    // The fields are Pending text, Reading and Scored, in that order.
    RunState state {"pending", true, false};
    state.Reset();
    EXPECT_TRUE(state.Pending.empty());
    EXPECT_FALSE(state.Reading);
    EXPECT_TRUE(state.Scored);
}
