/*
 * Runs the admin command-line tool as a child process against a fresh test database for each SQL
 * dialect, then reads back what it stored through the program's own client connection and
 * recordset API. runTool single-quotes every word for the shell, passes the fixture's admin
 * connection string with --db, merges standard error into the captured output and returns the exit
 * status. The tests cover a chain of add and set commands, listing, releasing and exporting
 * pending runs, refused input that must leave no rows behind, and an SQLite init that succeeds
 * only once.
 */
#include "SeededExam.h"
#include "TestDatabase.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace examdb::test {
namespace {

// Result of one tool run; status stays -1 when the process could not be started or did not exit
// normally.
struct ToolResult
{
    int status = -1;
    std::string output; // standard output and error
};

// Wraps a word in single quotes so the shell passes it literally; each embedded quote becomes '\''
// (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& word)
{
    std::string text = "'";
    for (const char c : word) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

// Builds the command as the tool path, --db with the connection, then the words in order, and
// reads the pipe to its end before pclose collects the exit status.
ToolResult runTool(const std::string& connection, const std::vector<std::string>& words)
{
    std::string command = std::string(VELLORA_TOOL) + " --db " + quoted(connection);
    for (const std::string& word : words) {
        command += " " + quoted(word);
    }
    // Merging standard error into the pipe lets tests search the messages of refused commands in
    // output.
    command += " 2>&1";
    ToolResult result;
    FILE* pipe = popen(command.c_str(), "r");
    // If popen fails, the caller gets status -1 and empty output, so status checks against 0, 1 or
    // 2 fail.
    if (!pipe) {
        return result;
    }
    std::array<char, 4096> buffer {};
    std::size_t got = 0;
    // Reads in 4096-byte chunks until EOF; appending exactly got bytes keeps Big5 and UTF-8 bytes
    // intact.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    // A child killed by a signal has no exit code and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class AdminToolTest : public ::testing::TestWithParam<SqlDialect>
{
protected:
    void SetUp() override
    {
        std::string why;
        // A fatal failure in SetUp stops the test before its body runs, with the reason from
        // create attached.
        m_db = TestDatabase::create(GetParam(), &why);
        ASSERT_TRUE(m_db) << why;
    }

    // Commands go through the admin connection, while rowCount and the tests' reads use the client
    // connection, so each check sees what the program itself would read.
    ToolResult tool(const std::vector<std::string>& words) { return runTool(m_db->adminConnection(), words); }

    // Number of rows a query returns through the program's connection.
    unsigned rowCount(const SqlStatement& statement)
    {
        // Opens a new client connection per call; a failed query is only a nonfatal failure here
        // because the function must still return a count.
        CDBConnection db(m_db->clientConnection());
        CADORecordset rows;
        EXPECT_TRUE(db.RunQuery(statement, rows)) << rows.LastErrorText();
        return rows.RowCount();
    }

    std::unique_ptr<TestDatabase> m_db;
    // Temporary folder for topic and CSV files, removed with the fixture.
    QTemporaryDir m_folder;
};

TEST_P(AdminToolTest, WhatTheToolStoresIsWhatTheProgramReads)
{
    const QString topicPath = m_folder.filePath(QStringLiteral("C017.txt"));
    {
        QFile topic(topicPath);
        ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
        // Written as Big5 bytes, so TopicContent and File_Size below are compared against the same
        // encoding.
        topic.write(QByteArray::fromStdString(b5("今天天氣很好。\r\n")));
    }
    // Order matters: the account refers to the court added first, the password command changes
    // that account, and the period uses parameter group 4 set just before it.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>> {
             {"court", "add", "TPD", "臺灣臺北地方法院"},
             {"account", "add", "c003", "--court", "TPD", "--unit", "V1", "--dept", "民事庭", "--name",
              "許功蓋", "--password", "first", "--birth", "1990/02/03", "--live-speed"},
             {"account", "password", "c003", "second"},
             {"parameters", "set", "4", "EXAM_Count=2", "v_topictype=2"},
             {"period", "add", "2011-04", "2011-03-20", "2011-04-20", "--group", "4"},
             {"topic", "add", topicPath.toStdString()},
             {"news", "add", "公告", "--content", "請準時", "--expires", "2099-01-01"},
             {"update", "add", "1", "0", "1", "1"},
         }) {
        const ToolResult result = tool(words);
        // The first failing command stops the test and prints its words and output.
        ASSERT_EQ(result.status, 0) << words[0] << " " << words[1] << ": " << result.output;
    }
    CDBConnection db(m_db->clientConnection());
    CADORecordset rows;
    ASSERT_TRUE(db.RunQuery(SQL_ACCOUNT("c003"), rows));
    std::string text;
    int flag = 0;
    ASSERT_TRUE(rows.ReadText("PWD", text) && rows.ReadInt("SHWordsMgr", flag));
    // The later `account password` command replaced the password given at `account add`.
    EXPECT_EQ(text, "second");
    EXPECT_EQ(flag, 1);
    ASSERT_TRUE(rows.ReadText("Description", text));
    // The name was passed as UTF-8 but is stored as Big5.
    EXPECT_EQ(text, b5("許功蓋"));
    ASSERT_TRUE(db.RunQuery(SQL_TOPIC(1), rows) && rows.ReadText("TopicContent", text));
    EXPECT_EQ(text, b5("今天天氣很好。\r\n"));
    std::string name;
    ASSERT_TRUE(rows.ReadText("TopicName", name) && rows.ReadText("File_Size", text));
    // The topic name is the file's base name without .txt.
    EXPECT_EQ(name, "C017");
    // Seven Big5 characters at 2 bytes each plus CR LF give 16.
    EXPECT_EQ(text, "16"); // bytes of the Big5 file
    // The date 2011/04/01 falls inside the period 2011-03-20 to 2011-04-20, which uses parameter
    // group 4.
    ASSERT_TRUE(db.RunQuery(SQL_EXAM_PARAMETERS("2011/04/01"), rows));
    std::int32_t mask = 0;
    ASSERT_TRUE(rows.ReadLong("V_TopicType", mask) && rows.ReadInt("SPH_Speed", flag));
    EXPECT_EQ(mask, 2);
    EXPECT_EQ(flag, -1); // left to the examinee unless set
    EXPECT_EQ(rowCount(SQL_NEWS_ALL()), 1U);
    EXPECT_EQ(rowCount(SQL_LIVE_UPDATE(1, 0)), 1U);

    // disable sets Status to a nonzero value.
    ASSERT_TRUE(tool({"account", "disable", "c003"}).status == 0);
    ASSERT_TRUE(db.RunQuery(SQL_ACCOUNT("c003"), rows) && rows.ReadInt("Status", flag));
    EXPECT_NE(flag, 0);
}

TEST_P(AdminToolTest, PendingRunsAreListedReleasedAndExported)
{
    ASSERT_EQ(tool({"court", "add", "TPD", "臺北"}).status, 0);
    // The name holds a comma and double quotes to exercise CSV quoting in the export.
    ASSERT_EQ(tool({"account", "add", "d004", "--court", "TPD", "--unit", "V1", "--dept", "民事庭", "--name",
                    "王, \"大\"", "--password", "p"})
                  .status,
              0);
    CDBConnection db(m_db->clientConnection());
    const std::string month = b5("100年04月");
    ASSERT_TRUE(db.RunStatement(SQL_REGISTER_RUN("d004", 1, "2011/04/01", month, "TPD")));
    ASSERT_TRUE(db.RunStatement(SQL_REGISTER_RUN("d004", 2, "2011/04/02", month, "TPD")));
    // Both registered runs have no score yet, so both count as pending.
    ASSERT_EQ(rowCount(SQL_PENDING_SCORE("d004")), 2U); // this locks the login

    const ToolResult list = tool({"pending", "list", "d004"});
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("\td004\t100年04月\t2011-04-01 00:00:00\n"), std::string::npos) << list.output;
    // Each listed line starts with the registration ID; stoi reads the leading digits of the first
    // line, then of the line after the first newline.
    const std::int32_t first = std::stoi(list.output);
    const std::int32_t second = std::stoi(list.output.substr(list.output.find('\n') + 1));

    // One run is released with score 55 and the other without a score.
    ASSERT_EQ(tool({"pending", "release", std::to_string(first), "--score", "55"}).status, 0);
    ASSERT_EQ(tool({"pending", "release", std::to_string(second)}).status, 0);
    // Exit status 1 marks a well-formed command refused by the data; the bad-input cases show 2
    // for usage errors.
    EXPECT_EQ(tool({"pending", "release", std::to_string(second)}).status, 1); // no longer pending
    EXPECT_EQ(rowCount(SQL_PENDING_SCORE("d004")), 0U);
    // The run released with a score counts; the one released without does not.
    CADORecordset rows;
    int count = 0;
    ASSERT_TRUE(db.RunQuery(SQL_EXAM_COUNT("d004", month), rows) && rows.ReadInt("ExamCount", count));
    EXPECT_EQ(count, 1);

    const std::string csv = m_folder.filePath(QStringLiteral("scores.csv")).toStdString();
    // The month is given in UTF-8 on the command line while the database holds it in Big5.
    ASSERT_EQ(tool({"scores", "export", "--month", "100年04月", "--output", csv}).status, 0);
    QFile file(QString::fromStdString(csv));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string exported = file.readAll().toStdString();
    // rfind at position 0 returning 0 is a starts-with check on the header.
    EXPECT_EQ(exported.rfind("Reg_ID,User_ID,Name,Court_ID,Exam_YearMonth,Reg_Date,Score,", 0), 0U);
    // CSV quoting wraps the name in quotes and doubles inner quotes, so 王, "大" becomes "王, ""大""",
    // followed by the score 55 of the first run.
    EXPECT_NE(exported.find(std::to_string(first)
                            + ",d004,\"王, \"\"大\"\"\",TPD,100年04月,2011-04-01 00:00:00,55,"),
              std::string::npos)
        << exported;
}

TEST_P(AdminToolTest, BadInputIsRefusedWithAMessageAndChangesNothing)
{
    ASSERT_EQ(tool({"court", "add", "TPD", "臺北"}).status, 0);
    // Each case gives the command words, the expected exit status and a substring the output must
    // contain.
    struct Case
    {
        std::vector<std::string> words;
        int status;
        const char* message;
    };
    // Usage errors (missing required option, non-numeric ID, unknown command) expect status 2;
    // input refused on its content expects 1.
    const Case cases[] = {
        {{"account", "add", "e005", "--court", "XXX", "--unit", "V1", "--dept", "d", "--name", "n",
          "--password", "p"},
         1,
         "no court \"XXX\""},
        {{"account", "add", "e005", "--court", "TPD", "--unit", "V1", "--dept", "d", "--name", "简体字",
          "--password", "p"},
         1,
         "Big5 cannot hold"},
        {{"account", "add", "e005", "--court", "TPD", "--unit", "V1", "--dept", "d", "--name", "n",
          "--password", "p", "--birth", "2011-02-30"},
         1,
         "is no date"},
        {{"account", "add", "e005", "--court", "TPD"}, 2, "--unit is required"},
        {{"parameters", "set", "9", "EXAM_Count=2", "DROP=1"}, 1, "no parameter \"DROP\""},
        {{"period", "add", "m", "2011-05-01", "2011-04-01", "--group", "9"}, 1, "must end after it starts"},
        {{"topic", "add", "/nonexistent/M001.txt"}, 1, "Cannot read the topic file"},
        {{"pending", "release", "abc"}, 2, "are numbers"},
        {{"frobnicate"}, 2, "unknown command"},
    };
    for (const Case& c : cases) {
        const ToolResult result = tool(c.words);
        // The trace names the command and, if there is one, its subcommand; the size check covers
        // one-word commands.
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
    // Half of a command is never left behind: no account or department row for e005,
    // no parameter group 9.
    EXPECT_EQ(rowCount(SQL_UNIT_LETTERS("e005")), 0U);
    // The earlier court add succeeded, so only the account and parameter tables are expected
    // empty.
    EXPECT_EQ(rowCount(SqlStatement::plain("SELECT * FROM tbAccount")), 0U);
    EXPECT_EQ(rowCount(SqlStatement::plain("SELECT * FROM tblParameter")), 0U);
}

// Runs every test of the fixture once per dialect that testDialects returns, named by
// dialectTestName.
INSTANTIATE_TEST_SUITE_P(Dialects, AdminToolTest, ::testing::ValuesIn(testDialects()), dialectTestName);

#if !defined(VELLORA_TEST_POSTGRESQL)
// The second init exits 1 with either message accepted; a non-init command on a missing SQLite
// file exits 1 without creating it.
TEST(AdminTool, InitCreatesAnSQLiteDatabaseOnceAndNeedsAConnection)
{
    QTemporaryDir folder;
    const std::string connection
        = "Driver=SQLite;Database=" + folder.filePath(QStringLiteral("new.db")).toStdString();
    const ToolResult created = runTool(connection, {"init"});
    ASSERT_EQ(created.status, 0) << created.output;
    const ToolResult again = runTool(connection, {"init"});
    EXPECT_EQ(again.status, 1);
    // If "Nothing was changed" is absent the search for "refused" decides; otherwise position 0
    // passes, so either message satisfies the check.
    EXPECT_NE(again.output.find("Nothing was changed") == std::string::npos ? again.output.find("refused")
                                                                            : std::string::size_type {0},
              std::string::npos)
        << again.output;
    EXPECT_EQ(runTool("Driver=SQLite;Database=" + folder.filePath(QStringLiteral("missing.db")).toStdString(),
                      {"court", "add", "A", "a"})
                  .status,
              1);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing.db"))));
}
#endif

} // namespace
} // namespace examdb::test
