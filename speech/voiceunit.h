#pragma once
// The engine's output record: one syllable (or pause mark) of a converted chunk, as the
// conversion produces it and the wave output consumes it. Packed, 15 bytes.

#include <cstdint>

#pragma pack(push, 1)

// A scaling of one prosodic attribute: value * num / den + inc. The identity is 1, 1, 0.
struct attrModifier
{
    std::uint8_t num : 4;
    std::uint8_t den : 4;
    std::int8_t inc;
};

struct toneModifier
{
    attrModifier rec[3];
};

struct voiceUnit
{
    std::uint16_t pcode : 14; // phonetic code; 0 = none yet
    std::uint16_t cut : 2; // grouping: 0 none, 2 first of a group, 3 inner, 1 last
    char custom[6]; // custom sound name, NUL-terminated
    toneModifier tone;
    std::uint8_t semantic; // semantic category of the word that produced the unit
};

#pragma pack(pop)

static_assert(sizeof(attrModifier) == 2);
static_assert(sizeof(voiceUnit) == 15);

namespace speech {

// Grouping marks kept in voiceUnit::cut.
enum Cut : std::uint8_t
{
    CutNone = 0,
    CutLast = 1,
    CutFirst = 2,
    CutInner = 3
};

// Codes at or above this value are pause marks, not syllables.
constexpr std::uint16_t SymbolCodeBase = 0x2E00;

// Tone field (bits 0-2) of a phonetic code: 2 is the third tone.
constexpr std::uint16_t toneOf(std::uint16_t code)
{
    return code & 7u;
}

// A unit with the identity tone records and nothing else set.
inline voiceUnit makeVoiceUnit(std::uint16_t code = 0)
{
    voiceUnit u {};
    u.pcode = code & 0x3FFFu;
    for (auto& r : u.tone.rec) {
        r.num = 1;
        r.den = 1;
        r.inc = 0;
    }
    return u;
}

} // namespace speech
