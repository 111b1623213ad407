#pragma once

#include <cstdint>

// Fields of the 14-bit phonetic code: tone (bits 0–2), final (3–6), medial (7–8),
// initial (9–13). Initial 23 marks a symbol (a pause mark).
namespace phoneticCode {

inline constexpr int toneFirst = 0;
inline constexpr int toneSecond = 1;
inline constexpr int toneThird = 2;
inline constexpr int toneFourth = 3;
inline constexpr int toneNeutral = 4;

inline constexpr uint16_t symbolPause = 0x2E00;

constexpr uint16_t code(int initial, int medial, int final, int tone)
{
    return static_cast<uint16_t>(initial << 9 | medial << 7 | final << 3 | tone);
}
constexpr int tone(uint16_t pcode)
{
    return pcode & 7;
}
constexpr uint16_t withTone(uint16_t pcode, int t)
{
    return static_cast<uint16_t>((pcode & ~7u) | (t & 7));
}
// A syllable (not empty, not a symbol).
constexpr bool isSyllable(uint16_t pcode)
{
    return pcode != 0 && (pcode & 0x3FFF) < symbolPause;
}
constexpr bool isSymbol(uint16_t pcode)
{
    return (pcode & 0x3FFF) >= symbolPause;
}

} // namespace phoneticCode
