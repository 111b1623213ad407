#include "examserver/db/ExamStatements.h"

#include <cmath>
#include <ctime>
#include <string>

namespace examdb {

namespace {

using Values = std::vector<SqlValue>;

SqlValue text(std::string_view value)
{
    return std::string(value);
}

// A statement whose every dialect runs one text with the same values.
SqlStatement make(const char* name, std::string ss, std::string pg, std::string lite, const Values& values)
{
    SqlStatement statement;
    statement.setName(name);
    statement.setSteps(SqlDialect::SqlServer, {SqlStep {std::move(ss), values}});
    statement.setSteps(SqlDialect::PostgreSql, {SqlStep {std::move(pg), values}});
    statement.setSteps(SqlDialect::Sqlite, {SqlStep {std::move(lite), values}});
    return statement;
}

SqlStatement same(const char* name, const std::string& textAll, const Values& values)
{
    return make(name, textAll, textAll, textAll, values);
}

// The server date "YYYY/MM/DD" as each dialect compares it with its date columns.
const char* const kPgDate = "CAST(? AS timestamp)";
const char* const kLiteDate = "datetime(replace(?, '/', '-'))";

} // namespace

std::string FormatServerDate(std::int64_t calendarTime)
{
    const std::time_t time = static_cast<std::time_t>(calendarTime);
    std::tm local {};
    localtime_r(&time, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y/%m/%d", &local);
    return text;
}

std::int32_t TopicMinimumSize(int speechLevel, int examTimeSpan)
{
    return (speechLevel + 2) * (examTimeSpan + 1) * 20;
}

SqlStatement SQL_SERVER_TIME()
{
    return make(
        "SQL_SERVER_TIME",
        "SELECT DATEPART (yyyy, GETDATE()) AS yyyy, DATEPART (m, GETDATE()) AS m, DATEPART (dd, "
        "GETDATE()) AS dd, DATEPART (hh, GETDATE()) AS hh, DATEPART (mi, GETDATE()) AS mi, DATEPART "
        "(ss, GETDATE()) AS ss",
        "SELECT CAST(EXTRACT(YEAR FROM t) AS integer) AS yyyy, CAST(EXTRACT(MONTH FROM t) AS integer) AS "
        "m, CAST(EXTRACT(DAY FROM t) AS integer) AS dd, CAST(EXTRACT(HOUR FROM t) AS integer) AS hh, "
        "CAST(EXTRACT(MINUTE FROM t) AS integer) AS mi, CAST(FLOOR(EXTRACT(SECOND FROM t)) AS integer) "
        "AS ss FROM (SELECT LOCALTIMESTAMP AS t) AS now_",
        "SELECT CAST(strftime('%Y', t) AS INTEGER) AS yyyy, CAST(strftime('%m', t) AS INTEGER) AS m, "
        "CAST(strftime('%d', t) AS INTEGER) AS dd, CAST(strftime('%H', t) AS INTEGER) AS hh, "
        "CAST(strftime('%M', t) AS INTEGER) AS mi, CAST(strftime('%S', t) AS INTEGER) AS ss FROM "
        "(SELECT datetime('now', 'localtime') AS t)",
        {});
}

SqlStatement SQL_AGE(std::string_view userId)
{
    return make("SQL_AGE", "SELECT DATEDIFF(yyyy, Bdate,GETDATE()) AS age FROM tbAccount Where AName = ?",
                "SELECT CAST(EXTRACT(YEAR FROM LOCALTIMESTAMP) - EXTRACT(YEAR FROM Bdate) AS integer) AS age "
                "FROM tbAccount WHERE Aname = ?",
                "SELECT CAST(strftime('%Y', 'now', 'localtime') AS INTEGER) - CAST(strftime('%Y', Bdate) AS "
                "INTEGER) AS age FROM tbAccount WHERE Aname = ?",
                {text(userId)});
}

SqlStatement SQL_LIVE_UPDATE(std::uint32_t curVersion, std::uint32_t curRevision)
{
    const std::string limited = "SELECT * FROM tblLiveUpdate WHERE Start_Version = ? AND Start_Revision = ? "
                                "ORDER BY Updated_Version, Updated_Revision DESC LIMIT 1";
    return make("SQL_LIVE_UPDATE",
                "SELECT TOP 1 * From tblLiveUpdate WHERE Start_Version= ? AND Start_Revision= ? ORDER BY "
                "Updated_Version,Updated_Revision DESC",
                limited, limited,
                {static_cast<std::int32_t>(curVersion), static_cast<std::int32_t>(curRevision)});
}

SqlStatement SQL_ACCOUNT(std::string_view userId)
{
    return make("SQL_ACCOUNT",
                "SELECT * FROM tbAccount AS A INNER JOIN tblDepartment AS B ON A.Aname = B.User_ID AND "
                "A.Org_ID = B.Court_ID LEFT JOIN tblCourt AS C on A.Org_ID=C.Court_ID  WHERE B.User_ID = ?",
                "SELECT * FROM tbAccount AS A INNER JOIN tblDepartment AS B ON A.Aname = B.User_ID AND "
                "A.Org_ID = B.Court_ID LEFT JOIN tblCourt AS C ON A.Org_ID = C.Court_ID WHERE B.User_ID = ?",
                "SELECT * FROM tbAccount AS A INNER JOIN tblDepartment AS B ON A.Aname = B.User_ID AND "
                "A.Org_ID = B.Court_ID LEFT JOIN tblCourt AS C ON A.Org_ID = C.Court_ID WHERE B.User_ID = ?",
                {text(userId)});
}

SqlStatement SQL_EXCLUSION(std::string_view serverDate, std::string_view courtId, std::string_view deptName,
                           std::string_view unitId)
{
    const std::string tail = " AND Court_ID = ? AND Dept_Name = ? AND Unit_ID = ?";
    return make(
        "SQL_EXCLUSION",
        "SELECT CONVERT(VARCHAR(10),DATEADD(mm, DATEDIFF(mm,0,ExStart_DATE),0),111) AS st, "
        "CONVERT(VARCHAR(10),DATEADD(s,-1,DATEADD(mm, DATEDIFF(m,0,ExEnd_DATE)+1,0)),111) AS et FROM "
        "tblDeptExclude WHERE ? > ExStart_DATE AND ? < ExEnd_DATE AND Court_ID=? AND Dept_Name=? AND "
        "Unit_ID=?",
        std::string("SELECT to_char(date_trunc('month', ExStart_DATE), 'YYYY/MM/DD') AS st, "
                    "to_char(date_trunc('month', ExEnd_DATE) + INTERVAL '1 month' - INTERVAL '1 second', "
                    "'YYYY/MM/DD') AS et FROM tblDeptExclude WHERE ")
            + kPgDate + " > ExStart_DATE AND " + kPgDate + " < ExEnd_DATE" + tail,
        std::string("SELECT strftime('%Y/%m/01', ExStart_DATE) AS st, strftime('%Y/%m/%d', ExEnd_DATE, "
                    "'start of month', '+1 month', '-1 day') AS et FROM tblDeptExclude WHERE ")
            + kLiteDate + " > datetime(ExStart_DATE) AND " + kLiteDate + " < datetime(ExEnd_DATE)" + tail,
        {text(serverDate), text(serverDate), text(courtId), text(deptName), text(unitId)});
}

SqlStatement SQL_COURT(std::string_view courtId)
{
    return same("SQL_COURT", "SELECT * FROM tblCourt WHERE Court_ID = ?", {text(courtId)});
}

SqlStatement SQL_UNIT_LETTERS(std::string_view userId)
{
    return make("SQL_UNIT_LETTERS", "SELECT LEFT(Unit_ID, 1) AS UID FROM tblDepartment WHERE User_ID = ?",
                "SELECT LEFT(Unit_ID, 1) AS UID FROM tblDepartment WHERE User_ID = ?",
                "SELECT substr(Unit_ID, 1, 1) AS UID FROM tblDepartment WHERE User_ID = ?", {text(userId)});
}

SqlStatement SQL_PENDING_SCORE(std::string_view userId)
{
    return same(
        "SQL_PENDING_SCORE",
        "Select * from tblScore Where User_ID = ? and Score = -1 and Actor = 'ByUser' and is_import =0",
        {text(userId)});
}

SqlStatement SQL_SCORE_RESEND(std::int32_t score, std::string_view serverDate, std::int32_t regId)
{
    SqlStatement statement
        = make("SQL_SCORE_RESEND", "UPDATE tblScore SET Score = ?, Reg_DATE = ? WHERE Reg_ID = ?",
               std::string("UPDATE tblScore SET Score = ?, Reg_Date = ") + kPgDate + " WHERE Reg_ID = ?",
               std::string("UPDATE tblScore SET Score = ?, Reg_Date = ") + kLiteDate + " WHERE Reg_ID = ?",
               {score, text(serverDate), regId});
    statement.setMustChangeRows(true);
    return statement;
}

namespace {

// The period current on a server date, joined with its parameters.
SqlStatement currentPeriod(const char* name, const std::string& columns, std::string_view serverDate)
{
    const std::string from = "SELECT " + columns
        + " FROM tblExamPeriod AS A JOIN tblParameter AS B ON A.GroupNO = B.GroupNO WHERE ";
    return make(name, from + "A.Start_Date <= ? AND A.End_Date >?",
                from + "A.Start_Date <= " + kPgDate + " AND A.End_Date > " + kPgDate,
                from + "datetime(A.Start_Date) <= " + kLiteDate + " AND datetime(A.End_Date) > " + kLiteDate,
                {text(serverDate), text(serverDate)});
}

} // namespace

SqlStatement SQL_EXAM_LIMIT(std::string_view serverDate)
{
    return currentPeriod("SQL_EXAM_LIMIT", "A.YearMonth AS YearMonth, B.EXAM_Count AS ExamLimit", serverDate);
}

SqlStatement SQL_EXAM_COUNT(std::string_view userId, std::string_view examMonth)
{
    return same(
        "SQL_EXAM_COUNT",
        "SELECT COUNT(*) AS ExamCount FROM tblScore WHERE User_ID = ? AND Exam_YearMonth = ? And Actor "
        "= 'ByUser' And is_import = 0",
        {text(userId), text(examMonth)});
}

SqlStatement SQL_EXAM_PARAMETERS(std::string_view serverDate)
{
    return currentPeriod("SQL_EXAM_PARAMETERS", "*", serverDate);
}

SqlStatement SQL_TOPIC_CANDIDATES(std::int32_t minimumSize, std::string_view userId, bool hasUnitLetters,
                                  std::int32_t topicTypeMask)
{
    // The class clause: one test per class bit, joined by OR. A mask without any of the
    // three bits leaves a clause the server refuses, and the draw fails.
    auto classClause = [&](const char* firstLetter) {
        std::string clause;
        if (!hasUnitLetters) {
            return clause;
        }
        clause = " AND (";
        const std::pair<int, char> classes[] = {{1, 'M'}, {2, 'C'}, {4, 'B'}};
        for (const auto& [bit, letter] : classes) {
            if (topicTypeMask & bit) {
                clause += std::string(firstLetter) + " = '" + letter + "' OR ";
            }
        }
        clause.erase(clause.size() - 4);
        clause += ")";
        return clause;
    };
    SqlStatement statement = make(
        "SQL_TOPIC_CANDIDATES",
        "SELECT TopicNo AS TopicNO FROM tblTopicWareHouse WHERE File_Size>? AND TopicNO NOT IN (SELECT "
        "TopicNO "
        "FROM tblUseRecord WHERE user_id=? AND Year(Date_Record)=Year(getdate()) AND "
        "Month(Date_Record)=Month(getdate()))"
            + classClause("LEFT(TopicName, 1)"),
        "SELECT TopicNO AS TopicNO FROM tblTopicWareHouse WHERE File_Size > ? AND TopicNO NOT IN (SELECT "
        "TopicNO FROM tblUseRecord WHERE User_ID = ? AND date_trunc('month', DATE_Record) = "
        "date_trunc('month', LOCALTIMESTAMP))"
            + classClause("LEFT(TopicName, 1)") + " ORDER BY TopicNO",
        "SELECT TopicNO AS TopicNO FROM tblTopicWareHouse WHERE File_Size > ? AND TopicNO NOT IN (SELECT "
        "TopicNO FROM tblUseRecord WHERE User_ID = ? AND strftime('%Y-%m', DATE_Record) = strftime('%Y-%m', "
        "'now', 'localtime'))"
            + classClause("substr(TopicName, 1, 1)") + " ORDER BY TopicNO",
        {minimumSize, text(userId)});
    return statement;
}

SqlStatement SQL_TOPIC(std::int32_t topicNo)
{
    return same("SQL_TOPIC", "SELECT * FROM tblTopicWareHouse WHERE TopicNO = ?", {topicNo});
}

SqlStatement SQL_REGISTER_RUN(std::string_view userId, std::int32_t topicNo, std::string_view serverDate,
                              std::string_view examMonth, std::string_view courtId)
{
    const Values useValues {text(userId), topicNo, text(serverDate)};
    const Values scoreValues {text(userId), text(examMonth), text(serverDate), text(courtId)};
    Values all = useValues;
    all.insert(all.end(), scoreValues.begin(), scoreValues.end());

    SqlStatement statement;
    statement.setName("SQL_REGISTER_RUN");
    // SQL Server goes on with a batch after a failed statement and would commit the first
    // insert alone; with XACT_ABORT a failure rolls the whole transaction back.
    statement.setSteps(
        SqlDialect::SqlServer,
        {SqlStep {"SET XACT_ABORT ON", {}},
         SqlStep {"BEGIN TRAN INSERT INTO tblUseRecord (User_ID, TopicNO, DATE_Record) VALUES (?, ?, "
                  "?); INSERT INTO tblScore (User_ID, Exam_YearMonth, Reg_Date, Court_ID) VALUES "
                  "(?, ?, ?, ?) COMMIT",
                  all}});
    statement.setSteps(
        SqlDialect::PostgreSql,
        {SqlStep {std::string("INSERT INTO tblUseRecord (User_ID, TopicNO, DATE_Record) VALUES (?, ?, ")
                      + kPgDate + ")",
                  useValues},
         SqlStep {std::string("INSERT INTO tblScore (User_ID, Exam_YearMonth, Reg_Date, Court_ID) "
                              "VALUES (?, ?, ")
                      + kPgDate + ", ?)",
                  scoreValues}});
    statement.setSteps(
        SqlDialect::Sqlite,
        {SqlStep {std::string("INSERT INTO tblUseRecord (User_ID, TopicNO, DATE_Record) VALUES (?, ?, ")
                      + kLiteDate + ")",
                  useValues},
         SqlStep {std::string("INSERT INTO tblScore (User_ID, Exam_YearMonth, Reg_Date, Court_ID) "
                              "VALUES (?, ?, ")
                      + kLiteDate + ", ?)",
                  scoreValues}});
    // A batch that fails half-way must not leave a topic-use row without its score row.
    statement.setAtomic(true);
    return statement;
}

SqlStatement SQL_REGISTERED_ID(std::string_view userId)
{
    return same("SQL_REGISTERED_ID",
                "SELECT MAX(Reg_ID) AS RegID FROM tblScore WHERE User_ID = ? AND Score = -1", {text(userId)});
}

SqlStatement SQL_SCORE_UPLOAD(std::int32_t score, double correctRate, std::string_view clientIp,
                              std::int32_t curVersion, std::int32_t curRevision, std::int32_t regId)
{
    // The rate is stored with two decimals, as the printed "%.2f" would give it.
    const double rate = std::round(correctRate * 100.0) / 100.0;
    const std::string version = std::to_string(curVersion) + "." + std::to_string(curRevision);
    SqlStatement statement = make(
        "SQL_SCORE_UPLOAD",
        "UPDATE tblScore SET Score = ?, CorrectRate=?,Reg_DATE = GETDATE(), Reg_ClientIP = ?, "
        "Reg_ClientVer = ? WHERE Reg_ID = ?",
        "UPDATE tblScore SET Score = ?, CorrectRate = ?, Reg_Date = LOCALTIMESTAMP(0), Reg_ClientIP = ?, "
        "Reg_ClientVer = ? WHERE Reg_ID = ?",
        "UPDATE tblScore SET Score = ?, CorrectRate = ?, Reg_Date = datetime('now', 'localtime'), "
        "Reg_ClientIP = ?, Reg_ClientVer = ? WHERE Reg_ID = ?",
        {score, rate, text(clientIp), text(version), regId});
    // The run's row was registered at the start: an upload that finds no row has not
    // stored the score.
    statement.setMustChangeRows(true);
    return statement;
}

SqlStatement SQL_NEWS_POINTER(std::string_view userId)
{
    return same("SQL_NEWS_POINTER", "SELECT * From tblNewsRead WHERE User_ID = ?", {text(userId)});
}

SqlStatement SQL_NEWS_ALL()
{
    return make(
        "SQL_NEWS_ALL", "SELECT * FROM tbNews WHERE ExpiredDAte >= GETDATE() ORDER BY Id",
        "SELECT * FROM tbNews WHERE ExpiredDAte >= LOCALTIMESTAMP ORDER BY Id",
        "SELECT * FROM tbNews WHERE datetime(ExpiredDAte) >= datetime('now', 'localtime') ORDER BY Id", {});
}

SqlStatement SQL_NEWS_AFTER(std::int32_t newsId)
{
    return make("SQL_NEWS_AFTER",
                "SELECT * FROM tbNews WHERE ExpiredDAte >= GETDATE() AND Id > ? ORDER BY Id",
                "SELECT * FROM tbNews WHERE ExpiredDAte >= LOCALTIMESTAMP AND Id > ? ORDER BY Id",
                "SELECT * FROM tbNews WHERE datetime(ExpiredDAte) >= datetime('now', 'localtime') AND Id > ? "
                "ORDER BY Id",
                {newsId});
}

SqlStatement SQL_NEWS_POINTER_INSERT(std::string_view userId, std::int32_t newsId)
{
    return same("SQL_NEWS_POINTER_INSERT", "INSERT INTO tblNewsRead (User_ID, News_ID) VALUES (?, ?)",
                {text(userId), newsId});
}

SqlStatement SQL_NEWS_POINTER_UPDATE(std::int32_t newsId, std::string_view userId)
{
    return same("SQL_NEWS_POINTER_UPDATE", "Update tblNewsRead SET News_ID = ? WHERE User_ID = ?",
                {newsId, text(userId)});
}

} // namespace examdb
