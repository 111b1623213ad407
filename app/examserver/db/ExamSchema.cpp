#include "examserver/db/ExamSchema.h"

namespace examdb {

namespace {

struct Types
{
    const char* text;
    const char* date;
    const char* small;
    const char* autoKey; // integer key the database numbers in increasing order
    const char* rate;
};

Types typesOf(SqlDialect dialect)
{
    switch (dialect) {
        case SqlDialect::SqlServer:
            return {"NVARCHAR(400)", "DATETIME", "SMALLINT", "INT IDENTITY(1,1) PRIMARY KEY", "DECIMAL(6,2)"};
        case SqlDialect::PostgreSql:
            return {"TEXT", "TIMESTAMP(0)", "SMALLINT", "SERIAL PRIMARY KEY", "NUMERIC(6,2)"};
        case SqlDialect::Sqlite:
            break;
    }
    // SQLite keeps dates as "YYYY-MM-DD hh:mm:ss" texts.
    return {"TEXT", "TEXT", "INTEGER", "INTEGER PRIMARY KEY AUTOINCREMENT", "REAL"};
}

} // namespace

std::vector<std::string> SchemaStatements(SqlDialect dialect)
{
    const Types t = typesOf(dialect);
    // Keys of SQL Server need a bounded length.
    const std::string key = dialect == SqlDialect::SqlServer ? "NVARCHAR(50)" : t.text;
    const std::string text = t.text;
    const std::string date = t.date;
    const std::string small = t.small;
    std::string parameterColumns;
    for (const char* letter = kSchemaUnitLetters; *letter; ++letter) {
        parameterColumns += std::string(", ") + *letter + "_TopicType INTEGER NOT NULL DEFAULT 7";
    }
    const std::string setting = " " + small + " NOT NULL DEFAULT -1";
    return {
        "CREATE TABLE tblCourt (Court_ID " + key + " PRIMARY KEY, Court_Name " + text + " NOT NULL)",
        "CREATE TABLE tbAccount (Aname " + key + " PRIMARY KEY, Org_ID " + key + " NOT NULL, Bdate " + date
            + " NULL, PWD " + text + " NOT NULL, Status " + small + " NOT NULL DEFAULT 0, Description " + text
            + " NOT NULL, SHWordsMgr " + small + " NOT NULL DEFAULT 0)",
        "CREATE TABLE tblDepartment (User_ID " + key + " NOT NULL, Court_ID " + key + " NOT NULL, Unit_ID "
            + key + " NOT NULL, Dept_Name " + key + " NOT NULL, PRIMARY KEY (User_ID, Court_ID, Unit_ID))",
        std::string("CREATE TABLE tblDeptExclude (Exclude_ID ") + t.autoKey + ", Court_ID " + key
            + " NOT NULL, Dept_Name " + key + " NOT NULL, Unit_ID " + key + " NOT NULL, ExStart_DATE " + date
            + " NOT NULL, ExEnd_DATE " + date + " NOT NULL)",
        "CREATE INDEX ix_deptexclude_dept ON tblDeptExclude (Court_ID, Dept_Name, Unit_ID)",
        std::string("CREATE TABLE tblLiveUpdate (Update_ID ") + t.autoKey
            + ", Start_Version INTEGER NOT NULL, Start_Revision INTEGER NOT NULL, Updated_Version INTEGER "
              "NOT "
              "NULL, Updated_Revision INTEGER NOT NULL, Url "
            + text + " NULL)",
        "CREATE TABLE tblParameter (GroupNO INTEGER PRIMARY KEY, EXAM_Count " + small
            + " NOT NULL DEFAULT 1, DISP_Words" + setting + ", DISP_Input" + setting + ", EXAM_Time" + setting
            + ", SPH_Speed" + setting + ", USER_Wait" + setting + ", USER_Hint" + setting + ", TYPE_Voice"
            + setting + ", Score_Detail" + setting
            + ", EXAM_TopicNo INTEGER NOT NULL DEFAULT 0, Topic_Count INTEGER NOT NULL DEFAULT 0"
            + parameterColumns + ")",
        std::string("CREATE TABLE tblExamPeriod (Period_ID ") + t.autoKey + ", YearMonth " + key
            + " NOT NULL, Start_Date " + date + " NOT NULL, End_Date " + date
            + " NOT NULL, GroupNO INTEGER NOT NULL REFERENCES tblParameter (GroupNO))",
        "CREATE INDEX ix_examperiod_dates ON tblExamPeriod (Start_Date, End_Date)",
        "CREATE TABLE tblTopicWareHouse (TopicNO INTEGER PRIMARY KEY, TopicName " + key
            + " NOT NULL, TopicContent "
            + (dialect == SqlDialect::SqlServer ? std::string("NVARCHAR(MAX)") : text)
            + " NOT NULL, File_Size INTEGER NOT NULL)",
        std::string("CREATE TABLE tblUseRecord (Use_ID ") + t.autoKey + ", User_ID " + key
            + " NOT NULL, TopicNO INTEGER NOT NULL, DATE_Record " + date + " NOT NULL)",
        "CREATE INDEX ix_userecord_user ON tblUseRecord (User_ID, DATE_Record)",
        std::string("CREATE TABLE tbNews (Id ") + t.autoKey + ", Title " + text + " NOT NULL, Content "
            + (dialect == SqlDialect::SqlServer ? std::string("NVARCHAR(MAX)") : text) + " NOT NULL, Url "
            + text + " NULL, ExpiredDAte " + date + " NOT NULL)",
        "CREATE TABLE tblNewsRead (User_ID " + key + " PRIMARY KEY, News_ID INTEGER NOT NULL)",
        std::string("CREATE TABLE tblScore (Reg_ID ") + t.autoKey + ", User_ID " + key
            + " NOT NULL, Exam_YearMonth " + key + " NOT NULL, Reg_Date " + date + " NOT NULL, Court_ID "
            + key + " NOT NULL, Score INTEGER NOT NULL DEFAULT -1, CorrectRate " + t.rate
            + " NULL, Reg_ClientIP " + key + " NULL, Reg_ClientVer " + key + " NULL, Actor " + key
            + " NOT NULL DEFAULT 'ByUser', is_import " + small + " NOT NULL DEFAULT 0)",
        "CREATE INDEX ix_score_user ON tblScore (User_ID, Score)",
        "CREATE INDEX ix_score_month ON tblScore (User_ID, Exam_YearMonth)",
    };
}

bool IsPlainRoleName(const std::string& name)
{
    if (name.empty() || name.size() > 63 || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> ClientRoleGrants(const std::string& role)
{
    return {
        "REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role,
        "GRANT USAGE ON SCHEMA public TO " + role,
        "GRANT SELECT ON tblCourt, tbAccount, tblDepartment, tblDeptExclude, tblLiveUpdate, tblParameter, "
        "tblExamPeriod, tblTopicWareHouse, tblUseRecord, tbNews, tblNewsRead, tblScore TO "
            + role,
        "GRANT INSERT ON tblUseRecord, tblScore, tblNewsRead TO " + role,
        "GRANT UPDATE (News_ID) ON tblNewsRead TO " + role,
        "GRANT UPDATE (Score, CorrectRate, Reg_Date, Reg_ClientIP, Reg_ClientVer) ON tblScore TO " + role,
        "GRANT USAGE ON SEQUENCE tbluserecord_use_id_seq, tblscore_reg_id_seq TO " + role,
        // Rows of tblScore: the client registers runs without a score and fills in only
        // scores that are still missing; it never touches a recorded score.
        "ALTER TABLE tblScore ENABLE ROW LEVEL SECURITY",
        "DROP POLICY IF EXISTS score_read ON tblScore",
        "DROP POLICY IF EXISTS score_register ON tblScore",
        "DROP POLICY IF EXISTS score_fill ON tblScore",
        "CREATE POLICY score_read ON tblScore FOR SELECT TO " + role + " USING (true)",
        "CREATE POLICY score_register ON tblScore FOR INSERT TO " + role
            + " WITH CHECK (Score = -1 AND Actor = 'ByUser' AND is_import = 0)",
        "CREATE POLICY score_fill ON tblScore FOR UPDATE TO " + role
            + " USING (Score = -1) WITH CHECK (true)",
    };
}

} // namespace examdb
