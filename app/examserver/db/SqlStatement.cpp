#include "examserver/db/SqlStatement.h"

namespace examdb {

SqlStatement SqlStatement::plain(std::string_view text)
{
    SqlStatement statement;
    for (std::size_t i = 0; i < kDialectCount; ++i) {
        statement.m_steps[i] = {SqlStep {std::string(text), {}}};
    }
    return statement;
}

std::string SqlStatement::text(SqlDialect dialect) const
{
    std::string joined;
    for (const SqlStep& step : steps(dialect)) {
        if (!joined.empty()) {
            joined += "; ";
        }
        joined += step.text;
    }
    return joined;
}

} // namespace examdb
