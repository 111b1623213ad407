#pragma once
// One database connection, opened from a connection string (Big5 text). Operations return
// a success flag; a failure keeps a readable error text and a status code on the object
// and shows nothing.

#include "examserver/db/SqlDialect.h"
#include "examserver/db/SqlStatement.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QSqlDatabase;
class QSqlDriver;
class QSqlError;
class QSqlQuery;

namespace examdb {

// Status codes kept with an error.
inline constexpr std::uint32_t kErrorUnspecified = 0x80004005; // provider or server failure
inline constexpr std::uint32_t kErrorNoCurrentRow = 0x800A0BCD; // at the end of the rows
inline constexpr std::uint32_t kErrorNoSuchColumn = 0x800A0CC1;
inline constexpr std::uint32_t kErrorTypeMismatch = 0x80020005;

// The system's text for a status code, or the usual fallback text.
QString codeMeaning(std::uint32_t code);
// The error block "<title> Error\n\tCode = …\n\tCode meaning = …\n\tSource = …\n\tDescription = …\n".
std::string formatErrorBlock(const char* title, std::uint32_t code, const QString& source,
                             const QString& description);

class CADODataBase
{
public:
    enum class OpenMode
    {
        Existing, // an SQLite file must exist already
        CreateFile, // an SQLite file is created when missing (administration only)
    };

    CADODataBase();
    ~CADODataBase();
    CADODataBase(const CADODataBase&) = delete;
    CADODataBase& operator=(const CADODataBase&) = delete;

    // Opens the database the connection string names. A string that names none fails
    // like an unreachable server.
    bool Open(const std::string& connectionString, OpenMode mode = OpenMode::Existing);
    void Close();
    bool IsOpen() const;
    SqlDialect Dialect() const { return m_dialect; }

    // Runs a statement that returns no rows; its steps run in one transaction when it
    // has several or is marked atomic.
    bool Execute(const SqlStatement& statement);

    // Transaction control for callers that run several statements as one change.
    bool BeginTransaction();
    bool Commit();
    void Rollback();

    // The Qt connection (valid while open).
    QSqlDatabase Handle() const;

    const std::string& ConnectionString() const { return m_connectionString; }
    const std::string& LastErrorText() const { return m_errorText; }
    std::uint32_t LastErrorCode() const { return m_errorCode; }
    void ClearError();

    // Runs one step on `query` (also used by result sets). Its values never become part of
    // the statement as text of their own: they are bound to a prepared statement, or, on
    // PostgreSQL, quoted by the driver into the one statement sent, since the driver's own
    // prepared statements cost two more round trips (prepare and release) per statement.
    static bool execStep(QSqlQuery& query, SqlDialect dialect, const SqlStep& step);
    // The step's text with each "?" outside quotes replaced by its value as the driver
    // quotes it; nothing when the placeholders and the values do not match.
    static std::optional<QString> inlineValues(const QSqlDriver& driver, const SqlStep& step);

private:
    void recordError(std::uint32_t code, const QString& source, const QString& description);
    void recordError(const QSqlError& error);

    QString m_qtName; // name of the Qt connection, unique per object
    std::string m_connectionString;
    SqlDialect m_dialect = SqlDialect::Sqlite;
    bool m_open = false;
    std::string m_errorText;
    std::uint32_t m_errorCode = 0;
};

} // namespace examdb
