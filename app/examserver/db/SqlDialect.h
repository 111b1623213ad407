#pragma once
// The database products an exam database can live in. Each has its own statement texts.

#include <cstddef>

namespace examdb {

enum class SqlDialect
{
    SqlServer, // through ODBC
    PostgreSql,
    Sqlite,
};

inline constexpr std::size_t kDialectCount = 3;

inline constexpr std::size_t dialectIndex(SqlDialect dialect)
{
    return static_cast<std::size_t>(dialect);
}

// "sqlserver", "postgresql", "sqlite".
const char* dialectName(SqlDialect dialect);

} // namespace examdb
