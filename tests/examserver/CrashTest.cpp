// A registered run whose program is killed (SIGKILL) at any point on its way to the
// server: the next login finds the run's state on the server and in the score file, and
// the score arrives exactly once, or the login says why it cannot.

#include "ExamFixture.h"
#include "examserver/ExamAdmission.h"
#include "platform/Cp950.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using examdb::SqlDialect;
using examserver::test::ExamFixture;
using examserver::test::ScriptedPrompts;
using Result = ExamAdmission::Result;

namespace {

struct SimRun
{
    int exitCode = -1;
    bool crashed = false;
    QString output;
};

class CrashTest : public examserver::test::ExamDialectTest
{
protected:
    void SetUp() override
    {
        ExamDialectTest::SetUp();
        if (!m_exam) {
            return;
        }
    }

    // The exam visit in a process of its own, in the same working folder and store.
    SimRun simulate(const QStringList& extra)
    {
        QProcess process;
        process.setProgram(
            QDir(QStringLiteral(VELLORA_BIN_DIR)).filePath(QStringLiteral("vellora-exam-sim")));
        process.setArguments(
            QStringList {QStringLiteral("--db"), QString::fromStdString(m_exam->clientConnection()),
                         QStringLiteral("--user"), QStringLiteral("A001"), QStringLiteral("--password"),
                         QStringLiteral("Pw1"), QStringLiteral("--folder"), m_exam->workFolder()}
            + extra);
        process.start();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
                QString::fromUtf8(process.readAllStandardOutput())};
    }

    Result login(ScriptedPrompts& prompts)
    {
        ExamAdmission admission(prompts);
        return admission.Run("A001", "Pw1");
    }
};

TEST_P(CrashTest, KilledWithTheScoreFileWrittenOrTheScoreSentTheNextLoginEndsWithOneScore)
{
    const struct
    {
        const char* stopAfter;
        bool lateUpload; // whether the next login has to send it
    } cases[] = {{"scorefile", true}, {"uploaded", false}};
    for (const auto& c : cases) {
        const SimRun run = simulate({QStringLiteral("--stop-after"), QString::fromLatin1(c.stopAfter)});
        ASSERT_TRUE(run.crashed) << c.stopAfter << run.output.toStdString();
        ASSERT_EQ(m_exam->scores().back(), c.lateUpload ? -1 : 60) << c.stopAfter;

        ScriptedPrompts next;
        EXPECT_EQ(login(next), Result::Admitted) << c.stopAfter;
        EXPECT_EQ(next.texts, c.lateUpload ? QStringList {QStringLiteral("上傳成績成功。")} : QStringList {})
            << c.stopAfter;
        EXPECT_EQ(m_exam->scores().back(), 60) << c.stopAfter;
        ScriptedPrompts again;
        EXPECT_EQ(login(again), Result::Admitted);
        EXPECT_TRUE(again.texts.isEmpty()) << c.stopAfter;
    }
    EXPECT_EQ(m_exam->scores(), (std::vector<int> {60, 60}));
}

TEST_P(CrashTest, KilledBeforeTheReportTheRunStaysPendingAndTheLoginSaysTheFileIsMissing)
{
    for (const char* stopAfter : {"registered", "run"}) {
        const SimRun run = simulate({QStringLiteral("--stop-after"), QString::fromLatin1(stopAfter)});
        ASSERT_TRUE(run.crashed) << stopAfter;
        ScriptedPrompts next;
        next.answers = {platform::IDOK, platform::IDNO};
        EXPECT_EQ(login(next), Result::Quit) << stopAfter;
        ASSERT_FALSE(next.texts.isEmpty());
        EXPECT_EQ(next.texts.front(),
                  QStringLiteral("您缺少了上次測驗的成績記錄檔，\n請回報系統管理員處理。"));
        EXPECT_EQ(m_exam->scores().back(), -1) << stopAfter;
        // The administrator releases the run; the next login goes through.
        ASSERT_TRUE(m_exam->adminExec({"UPDATE tblScore SET Score = 0 WHERE Score = -1"}));
    }
}

TEST_P(CrashTest, AVisitWithoutTroubleUploadsOnceAndLeavesNothingPending)
{
    const SimRun run = simulate({});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.crashed);
    EXPECT_TRUE(run.output.contains(QStringLiteral("box 上傳成績成功。")));
    EXPECT_EQ(m_exam->scores(), std::vector<int> {60});
}

INSTANTIATE_TEST_SUITE_P(Dialects, CrashTest, ::testing::ValuesIn(examdb::test::testDialects()),
                         examdb::test::dialectTestName);

} // namespace
