#pragma once
// Byte-level helpers for Big5 (code page 950) text. Every text operation of the exam text
// model states which byte starts a two-byte character, because the operations differ.

#include <cstddef>
#include <string_view>

namespace session::big5 {

// Byte thresholds at which a byte starts a two-byte character.
inline constexpr unsigned char kLeadFrom81 = 0x81;
inline constexpr unsigned char kLeadFromA1 = 0xA1;

inline unsigned char byteAt(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

// Character code (lead byte × 256 + trail byte) of the two bytes at i; a lead byte that ends
// the text has the trail byte 0.
inline unsigned codeAt(std::string_view text, std::size_t i)
{
    const unsigned lead = byteAt(text, i);
    const unsigned trail = i + 1 < text.size() ? byteAt(text, i + 1) : 0U;
    return lead * 256U + trail;
}

// Length in bytes of the character starting at i, never running past the end of the text.
inline std::size_t charLength(std::string_view text, std::size_t i, unsigned char leadThreshold)
{
    if (byteAt(text, i) >= leadThreshold && i + 1 < text.size())
        return 2;
    return 1;
}

} // namespace session::big5
