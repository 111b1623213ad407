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
// positions are grouped by a hash of the bytes that start there, and a search becomes a
// look-up plus a binary search. Short remainders are scanned directly.
class AnchorFinder
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit AnchorFinder(std::string_view text);

    std::size_t find(std::string_view anchor, std::size_t from);

private:
    struct LengthIndex
    {
        std::size_t length = 0;
        std::size_t mask = 0;
        std::vector<std::uint64_t> slotHash;
        std::vector<std::uint32_t> slotStart; // one more than slots: group ends
        std::vector<std::uint32_t> positions; // grouped by slot, ascending within a group
    };

    std::size_t findByWalking(std::string_view anchor, std::size_t from) const;
    std::size_t findByScanning(std::string_view anchor, std::size_t from) const;
    std::size_t findIndexed(std::string_view anchor, std::size_t from);
    const LengthIndex& indexFor(std::size_t length);
    std::uint64_t hashOf(std::string_view bytes) const;

    std::string_view text_;
    std::vector<bool> boundary_;
    std::vector<std::uint32_t> boundaries_;
    std::vector<std::uint64_t> prefixHash_;
    std::vector<LengthIndex> indexes_;
};

} // namespace scoring
