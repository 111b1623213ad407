#pragma once
// printf-style formatting into a std::string, for the report's fixed layouts (field
// widths, padding and decimals exactly as the C library gives them).

#include <string>

[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* pattern, ...);
