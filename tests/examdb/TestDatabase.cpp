#include "TestDatabase.h"

#include "ExamDbAdmin.h"
#include "examserver/db/CADODataBase.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace examdb::test {

std::vector<SqlDialect> testDialects()
{
#if defined(VELLORA_TEST_POSTGRESQL)
    return {SqlDialect::PostgreSql};
#else
    return {SqlDialect::Sqlite};
#endif
}

namespace {

// Replaces the database name of a PostgreSQL connection string.
std::string withDatabase(const std::string& connection, const std::string& database, const std::string& user,
                         const std::string& password)
{
    std::string result;
    std::size_t start = 0;
    while (start <= connection.size()) {
        const std::size_t end = std::min(connection.find(';', start), connection.size());
        const std::string part = connection.substr(start, end - start);
        const std::string key = part.substr(0, part.find('='));
        if (key != "Database" && (user.empty() || (key != "Uid" && key != "Pwd")) && !part.empty()) {
            result += part + ";";
        }
        start = end + 1;
    }
    result += "Database=" + database;
    if (!user.empty()) {
        result += ";Uid=" + user + ";Pwd=" + password;
    }
    return result;
}

bool runAll(const std::string& connection, const std::vector<std::string>& statements)
{
    CADODataBase db;
    if (!db.Open(connection)) {
        ADD_FAILURE() << db.LastErrorText();
        return false;
    }
    for (const std::string& statement : statements) {
        if (!db.Execute(SqlStatement::plain(statement))) {
            ADD_FAILURE() << db.LastErrorText();
            return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<TestDatabase> TestDatabase::create(SqlDialect dialect, std::string* why)
{
    // Qt SQL finds its drivers through the application object.
    static int argc = 1;
    static char name[] = "examdb-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    std::unique_ptr<TestDatabase> db(new TestDatabase);
    db->m_dialect = dialect;
    if (dialect == SqlDialect::Sqlite) {
        db->m_folder = std::make_unique<QTemporaryDir>();
        db->m_admin
            = "Driver=SQLite;Database=" + db->m_folder->filePath(QStringLiteral("exam.db")).toStdString();
        db->m_client = db->m_admin;
    } else {
        const char* port = std::getenv("VELLORA_TEST_PG_PORT");
        if (!port || !*port) {
            *why = "VELLORA_TEST_PG_PORT names no PostgreSQL test server (ctest starts one)";
            return nullptr;
        }
        const std::string server = std::string("Driver=PostgreSQL;Server=127.0.0.1;Port=") + port
            + ";Database=vellora_test;Uid=vellora_admin;Pwd=admin";
        static std::atomic<int> counter {0};
        const std::string base = "vt_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        db->m_serverAdmin = server;
        db->m_databaseName = base;
        db->m_roleName = base + "_client";
        if (!runAll(server, {"CREATE DATABASE " + base})) {
            *why = "cannot create a test database";
            return nullptr;
        }
        db->m_admin = withDatabase(server, base, {}, {});
        db->m_client = withDatabase(server, base, db->m_roleName, "client'pw");
    }
    CADODataBase connection;
    if (!connection.Open(db->m_admin, CADODataBase::OpenMode::CreateFile)) {
        *why = connection.LastErrorText();
        return nullptr;
    }
    ExamDbAdmin admin(connection);
    const bool ok
        = dialect == SqlDialect::PostgreSql ? admin.init(db->m_roleName, "client'pw") : admin.init();
    if (!ok) {
        *why = admin.error();
        return nullptr;
    }
    return db;
}

bool TestDatabase::adminExec(const std::vector<std::string>& statements)
{
    return runAll(m_admin, statements);
}

TestDatabase::~TestDatabase()
{
    if (m_dialect == SqlDialect::PostgreSql && !m_databaseName.empty()) {
        runAll(m_serverAdmin,
               {"DROP DATABASE IF EXISTS " + m_databaseName + " WITH (FORCE)",
                "DROP ROLE IF EXISTS " + m_roleName});
    }
}

} // namespace examdb::test
