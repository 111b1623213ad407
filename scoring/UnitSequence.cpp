#include "scoring/UnitSequence.h"

#include "scoring/Big5Units.h"

#include <algorithm>

namespace scoring {

UnitSequence::UnitSequence(std::string_view text, UnitInterner& interner)
    : text_(text)
{
    const std::size_t expected = text.size() / 2 + 1;
    starts_.reserve(expected + 1);
    ends_.reserve(expected);
    ids_.reserve(expected);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = big5::unitEnd(text, pos);
        starts_.push_back(static_cast<std::uint32_t>(pos));
        ends_.push_back(static_cast<std::uint32_t>(end));
        ids_.push_back(interner.idOf(text.substr(pos, end - pos)));
        pos = big5::skipSeparator(text, end);
    }
    starts_.push_back(static_cast<std::uint32_t>(text.size()));
}

void UnitSequence::indexOccurrences(std::int32_t idCount)
{
    // Counting sort of the unit indices by number; each list comes out ascending.
    occurrenceStart_.assign(static_cast<std::size_t>(idCount) + 1, 0);
    for (const std::int32_t id : ids_)
        ++occurrenceStart_[static_cast<std::size_t>(id) + 1];
    for (std::size_t n = 1; n < occurrenceStart_.size(); ++n)
        occurrenceStart_[n] += occurrenceStart_[n - 1];
    occurrences_.resize(ids_.size());
    std::vector<std::uint32_t> fill(occurrenceStart_.begin(), occurrenceStart_.end() - 1);
    for (std::size_t i = 0; i < ids_.size(); ++i)
        occurrences_[fill[static_cast<std::size_t>(ids_[i])]++] = static_cast<std::uint32_t>(i);
}

std::size_t UnitSequence::distanceToNext(std::size_t i, std::int32_t id) const
{
    if (id < 0 || static_cast<std::size_t>(id) + 1 >= occurrenceStart_.size())
        return 0;
    const auto first = occurrences_.begin() + occurrenceStart_[static_cast<std::size_t>(id)];
    const auto last = occurrences_.begin() + occurrenceStart_[static_cast<std::size_t>(id) + 1];
    const auto next = std::upper_bound(first, last, static_cast<std::uint32_t>(i));
    return next == last ? 0 : *next - i;
}

} // namespace scoring
