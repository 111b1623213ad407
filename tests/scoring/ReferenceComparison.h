#pragma once

#include "scoring/Comparison.h"

#include <string>
#include <string_view>

// A plain rendering of the scoring rule, kept for cross-checking the fast one: it edits
// the texts in place, scans linearly wherever the rule says "search" or "first", and
// runs every replacement as its own pass. Slow, and meant to be obviously right.
namespace reference {

std::string normaliseForComparison(std::string text);
std::string normaliseForCount(std::string text);
scoring::ScoreResult compareTexts(std::string_view exam, std::string_view typed);
int countWords(std::string_view text);

} // namespace reference
