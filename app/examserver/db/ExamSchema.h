#pragma once
// The tables of an exam database in each dialect: the columns the statements read, the
// defaults registration relies on (Score −1, Actor 'ByUser', is_import 0), keys, and
// indexes for the statements of every login. For PostgreSQL also the client role: it may
// read what the statements read, register runs and fill in their scores, and move its
// read pointer; nothing else (no DELETE, no DDL, scores only while still −1).

#include "examserver/db/SqlDialect.h"

#include <string>
#include <vector>

namespace examdb {

// The unit letters that have a "<letter>_TopicType" column in tblParameter.
inline constexpr const char* kSchemaUnitLetters = "VHEA";

// Statements creating every table and index, in order.
std::vector<std::string> SchemaStatements(SqlDialect dialect);

// Statements giving the PostgreSQL role `clientRole` (created beforehand, see
// ClientRoleName) exactly what the program's statements need. Run by the owner.
std::vector<std::string> ClientRoleGrants(const std::string& clientRole);

// True when `name` can be used as a role name without quoting (a-z, 0-9, _; not a digit first).
bool IsPlainRoleName(const std::string& name);

} // namespace examdb
