// No score is ever lost when the server or the program dies in the middle of a statement:
// the statement is held by a lock taken from another connection, then the PostgreSQL
// server is really stopped (immediate shutdown, as a crash would), or the program's
// process is killed with SIGKILL. The score reaches the server exactly once afterwards.

#include "ExamFixture.h"
#include "examserver/ConnectionString.h"
#include "examserver/ExamAdmission.h"
#include "examserver/ExamServerClient.h"
#include "examserver/ExamSession.h"
#include "examserver/db/CADODataBase.h"
#include "examserver/db/CADORecordset.h"
#include "session/ScoreTally.h"
#include "setup/TestOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using examdb::SqlDialect;
using examserver::test::ExamFixture;
using examserver::test::kRetry;
using examserver::test::kUploaded;
using examserver::test::readOnly;
using examserver::test::ScriptedPrompts;
using Result = ExamAdmission::Result;

namespace {

// Polls `condition` until it holds or `limit` has passed (a wait, not a measurement).
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// A connection of the database owner on the calling thread, for locks and checks.
class OwnerSession
{
public:
    explicit OwnerSession(const std::string& connection) { m_ok = m_db.Open(connection); }
    bool ok() const { return m_ok; }
    bool exec(const std::string& sql)
    {
        const bool done = m_db.Execute(examdb::SqlStatement::plain(sql));
        EXPECT_TRUE(done) << sql << "\n" << m_db.LastErrorText();
        return done;
    }
    std::string scalar(const std::string& sql)
    {
        examdb::CADORecordset rows;
        std::string value;
        if (rows.Open(m_db, examdb::SqlStatement::plain(sql)) && !rows.AtEnd()
            && !rows.ColumnNames().isEmpty()) {
            rows.ReadText(rows.ColumnNames().front().toStdString(), value);
        }
        return value;
    }

private:
    examdb::CADODataBase m_db;
    bool m_ok = false;
};

class ServerLossTest : public examserver::test::ExamDialectTest
{
protected:
    bool postgres() const { return GetParam() == SqlDialect::PostgreSql; }

    std::vector<int> scores() { return m_exam->scores(); }
    int useRecords()
    {
        return std::atoi(
            m_exam->adminScalar("SELECT COUNT(*) FROM tblUseRecord WHERE User_ID = 'A001'").c_str());
    }

    // PostgreSQL: whether a backend of this database waits for a lock that `holderPid` holds.
    static bool someoneWaitsFor(OwnerSession& watcher, const std::string& holderPid)
    {
        return watcher.scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE " + holderPid
                              + " = ANY(pg_blocking_pids(pid))")
            != "0";
    }

    // PostgreSQL: the program's backends of this database have all ended.
    static bool clientBackendsGone(OwnerSession& watcher)
    {
        return watcher.scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                              "AND usename <> current_user")
            == "0";
    }

    // The next login of A001 (with the late upload of a pending score).
    Result login(ScriptedPrompts& prompts)
    {
        ExamAdmission admission(prompts);
        return admission.Run("A001", "Pw1");
    }
};

// The exam visit in a process of its own that stops after `pauseAfter` until told to go on.
class PausedVisit
{
public:
    PausedVisit(const ExamFixture& exam, const char* pauseAfter)
    {
        m_process.setProgram(
            QDir(QStringLiteral(VELLORA_BIN_DIR)).filePath(QStringLiteral("vellora-exam-sim")));
        m_process.setArguments({QStringLiteral("--db"), QString::fromStdString(exam.clientConnection()),
                                QStringLiteral("--user"), QStringLiteral("A001"),
                                QStringLiteral("--password"), QStringLiteral("Pw1"),
                                QStringLiteral("--folder"), exam.workFolder(),
                                QStringLiteral("--pause-after"), QString::fromLatin1(pauseAfter)});
        m_process.start();
        m_paused = waitFor([this] {
                       m_process.waitForReadyRead(50);
                       m_output += QString::fromUtf8(m_process.readAllStandardOutput());
                       return m_output.contains(QStringLiteral("paused "))
                           || m_process.state() == QProcess::NotRunning;
                   })
            && m_output.contains(QStringLiteral("paused "));
    }
    ~PausedVisit()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool paused() const { return m_paused; }
    void goOn()
    {
        m_process.write("\n");
        m_process.waitForBytesWritten(5000);
    }
    // SIGKILL; the output the process gave before it died.
    QString kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }
    bool killed() const { return m_process.exitStatus() == QProcess::CrashExit; }

private:
    QProcess m_process;
    QString m_output;
    bool m_paused = false;
};

// The program is killed while its registration or its upload waits for a lock another
// connection holds. The lock is released after the death; the next login then ends with
// the run's score on the server exactly once and no second score or topic-use row.
TEST_P(ServerLossTest, KilledWhileItsStatementWaitsForALockTheScoreArrivesExactlyOnce)
{
    const struct
    {
        const char* pauseAfter; // the statement that follows it is the one held
        const char* lock; // taken by the owner before the program goes on
    } cases[] = {
        // The registration's two inserts; on SQLite any write waits.
        {"admitted", postgres() ? "LOCK TABLE tblScore IN SHARE MODE" : "BEGIN IMMEDIATE"},
        // The upload of the run's score row.
        {"scorefile",
         postgres() ? "SELECT Score FROM tblScore WHERE Score = -1 FOR UPDATE" : "BEGIN IMMEDIATE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pauseAfter);
        const std::vector<int> before = scores();
        PausedVisit visit(*m_exam, c.pauseAfter);
        ASSERT_TRUE(visit.paused());

        OwnerSession holder(m_exam->adminConnection());
        ASSERT_TRUE(holder.ok());
        if (postgres()) {
            ASSERT_TRUE(holder.exec("BEGIN"));
        }
        ASSERT_TRUE(holder.exec(c.lock));
        visit.goOn();
        if (postgres()) {
            OwnerSession watcher(m_exam->adminConnection());
            const std::string pid = holder.scalar("SELECT pg_backend_pid()");
            ASSERT_TRUE(waitFor([&] { return someoneWaitsFor(watcher, pid); }));
        } else {
            // SQLite shows no waiting writer: the program waits up to five seconds for
            // the lock, and is killed well within them.
            QThread::msleep(300);
        }
        const QString output = visit.kill();
        ASSERT_TRUE(visit.killed());
        // Still in the held statement when it died: the step never ended.
        const char* heldStep = std::string(c.pauseAfter) == "admitted" ? "step register" : "step upload";
        ASSERT_FALSE(output.contains(QString::fromLatin1(heldStep))) << output.toStdString();
        holder.exec(postgres() ? "COMMIT" : "ROLLBACK");
        if (postgres()) {
            OwnerSession watcher(m_exam->adminConnection());
            ASSERT_TRUE(waitFor([&] { return clientBackendsGone(watcher); }));
        }

        ScriptedPrompts next;
        ASSERT_EQ(login(next), Result::Admitted) << next.texts.join(u'|').toStdString();
        if (std::string(c.pauseAfter) == "admitted") {
            // The registration died whole: no score row, no topic-use row.
            EXPECT_TRUE(next.texts.isEmpty());
            EXPECT_EQ(scores(), before);
            EXPECT_EQ(useRecords(), static_cast<int>(before.size()));
        } else {
            // PostgreSQL finishes a single statement whose sender has died once the lock
            // is free (the next login has nothing left to send); on SQLite it never ran
            // and the next login sends the score from the score file.
            EXPECT_EQ(next.texts, postgres() ? QStringList {} : QStringList {kUploaded});
            std::vector<int> expected = before;
            expected.push_back(60);
            EXPECT_EQ(scores(), expected);
            EXPECT_EQ(useRecords(), static_cast<int>(expected.size()));
        }
        ScriptedPrompts again;
        ASSERT_EQ(login(again), Result::Admitted);
        EXPECT_TRUE(again.texts.isEmpty());
    }
    EXPECT_EQ(scores(), std::vector<int> {60});
}

#if defined(VELLORA_TEST_POSTGRESQL)

// Halts the test server (immediate shutdown) and starts it again; the destructor starts it
// again whatever happened, for the tests that follow.
class ServerSwitch
{
public:
    ServerSwitch()
        : m_dir(qEnvironmentVariable("VELLORA_TEST_PG_DIR"))
    { }
    ~ServerSwitch()
    {
        if (m_halted) {
            resume();
        }
    }
    bool known() const { return !m_dir.isEmpty(); }
    bool halt()
    {
        m_halted = run(QStringLiteral("halt"));
        return m_halted;
    }
    bool resume()
    {
        const bool ok = run(QStringLiteral("resume"));
        m_halted = m_halted && !ok;
        return ok;
    }

private:
    bool run(const QString& action)
    {
        return QProcess::execute(QStringLiteral(VELLORA_PG_TEST_SERVER_SCRIPT), {action, m_dir}) == 0;
    }

    QString m_dir;
    std::atomic<bool> m_halted {false};
};

// The report's upload waits for a row lock when the server goes down: the examinee is
// asked to retry, the retry fails too, the score file stays read-only and the upload
// button enabled. With the server back, the button's upload sends the score once.
TEST_P(ServerLossTest, TheServerStoppedDuringTheUploadLosesNoScoreAndTheButtonSendsItOnce)
{
    ServerSwitch server;
    ASSERT_TRUE(server.known()) << "VELLORA_TEST_PG_DIR names no test server folder";
    ScriptedPrompts prompts;
    ASSERT_EQ(login(prompts), Result::Admitted);
    const auto regId = m_exam->registerRun();
    ASSERT_TRUE(regId);
    examSession().RegId = *regId;
    scoreTally() = ScoreTally {};
    scoreTally().Read = 320;
    scoreTally().Correct = 300;
    scoreTally().Detail = "detail";
    const ScoreFigures figures = ScoreFigures::Compute(320, 300, 300000, testOptions().SpeechLevel);
    const std::string sheet = "sheet";
    const ExamReportData report {sheet, figures};
    ExamScoreUploader uploader;
    uploader.WriteScoreFile(report, nullptr);
    const QString file = ExamScoreUploader::CurrentScoreFilePath();
    ASSERT_TRUE(readOnly(file));

    // Another connection holds the run's row; once the upload waits for it, the server
    // goes down under both.
    std::atomic<bool> halted {false};
    std::promise<bool> locked;
    std::thread stopper([&] {
        OwnerSession holder(m_exam->adminConnection());
        OwnerSession watcher(m_exam->adminConnection());
        const bool holding = holder.ok() && watcher.ok() && holder.exec("BEGIN")
            && holder.exec("SELECT Score FROM tblScore WHERE Reg_ID = " + std::to_string(*regId)
                           + " FOR UPDATE");
        locked.set_value(holding);
        if (!holding) {
            return;
        }
        const std::string pid = holder.scalar("SELECT pg_backend_pid()");
        if (waitFor([&] { return someoneWaitsFor(watcher, pid); })) {
            halted = server.halt();
        }
    });
    const bool holding = locked.get_future().get();
    if (!holding) {
        stopper.join();
        FAIL() << "the row lock cannot be taken";
    }
    std::vector<bool> button;
    {
        platform::ScriptedMessageBoxes boxes;
        boxes.queueAnswer(platform::IDYES); // retry while the server is down
        boxes.queueAnswer(platform::IDNO);
        uploader.Upload(report, nullptr, [&](bool on) { button.push_back(on); });
        stopper.join();
        ASSERT_TRUE(halted);
        ASSERT_EQ(boxes.texts().size(), 3) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.texts()[0], kRetry);
        EXPECT_EQ(boxes.texts()[1], kRetry);
        EXPECT_TRUE(boxes.texts()[2].contains(QString::number(*regId)));
    }
    EXPECT_EQ(button, (std::vector<bool> {false, true}));
    EXPECT_TRUE(readOnly(file));

    ASSERT_TRUE(server.resume());
    EXPECT_EQ(scores(), std::vector<int> {-1});
    {
        platform::ScriptedMessageBoxes boxes;
        uploader.Upload(report, nullptr, [&](bool on) { button.push_back(on); });
        EXPECT_EQ(boxes.texts(), QStringList {kUploaded});
    }
    EXPECT_EQ(button.back(), false);
    EXPECT_FALSE(readOnly(file));
    EXPECT_EQ(scores(), std::vector<int> {60});
    ScriptedPrompts next;
    ASSERT_EQ(login(next), Result::Admitted);
    EXPECT_TRUE(next.texts.isEmpty());
    EXPECT_EQ(scores(), std::vector<int> {60});
}

#endif

INSTANTIATE_TEST_SUITE_P(Dialects, ServerLossTest, ::testing::ValuesIn(examdb::test::testDialects()),
                         examdb::test::dialectTestName);

} // namespace
