// The senses and reading rules of a rule source (UTF-8 text in the rule syntax) added to
// the reading tables: semantic and environment trees, general rules, word senses.
#ifndef VELLORA_TOOLS_SPKTAB_BUILD_RULESOURCE_H
#define VELLORA_TOOLS_SPKTAB_BUILD_RULESOURCE_H

#include "tools/spktab-build/ReadingTables.h"

#include <string>

namespace spktab {

// Compiles the rule source at path and hands its trees, general rules and senses to the
// builder (after addDictionary). False with the compiler's "line N: ..." in error.
bool addRuleSource(ReadingTablesBuilder& builder, const std::string& path, std::string& error);

} // namespace spktab

#endif
