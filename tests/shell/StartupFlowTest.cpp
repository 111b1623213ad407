/*
 * Drives StartupFlow with a FakeValuesSource that holds the registry values and FakeSteps that
 * records each dialog step by name, so the order of steps and the values read can be checked
 * without windows. The flow reads four installed values in a fixed order and stops at the first
 * missing or oversized one. On success it sets the start-up options, shows the updater, splash and
 * set-up steps, then loops through test and report while each report returns 1. The fixture resets
 * every process-wide global first, because the flow reads and writes them across cycles.
 */
#include "FakeFlow.h"
#include "examserver/ConnectionString.h"
#include "examserver/ExamSession.h"
#include "examserver/InstalledVersion.h"
#include "examserver/RunCount.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <gtest/gtest.h>
#include <tuple>

namespace {

using Events = std::vector<std::string>;

// Every test starts from a process that has just begun.
class StartupFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testOptions() = TestOptions {};
        examSession() = ExamSession {};
        installedVersion() = InstalledVersion {};
        scoreTally() = ScoreTally {};
        runCount() = 0;
        setCurrentConnectionString("");
    }

    // run returns 1 when the flow ends normally and 2 when loading the installed values fails, as
    // the tests below check.
    int runFlow(bool launchUpdater = true)
    {
        StartupFlow flow(steps, source, launchUpdater);
        return flow.run();
    }

    FakeValuesSource source = FakeValuesSource::complete();
    FakeSteps steps;
};

} // namespace

TEST_F(StartupFlowTest, LoadsInstalledValuesAndSetsTheStartupValues)
{
    // A non-zero count before the run shows that the flow resets it to 0.
    examSession().ExamsLeft = 4;
    // Each setups entry holds the set-up dialog's result, the exam text it offers and an action
    // run while it is open; result 2 ends the flow there, and 1 goes on to the test.
    steps.setups = {{2, {}, {}}};
    EXPECT_EQ(runFlow(), 1);

    // The values are read in this order, and the source is closed afterward.
    EXPECT_EQ(source.reads, (Events {"Connection", "BuildDay", "CurVersion", "CurRevision"}));
    EXPECT_TRUE(source.closed);
    // The fake decoder's output shows that the Connection text went through decoding.
    EXPECT_EQ(currentConnectionString(), "decoded scrambled");
    EXPECT_EQ(installedVersion().BuildDay, "2026/12/12");
    EXPECT_EQ(installedVersion().CurVersion, 1u);
    EXPECT_EQ(installedVersion().CurRevision, 2u);

    const TestOptions& o = testOptions();
    EXPECT_EQ(o.Mode, 0);
    EXPECT_EQ(o.ExamTimeSpan, 5);
    EXPECT_EQ(o.CustomTime, 3);
    EXPECT_EQ(o.ShowTextFlag, 2);
    EXPECT_EQ(o.ShowInputFlag, 1);
    EXPECT_EQ(o.SpeechLevel, 5);
    EXPECT_TRUE(o.WaitUser);
    EXPECT_TRUE(o.Ding);
    EXPECT_TRUE(o.ScoreDetail);
    EXPECT_FALSE(o.ShowSpeed);
    EXPECT_EQ(o.VoiceType, 'w');
    EXPECT_EQ(o.SpeechVolume, 10);
    EXPECT_EQ(o.SpeechFreq, 55);
    EXPECT_EQ(o.SpeechEcho, 0);
    EXPECT_EQ(o.SpeechRest, 0);
    EXPECT_EQ(o.TimeOpen, 0);
    EXPECT_EQ(examSession().ExamsLeft, 0);
}

TEST_F(StartupFlowTest, MissingOrOversizedValueStopsReadingAndEndsWithTheLoadFailure)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeValuesSource&)> damage;
        Events reads;
    };
    const Events all {"Connection", "BuildDay", "CurVersion", "CurRevision"};
    const std::vector<Case> cases = {
        {"no key", [](FakeValuesSource& s) { s.keyExists = false; }, {}},
        {"no Connection", [](FakeValuesSource& s) { s.texts.erase("Connection"); }, {"Connection"}},
        {"no BuildDay", [](FakeValuesSource& s) { s.texts.erase("BuildDay"); }, {"Connection", "BuildDay"}},
        {"BuildDay of 12 bytes",
         [](FakeValuesSource& s) { s.texts["BuildDay"] = "2026/12/12/x"; },
         {"Connection", "BuildDay"}},
        {"Connection longer than any scrambled connection string",
         [](FakeValuesSource& s) { s.texts["Connection"] = std::string(kScrambledConnectionMax + 1, 'a'); },
         {"Connection"}},
        {"no CurVersion",
         [](FakeValuesSource& s) { s.numbers.erase("CurVersion"); },
         {"Connection", "BuildDay", "CurVersion"}},
        {"no CurRevision", [](FakeValuesSource& s) { s.numbers.erase("CurRevision"); }, all},
        // The component failing still lets the other values be read.
        {"no scrambling component", [](FakeValuesSource& s) { s.decoderAvailable = false; }, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the globals, the source and the steps, so it sees nothing left over
        // from the last case.
        SetUp();
        source = FakeValuesSource::complete();
        c.damage(source);
        steps = FakeSteps {};
        EXPECT_EQ(runFlow(), 2);
        // The reads list stops at the failing value: a missing key reads nothing, and a missing
        // CurRevision reads all four.
        EXPECT_EQ(source.reads, c.reads);
        EXPECT_EQ(steps.events, Events {"load failure"});
        // The start-up options are set only after a good load, so ExamTimeSpan keeps its reset
        // value of 0.
        EXPECT_EQ(testOptions().ExamTimeSpan, 0) << "start-up values must not be set";
    }
}

TEST_F(StartupFlowTest, ValuesFillingTheirBuffersExactlyAreAccepted)
{
    // 11 bytes is the longest BuildDay accepted; 12 bytes fails, as the case above shows.
    source.texts["BuildDay"] = std::string(11, '9');
    // A scrambled 511-byte connection string is 2048 characters long.
    source.texts["Connection"] = std::string(kScrambledConnectionMax, 'c');
    steps.setups = {{2, {}, {}}};
    EXPECT_EQ(runFlow(), 1);
    EXPECT_EQ(installedVersion().BuildDay, std::string(11, '9'));
}

TEST_F(StartupFlowTest, CancelInTheFirstSetupEndsWithoutTestOrReport)
{
    steps.setups = {{2, {}, {}}};
    EXPECT_EQ(runFlow(), 1);
    EXPECT_EQ(steps.events, (Events {"updater", "splash", "setup"}));
    EXPECT_EQ(runCount(), 0);
}

TEST_F(StartupFlowTest, NoUpdateSkipsOnlyTheUpdater)
{
    steps.setups = {{2, {}, {}}};
    runFlow(false);
    EXPECT_EQ(steps.events, (Events {"splash", "setup"}));
}

TEST_F(StartupFlowTest, ContinueRunsAnotherCycleAndAnyOtherReportResultEndsTheLoop)
{
    // A report returning 1 starts another set-up; 2, 0 and 7 all end the loop after the second
    // report, and run still returns 1.
    for (int endResult : {2, 0, 7}) {
        SCOPED_TRACE(endResult);
        SetUp();
        steps = FakeSteps {};
        steps.setups = {{1, {}, {}}, {1, {}, {}}};
        steps.reports = {1, endResult};
        EXPECT_EQ(runFlow(), 1);
        EXPECT_EQ(steps.events,
                  (Events {"updater", "splash", "setup", "test", "report", "setup", "test", "report"}));
        EXPECT_EQ(runCount(), 2);
    }
}

TEST_F(StartupFlowTest, RunCountGrowsPerReportAndSetupSeesTheEarlierRuns)
{
    std::vector<int> seen;
    auto note = [&seen] { seen.push_back(runCount()); };
    steps.setups = {{1, {}, note}, {1, {}, note}, {2, {}, note}};
    steps.reports = {1, 1};
    runFlow();
    // Each set-up sees the count of reports so far, 0, then 1, then 2, and no report follows the
    // cancelled third set-up.
    EXPECT_EQ(seen, (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(runCount(), 2);
}

TEST_F(StartupFlowTest, ScreenWiderThan800UsesTheLargeTestWindow)
{
    // Only widths above 800 choose the large window, so 800 itself gets the normal one.
    for (const auto& [width, expected] :
         {std::pair {800, "test"}, {801, "test big"}, {640, "test"}, {1920, "test big"}}) {
        SCOPED_TRACE(width);
        steps = FakeSteps {};
        steps.width = width;
        steps.setups = {{1, {}, {}}};
        steps.reports = {2};
        runFlow();
        // Updater, splash, set-up, test and report make five events, and the fourth is the test
        // window.
        ASSERT_EQ(steps.events.size(), 5u);
        EXPECT_EQ(steps.events[3], expected);
    }
}

TEST_F(StartupFlowTest, EachCycleStartsWithAnEmptyTallyButKeepsTheTimes)
{
    // What the set-up dialog of each cycle finds: counts, texts, start time.
    std::vector<std::tuple<std::int32_t, std::string, std::int64_t>> atSetup;
    auto note = [&atSetup] {
        const ScoreTally& t = scoreTally();
        atSetup.emplace_back(t.Read + t.Typed + t.Correct + t.Wrong + t.Missing + t.Extra,
                             t.SpokenText + t.Detail, t.StartTime);
    };
    steps.whileTesting
        = [] { scoreTally() = ScoreTally {10, 9, 8, 1, 2, 3, 77, 78, 5, 6, "text", "detail"}; };
    steps.setups = {{1, {}, note}, {2, {}, note}};
    steps.reports = {1};
    runFlow();
    using Seen = std::tuple<std::int32_t, std::string, std::int64_t>;
    // The first set-up sees the initial tally; the second sees the counts and texts cleared but
    // keeps the StartTime of 77 set during the test.
    EXPECT_EQ(atSetup, (std::vector<Seen> {{0, "", 0}, {0, "", 77}}));
}

TEST_F(StartupFlowTest, ExamTextIsCarriedUntilTheSetupDrawsANewTopic)
{
    auto exam = [] { testOptions().Mode = 2; };
    auto redraw = [] {
        testOptions().Mode = 2;
        runCount() = 0;
    };
    // With Mode 2, the test window gets the text offered while the run count is 0 and keeps it for
    // later cycles. The redraw action sets the count back to 0, so topic C replaces topic A, and
    // the fourth cycle keeps C.
    steps.setups = {{1, "topic A", exam}, {1, "topic B", exam}, {1, "topic C", redraw}, {1, "topic D", exam}};
    steps.reports = {1, 1, 1, 2};
    runFlow();
    using Text = std::optional<std::string>;
    EXPECT_EQ(steps.examTexts, (std::vector<Text> {"topic A", "topic A", "topic C", "topic C"}));
}

TEST_F(StartupFlowTest, EmptyCarriedTextTakesTheNextServerTopic)
{
    auto exam = [] { testOptions().Mode = 2; };
    steps.setups = {{1, "", exam}, {1, "topic B", exam}};
    steps.reports = {1, 2};
    runFlow();
    using Text = std::optional<std::string>;
    // An empty carried text does not count as a topic, so the second set-up's topic B is taken
    // even though the run count is 1.
    EXPECT_EQ(steps.examTexts, (std::vector<Text> {"", "topic B"}));
}

TEST_F(StartupFlowTest, PracticeModeGivesTheTestWindowNoExamText)
{
    steps.setups = {{1, "", [] { testOptions().Mode = 1; }}};
    steps.reports = {2};
    runFlow();
    ASSERT_EQ(steps.examTexts.size(), 1u);
    // In Mode 1 the test window is given no text at all, not an empty one.
    EXPECT_FALSE(steps.examTexts[0].has_value());
}
