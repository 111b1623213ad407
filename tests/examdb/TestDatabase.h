#pragma once
// A fresh, empty exam database (schema created) of one dialect for one test: an SQLite
// file in a temporary folder, or a database of its own on the PostgreSQL test server
// on port VELLORA_TEST_PG_PORT of 127.0.0.1 (scripts/pg-test-server.sh), with a client
// role of its own. Removed again at the end.

#include "examserver/db/SqlDialect.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace examdb::test {

// The dialects this test program covers (set by its build: SQLite or PostgreSQL).
std::vector<SqlDialect> testDialects();
// Name of a dialect's instance of a parameterised test.
inline std::string dialectTestName(const ::testing::TestParamInfo<SqlDialect>& info)
{
    return dialectName(info.param);
}

class TestDatabase
{
public:
    // Nothing when the dialect's server is not available (the reason in `why`).
    static std::unique_ptr<TestDatabase> create(SqlDialect dialect, std::string* why);
    ~TestDatabase();

    SqlDialect dialect() const { return m_dialect; }
    // The owner's connection (creates and administers).
    const std::string& adminConnection() const { return m_admin; }
    // The connection the program uses (PostgreSQL: the restricted client role).
    const std::string& clientConnection() const { return m_client; }
    // Runs statements as the owner; false on the first failure.
    bool adminExec(const std::vector<std::string>& statements);

private:
    TestDatabase() = default;

    SqlDialect m_dialect = SqlDialect::Sqlite;
    std::string m_admin;
    std::string m_client;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::string m_serverAdmin; // PostgreSQL: connection to the shared test database
    std::string m_databaseName;
    std::string m_roleName;
};

} // namespace examdb::test
