#include "ExamDbAdmin.h"
#include "SeededExam.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"
#include "platform/Cp950.h"

#include <QDate>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <set>

namespace examdb::test {
namespace {

enum class Read
{
    Int,
    Long,
    Text,
};

struct Column
{
    const char* name;
    Read read;
    std::string value; // numbers in decimal
};

using Row = std::vector<Column>;

class StatementTest : public ::testing::TestWithParam<SqlDialect>
{
protected:
    void SetUp() override
    {
        std::string why;
        auto seeded = seedExam(GetParam(), &why);
        ASSERT_TRUE(seeded) << why;
        m_exam = std::move(*seeded);
    }

    const std::string& client() const { return m_exam.db->clientConnection(); }

    // Runs a query and checks every row it returns, in order.
    void expectRows(const SqlStatement& statement, const std::vector<Row>& expected)
    {
        SCOPED_TRACE(statement.name());
        CDBConnection db(client());
        CADORecordset rows;
        ASSERT_TRUE(db.RunQuery(statement, rows)) << db.Database().LastErrorText() << rows.LastErrorText();
        ASSERT_EQ(rows.RowCount(), expected.size());
        for (const Row& row : expected) {
            for (const Column& column : row) {
                SCOPED_TRACE(column.name);
                std::string got;
                if (column.read == Read::Int) {
                    int value = 0;
                    ASSERT_TRUE(rows.ReadInt(column.name, value)) << rows.LastErrorText();
                    got = std::to_string(value);
                } else if (column.read == Read::Long) {
                    std::int32_t value = 0;
                    ASSERT_TRUE(rows.ReadLong(column.name, value)) << rows.LastErrorText();
                    got = std::to_string(value);
                } else {
                    ASSERT_TRUE(rows.ReadText(column.name, got)) << rows.LastErrorText();
                }
                EXPECT_EQ(got, column.value);
            }
            rows.MoveNext();
        }
        EXPECT_TRUE(rows.AtEnd());
    }

    // The values of one column over all rows, in any order.
    std::multiset<std::string> columnValues(const SqlStatement& statement, const char* column)
    {
        CDBConnection db(client());
        CADORecordset rows;
        std::multiset<std::string> values;
        EXPECT_TRUE(db.RunQuery(statement, rows)) << statement.name() << ": " << rows.LastErrorText();
        for (; !rows.AtEnd(); rows.MoveNext()) {
            std::string value;
            EXPECT_TRUE(rows.ReadText(column, value)) << rows.LastErrorText();
            values.insert(value);
        }
        return values;
    }

    // The score row of a run as the administrator sees it.
    SqlStatement scoreRow(std::int32_t regId)
    {
        SqlStatement statement = SqlStatement::plain("SELECT * FROM tblScore WHERE Reg_ID = ?");
        for (SqlDialect dialect : {SqlDialect::SqlServer, SqlDialect::PostgreSql, SqlDialect::Sqlite}) {
            statement.steps(dialect).front().values = {regId};
        }
        return statement;
    }

    SeededExam m_exam;
};

std::string today()
{
    return FormatServerDate(std::time(nullptr));
}

TEST_P(StatementTest, LoginStatementsReturnTheSeededAccount)
{
    const QDate now = QDate::currentDate();
    {
        CDBConnection db(client());
        CADORecordset rows;
        ASSERT_TRUE(db.RunQuery(SQL_SERVER_TIME(), rows)) << rows.LastErrorText();
        int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
        ASSERT_TRUE(rows.ReadInt("yyyy", year) && rows.ReadInt("m", month) && rows.ReadInt("dd", day)
                    && rows.ReadInt("hh", hour) && rows.ReadInt("mi", minute) && rows.ReadInt("ss", second));
        EXPECT_EQ(QDate(year, month, day), now);
        EXPECT_TRUE(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 61);
    }
    expectRows(SQL_AGE("a001"), {{{"age", Read::Text, std::to_string(now.year() - 1980)}}});
    expectRows(SQL_AGE("nobody"), {});
    expectRows(SQL_LIVE_UPDATE(1, 0), {{{"Updated_Revision", Read::Long, "2"}}});
    expectRows(SQL_LIVE_UPDATE(1, 1), {});
    expectRows(SQL_ACCOUNT("b002"),
               {{{"PWD", Read::Text, "pw2"},
                 {"Description", Read::Text, b5("王小明")},
                 {"Court_ID", Read::Text, "KSD"},
                 {"Unit_ID", Read::Text, "E1"},
                 {"Dept_Name", Read::Text, b5("執行處")},
                 {"Status", Read::Int, "1"},
                 {"SHWordsMgr", Read::Int, "0"}}});
    EXPECT_EQ(columnValues(SQL_ACCOUNT("a001"), "Unit_ID"), (std::multiset<std::string> {"V1", "H2"}));
    expectRows(SQL_ACCOUNT("A001"), {}); // accounts are compared exactly
    expectRows(SQL_COURT("TPD"), {{{"Court_Name", Read::Text, b5("臺灣臺北地方法院")}}});
    EXPECT_EQ(columnValues(SQL_UNIT_LETTERS("a001"), "UID"), (std::multiset<std::string> {"V", "H"}));
}

TEST_P(StatementTest, ExclusionCoversWholeMonthsAndHoldsOnlyStrictlyInside)
{
    const std::string dept = b5("民事庭");
    expectRows(SQL_EXCLUSION("2011/04/01", "TPD", dept, "V1"),
               {{{"st", Read::Text, "2011/03/01"}, {"et", Read::Text, "2011/05/31"}}});
    expectRows(SQL_EXCLUSION("2011/05/09", "TPD", dept, "V1"), {{{"et", Read::Text, "2011/05/31"}}});
    for (const char* date : {"2011/03/15", "2011/05/10", "2011/06/01"}) {
        expectRows(SQL_EXCLUSION(date, "TPD", dept, "V1"), {});
    }
    expectRows(SQL_EXCLUSION("2011/04/01", "TPD", dept, "H2"), {});
}

TEST_P(StatementTest, ExamPeriodStatementsFindThePeriodOfTheServerDate)
{
    const std::string month = b5(kExamMonthUtf8);
    expectRows(SQL_EXAM_LIMIT("2011/04/01"),
               {{{"YearMonth", Read::Text, month}, {"ExamLimit", Read::Int, "3"}}});
    expectRows(SQL_EXAM_LIMIT("2011/03/20"), {{{"ExamLimit", Read::Int, "3"}}}); // Start_Date itself belongs
    expectRows(SQL_EXAM_LIMIT("2011/04/20"), {}); // End_Date does not
    expectRows(SQL_EXAM_PARAMETERS("2011/04/01"),
               {{{"DISP_Words", Read::Int, "1"},
                 {"DISP_Input", Read::Int, "0"},
                 {"EXAM_Time", Read::Int, "10"},
                 {"SPH_Speed", Read::Int, "5"},
                 {"USER_Wait", Read::Int, "-1"},
                 {"USER_Hint", Read::Int, "1"},
                 {"TYPE_Voice", Read::Int, "0"},
                 {"Score_Detail", Read::Int, "1"},
                 {"EXAM_TopicNo", Read::Long, "0"},
                 {"Topic_Count", Read::Long, "2"},
                 {"V_TopicType", Read::Long, "3"},
                 {"H_TopicType", Read::Long, "4"}}});
    // Pending and scored runs both count.
    expectRows(SQL_EXAM_COUNT("a001", month), {{{"ExamCount", Read::Int, "2"}}});
    expectRows(SQL_EXAM_COUNT("b002", month), {{{"ExamCount", Read::Int, "0"}}});
}

TEST_P(StatementTest, TopicDrawLeavesOutSmallTopicsTopicsUsedThisMonthAndOtherClasses)
{
    const std::int32_t minimum = TopicMinimumSize(5, 10);
    ASSERT_EQ(minimum, 1540);
    using Set = std::multiset<std::string>;
    // Topic 2 (C002) was used this month; topic 3 (B003) only last year; M004 is too small.
    EXPECT_EQ(columnValues(SQL_TOPIC_CANDIDATES(minimum, "a001", true, 3), "TopicNO"), (Set {"1"}));
    EXPECT_EQ(columnValues(SQL_TOPIC_CANDIDATES(minimum, "a001", true, 7), "TopicNO"), (Set {"1", "3"}));
    EXPECT_EQ(columnValues(SQL_TOPIC_CANDIDATES(minimum, "a001", true, 4), "TopicNO"), (Set {"3"}));
    EXPECT_EQ(columnValues(SQL_TOPIC_CANDIDATES(minimum, "a001", false, 0), "TopicNO"), (Set {"1", "3"}));
    EXPECT_EQ(columnValues(SQL_TOPIC_CANDIDATES(minimum, "b002", true, 3), "TopicNO"), (Set {"1", "2"}));
    EXPECT_EQ(columnValues(SQL_TOPIC_CANDIDATES(99, "b002", false, 0), "TopicNO"),
              (Set {"1", "2", "3", "4"}));
    // A mask without any class leaves a statement the server refuses: the draw fails.
    CDBConnection db(client());
    CADORecordset rows;
    EXPECT_FALSE(db.RunQuery(SQL_TOPIC_CANDIDATES(minimum, "a001", true, 8), rows));

    std::string content(2000, '\0');
    for (std::size_t i = 0; i < content.size(); i += 2) {
        content.replace(i, 2, b5("文"));
    }
    expectRows(SQL_TOPIC(1), {{{"TopicName", Read::Text, "M001"}, {"TopicContent", Read::Text, content}}});
    expectRows(SQL_TOPIC(99), {});
}

TEST_P(StatementTest, ScoreRowLifeFromRegistrationToUpload)
{
    const std::int32_t pending = m_exam.pendingRegId;
    ASSERT_GT(pending, m_exam.scoredRegId);
    expectRows(SQL_PENDING_SCORE("a001"), {{{"Reg_ID", Read::Long, std::to_string(pending)}}});
    expectRows(scoreRow(pending),
               {{{"Score", Read::Int, "-1"},
                 {"Actor", Read::Text, "ByUser"},
                 {"is_import", Read::Int, "0"},
                 {"Court_ID", Read::Text, "TPD"},
                 {"Reg_Date", Read::Text, today().replace(4, 1, "-").replace(7, 1, "-") + " 00:00:00"}}});
    expectRows(scoreRow(m_exam.scoredRegId),
               {{{"Score", Read::Int, "50"}, {"CorrectRate", Read::Text, "80"}}});

    // A second pending run: the newest is the registered one.
    CDBConnection db(client());
    ASSERT_TRUE(db.RunStatement(SQL_REGISTER_RUN("a001", 1, "2011/04/02", b5(kExamMonthUtf8), "TPD")))
        << db.Database().LastErrorText();
    CADORecordset rows;
    std::int32_t newest = 0;
    ASSERT_TRUE(db.RunQuery(SQL_REGISTERED_ID("a001"), rows) && rows.ReadLong("RegID", newest));
    EXPECT_GT(newest, pending);
    ASSERT_TRUE(db.RunQuery(SQL_PENDING_SCORE("a001"), rows));
    EXPECT_EQ(rows.RowCount(), 2U);

    ASSERT_TRUE(db.RunStatement(SQL_SCORE_UPLOAD(87, 98.456, "192.168.1.20", 1, 2, newest)))
        << db.Database().LastErrorText();
    ASSERT_TRUE(db.RunStatement(SQL_SCORE_RESEND(120, "2011/04/03", pending)))
        << db.Database().LastErrorText();
    expectRows(scoreRow(newest),
               {{{"Score", Read::Int, "87"},
                 {"CorrectRate", Read::Text, "98.46"},
                 {"Reg_ClientIP", Read::Text, "192.168.1.20"},
                 {"Reg_ClientVer", Read::Text, "1.2"}}});
    expectRows(scoreRow(pending),
               {{{"Score", Read::Int, "120"}, {"Reg_Date", Read::Text, "2011-04-03 00:00:00"}}});
    expectRows(SQL_PENDING_SCORE("a001"), {});
    expectRows(SQL_REGISTERED_ID("a001"), {{{"RegID", Read::Text, ""}}}); // MAX of no rows is NULL
}

TEST_P(StatementTest, AnnouncementsAndTheReadPointer)
{
    expectRows(SQL_NEWS_ALL(),
               {{{"Id", Read::Long, "2"},
                 {"Title", Read::Text, b5("第二則")},
                 {"Content", Read::Text, b5("內容二")},
                 {"Url", Read::Text, "http://example.org/2"}},
                {{"Id", Read::Long, "3"}, {"Url", Read::Text, ""}}});
    expectRows(SQL_NEWS_AFTER(2), {{{"Id", Read::Long, "3"}}});
    expectRows(SQL_NEWS_POINTER("a001"), {{{"News_ID", Read::Long, "2"}}});
    CDBConnection db(client());
    ASSERT_TRUE(db.RunStatement(SQL_NEWS_POINTER_UPDATE(3, "a001")));
    ASSERT_TRUE(db.RunStatement(SQL_NEWS_POINTER_INSERT("b002", 3)));
    expectRows(SQL_NEWS_POINTER("a001"), {{{"News_ID", Read::Long, "3"}}});
    expectRows(SQL_NEWS_POINTER("b002"), {{{"News_ID", Read::Long, "3"}}});
    EXPECT_FALSE(db.RunStatement(SQL_NEWS_POINTER_INSERT("b002", 3))); // one row per person
}

TEST_P(StatementTest, RegistrationIsOneTransaction)
{
    // The score insert fails: its table is away.
    ASSERT_TRUE(m_exam.db->adminExec({"ALTER TABLE tblScore RENAME TO tblScoreAway"}));
    CDBConnection db(client());
    EXPECT_FALSE(db.RunStatement(SQL_REGISTER_RUN("b002", 1, today(), b5(kExamMonthUtf8), "KSD")));
    ASSERT_TRUE(m_exam.db->adminExec({"ALTER TABLE tblScoreAway RENAME TO tblScore"}));
    // ... so the topic-use row is not there either, and the topic can still be drawn.
    CADORecordset rows;
    ASSERT_TRUE(db.RunQuery("SELECT * FROM tblUseRecord WHERE User_ID = 'b002'", rows));
    EXPECT_EQ(rows.RowCount(), 0U);
    EXPECT_EQ(columnValues(SQL_TOPIC_CANDIDATES(1540, "b002", false, 0), "TopicNO"),
              (std::multiset<std::string> {"1", "2", "3"}));
}

// Account texts that would change a statement pasted into its text.
std::vector<std::string> hostileAccounts()
{
    return {
        "O'Brien",       "x' OR '1'='1",
        "a001' --",      "z'; DROP TABLE tblScore; --",
        "back\\slash'",
        b5("許功蓋"), // trail bytes 0x5C
        b5("功'") + ";", std::string(1000, 'W') + "'",
    };
}

TEST_P(StatementTest, HostileAccountTextsNeverChangeAStatement)
{
    using Builder = SqlStatement (*)(std::string_view);
    const std::pair<const char*, Builder> builders[] = {
        {"SQL_AGE", &SQL_AGE},
        {"SQL_ACCOUNT", &SQL_ACCOUNT},
        {"SQL_UNIT_LETTERS", &SQL_UNIT_LETTERS},
        {"SQL_PENDING_SCORE", &SQL_PENDING_SCORE},
        {"SQL_REGISTERED_ID", &SQL_REGISTERED_ID},
        {"SQL_NEWS_POINTER", &SQL_NEWS_POINTER},
        {"SQL_COURT", &SQL_COURT},
    };
    CDBConnection db(client());
    CADODataBase adminDb;
    ASSERT_TRUE(adminDb.Open(m_exam.db->adminConnection()));
    ExamDbAdmin admin(adminDb);
    for (const std::string& account : hostileAccounts()) {
        SCOPED_TRACE(account.substr(0, 40));
        // The texts of every dialect, SQL Server's included, stay as they are.
        for (const SqlDialect any : {SqlDialect::SqlServer, SqlDialect::PostgreSql, SqlDialect::Sqlite}) {
            for (const auto& [name, build] : builders) {
                EXPECT_EQ(build(account).text(any), build("a001").text(any)) << name;
            }
            EXPECT_EQ(SQL_REGISTER_RUN(account, 1, today(), account, account).text(any),
                      SQL_REGISTER_RUN("a001", 1, today(), "m", "TPD").text(any));
            EXPECT_EQ(SQL_EXCLUSION(today(), account, account, account).text(any),
                      SQL_EXCLUSION(today(), "TPD", "d", "V1").text(any));
            EXPECT_EQ(SQL_TOPIC_CANDIDATES(1540, account, true, 3).text(any),
                      SQL_TOPIC_CANDIDATES(1540, "a001", true, 3).text(any));
            EXPECT_EQ(SQL_SCORE_UPLOAD(1, 2.0, account, 1, 1, 3).text(any),
                      SQL_SCORE_UPLOAD(1, 2.0, "10.0.0.1", 1, 1, 3).text(any));
        }

        // Unknown, the account finds nothing; known, it finds exactly its own row.
        expectRows(SQL_ACCOUNT(account), {});
        ASSERT_TRUE(
            admin.addAccount({platform::cp950ToUtf8(account), "KSD", "E9", "x", "n", "secret", "", false}))
            << admin.error();
        expectRows(SQL_ACCOUNT(account), {{{"PWD", Read::Text, "secret"}, {"Unit_ID", Read::Text, "E9"}}});
        ASSERT_TRUE(db.RunStatement(SQL_REGISTER_RUN(account, 4, today(), account, account)))
            << db.Database().LastErrorText();
        expectRows(SQL_PENDING_SCORE(account),
                   {{{"Court_ID", Read::Text, account}, {"Exam_YearMonth", Read::Text, account}}});
        expectRows(SQL_EXAM_COUNT(account, account), {{{"ExamCount", Read::Int, "1"}}});
    }
    // Nothing else was touched: a001's rows and every table are still there.
    expectRows(SQL_PENDING_SCORE("a001"), {{{"Reg_ID", Read::Long, std::to_string(m_exam.pendingRegId)}}});
    expectRows(SQL_EXAM_COUNT("a001", b5(kExamMonthUtf8)), {{{"ExamCount", Read::Int, "2"}}});
}

#if defined(VELLORA_TEST_POSTGRESQL)
// The client role exists on PostgreSQL only.
TEST_P(StatementTest, ClientRoleCanDoWhatTheProgramNeedsAndNothingMore)
{
    CDBConnection db(client());
    for (const char* forbidden :
         {"DELETE FROM tblScore", "DELETE FROM tblNewsRead", "DROP TABLE tblScore",
          "CREATE TABLE tblMine (a integer)", "UPDATE tbAccount SET PWD = 'x'",
          "UPDATE tblScore SET User_ID = 'b002'", "INSERT INTO tblCourt VALUES ('X', 'x')",
          "INSERT INTO tblScore (User_ID, Exam_YearMonth, Reg_Date, Court_ID, Score) VALUES "
          "('a001', 'm', LOCALTIMESTAMP, 'TPD', 300)"}) {
        EXPECT_FALSE(db.RunStatement(forbidden)) << forbidden;
    }
    // A recorded score stays as it is; only a missing one can be filled in, and an upload
    // that finds no row it may fill says so instead of passing for done.
    EXPECT_FALSE(db.RunStatement(SQL_SCORE_RESEND(300, "2011/04/05", m_exam.scoredRegId)));
    expectRows(scoreRow(m_exam.scoredRegId), {{{"Score", Read::Int, "50"}}});
    EXPECT_TRUE(db.RunStatement(SQL_SCORE_RESEND(100, "2011/04/05", m_exam.pendingRegId)));
    expectRows(scoreRow(m_exam.pendingRegId), {{{"Score", Read::Int, "100"}}});
    EXPECT_FALSE(db.RunStatement(SQL_SCORE_UPLOAD(300, 100.0, "1.2.3.4", 1, 1, m_exam.pendingRegId)));
    expectRows(scoreRow(m_exam.pendingRegId), {{{"Score", Read::Int, "100"}}});
}
#endif

INSTANTIATE_TEST_SUITE_P(Dialects, StatementTest, ::testing::ValuesIn(testDialects()), dialectTestName);

} // namespace
} // namespace examdb::test
