#include "scoring/AnchorFinder.h"

#include "scoring/Big5Units.h"

#include <algorithm>
#include <cstring>

namespace scoring {

namespace {

// Remainders shorter than this are scanned; building an index would cost more.
constexpr std::size_t kIndexThreshold = 4096;
// Longer anchors (long runs of single-byte characters) are scanned.
constexpr std::size_t kMaxIndexedLength = 64;
constexpr std::uint64_t kHashBase = 0x9E3779B97F4A7C15ull | 1; // odd, so no byte is lost

std::uint64_t power(std::uint64_t base, std::size_t exponent)
{
    std::uint64_t result = 1;
    while (exponent-- > 0)
        result *= base;
    return result;
}

std::size_t slotFor(std::uint64_t hash, std::size_t mask)
{
    return static_cast<std::size_t>((hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ull >> 17) & mask;
}

} // namespace

AnchorFinder::AnchorFinder(std::string_view text)
    : text_(text)
    , boundary_(text.size() + 1, false)
{
    for (std::size_t pos = 0; pos < text.size(); pos += big5::multibyteCharLength(text, pos))
        boundary_[pos] = true;
    boundary_[text.size()] = true;
}

std::size_t AnchorFinder::find(std::string_view anchor, std::size_t from)
{
    if (from > text_.size())
        return npos;
    if (anchor.empty())
        return from;
    if (anchor.size() > text_.size() - from)
        return npos;
    // Boundaries counted from `from` match those counted from the start only when
    // `from` is one of them; otherwise (malformed text) walk from `from`.
    if (!boundary_[from])
        return findByWalking(anchor, from);
    if (text_.size() - from < kIndexThreshold || anchor.size() > kMaxIndexedLength)
        return findByScanning(anchor, from);
    return findIndexed(anchor, from);
}

std::size_t AnchorFinder::findByWalking(std::string_view anchor, std::size_t from) const
{
    for (std::size_t pos = from; pos + anchor.size() <= text_.size();
         pos += big5::multibyteCharLength(text_, pos)) {
        if (text_.compare(pos, anchor.size(), anchor) == 0)
            return pos;
    }
    return npos;
}

std::size_t AnchorFinder::findByScanning(std::string_view anchor, std::size_t from) const
{
    std::size_t pos = from;
    while (pos + anchor.size() <= text_.size()) {
        const void* hit = memmem(text_.data() + pos, text_.size() - pos, anchor.data(), anchor.size());
        if (hit == nullptr)
            return npos;
        const std::size_t found = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
        if (boundary_[found])
            return found;
        pos = found + 1;
    }
    return npos;
}

std::size_t AnchorFinder::findIndexed(std::string_view anchor, std::size_t from)
{
    const LengthIndex& index = indexFor(anchor.size());
    const std::uint64_t hash = hashOf(anchor);
    for (std::size_t slot = slotFor(hash, index.mask);; slot = (slot + 1) & index.mask) {
        if (index.slotStart[slot] == index.slotStart[slot + 1])
            return npos; // empty slot: no position starts with these bytes
        if (index.slotHash[slot] != hash)
            continue;
        const auto first = index.positions.begin() + index.slotStart[slot];
        const auto last = index.positions.begin() + index.slotStart[slot + 1];
        for (auto it = std::lower_bound(first, last, static_cast<std::uint32_t>(from)); it != last; ++it) {
            if (text_.compare(*it, anchor.size(), anchor) == 0)
                return *it;
        }
        return npos;
    }
}

const AnchorFinder::LengthIndex& AnchorFinder::indexFor(std::size_t length)
{
    for (const LengthIndex& index : indexes_) {
        if (index.length == length)
            return index;
    }
    if (prefixHash_.empty()) {
        prefixHash_.resize(text_.size() + 1);
        prefixHash_[0] = 0;
        for (std::size_t pos = 0; pos < text_.size(); ++pos)
            prefixHash_[pos + 1] = prefixHash_[pos] * kHashBase + big5::byteAt(text_, pos) + 1;
        for (std::size_t pos = 0; pos < text_.size(); ++pos) {
            if (boundary_[pos])
                boundaries_.push_back(static_cast<std::uint32_t>(pos));
        }
    }

    LengthIndex index;
    index.length = length;
    const auto endOfCandidates = std::upper_bound(boundaries_.begin(), boundaries_.end(),
                                                  static_cast<std::uint32_t>(text_.size() - length));
    const std::size_t count = static_cast<std::size_t>(endOfCandidates - boundaries_.begin());
    std::size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    index.mask = slots - 1;
    index.slotHash.assign(slots, 0);
    std::vector<std::uint32_t> slotCount(slots, 0);
    std::vector<std::uint32_t> slotOf(count);
    const std::uint64_t shift = power(kHashBase, length);
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint64_t hash = prefixHash_[boundaries_[n] + length] - prefixHash_[boundaries_[n]] * shift;
        std::size_t slot = slotFor(hash, index.mask);
        while (slotCount[slot] != 0 && index.slotHash[slot] != hash)
            slot = (slot + 1) & index.mask;
        index.slotHash[slot] = hash;
        ++slotCount[slot];
        slotOf[n] = static_cast<std::uint32_t>(slot);
    }
    index.slotStart.assign(slots + 1, 0);
    for (std::size_t slot = 0; slot < slots; ++slot)
        index.slotStart[slot + 1] = index.slotStart[slot] + slotCount[slot];
    index.positions.resize(count);
    std::vector<std::uint32_t> fill(index.slotStart.begin(), index.slotStart.end() - 1);
    for (std::size_t n = 0; n < count; ++n)
        index.positions[fill[slotOf[n]]++] = boundaries_[n];
    indexes_.push_back(std::move(index));
    return indexes_.back();
}

std::uint64_t AnchorFinder::hashOf(std::string_view bytes) const
{
    std::uint64_t hash = 0;
    for (const char c : bytes)
        hash = hash * kHashBase + static_cast<unsigned char>(c) + 1;
    return hash;
}

} // namespace scoring
