#include "scoring/AnchorFinder.h"

#include "scoring/Big5Units.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace scoring {

namespace {

// Remainders shorter than this are scanned; building an index would cost more.
constexpr std::size_t kIndexThreshold = 256;
// Longer anchors (long runs of single-byte characters) are scanned.
constexpr std::size_t kMaxIndexedLength = 64;
constexpr std::size_t kRingSize = 128; // more than kMaxIndexedLength
constexpr unsigned kRadixBits = 8;
constexpr std::uint64_t kHashBase = 0x9E3779B97F4A7C15ull | 1; // odd, so no byte is lost

std::uint64_t power(std::uint64_t base, std::size_t exponent)
{
    std::uint64_t result = 1;
    while (exponent-- > 0)
        result *= base;
    return result;
}

// The upper half of the polynomial hash, the better mixed one, is the sort key.
std::uint64_t hashKey(std::string_view bytes)
{
    std::uint64_t hash = 0;
    for (const char c : bytes)
        hash = hash * kHashBase + static_cast<unsigned char>(c) + 1;
    return hash >> 32;
}

} // namespace

AnchorFinder::AnchorFinder(std::string_view text)
    : text_(text)
    , boundary_(text.size() + 1, 0)
{
    for (std::size_t pos = 0; pos < text.size(); pos += big5::multibyteCharLength(text, pos))
        boundary_[pos] = 1;
    boundary_[text.size()] = 1;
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
    const std::uint64_t key = hashKey(anchor);
    auto it = std::lower_bound(index.entries.begin(), index.entries.end(), key << 32 | from);
    for (; it != index.entries.end() && *it >> 32 == key; ++it) {
        const std::size_t pos = static_cast<std::uint32_t>(*it);
        if (text_.compare(pos, anchor.size(), anchor) == 0)
            return pos;
    }
    return npos;
}

const AnchorFinder::LengthIndex& AnchorFinder::indexFor(std::size_t length)
{
    for (const LengthIndex& index : indexes_) {
        if (index.length == length)
            return index;
    }

    // One sweep keeps the hash of every prefix of the text; the hash of the `length`
    // bytes at r follows from the prefix hashes at r and r + length, and the few still
    // needed are kept in a ring.
    LengthIndex index;
    index.length = length;
    index.entries.reserve(text_.size() / 2 + 1);
    const std::uint64_t shift = power(kHashBase, length);
    std::array<std::uint64_t, kRingSize> ring {};
    std::uint64_t prefix = 0;
    for (std::size_t pos = 0;; ++pos) {
        ring[pos % kRingSize] = prefix;
        if (pos >= length && boundary_[pos - length]) {
            const std::uint64_t hash = prefix - ring[(pos - length) % kRingSize] * shift;
            index.entries.push_back((hash >> 32) << 32 | (pos - length));
        }
        if (pos == text_.size())
            break;
        prefix = prefix * kHashBase + big5::byteAt(text_, pos) + 1;
    }

    // Stable radix sort on the hash half; positions were added in ascending order.
    sortScratch_.resize(index.entries.size());
    for (unsigned shiftBits = 32; shiftBits < 64; shiftBits += kRadixBits) {
        std::array<std::uint32_t, (1u << kRadixBits) + 1> counts {};
        const auto digit = [shiftBits](std::uint64_t entry) {
            return static_cast<std::size_t>(entry >> shiftBits) & ((1u << kRadixBits) - 1);
        };
        for (const std::uint64_t entry : index.entries)
            ++counts[digit(entry) + 1];
        for (std::size_t d = 1; d < counts.size(); ++d)
            counts[d] += counts[d - 1];
        for (const std::uint64_t entry : index.entries)
            sortScratch_[counts[digit(entry)]++] = entry;
        index.entries.swap(sortScratch_);
    }
    indexes_.push_back(std::move(index));
    return indexes_.back();
}

} // namespace scoring
