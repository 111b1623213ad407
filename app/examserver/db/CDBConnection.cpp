#include "examserver/db/CDBConnection.h"

namespace examdb {

CDBConnection::CDBConnection(std::string connectionString)
    : m_connectionString(std::move(connectionString))
{ }

CDBConnection::~CDBConnection()
{
    m_database.Close();
}

bool CDBConnection::RunStatement(const SqlStatement& statement)
{
    m_database.Close();
    if (m_connectionString.empty()) {
        return false;
    }
    if (!m_database.Open(m_connectionString)) {
        return false;
    }
    const bool ok = m_database.Execute(statement);
    m_database.Close();
    return ok;
}

bool CDBConnection::RunStatement(std::string_view sql)
{
    return RunStatement(SqlStatement::plain(sql));
}

bool CDBConnection::RunQuery(const SqlStatement& statement, CADORecordset& into)
{
    if (m_connectionString.empty()) {
        m_database.Close();
        return false;
    }
    // The connection a previous query left open is used again: a login sends about
    // fifteen queries in a row, and opening a server connection costs far more than a
    // query. Queries change nothing, so one that fails there is run once more on a fresh
    // connection, in case the server dropped the idle one.
    if (m_database.IsOpen() && m_database.ConnectionString() == m_connectionString) {
        if (into.Open(m_database, statement)) {
            return true;
        }
    }
    m_database.Close();
    if (!m_database.Open(m_connectionString)) {
        return false;
    }
    return into.Open(m_database, statement);
}

bool CDBConnection::RunQuery(std::string_view sql, CADORecordset& into)
{
    return RunQuery(SqlStatement::plain(sql), into);
}

} // namespace examdb
