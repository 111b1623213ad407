#include "examserver/db/ExamStatements.h"

#include <gtest/gtest.h>

namespace examdb {
namespace {

// The SQL Server texts are the exam database's established statements; every value is a
// bound "?" where the value used to be formatted in.
TEST(SqlServerTexts, AreTheEstablishedStatementsWithEveryValueBound)
{
    struct Case
    {
        SqlStatement statement;
        const char* text;
        std::size_t values;
    };
    const Case cases[] = {
        {SQL_SERVER_TIME(),
         "SELECT DATEPART (yyyy, GETDATE()) AS yyyy, DATEPART (m, GETDATE()) AS m, DATEPART (dd, GETDATE()) "
         "AS dd, "
         "DATEPART (hh, GETDATE()) AS hh, DATEPART (mi, GETDATE()) AS mi, DATEPART (ss, GETDATE()) AS ss",
         0},
        {SQL_AGE("u"), "SELECT DATEDIFF(yyyy, Bdate,GETDATE()) AS age FROM tbAccount Where AName = ?", 1},
        {SQL_LIVE_UPDATE(1, 2),
         "SELECT TOP 1 * From tblLiveUpdate WHERE Start_Version= ? AND Start_Revision= ? ORDER BY "
         "Updated_Version,Updated_Revision DESC",
         2},
        {SQL_ACCOUNT("u"),
         "SELECT * FROM tbAccount AS A INNER JOIN tblDepartment AS B ON A.Aname = B.User_ID AND A.Org_ID = "
         "B.Court_ID LEFT JOIN tblCourt AS C on A.Org_ID=C.Court_ID  WHERE B.User_ID = ?",
         1},
        {SQL_EXCLUSION("2011/03/07", "c", "d", "u"),
         "SELECT CONVERT(VARCHAR(10),DATEADD(mm, DATEDIFF(mm,0,ExStart_DATE),0),111) AS st, "
         "CONVERT(VARCHAR(10),DATEADD(s,-1,DATEADD(mm, DATEDIFF(m,0,ExEnd_DATE)+1,0)),111) AS et FROM "
         "tblDeptExclude "
         "WHERE ? > ExStart_DATE AND ? < ExEnd_DATE AND Court_ID=? AND Dept_Name=? AND Unit_ID=?",
         5},
        {SQL_COURT("c"), "SELECT * FROM tblCourt WHERE Court_ID = ?", 1},
        {SQL_UNIT_LETTERS("u"), "SELECT LEFT(Unit_ID, 1) AS UID FROM tblDepartment WHERE User_ID = ?", 1},
        {SQL_PENDING_SCORE("u"),
         "Select * from tblScore Where User_ID = ? and Score = -1 and Actor = 'ByUser' and is_import =0", 1},
        {SQL_SCORE_RESEND(1, "2011/03/07", 2), "UPDATE tblScore SET Score = ?, Reg_DATE = ? WHERE Reg_ID = ?",
         3},
        {SQL_EXAM_LIMIT("2011/03/07"),
         "SELECT A.YearMonth AS YearMonth, B.EXAM_Count AS ExamLimit FROM tblExamPeriod AS A JOIN "
         "tblParameter AS B "
         "ON A.GroupNO = B.GroupNO WHERE A.Start_Date <= ? AND A.End_Date >?",
         2},
        {SQL_EXAM_COUNT("u", "m"),
         "SELECT COUNT(*) AS ExamCount FROM tblScore WHERE User_ID = ? AND Exam_YearMonth = ? And Actor = "
         "'ByUser' "
         "And is_import = 0",
         2},
        {SQL_EXAM_PARAMETERS("2011/03/07"),
         "SELECT * FROM tblExamPeriod AS A JOIN tblParameter AS B ON A.GroupNO = B.GroupNO WHERE "
         "A.Start_Date <= ? "
         "AND A.End_Date >?",
         2},
        {SQL_TOPIC_CANDIDATES(1540, "u", false, 3),
         "SELECT TopicNo AS TopicNO FROM tblTopicWareHouse WHERE File_Size>? AND TopicNO NOT IN (SELECT "
         "TopicNO FROM "
         "tblUseRecord WHERE user_id=? AND Year(Date_Record)=Year(getdate()) AND "
         "Month(Date_Record)=Month(getdate()))",
         2},
        {SQL_TOPIC_CANDIDATES(1540, "u", true, 3),
         "SELECT TopicNo AS TopicNO FROM tblTopicWareHouse WHERE File_Size>? AND TopicNO NOT IN (SELECT "
         "TopicNO FROM "
         "tblUseRecord WHERE user_id=? AND Year(Date_Record)=Year(getdate()) AND "
         "Month(Date_Record)=Month(getdate())) "
         "AND (LEFT(TopicName, 1) = 'M' OR LEFT(TopicName, 1) = 'C')",
         2},
        {SQL_TOPIC_CANDIDATES(1540, "u", true, 7),
         "SELECT TopicNo AS TopicNO FROM tblTopicWareHouse WHERE File_Size>? AND TopicNO NOT IN (SELECT "
         "TopicNO FROM "
         "tblUseRecord WHERE user_id=? AND Year(Date_Record)=Year(getdate()) AND "
         "Month(Date_Record)=Month(getdate())) "
         "AND (LEFT(TopicName, 1) = 'M' OR LEFT(TopicName, 1) = 'C' OR LEFT(TopicName, 1) = 'B')",
         2},
        {SQL_TOPIC(5), "SELECT * FROM tblTopicWareHouse WHERE TopicNO = ?", 1},
        {SQL_REGISTERED_ID("u"), "SELECT MAX(Reg_ID) AS RegID FROM tblScore WHERE User_ID = ? AND Score = -1",
         1},
        {SQL_SCORE_UPLOAD(1, 2.0, "ip", 1, 1, 3),
         "UPDATE tblScore SET Score = ?, CorrectRate=?,Reg_DATE = GETDATE(), Reg_ClientIP = ?, Reg_ClientVer "
         "= ? "
         "WHERE Reg_ID = ?",
         5},
        {SQL_NEWS_POINTER("u"), "SELECT * From tblNewsRead WHERE User_ID = ?", 1},
        {SQL_NEWS_ALL(), "SELECT * FROM tbNews WHERE ExpiredDAte >= GETDATE() ORDER BY Id", 0},
        {SQL_NEWS_AFTER(4), "SELECT * FROM tbNews WHERE ExpiredDAte >= GETDATE() AND Id > ? ORDER BY Id", 1},
        {SQL_NEWS_POINTER_INSERT("u", 4), "INSERT INTO tblNewsRead (User_ID, News_ID) VALUES (?, ?)", 2},
        {SQL_NEWS_POINTER_UPDATE(4, "u"), "Update tblNewsRead SET News_ID = ? WHERE User_ID = ?", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.name());
        const auto& steps = c.statement.steps(SqlDialect::SqlServer);
        ASSERT_EQ(steps.size(), 1U);
        EXPECT_EQ(steps.front().text, c.text);
        EXPECT_EQ(steps.front().values.size(), c.values);
    }
}

TEST(SqlServerTexts, ValuesAreBoundInTheOrderOfTheirPlaceholders)
{
    const SqlStatement uploadStatement = SQL_SCORE_UPLOAD(87, 98.456, "10.1.2.3", 1, 2, 42);
    const SqlStep& upload = uploadStatement.steps(SqlDialect::SqlServer).front();
    ASSERT_EQ(upload.values.size(), 5U);
    EXPECT_EQ(std::get<std::int32_t>(upload.values[0]), 87);
    EXPECT_DOUBLE_EQ(std::get<double>(upload.values[1]), 98.46);
    EXPECT_EQ(std::get<std::string>(upload.values[2]), "10.1.2.3");
    EXPECT_EQ(std::get<std::string>(upload.values[3]), "1.2");
    EXPECT_EQ(std::get<std::int32_t>(upload.values[4]), 42);

    const SqlStatement runStatement = SQL_REGISTER_RUN("u", 7, "2011/03/07", "m", "c");
    // The registration: its batch, after the setting that makes a failure in it roll the
    // whole of it back.
    const auto& runSteps = runStatement.steps(SqlDialect::SqlServer);
    ASSERT_EQ(runSteps.size(), 2U);
    EXPECT_EQ(runSteps[0].text, "SET XACT_ABORT ON");
    EXPECT_TRUE(runSteps[0].values.empty());
    const SqlStep& run = runSteps[1];
    EXPECT_EQ(run.text,
              "BEGIN TRAN INSERT INTO tblUseRecord (User_ID, TopicNO, DATE_Record) VALUES (?, ?, ?); INSERT "
              "INTO tblScore (User_ID, Exam_YearMonth, Reg_Date, Court_ID) VALUES (?, ?, ?, ?) COMMIT");
    const std::vector<SqlValue> expected {std::string("u"), std::int32_t {7}, std::string("2011/03/07"),
                                          std::string("u"), std::string("m"), std::string("2011/03/07"),
                                          std::string("c")};
    EXPECT_EQ(run.values, expected);
    EXPECT_TRUE(SQL_REGISTER_RUN("u", 7, "d", "m", "c").atomic());
}

TEST(TopicMinimumSize, IsSpeedLevelPlusTwoTimesMinutesPlusOneTimesTwenty)
{
    EXPECT_EQ(TopicMinimumSize(5, 10), 1540);
    EXPECT_EQ(TopicMinimumSize(0, 5), 240);
}

} // namespace
} // namespace examdb
