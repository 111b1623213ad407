/*
 * Runs the demo staging script on a temporary directory holding links to the built database tool
 * and the Subject topic folder, then opens both staged SQLite databases through the client
 * connection. For each it walks the queries an admission makes: account lookup, exam limit for
 * today, unit letter, the parameter mask for that letter, topic candidates, news, and finally a
 * registration whose ID is read back. Dates and the month label come from the current clock, so
 * the staged period must cover today.
 */
#include "SeededExam.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <utility>

namespace examdb::test {
namespace {

// The staged demo databases let the demo accounts through a whole admission, so exam
// mode works on a fresh machine without a server.
TEST(DemoExamDatabases, AdmitTheDemoAccountsWithATopicForTheStrictestConditions)
{
    std::string why;
    ASSERT_TRUE(TestDatabase::create(SqlDialect::Sqlite, &why)) << why; // the application object
    QTemporaryDir stage;
    const QString bin = QStringLiteral(VELLORA_BIN_DIR);
    // Links instead of copies; the script gets the stage path as its only argument.
    ASSERT_TRUE(QFile::link(bin + QStringLiteral("/vellora-examdb"),
                            stage.filePath(QStringLiteral("vellora-examdb"))));
    ASSERT_TRUE(QFile::link(bin + QStringLiteral("/Subject"), stage.filePath(QStringLiteral("Subject"))));
    // An empty built topic folder fails here instead of at the candidate count.
    ASSERT_FALSE(QDir(bin + QStringLiteral("/Subject")).entryList({QStringLiteral("*.txt")}).isEmpty());
    QProcess script;
    script.start(QStringLiteral(VELLORA_SOURCE_DIR "/scripts/demo-examdb.sh"), {stage.path()});
    // Waits up to 120000 ms; a timeout fails the test.
    ASSERT_TRUE(script.waitForFinished(120000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    const std::string date = FormatServerDate(std::time(nullptr));
    // The month label is formatted as yyyy年MM月 and converted to Big5 to match the stored column.
    const std::string month = b5(QDate::currentDate().toString(QStringLiteral("yyyy年MM月")).toStdString());
    for (const char* file : {"Exam/exam.db", "Exam/exam2.db"}) {
        SCOPED_TRACE(file);
        CDBConnection db("Driver=SQLite;Database=" + stage.filePath(QString::fromLatin1(file)).toStdString());
        CADORecordset rows;
        // Accounts are stored in capitals, as the login turns typed letters into capitals.
        for (const auto& [account, expectedPassword] :
             {std::pair {"DEMO", "demo"}, std::pair {"DEMO2", "demo2"}}) {
            std::string password;
            int status = -1;
            ASSERT_TRUE(db.RunQuery(SQL_ACCOUNT(account), rows) && rows.ReadText("PWD", password)
                        && rows.ReadInt("Status", status));
            EXPECT_EQ(password, expectedPassword);
            EXPECT_EQ(status, 0);
        }
        std::string label;
        int limit = 0;
        ASSERT_TRUE(db.RunQuery(SQL_EXAM_LIMIT(date), rows) && rows.ReadText("YearMonth", label)
                    && rows.ReadInt("ExamLimit", limit));
        EXPECT_EQ(label, month);
        EXPECT_GT(limit, 0);
        std::string letter;
        ASSERT_TRUE(db.RunQuery(SQL_UNIT_LETTERS("DEMO"), rows) && rows.ReadText("UID", letter));
        std::int32_t mask = 0;
        // The parameter column name is built from the unit letter, as letter + "_TopicType".
        ASSERT_TRUE(db.RunQuery(SQL_EXAM_PARAMETERS(date), rows)
                    && rows.ReadLong(letter + "_TopicType", mask));
        // The fastest speed and the longest time the parameters leave open.
        ASSERT_TRUE(db.RunQuery(SQL_TOPIC_CANDIDATES(TopicMinimumSize(8, 5), "DEMO", true, mask), rows));
        EXPECT_GE(rows.RowCount(), 3U);
        ASSERT_TRUE(db.RunQuery(SQL_NEWS_ALL(), rows));
        EXPECT_EQ(rows.RowCount(), 1U);
        // Registering a run and reading back a positive RegID shows the staged file is writable.
        ASSERT_TRUE(db.RunStatement(SQL_REGISTER_RUN("DEMO", 1, date, month, "TPD")))
            << db.Database().LastErrorText();
        std::int32_t regId = 0;
        ASSERT_TRUE(db.RunQuery(SQL_REGISTERED_ID("DEMO"), rows) && rows.ReadLong("RegID", regId));
        EXPECT_GT(regId, 0);
    }
}

} // namespace
} // namespace examdb::test
