#pragma once

#include "scoring/UnitInterner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace scoring {

// A normalised text cut into its comparison units, each with the interner's number, and
// for every number the units where it occurs, so that "the next unit equal to this one"
// is a binary search instead of a scan. The viewed text must outlive the sequence.
class UnitSequence
{
public:
    UnitSequence(std::string_view text, UnitInterner& interner);

    // Builds the occurrence lists; idCount is the interner's count once every text that
    // shares it has been cut.
    void indexOccurrences(std::int32_t idCount);

    std::size_t size() const { return ids_.size(); }
    // Byte offset of unit i; the text length for i == size().
    std::size_t start(std::size_t i) const { return starts_[i]; }
    std::size_t end(std::size_t i) const { return ends_[i]; }
    std::int32_t id(std::size_t i) const { return ids_[i]; }
    std::string_view unit(std::size_t i) const { return text_.substr(starts_[i], ends_[i] - starts_[i]); }
    // The bytes between unit i and the next one: empty or one space.
    std::string_view separator(std::size_t i) const
    {
        return text_.substr(ends_[i], starts_[i + 1] - ends_[i]);
    }

    // Distance j >= 1 from unit i to the first later unit with this number; 0 if none.
    std::size_t distanceToNext(std::size_t i, std::int32_t id) const;

private:
    std::string_view text_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> ends_;
    std::vector<std::int32_t> ids_;
    std::vector<std::uint32_t> occurrenceStart_;
    std::vector<std::uint32_t> occurrences_;
};

} // namespace scoring
