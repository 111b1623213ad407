#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace scoring {

// Finds an anchor (a few joined units of the typed text) in the normalised exam text:
// the first occurrence at or after a position that starts on a character boundary, the
// boundaries counted from that position under the multibyte rules.
//
// A comparison searches again after every mismatch, each time from further on in the
// same text, so long texts are indexed: for each anchor length asked for, the boundary
// positions are sorted by a hash of the bytes that start there, and a search becomes a
// binary search. Short remainders are scanned directly.
class AnchorFinder
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit AnchorFinder(std::string_view text);

    std::size_t find(std::string_view anchor, std::size_t from);

private:
    // Boundary positions of the text where `length` bytes fit, as (hash << 32 | position),
    // sorted: by hash, and by position within one hash.
    struct LengthIndex
    {
        std::size_t length = 0;
        std::vector<std::uint64_t> entries;
    };

    std::size_t findByWalking(std::string_view anchor, std::size_t from) const;
    std::size_t findByScanning(std::string_view anchor, std::size_t from) const;
    std::size_t findIndexed(std::string_view anchor, std::size_t from);
    const LengthIndex& indexFor(std::size_t length);

    std::string_view text_;
    std::vector<std::uint8_t> boundary_;
    std::vector<LengthIndex> indexes_;
    std::vector<std::uint64_t> sortScratch_;
};

} // namespace scoring
