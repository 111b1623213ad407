#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scoring {

// Gives every distinct unit (by its bytes) a small number, so units of the exam text and
// of the typed text compare as integers. The viewed texts must outlive the interner.
class UnitInterner
{
public:
    UnitInterner();

    std::int32_t idOf(std::string_view unit);
    std::int32_t count() const { return count_; }

private:
    // Two-byte characters, the usual case, by code; every other unit by its bytes.
    std::vector<std::int32_t> characterIds_;
    std::unordered_map<std::string_view, std::int32_t> otherIds_;
    std::int32_t count_ = 0;
};

} // namespace scoring
