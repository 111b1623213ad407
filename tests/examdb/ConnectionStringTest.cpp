/*
 * Checks that parseConnectionString maps ODBC- and OLE DB-style texts to a dialect, a Qt SQL
 * driver name and connection fields, and refuses texts naming no database, and that CDBConnection
 * fails without opening anything for empty or unreachable targets. Keys match in any letter case
 * with spaces trimmed, and braces quote values containing semicolons. For SQL Server the whole
 * ODBC text becomes the database name, and an OLE DB Provider text is rewritten into a FreeTDS
 * ODBC string. Failed connections must start their error text with the connection string.
 */
#include "TestDatabase.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/DatabaseTarget.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace examdb {
namespace {

// Fields a form does not give come back empty, and the port as -1.
TEST(ParseConnectionString, NamesDriverAndDatabaseOfEveryAcceptedForm)
{
    struct Case
    {
        const char* text;
        SqlDialect dialect;
        const char* driver;
        const char* database;
        const char* host;
        int port;
        const char* user;
        const char* password;
    };
    // Host, Dbname, User and Password are accepted for PostgreSQL; a Provider form's "host,port"
    // Data Source is split into Server and Port, the password is braced and TDS_Version=7.4 is
    // appended.
    const Case cases[] = {
        {"Driver=SQLite;Database=/srv/exam.db", SqlDialect::Sqlite, "QSQLITE", "/srv/exam.db", "", -1, "",
         ""},
        {" driver = sqlite ; DATABASE = {/a;b/exam.db} ;", SqlDialect::Sqlite, "QSQLITE", "/a;b/exam.db", "",
         -1, "", ""},
        {"Driver=PostgreSQL;Server=db.court;Port=5433;Database=exam;Uid=client;Pwd={p;w}",
         SqlDialect::PostgreSql, "QPSQL", "exam", "db.court", 5433, "client", "p;w"},
        {"Driver=postgres;Host=h;Dbname=e;User=u;Password=p", SqlDialect::PostgreSql, "QPSQL", "e", "h", -1,
         "u", "p"},
        {"Driver={FreeTDS};Server=sql.court;Port=1433;Database=exam;UID=u;PWD=p", SqlDialect::SqlServer,
         "QODBC", "Driver={FreeTDS};Server=sql.court;Port=1433;Database=exam;UID=u;PWD=p", "", -1, "", ""},
        {"DSN=exam", SqlDialect::SqlServer, "QODBC", "DSN=exam", "", -1, "", ""},
        {"Provider=SQLOLEDB.1;Data Source=sql.court,1500;Initial Catalog=exam;User ID=u;Password=p;",
         SqlDialect::SqlServer, "QODBC",
         "Driver={FreeTDS};Server=sql.court;Port=1500;Database=exam;UID=u;PWD={p};TDS_Version=7.4", "", -1,
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const auto target = parseConnectionString(QString::fromUtf8(c.text), &why);
        ASSERT_TRUE(target.has_value()) << why.toStdString();
        EXPECT_EQ(target->dialect, c.dialect);
        EXPECT_EQ(target->driver.toStdString(), c.driver);
        EXPECT_EQ(target->databaseName.toStdString(), c.database);
        EXPECT_EQ(target->host.toStdString(), c.host);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->user.toStdString(), c.user);
        EXPECT_EQ(target->password.toStdString(), c.password);
    }
}

TEST(ParseConnectionString, RefusesTextsThatNameNoDatabase)
{
    // Refused: empty or bare path, no Database, an unclosed brace, a non-numeric port, an unknown
    // provider, no Driver, and an empty key.
    for (const char* text :
         {"", "exam.db", "Driver=SQLite", "Driver=SQLite;Database={/x.db", "Driver=PostgreSQL;Server=h",
          "Driver=PostgreSQL;Database=e;Port=http", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a",
          "Server=h;Database=e", "=x;Database=e"}) {
        QString why;
        EXPECT_FALSE(parseConnectionString(QString::fromUtf8(text), &why).has_value()) << text;
        // Each refusal must also give a reason.
        EXPECT_FALSE(why.isEmpty()) << text;
    }
}

TEST(CDBConnection, EmptyConnectionStringFailsAtOnce)
{
    // A default-constructed connection has no connection string, so every call fails at once and
    // both the recordset and the database stay closed.
    CDBConnection db;
    CADORecordset rows;
    EXPECT_FALSE(db.RunStatement("UPDATE tblScore SET Score = 1"));
    EXPECT_FALSE(db.RunQuery("SELECT 1", rows));
    EXPECT_FALSE(rows.IsOpen());
    EXPECT_FALSE(db.Database().IsOpen());
}

TEST(CDBConnection, UnreachableDatabaseFailsWithTheConnectionStringInTheErrorText)
{
    // Needs the application object for the drivers.
    std::string why;
    const auto someDb = test::TestDatabase::create(SqlDialect::Sqlite, &why);
    ASSERT_TRUE(someDb) << why;
    QTemporaryDir folder;
    const std::string missingFile = folder.filePath(QStringLiteral("none.db")).toStdString();
    const std::string texts[] = {
        "Driver=SQLite;Database=" + missingFile,
        "Driver=PostgreSQL;Server=127.0.0.1;Port=1;Database=exam;Uid=u;Pwd=p", // nothing listens on port 1
        "Driver={FreeTDS};Server=127.0.0.1;Port=1;Database=exam;UID=u;PWD=p;TDS_Version=7.4", // SQL Server
        "Provider=SQLOLEDB;Data Source=127.0.0.1,1;Initial Catalog=exam;User ID=u;Password=p",
        "not a connection string",
        "Driver=Nonesuch;Database=x",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Every text must fail the query, put "Connection String = " and the text first in the
        // error, and then fail a statement on the same object too.
        CDBConnection db(text);
        CADORecordset rows;
        EXPECT_FALSE(db.RunQuery("SELECT 1", rows));
        EXPECT_EQ(db.Database().LastErrorText().rfind(
                      "Connection String = " + text + "\nCADODataBase Error\n\tCode = ", 0),
                  0U)
            << db.Database().LastErrorText();
        EXPECT_FALSE(db.RunStatement("SELECT 1"));
    }
    // A wrong path does not leave an empty database behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missingFile)));
}

} // namespace
} // namespace examdb
