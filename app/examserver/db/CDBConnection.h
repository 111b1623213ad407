#pragma once
// Runs the exam statements, one at a time, from the holder's own copy of a connection
// string (Big5 text). A statement that changes data runs on a connection opened for it
// and closed after it; queries in a row share one connection of the holder.
//
// Typical use (a step of a dialog, holder and result built on the stack):
//     examdb::CDBConnection db(currentConnectionString());
//     examdb::CADORecordset rows;
//     if (!db.RunQuery(examdb::SQL_COURT(info.CourtId), rows) || rows.AtEnd()) { …message… }
//     rows.ReadText("Court_Name", info.CourtName);
// Nothing is shown on failure; the error text stays on the database object or the
// result set for a developer, and the caller shows its own message.

#include "examserver/db/CADODataBase.h"
#include "examserver/db/CADORecordset.h"
#include "examserver/db/SqlStatement.h"

#include <string>
#include <string_view>

namespace examdb {

class CDBConnection
{
public:
    CDBConnection() = default;
    explicit CDBConnection(std::string connectionString);
    virtual ~CDBConnection();
    CDBConnection(const CDBConnection&) = delete;
    CDBConnection& operator=(const CDBConnection&) = delete;

    void SetConnectionString(std::string connectionString)
    {
        m_connectionString = std::move(connectionString);
    }
    const std::string& ConnectionString() const { return m_connectionString; }

    // Opens, runs a statement that returns no rows, closes. True when the server took it.
    // An empty connection string fails at once.
    bool RunStatement(const SqlStatement& statement);
    bool RunStatement(std::string_view sql);
    // Runs a query, leaving all its rows in `into`; an empty result is still success. The
    // connection stays open for the next query of this holder (a statement that changes
    // data always gets a fresh one).
    bool RunQuery(const SqlStatement& statement, CADORecordset& into);
    bool RunQuery(std::string_view sql, CADORecordset& into);

    CADODataBase& Database() { return m_database; }

private:
    std::string m_connectionString;
    CADODataBase m_database;
};

} // namespace examdb
