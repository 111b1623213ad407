#pragma once
// An exam server for one test: a fresh database (SQLite, or PostgreSQL on the test server)
// holding an exam period around today, a registry store of its own with the scrambling
// module registered, and a working folder of its own for the score files. The current
// connection string points at the database as the program's client.
//   courts TPD 臺灣臺北地方法院
//   A001 許功蓋 (password Pw1) at TPD, unit V1 民事庭; B002 (pw2) disabled; C003 (pw3)
//        unit E1 whose class column is 0
//   parameters: EXAM_Count 3, EXAM_Time 1, SPH_Speed 1, V_TopicType 7, E_TopicType 0
//   topics M001, C002, B003 (1000 characters each)

#include "TestDatabase.h"
#include "examserver/ExamAdmission.h"
#include "platform/ui/MessageBox.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace examserver::test {

// Answers the admission's boxes from a queue (default button when empty) and keeps them.
class ScriptedPrompts : public AdmissionPrompts
{
public:
    int Message(const QString& text, platform::MessageIcon icon, platform::MessageButtons buttons) override;
    bool Confirm() override;

    std::deque<int> answers;
    QStringList texts;
    bool confirm = true;
    int confirmations = 0;
};

class ExamFixture
{
public:
    // Nothing when the dialect's server is not available (the reason in `why`).
    static std::unique_ptr<ExamFixture> create(examdb::SqlDialect dialect, std::string* why);
    ~ExamFixture();

    // Runs statements as the owner.
    bool adminExec(const std::vector<std::string>& statements);
    // One value of a query run as the owner, as text (empty when no row).
    std::string adminScalar(const std::string& sql);
    // Registers a run of A001 as the set-up dialog does; returns its RegID.
    std::optional<std::int32_t> registerRun();
    // Scores of the account's rows, by RegID order.
    std::vector<int> scores(const std::string& user = "A001");

    const QString& workFolder() const { return m_workPath; }
    const QString& registryHome() const { return m_registryPath; }
    const std::string& clientConnection() const { return m_db->clientConnection(); }
    const std::string& adminConnection() const { return m_db->adminConnection(); }
    // A connection string that reaches no database.
    static std::string unreachableConnection();

private:
    ExamFixture() = default;

    std::unique_ptr<examdb::test::TestDatabase> m_db;
    QTemporaryDir m_work;
    QTemporaryDir m_registry;
    QString m_workPath;
    QString m_registryPath;
    QString m_previousFolder;
};

// Empties the process-wide exam records.
void resetExamRecords();

// A test on one dialect with its exam fixture. A fixture that cannot be made fails the
// test; it is skipped only on PostgreSQL when no test server is named (the test program
// run by hand rather than by ctest, which starts the server).
class ExamDialectTest : public ::testing::TestWithParam<examdb::SqlDialect>
{
protected:
    void SetUp() override
    {
        std::string why;
        m_exam = ExamFixture::create(GetParam(), &why);
        if (m_exam) {
            return;
        }
        const char* port = std::getenv("VELLORA_TEST_PG_PORT");
        if (GetParam() == examdb::SqlDialect::PostgreSql && (port == nullptr || *port == '\0')) {
            GTEST_SKIP() << why;
        }
        FAIL() << why;
    }

    std::unique_ptr<ExamFixture> m_exam;
};

// The upload's success message and its retry question, as the boxes show them.
inline const QString kUploaded = QStringLiteral("上傳成績成功。");
inline const QString kRetry = QStringLiteral("上傳成績失敗。\n請問您要重新傳送嗎？");

// Whether a score file exists and is read-only by its mode bits (the tests may run as
// root, who may write to anything).
bool readOnly(const QString& path);

} // namespace examserver::test
