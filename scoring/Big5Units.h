#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// Comparison units of a Big5 text. A byte of 0xA1 or above starts a two-byte character
// whatever the byte after it; any other byte starts a run of single-byte characters
// that ends before the next space or the next byte of 0xA1 or above.
namespace scoring::big5 {

constexpr unsigned char kUnitLead = 0xA1;
// The replacement steps and the anchor searches follow the code page's multibyte rules,
// under which every byte from 0x81 up leads a two-byte character.
constexpr unsigned char kMultibyteLead = 0x81;

inline unsigned char byteAt(std::string_view text, std::size_t pos)
{
    return static_cast<unsigned char>(text[pos]);
}

// End of the unit that starts at pos (pos < text.size()), following spaces excluded.
inline std::size_t unitEnd(std::string_view text, std::size_t pos)
{
    if (byteAt(text, pos) >= kUnitLead)
        return std::min(pos + 2, text.size());
    std::size_t end = pos + 1;
    while (end < text.size() && text[end] != ' ' && byteAt(text, end) < kUnitLead)
        ++end;
    return end;
}

// Steps over one space right after a unit, unless that space is the last byte.
inline std::size_t skipSeparator(std::string_view text, std::size_t pos)
{
    return pos + 1 < text.size() && text[pos] == ' ' ? pos + 1 : pos;
}

// Position after the unit at pos and the one space that may separate it from the next.
inline std::size_t movePast(std::string_view text, std::size_t pos)
{
    return pos >= text.size() ? pos : skipSeparator(text, unitEnd(text, pos));
}

// Length of the character at pos under the multibyte rules (a lead byte at the end
// stands alone).
inline std::size_t multibyteCharLength(std::string_view text, std::size_t pos)
{
    return byteAt(text, pos) >= kMultibyteLead && pos + 1 < text.size() ? 2 : 1;
}

} // namespace scoring::big5
