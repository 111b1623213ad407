#include "ExamFixture.h"

#include "ExamDbAdmin.h"
#include "examserver/ConnectionString.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/InstalledVersion.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"
#include "platform/Cp950.h"
#include "setup/TestOptions.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace examserver::test {

int ScriptedPrompts::Message(const QString& text, platform::MessageIcon, platform::MessageButtons buttons)
{
    texts << text;
    if (answers.empty()) {
        return platform::defaultResult(buttons);
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedPrompts::Confirm()
{
    ++confirmations;
    return confirm;
}

void resetExamRecords()
{
    examineeInfo() = ExamineeInfo {};
    examSession() = ExamSession {};
    testOptions() = TestOptions::startupValues();
    installedVersion() = InstalledVersion {"2026/12/12", 1, 5};
}

std::unique_ptr<ExamFixture> ExamFixture::create(examdb::SqlDialect dialect, std::string* why)
{
    std::unique_ptr<ExamFixture> fixture(new ExamFixture);
    fixture->m_db = examdb::test::TestDatabase::create(dialect, why);
    if (!fixture->m_db || !fixture->m_work.isValid() || !fixture->m_registry.isValid()) {
        return nullptr;
    }
    examdb::CADODataBase connection;
    if (!connection.Open(fixture->m_db->adminConnection())) {
        *why = connection.LastErrorText();
        return nullptr;
    }
    examdb::ExamDbAdmin admin(connection);
    const QDate today = QDate::currentDate();
    const auto day
        = [](const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); };
    QTemporaryDir topics;
    bool ok = admin.addCourt("TPD", "臺灣臺北地方法院")
        && admin.addAccount({"A001", "TPD", "V1", "民事庭", "許功蓋", "Pw1", "1980-05-01", true})
        && admin.addAccount({"B002", "TPD", "V1", "民事庭", "王小明", "pw2", "", false})
        && admin.setAccountStatus("B002", 1)
        && admin.addAccount({"C003", "TPD", "E1", "執行處", "陳大文", "pw3", "", false})
        && admin.setParameters(1,
                               {{"EXAM_Count", 3},
                                {"DISP_Words", 1},
                                {"DISP_Input", 2},
                                {"EXAM_Time", 1},
                                {"SPH_Speed", 1},
                                {"USER_Wait", 0},
                                {"USER_Hint", 0},
                                {"TYPE_Voice", 'm'},
                                {"Score_Detail", 1},
                                {"Topic_Count", 2},
                                {"V_TopicType", 7},
                                {"E_TopicType", 0}})
        && admin.addExamPeriod("測驗月", day(today.addDays(-1)), day(today.addDays(30)), 1);
    for (const char* name : {"M001", "C002", "B003"}) {
        const QString path = topics.filePath(QString::fromLatin1(name) + QStringLiteral(".txt"));
        std::string text;
        for (int i = 0; i < 1000; ++i) {
            text += platform::utf8ToCp950("文");
        }
        QFile file(path);
        ok = ok && file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) > 0;
        file.close();
        ok = ok && admin.addTopicFile(path.toStdString()).has_value();
    }
    if (!ok) {
        *why = admin.error();
        return nullptr;
    }
    connection.Close();

    // The scrambling module, registered in a store of the test's own.
    fixture->m_registryPath = fixture->m_registry.path();
    qputenv("MORVANE_HOME", fixture->m_registryPath.toLocal8Bit());
    const QString bin = QStringLiteral(VELLORA_BIN_DIR);
    if (QProcess::execute(QDir(bin).filePath(QStringLiteral("mvregsvr")),
                          {QDir(bin).filePath(QStringLiteral("crypto.so"))})
        != 0) {
        *why = "the scrambling module cannot be registered";
        return nullptr;
    }
    fixture->m_workPath = fixture->m_work.path();
    fixture->m_previousFolder = QDir::currentPath();
    QDir::setCurrent(fixture->m_workPath);
    resetExamRecords();
    setCurrentConnectionString(fixture->m_db->clientConnection());
    return fixture;
}

ExamFixture::~ExamFixture()
{
    if (!m_previousFolder.isEmpty()) {
        QDir::setCurrent(m_previousFolder);
    }
    // Score files are left read-only; the folder must still go.
    QDir work(m_workPath);
    for (const QString& name : work.entryList(QDir::Files)) {
        QFile::setPermissions(work.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    qunsetenv("MORVANE_HOME");
}

bool ExamFixture::adminExec(const std::vector<std::string>& statements)
{
    return m_db->adminExec(statements);
}

std::string ExamFixture::adminScalar(const std::string& sql)
{
    examdb::CDBConnection db(m_db->adminConnection());
    examdb::CADORecordset rows;
    std::string value;
    if (db.RunQuery(sql, rows) && !rows.AtEnd() && !rows.ColumnNames().isEmpty()) {
        rows.ReadText(rows.ColumnNames().front().toStdString(), value);
    }
    return value;
}

std::optional<std::int32_t> ExamFixture::registerRun()
{
    const std::string date = examdb::FormatServerDate(std::time(nullptr));
    if (!RegisterExamRun("A001", 1, date, platform::utf8ToCp950("測驗月"), "TPD")) {
        return std::nullopt;
    }
    std::int32_t regId = 0;
    if (QueryRegisteredRunId("A001", regId) != 1) {
        return std::nullopt;
    }
    return regId;
}

std::vector<int> ExamFixture::scores(const std::string& user)
{
    examdb::CDBConnection db(m_db->adminConnection());
    examdb::CADORecordset rows;
    std::vector<int> values;
    if (!db.RunQuery("SELECT Score FROM tblScore WHERE User_ID = '" + user + "' ORDER BY Reg_ID", rows)) {
        return values;
    }
    for (rows.MoveFirst(); !rows.AtEnd(); rows.MoveNext()) {
        int score = 0;
        rows.ReadInt("Score", score);
        values.push_back(score);
    }
    return values;
}

std::string ExamFixture::unreachableConnection()
{
    return "Driver=SQLite;Database=/nonexistent/vellora/exam.db";
}

bool readOnly(const QString& path)
{
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
}

} // namespace examserver::test
