#pragma once

#include <cstdint>

// Output records of the phonetic conversion, one per syllable. The layout is packed and
// fixed (15 bytes a unit) because the speech queue stores the units as they are.
#pragma pack(push, 1)

// One change of a tone attribute: value × num / den + inc. Identity: 1, 1, 0.
struct attrModifier
{
    uint8_t num : 4;
    uint8_t den : 4;
    int8_t inc;
};

// Three attribute records of a syllable. For a pause unit, attr[1].num is the pause length
// in units of 100 ms.
struct toneModifier
{
    attrModifier attr[3];
};

struct voiceUnit
{
    uint16_t pcode : 14; // phonetic code, 0 = none
    uint16_t cut : 2; // grouping: 0 none, 2 first of a group, 3 inner, 1 last
    char custom[6]; // custom sound name, NUL-terminated
    toneModifier tone;
    uint8_t semantic; // semantic category of the word that produced the unit
};

#pragma pack(pop)

static_assert(sizeof(attrModifier) == 2);
static_assert(sizeof(toneModifier) == 6);
static_assert(sizeof(voiceUnit) == 15);

namespace voiceCut {
inline constexpr uint16_t none = 0;
inline constexpr uint16_t last = 1;
inline constexpr uint16_t first = 2;
inline constexpr uint16_t inner = 3;
} // namespace voiceCut

inline constexpr toneModifier identityTone()
{
    return toneModifier {{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}};
}

// A unit for a phonetic code with the identity tone records and nothing else set.
inline voiceUnit makeVoiceUnit(uint16_t code = 0)
{
    voiceUnit unit {};
    unit.pcode = code & 0x3FFFu;
    unit.tone = identityTone();
    return unit;
}
