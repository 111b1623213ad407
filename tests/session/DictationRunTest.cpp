#include "DictationFixture.h"
#include "platform/Cp950.h"
#include "platform/ui/ControlId.h"
#include "session/ScoreTally.h"
#include "session/SpeechLibrary.h"
#include "setup/TestOptions.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace {

constexpr const char* kTopic = "今天天氣很好。我們一起去公園散步。下午三點回家。";

struct WindowCase
{
    const char* name;
    bool big;
    int percentAtLevel9; // the speed table column the window reads
    const char* hintA;
    const char* elapsedAfterScore; // after 12.5 s
    const char* waitHint;
    const char* endOfText;
    const char* timeWarning;
};

const WindowCase kWindows[] = {
    {"Standard", false, 100, "每句結束請按Enter，不必輸入標點符號。", "0'12\"",
     "打完請按Enter繼續朗讀下一句。", "測驗稿已唸完，請按評分結束測驗。", "測驗時間即將結束，請儘快輸入。"},
    {"Large", true, 88, "若前一句打不完整，換打新句時請按Enter。", "00'12\"", "本句打完請按Enter以繼續下一句",
     "測驗搞已唸完，請按「評分」結束測驗。", "測驗時間即將結束，請盡快輸入。"},
};

class DictationRun : public DictationFixture, public ::testing::WithParamInterface<WindowCase>
{
};

// The keyboard alone starts a run: Enter in the window as it opens presses the default 開始,
// and the focus then moves to the answer box.
TEST_P(DictationRun, EnterInTheOpenedWindowPressesStart)
{
    useTopic(kTopic);
    openWindow(GetParam().big);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    auto* start = platform::findControl<QPushButton>(m_window.get(), 1002);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), answer());
}

// Wait mode: each sentence is read, the ding sounds, the wait hint shows and nothing more
// is read until Enter; one wrong character and one short answer are scored as such.
TEST_P(DictationRun, WaitModeReadsOneSentencePerEnterAndScoresEach)
{
    const WindowCase& window = GetParam();
    useTopic(kTopic);
    openWindow(window.big);
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(' ').toStdString();
    EXPECT_EQ(controlText(1032), QStringLiteral("不限"));
    EXPECT_EQ(controlText(1076), QStringLiteral("00'00\""));
    pressStart();

    tickUntilSentenceEnded();
    EXPECT_EQ(controlText(1060), QString::fromUtf8(window.waitHint));
    EXPECT_EQ(platform::cp950ToUtf8(runState().Pending), "今天天氣很好。");
    // Waiting for Enter: more ticks read nothing more.
    for (int n = 0; n < 6; ++n)
        tick();
    EXPECT_EQ(platform::cp950ToUtf8(runState().Pending), "今天天氣很好。");
    EXPECT_TRUE(QFileInfo::exists(m_wavPath + QStringLiteral(".ding.wav")));

    commit("今天天汽很好");
    pressEnter();
    EXPECT_TRUE(runState().Pending.empty());
    EXPECT_EQ(answer()->toPlainText(), QStringLiteral("\n")); // the Enter's own line break

    tickUntilSentenceEnded();
    commit("我們一起去");
    pressEnter();
    tickUntilSentenceEnded();
    commit("下午3點回家");
    pressEnter();
    for (int n = 0; n < 4 && controlText(1060) != QString::fromUtf8(window.endOfText); ++n)
        tick();
    EXPECT_EQ(controlText(1060), QString::fromUtf8(window.endOfText));
    EXPECT_TRUE(platform::findControl<QPushButton>(m_window.get(), 1003)->isEnabled());

    platform::findControl<QPushButton>(m_window.get(), 1003)->click();
    EXPECT_FALSE(windowOpen());
    const ScoreTally& tally = scoreTally();
    EXPECT_EQ(tally.Read, 6 + 9 + 6);
    EXPECT_EQ(tally.Correct, 5 + 5 + 6);
    EXPECT_EQ(tally.Wrong, 1);
    EXPECT_EQ(tally.Missing, 4); // 公園散步 never reached
    EXPECT_EQ(tally.Extra, 0);
    EXPECT_EQ(platform::cp950ToUtf8(tally.SpokenText), "今天天氣很好。我們一起去公園散步。下午三點回家。");
    EXPECT_NE(detailUtf8().find("標　記：今天天╳很好\r\n"), std::string::npos) << detailUtf8();
    EXPECT_NE(detailUtf8().find("標　記：我們一起去□□□□\r\n"), std::string::npos) << detailUtf8();
}

// No-wait mode: sentences follow each other whether or not Enter was pressed; an Enter
// scores only as far as the typing reached, and Score counts the rest as missing.
TEST_P(DictationRun, NoWaitModeKeepsReadingAndCountsTheUntypedRestAtScore)
{
    const WindowCase& window = GetParam();
    testOptions().WaitUser = false;
    useTopic(kTopic);
    openWindow(window.big);
    pressStart();
    tick();
    EXPECT_EQ(platform::cp950ToUtf8(runState().Pending), "今天天氣很好。");
    // Runs on to the end of the text without any Enter; the end-of-text hint shows once.
    for (int n = 0; n < 30 && controlText(1060) != QString::fromUtf8(window.endOfText); ++n)
        tick();
    EXPECT_EQ(controlText(1060), QString::fromUtf8(window.endOfText));
    EXPECT_EQ(platform::cp950ToUtf8(runState().Pending), "今天天氣很好。我們一起去公園散步。下午三點回家。");
    tick(); // then the alternating hints go on
    EXPECT_NE(controlText(1060), QString::fromUtf8(window.endOfText));

    commit("今天天氣很好我們");
    pressEnter();
    EXPECT_EQ(scoreTally().Read, 8);
    EXPECT_EQ(platform::cp950ToUtf8(runState().Pending), "一起去公園散步。下午三點回家。");

    platform::findControl<QPushButton>(m_window.get(), 1003)->click();
    const ScoreTally& tally = scoreTally();
    EXPECT_EQ(tally.Read, 8 + 13);
    EXPECT_EQ(tally.Correct, 8);
    EXPECT_EQ(tally.Missing, 13);
    EXPECT_NE(
        detailUtf8().find("測驗句：一起去公園散步。下午三點回家。\r\n輸入句：\r\n標　記：□□□□□□□□□□□□□\r\n"
                          "朗讀  13     正確   0     ╳錯誤   0     □漏打  13     ＃多打   0     時間"),
        std::string::npos)
        << detailUtf8();
}

// With a limit the run ends at the first tick at which the limit has passed, the warning
// shows in the last 15 seconds, and the report's elapsed time is that tick's.
TEST_P(DictationRun, TimeOutEndsTheRunAtTheFirstTickPastTheLimit)
{
    const WindowCase& window = GetParam();
    testOptions().ExamTimeSpan = 1;
    testOptions().WaitUser = false;
    useTopic(kTopic);
    openWindow(window.big);
    EXPECT_EQ(controlText(1032), QStringLiteral(" 1 分鐘"));
    EXPECT_EQ(controlText(1074), QStringLiteral("01'00\""));
    pressStart();
    for (int n = 0; n < 89; ++n) // 44.5 s: 15.5 s remain
        tick();
    EXPECT_NE(controlText(1060), QString::fromUtf8(window.timeWarning));
    tick(); // 45 s: 15 s remain
    EXPECT_EQ(controlText(1060), QString::fromUtf8(window.timeWarning));
    while (scoreTally().ElapsedMs < 59500)
        tick();
    EXPECT_TRUE(windowOpen());
    tick();
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(scoreTally().ElapsedMs, 60000u);
    EXPECT_TRUE(m_boxes->texts().contains(QStringLiteral("您的測驗時間結束。")));
    EXPECT_EQ(scoreTally().Read, 21); // nothing typed: everything read is missing
    EXPECT_EQ(scoreTally().Missing, 21);
}

// Score while a sentence is being read (no-wait): that sentence counts neither as read
// nor as missing; the earlier one does.
TEST_P(DictationRun, ScoreWhileReadingLeavesTheSentenceBeingReadOut)
{
    testOptions().WaitUser = false;
    useTopic(kTopic);
    openWindow(GetParam().big);
    pressStart();
    tickUntilSentenceEnded();
    while (!runState().Reading)
        tick();
    ASSERT_EQ(platform::cp950ToUtf8(runState().Pending), "今天天氣很好。我們一起去公園散步。");
    platform::findControl<QPushButton>(m_window.get(), 1003)->click();
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(scoreTally().Read, 6);
    EXPECT_EQ(scoreTally().Missing, 6);
    EXPECT_EQ(detailUtf8().find("公園"), std::string::npos);
}

// Wait mode: Enter while the sentence is still being read keeps the text (with a line
// break); the next Enter after the reading scores all of it as one answer.
TEST_P(DictationRun, EnterDuringReadingInWaitModeKeepsTheText)
{
    useTopic(kTopic);
    openWindow(GetParam().big);
    pressStart();
    while (!runState().Reading)
        tick();
    commit("今天天氣");
    pressEnter();
    EXPECT_EQ(answer()->toPlainText(), QStringLiteral("今天天氣\n"));
    EXPECT_EQ(scoreTally().Read, 0);
    tickUntilSentenceEnded();
    commit("很好");
    pressEnter();
    EXPECT_EQ(scoreTally().Read, 6);
    EXPECT_EQ(scoreTally().Correct, 6);
    EXPECT_NE(detailUtf8().find("輸入句：今天天氣很好\r\n"), std::string::npos) << detailUtf8();
}

// No sound device: the speech test fails, the examinee is told, and the run goes on silent
// with all text shown and a wait after every sentence, also in the next cycle.
TEST_P(DictationRun, SilentFallbackWithoutSoundDevice)
{
    qputenv("TVSPEECH_WAVEOUT", "none");
    testOptions().WaitUser = false;
    testOptions().ShowTextFlag = 3;
    useTopic(kTopic);
    openWindow(GetParam().big);
    ASSERT_EQ(m_boxes->texts().size(), 1);
    EXPECT_EQ(
        m_boxes->shown()[0].text,
        QStringLiteral(
            "抱歉，您的電腦語音功能無法啟動，\r\n您必須以靜音加上「全部顯示」與「每句等待」模式進行測驗。"));
    EXPECT_EQ(m_boxes->shown()[0].caption, QStringLiteral("Vellora"));
    EXPECT_EQ(testOptions().ShowTextFlag, 1);
    EXPECT_TRUE(testOptions().WaitUser);

    pressStart();
    tickUntilSentenceEnded();
    EXPECT_EQ(controlText(1049), QStringLiteral("今天天氣很好。"));
    for (int n = 0; n < 4; ++n)
        tick();
    EXPECT_EQ(platform::cp950ToUtf8(runState().Pending), "今天天氣很好。"); // waits for Enter
    commit("今天天氣很好");
    pressEnter();
    tickUntilSentenceEnded();
    EXPECT_EQ(controlText(1049), QStringLiteral("今天天氣很好。我們一起去公園散步。"));
    EXPECT_EQ(m_boxes->texts().size(), 1); // no engine message per sentence

    // The next cycle keeps the changed conditions.
    m_window.reset();
    openWindow(GetParam().big);
    EXPECT_EQ(testOptions().ShowTextFlag, 1);
    EXPECT_TRUE(testOptions().WaitUser);
}

// The points where the windows differ before any text is read: the speed display when
// it is switched off, the speed table column, the first of the alternating hints.
TEST_P(DictationRun, SpeedDisplayTableColumnAndHintsFollowTheWindow)
{
    const WindowCase& window = GetParam();
    testOptions().ShowSpeed = false;
    testOptions().WaitUser = false;
    testOptions().SpeechLevel = 9;
    useTopic(kTopic);
    openWindow(window.big);
    pressStart();
    EXPECT_EQ(testOptions().SpeechPercent, window.percentAtLevel9);
    tick();
    EXPECT_EQ(controlText(1031), QString());
    for (const int id : {1025, 1031, 1026}) {
        if (QWidget* control = platform::findControl(m_window.get(), id)) {
            EXPECT_EQ(control->isVisible(), !window.big) << id;
        }
    }
    EXPECT_EQ(controlText(1060), QString::fromUtf8(window.hintA)); // seconds 0-4
    while (scoreTally().ElapsedMs < 5000)
        tick();
    EXPECT_EQ(controlText(1060), QStringLiteral("錯漏字後，需要至少輸入3個連續正確字。")); // seconds 5-9
}

// An engine that refuses texts and then never reports that it stopped cannot hold the run:
// refusing the speech test gives the silent run, refusing the sentences a run that goes on.
TEST_P(DictationRun, RefusedTextsCannotHoldTheRun)
{
    for (const bool refuseAll : {true, false}) {
        SCOPED_TRACE(refuseAll ? "speech test refused" : "sentences refused");
        scoreTally().ResetForNewCycle();
        m_boxes->clear();
        testOptions().WaitUser = true;
        qputenv("FAKE_TVSPEECH_REFUSE", refuseAll ? "all" : "sentences");
        SpeechLibrary::setSearchFolder(QStringLiteral(VELLORA_FAKE_SPEECH_DIR));
        useTopic(kTopic);
        openWindow(GetParam().big);
        SpeechLibrary::setSearchFolder(QStringLiteral(VELLORA_BIN_DIR));
        qunsetenv("FAKE_TVSPEECH_REFUSE");
        EXPECT_EQ(m_boxes->texts().size(), refuseAll ? 1 : 0);
        pressStart();
        tickUntilSentenceEnded();
        commit("今天天氣很好");
        pressEnter();
        tickUntilSentenceEnded();
        commit("我們一起去公園散步");
        pressEnter();
        EXPECT_EQ(scoreTally().Read, 15);
        EXPECT_EQ(scoreTally().Correct, 15);
        m_window.reset();
    }
}

// A sentence of marks only: the standard window speaks its last mark and waits for Enter;
// the large window has nothing to say, leaves Scored as it was and goes on to the next.
TEST_P(DictationRun, SentenceOfMarksOnly)
{
    useTopic("今天天氣很好。「」。我們一起去公園散步。");
    openWindow(GetParam().big);
    pressStart();
    tickUntilSentenceEnded();
    commit("今天天氣很好");
    pressEnter();
    for (int n = 0; n < 8; ++n)
        tick();
    if (GetParam().big) {
        EXPECT_EQ(platform::cp950ToUtf8(runState().Pending), "「」。我們一起去公園散步。");
    } else {
        EXPECT_EQ(platform::cp950ToUtf8(runState().Pending), "「」。");
        EXPECT_FALSE(runState().Scored);
    }
}

// Score before anything was read: an empty transcript and zero counts.
TEST_P(DictationRun, ScoreBeforeAnySentenceLeavesAnEmptyRecord)
{
    useTopic(kTopic);
    openWindow(GetParam().big);
    pressStart();
    platform::findControl<QPushButton>(m_window.get(), 1003)->click();
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(scoreTally().Read, 0);
    EXPECT_EQ(scoreTally().Missing, 0);
    EXPECT_TRUE(scoreTally().Detail.empty());
}

// The elapsed time shown when the run ends: from the tick count without leading zeros in
// the standard window, from the calendar time with two digits in the large one.
TEST_P(DictationRun, ElapsedDisplayAtScoreFollowsTheWindow)
{
    testOptions().ExamTimeSpan = 5;
    useTopic(kTopic);
    openWindow(GetParam().big);
    pressStart();
    for (int n = 0; n < 25; ++n)
        tick();
    EXPECT_EQ(controlText(1076), QStringLiteral("00'12\""));
    platform::findControl<QPushButton>(m_window.get(), 1003)->click();
    EXPECT_EQ(controlText(1076), QString::fromUtf8(GetParam().elapsedAfterScore));
    EXPECT_EQ(controlText(1074), QStringLiteral("04'48\""));
}

// Escape and the close box do not end the run.
TEST_P(DictationRun, EscapeAndCloseDoNothing)
{
    useTopic(kTopic);
    openWindow(GetParam().big);
    pressStart();
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_TRUE(windowOpen());
    EXPECT_FALSE(m_window->close());
    EXPECT_TRUE(windowOpen());
}

INSTANTIATE_TEST_SUITE_P(Windows, DictationRun, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& param) { return param.param.name; });

// One scripted run: keystrokes at fixed ticks give exactly the transcript on file.
TEST_F(DictationFixture, ScriptedRunGivesThePinnedTranscript)
{
    testOptions().ShowInputFlag = 1;
    useTopic("法院今天開庭審理這件案子。被告對於起訴事實全部承認，並請求從輕量刑。"
             "審判長宣示本案於下週三上午十點宣判。");
    openWindow(false);
    pressStart();
    tickUntilSentenceEnded();
    for (int n = 0; n < 7; ++n)
        tick();
    commit("法院今天開廷審理這件案子");
    pressEnter();
    tickUntilSentenceEnded();
    for (int n = 0; n < 30; ++n)
        tick();
    commit("被告對於起訴事實全部承認");
    pressEnter();
    tickUntilSentenceEnded();
    commit("並請求從輕量刑刑");
    pressEnter();
    tickUntilSentenceEnded();
    for (int n = 0; n < 130; ++n)
        tick();
    commit("審判長宣示本案於下週3上午10點宣判2\n。");
    pressEnter();
    tickUntilClosed(8);
    platform::findControl<QPushButton>(m_window.get(), 1003)->click();

    QFile pinned(QStringLiteral(VELLORA_SOURCE_DIR "/tests/session/data/scripted-run-transcript.txt"));
    // VELLORA_UPDATE_PINNED=1 rewrites the file after a deliberate change of the format.
    if (qEnvironmentVariableIntValue("VELLORA_UPDATE_PINNED") == 1 && pinned.open(QIODevice::WriteOnly))
        pinned.write(QByteArray::fromStdString(detailUtf8()));
    pinned.close();
    ASSERT_TRUE(pinned.open(QIODevice::ReadOnly));
    EXPECT_EQ(detailUtf8(), pinned.readAll().toStdString());
}

} // namespace
