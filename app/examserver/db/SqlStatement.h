#pragma once
// One named statement ready to send: for every dialect its fixed text (or texts) with "?"
// placeholders and the values bound to them in order. Texts never contain a value, so no
// account text, whatever its bytes, can change what a statement does.

#include "examserver/db/SqlDialect.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace examdb {

// A bound value: NULL, a 32-bit integer, a floating value, or a Big5 text.
using SqlValue = std::variant<std::monostate, std::int32_t, double, std::string>;

struct SqlStep
{
    std::string text; // ASCII statement text
    std::vector<SqlValue> values;
};

class SqlStatement
{
public:
    SqlStatement() = default;
    // A statement of one text without values, the same for every dialect.
    static SqlStatement plain(std::string_view text);

    const char* name() const { return m_name; }
    void setName(const char* name) { m_name = name; }

    // Steps of one dialect; several steps run in one transaction.
    const std::vector<SqlStep>& steps(SqlDialect dialect) const { return m_steps[dialectIndex(dialect)]; }
    std::vector<SqlStep>& steps(SqlDialect dialect) { return m_steps[dialectIndex(dialect)]; }
    void setSteps(SqlDialect dialect, std::vector<SqlStep> steps)
    {
        m_steps[dialectIndex(dialect)] = std::move(steps);
    }

    // Run inside one transaction that is rolled back when any part fails.
    bool atomic() const { return m_atomic; }
    void setAtomic(bool atomic) { m_atomic = atomic; }

    // An update that must change at least one row: one that changes none (the row is
    // gone, or the server's row rules hide it from this account) fails instead of
    // counting as done.
    bool mustChangeRows() const { return m_mustChangeRows; }
    void setMustChangeRows(bool must) { m_mustChangeRows = must; }

    // The text of a dialect, steps joined by "; " (for error texts and tests).
    std::string text(SqlDialect dialect) const;

private:
    const char* m_name = "";
    std::array<std::vector<SqlStep>, kDialectCount> m_steps;
    bool m_atomic = false;
    bool m_mustChangeRows = false;
};

} // namespace examdb
