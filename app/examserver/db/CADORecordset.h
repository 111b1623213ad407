#pragma once
// The rows of one query, fetched whole to the client, with a cursor and typed reads of
// the current row's columns by name (names compared without regard to letter case).
// Reads convert by the value's database type; a read that fails keeps an error text on
// the result set and leaves the caller's variable unchanged.

#include "examserver/db/SqlStatement.h"

#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace examdb {

class CADODataBase;

class CADORecordset
{
public:
    CADORecordset() = default;

    // Runs a query on an open connection and fetches every row; the previous rows are
    // dropped first. False (error kept here) when the query fails.
    bool Open(CADODataBase& database, const SqlStatement& statement);
    // Drops the rows.
    void Close();

    bool IsOpen() const { return m_open; }
    // True when there is no current row (no rows, or moved past the last).
    bool AtEnd() const { return m_position >= m_rows.size(); }
    unsigned RowCount() const { return static_cast<unsigned>(m_rows.size()); }
    void MoveFirst() { m_position = 0; }
    void MoveNext();
    void MoveLast();

    // A value of 16-bit range: NULL is 0, true is −1, other numbers by their low 16 bits.
    bool ReadInt(std::string_view column, int& value);
    // A 32-bit value: NULL is 0, other numbers by their low 32 bits.
    bool ReadLong(std::string_view column, std::int32_t& value);
    // A Big5 text: NULL is empty, numbers in decimal, dates "YYYY-MM-DD hh:mm:ss".
    bool ReadText(std::string_view column, std::string& value);

    const QStringList& ColumnNames() const { return m_columns; }
    const std::string& Query() const { return m_query; }
    const std::string& LastErrorText() const { return m_errorText; }
    std::uint32_t LastErrorCode() const { return m_errorCode; }

private:
    // The current row's value of a column, or false with the error recorded.
    bool currentValue(std::string_view column, QVariant& value);
    // The whole number of a column of the current row as its two's-complement bits (NULL 0);
    // false, with the error kept, when there is no row, no such column or no number.
    bool readWhole(std::string_view column, std::uint64_t& bits);
    void recordError(std::uint32_t code, const QString& source, const QString& description);

    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    std::size_t m_position = 0;
    bool m_open = false;
    std::string m_query;
    QString m_source; // driver of the last query, for error texts
    std::string m_errorText;
    std::uint32_t m_errorCode = 0;
};

} // namespace examdb
