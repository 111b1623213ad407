/*
 * For each dialect, checks how CADORecordset's ReadInt, ReadLong and ReadText convert values by
 * database type, how an empty result and row moves behave, and that failed queries and statements
 * carry their text in the error. Each test opens its own CDBConnection over the client connection
 * of a fresh TestDatabase built in SetUp.
 */
#include "SeededExam.h"
#include "TestDatabase.h"
#include "examserver/db/CDBConnection.h"

#include <gtest/gtest.h>
#include <optional>

namespace examdb::test {
namespace {

class RecordsetTest : public ::testing::TestWithParam<SqlDialect>
{
protected:
    void SetUp() override
    {
        std::string why;
        m_db = TestDatabase::create(GetParam(), &why);
        ASSERT_TRUE(m_db) << why;
    }

    std::unique_ptr<TestDatabase> m_db;
};

// What each accessor makes of one column: a number, a text, or failure (nullopt).
struct Conversion
{
    const char* column;
    std::optional<int> asInt;
    std::optional<std::int32_t> asLong;
    std::optional<std::string> asText;
};

TEST_P(RecordsetTest, ReadsConvertByTheDatabaseTypeOfTheValue)
{
    std::string query;
    std::vector<Conversion> expected;
    const std::string xu = b5("許"); // trail byte 0x5C
    if (GetParam() == SqlDialect::Sqlite) {
        // SQLite has no declared column types here, so literals carry the types; the blob column
        // fails all three reads.
        query = "SELECT 25 AS i, 70000 AS big, 5000000000 AS huge, -3 AS neg, 2.5 AS r, NULL AS n, '" + xu
            + "' AS t, '41' AS numtext, X'00' AS blob";
        // Wrapped numbers: 70000 − 65536 = 4464 for the 16-bit read; 5000000000 − 4294967296 =
        // 705032704 for the 32-bit read, whose low 16 bits are 61952, that is −3584. Reals
        // truncate (2.5 to 2), NULL reads as 0 and "", and numeric text converts.
        expected = {
            {"i", 25, 25, "25"},
            {"big", 4464, 70000, "70000"}, // 16-bit and 32-bit reads keep the low bits
            {"huge", -3584, 705032704, "5000000000"},
            {"neg", -3, -3, "-3"},
            {"r", 2, 2, "2.5"},
            {"n", 0, 0, ""},
            {"t", std::nullopt, std::nullopt, xu},
            {"numtext", 41, 41, "41"},
            {"blob", std::nullopt, std::nullopt, std::nullopt},
        };
    } else {
        query = "SELECT CAST(25 AS smallint) AS s, CAST(70000 AS integer) AS i, CAST(5000000000 AS bigint) "
                "AS huge, "
                "true AS yes, false AS no, CAST(98.45 AS numeric(6,2)) AS dec, CAST(2.5 AS real) AS f4, "
                "CAST(0.1 AS double precision) AS f8, CAST(NULL AS integer) AS n, CAST(NULL AS text) AS nt, "
                "CAST('2011-03-07 08:09:10' AS timestamp) AS ts, CAST('2011-03-07' AS date) AS d, '"
            + xu + "' AS t";
        // Timestamps and dates fail the numeric reads, and a date reads as text with a midnight
        // time.
        expected = {
            {"s", 25, 25, "25"},
            {"i", 4464, 70000, "70000"},
            {"huge", -3584, 705032704, "5000000000"},
            {"yes", -1, -1, std::nullopt}, // true is -1; a boolean has no text
            {"no", 0, 0, std::nullopt},
            {"dec", 98, 98, "98.45"},
            {"f4", 2, 2, "2.5"},
            {"f8", 0, 0, "0.1"},
            {"n", 0, 0, ""},
            {"nt", 0, 0, ""},
            {"ts", std::nullopt, std::nullopt, "2011-03-07 08:09:10"},
            {"d", std::nullopt, std::nullopt, "2011-03-07 00:00:00"},
            {"t", std::nullopt, std::nullopt, xu},
        };
    }
    CDBConnection db(m_db->clientConnection());
    CADORecordset rows;
    ASSERT_TRUE(db.RunQuery(query, rows)) << rows.LastErrorText();
    ASSERT_EQ(rows.RowCount(), 1U);
    for (const Conversion& c : expected) {
        SCOPED_TRACE(c.column);
        // The sentinel 12345 shows that a failed numeric read leaves the value untouched.
        int asInt = 12345;
        EXPECT_EQ(rows.ReadInt(c.column, asInt), c.asInt.has_value()) << rows.LastErrorText();
        EXPECT_EQ(asInt, c.asInt.value_or(12345));
        std::int32_t asLong = 12345;
        EXPECT_EQ(rows.ReadLong(c.column, asLong), c.asLong.has_value());
        EXPECT_EQ(asLong, c.asLong.value_or(12345));
        // Against this, a failed ReadText on an unconvertible type empties the string, which is
        // why the expected text falls back to "".
        std::string asText = "kept";
        EXPECT_EQ(rows.ReadText(c.column, asText), c.asText.has_value());
        EXPECT_EQ(asText, c.asText.value_or(""));
    }
    // Column names are matched in any letter case.
    int upper = 0;
    // Both queries hold 25 in their first column.
    EXPECT_TRUE(rows.ReadInt(GetParam() == SqlDialect::Sqlite ? "I" : "S", upper));
    EXPECT_EQ(upper, 25);
}

TEST_P(RecordsetTest, EmptyResultIsSuccessAndReadsAtTheEndFailLeavingTheValue)
{
    CDBConnection db(m_db->clientConnection());
    CADORecordset rows;
    // An empty table still makes RunQuery succeed.
    ASSERT_TRUE(db.RunQuery("SELECT * FROM tblCourt", rows)) << rows.LastErrorText();
    EXPECT_TRUE(rows.AtEnd());
    EXPECT_EQ(rows.RowCount(), 0U);
    std::string text = "kept";
    // A read at the end fails and keeps the value, and the error text starts with the query and
    // the recordset error code.
    EXPECT_FALSE(rows.ReadText("Court_Name", text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(rows.LastErrorText().rfind(
                  "Query = SELECT * FROM tblCourt\nCADORecordset Error\n\tCode = 800a0bcd\n", 0),
              0U)
        << rows.LastErrorText();
}

TEST_P(RecordsetTest, MovesStopAtTheEndAndASecondQueryReplacesTheRows)
{
    // Rows are inserted over the admin connection before the client connection opens.
    ASSERT_TRUE(m_db->adminExec({"INSERT INTO tblCourt (Court_ID, Court_Name) VALUES ('A', 'first')",
                                 "INSERT INTO tblCourt (Court_ID, Court_Name) VALUES ('B', 'second')",
                                 "INSERT INTO tblCourt (Court_ID, Court_Name) VALUES ('C', 'third')"}));
    CDBConnection db(m_db->clientConnection());
    CADORecordset rows;
    ASSERT_TRUE(db.RunQuery("SELECT Court_ID FROM tblCourt ORDER BY Court_ID", rows));
    ASSERT_EQ(rows.RowCount(), 3U);
    std::string id;
    rows.MoveLast();
    ASSERT_TRUE(rows.ReadText("court_id", id));
    EXPECT_EQ(id, "C");
    // Moving past the last row stays at the end; MoveFirst goes back to the first row.
    rows.MoveNext();
    rows.MoveNext();
    EXPECT_TRUE(rows.AtEnd());
    rows.MoveFirst();
    ASSERT_TRUE(rows.ReadText("Court_ID", id));
    EXPECT_EQ(id, "A");

    // A second query on the same recordset replaces both its rows and its columns.
    ASSERT_TRUE(db.RunQuery("SELECT Court_Name FROM tblCourt WHERE Court_ID = 'B'", rows));
    EXPECT_EQ(rows.RowCount(), 1U);
    ASSERT_TRUE(rows.ReadText("Court_Name", id));
    EXPECT_EQ(id, "second");
    EXPECT_FALSE(rows.ReadText("Court_ID", id)); // a column of the first result only
    // A missing column fails with kErrorNoSuchColumn and, unlike a type failure, keeps the string
    // unchanged.
    EXPECT_EQ(rows.LastErrorCode(), kErrorNoSuchColumn);
    EXPECT_EQ(id, "second");
}

TEST_P(RecordsetTest, RefusedStatementsFailWithTheirTextInTheError)
{
    CDBConnection db(m_db->clientConnection());
    CADORecordset rows;
    EXPECT_FALSE(db.RunQuery("SELECT * FROM tblNoSuchTable", rows));
    // A failed query puts its text in the recordset's error, a failed statement puts its code in
    // the database's error.
    EXPECT_NE(rows.LastErrorText().find("Query = SELECT * FROM tblNoSuchTable\n"), std::string::npos);
    EXPECT_FALSE(db.RunStatement("UPDATE tblNoSuchTable SET a = 1"));
    EXPECT_NE(db.Database().LastErrorText().find(
                  "CADODataBase Error\n\tCode = 80004005\n\tCode meaning = Unspecified error\n"),
              std::string::npos)
        << db.Database().LastErrorText();
    EXPECT_FALSE(db.Database().IsOpen()); // closed after a failed statement too
}

// Runs every test of the fixture once per dialect that testDialects returns.
INSTANTIATE_TEST_SUITE_P(Dialects, RecordsetTest, ::testing::ValuesIn(testDialects()), dialectTestName);

} // namespace
} // namespace examdb::test
