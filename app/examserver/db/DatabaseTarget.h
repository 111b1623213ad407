#pragma once
// What a connection string names: the driver and the database. Accepted forms (keys in
// any letter case, pairs separated by ";", values with ";" written in braces {…}):
//   Driver=SQLite;Database=/path/exam.db
//   Driver=PostgreSQL;Server=HOST;Port=5432;Database=NAME;Uid=USER;Pwd=PASSWORD
//   Provider=SQLOLEDB;Data Source=HOST[,PORT];Initial Catalog=NAME;User ID=U;Password=P
//   any other ODBC connection string (Driver={FreeTDS};Server=…, DSN=…)
// A text that is none of these is refused, and the connection fails like an unreachable
// server.

#include "examserver/db/SqlDialect.h"

#include <QString>
#include <optional>
#include <string_view>

namespace examdb {

struct DatabaseTarget
{
    SqlDialect dialect = SqlDialect::Sqlite;
    QString driver; // Qt SQL driver: QSQLITE, QPSQL, QODBC
    QString databaseName; // file, database, or the whole ODBC connection string
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options; // driver connect options
};

// Parses a connection string (UTF-16 text). On failure returns nothing and says why.
std::optional<DatabaseTarget> parseConnectionString(const QString& text, QString* why = nullptr);

} // namespace examdb
