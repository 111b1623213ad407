#pragma once
// CSV fields as spreadsheet programs read them: quoted when they hold a comma, a quote
// or a line break, quotes doubled.

#include <string>
#include <vector>

namespace examdb {

std::string CsvField(const std::string& utf8);
std::string CsvLine(const std::vector<std::string>& fields);

} // namespace examdb
