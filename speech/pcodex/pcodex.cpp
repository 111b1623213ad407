#include "speech/pcodex/pcodex.h"

#include <cstdint>

namespace {

constexpr int kLeadFirst = 0x81;
constexpr int kLeadLast = 0xFE;
constexpr int kTrailsPerLead = 157; // 40-7E (63) and A1-FE (94)
constexpr int kOrdinalCount = (kLeadLast - kLeadFirst + 1) * kTrailsPerLead;

int trailIndex(int trail)
{
    if (trail >= 0x40 && trail <= 0x7E)
        return trail - 0x40;
    if (trail >= 0xA1 && trail <= 0xFE)
        return trail - 0xA1 + 63;
    return -1;
}

// Dense ordinal of a Big5 code over all lead bytes, -1 when not Big5.
int ordinal(unsigned short code)
{
    const int lead = code & 0xFF;
    const int trail = code >> 8;
    if (lead < kLeadFirst || lead > kLeadLast)
        return -1;
    const int t = trailIndex(trail);
    if (t < 0)
        return -1;
    return (lead - kLeadFirst) * kTrailsPerLead + t;
}

unsigned short codeOfOrdinal(int ord)
{
    const int lead = kLeadFirst + ord / kTrailsPerLead;
    const int t = ord % kTrailsPerLead;
    const int trail = t < 63 ? 0x40 + t : 0xA1 + t - 63;
    return static_cast<unsigned short>(lead | trail << 8);
}

enum class Field
{
    Initial,
    Medial,
    Final,
    Tone,
    Blank,
    Other
};

struct Symbol
{
    Field field;
    int value;
};

// Zhuyin symbols live in the A3 row: initials A374-A37E and A3A1-A3AA, finals A3AB-A3B7,
// medials A3B8-A3BA, tone marks A3BB (neutral), A3BC (first), A3BD-A3BF (second to fourth).
Symbol classify(unsigned char lead, unsigned char trail)
{
    if (lead == 0xA1 && trail == 0x40)
        return {Field::Blank, 0};
    if (lead != 0xA3)
        return {Field::Other, 0};
    if (trail >= 0x74 && trail <= 0x7E)
        return {Field::Initial, trail - 0x74 + 1};
    if (trail >= 0xA1 && trail <= 0xAA)
        return {Field::Initial, trail - 0xA1 + 12};
    if (trail >= 0xAB && trail <= 0xB7)
        return {Field::Final, trail - 0xAB + 1};
    if (trail >= 0xB8 && trail <= 0xBA)
        return {Field::Medial, trail - 0xB8 + 1};
    static constexpr int kTones[] = {4, 0, 1, 2, 3}; // ˙ ˉ ˊ ˇ ˋ
    if (trail >= 0xBB && trail <= 0xBF)
        return {Field::Tone, kTones[trail - 0xBB]};
    return {Field::Other, 0};
}

int fieldRank(Field f)
{
    switch (f) {
        case Field::Initial:
            return 0;
        case Field::Medial:
            return 1;
        case Field::Final:
            return 2;
        default:
            return 3;
    }
}

void putSymbol(char*& out, unsigned char trail)
{
    *out++ = static_cast<char>(0xA3);
    *out++ = static_cast<char>(trail);
}

} // namespace

extern "C" {

int _isBig5(unsigned short code)
{
    return ordinal(code) >= 0 ? 1 : 0;
}

short _b5Diff(unsigned short code, unsigned short b5From)
{
    const int a = ordinal(code);
    const int b = ordinal(b5From);
    if (a < 0 || b < 0)
        return INT16_MIN;
    const int d = a - b;
    return d <= INT16_MIN || d > INT16_MAX ? INT16_MIN : static_cast<short>(d);
}

unsigned short _b5Seek(unsigned short base, int n)
{
    const int b = ordinal(base);
    if (b < 0 || n < -kOrdinalCount || n >= kOrdinalCount)
        return 0;
    const int target = b + n;
    if (target < 0 || target >= kOrdinalCount)
        return 0;
    return codeOfOrdinal(target);
}

int _str2pcodeArr14(unsigned short* codes, const char* text, int maxCodes)
{
    if (text == nullptr)
        return -1;
    int count = 0;
    unsigned code = 0;
    int lastRank = -1; // field of the last symbol of the pending syllable, -1 = none

    auto complete = [&](unsigned tone) {
        if (lastRank < 0)
            return true;
        if ((code & 0x3FF8) != 0) { // needs an initial, medial or final
            if (count >= maxCodes || codes == nullptr)
                return false;
            codes[count++] = static_cast<unsigned short>(code | tone);
        }
        code = 0;
        lastRank = -1;
        return true;
    };

    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            if (!complete(0))
                return -1;
            ++p;
            continue;
        }
        if (p[1] == 0)
            return -1;
        const Symbol s = classify(p[0], p[1]);
        p += 2;
        switch (s.field) {
            case Field::Other:
                return -1;
            case Field::Blank:
                if (!complete(0))
                    return -1;
                break;
            case Field::Tone:
                if (lastRank < 0) // a tone mark without a syllable
                    return -1;
                if (!complete(static_cast<unsigned>(s.value)))
                    return -1;
                break;
            default: {
                const int rank = fieldRank(s.field);
                if (lastRank >= rank && !complete(0))
                    return -1;
                const unsigned v = static_cast<unsigned>(s.value);
                code |= s.field == Field::Initial ? v << 9 : s.field == Field::Medial ? v << 7 : v << 3;
                lastRank = rank;
                break;
            }
        }
    }
    return complete(0) ? count : -1;
}

int _pcode2str14(unsigned short code, char* text)
{
    if (text == nullptr)
        return 0;
    char* out = text;
    const unsigned tone = code & 7;
    const unsigned fin = (code >> 3) & 15;
    const unsigned med = (code >> 7) & 3;
    const unsigned ini = (code >> 9) & 31;
    if ((code & 0x3FF8) == 0 || tone > 4 || fin > 13 || ini > 21) {
        *out = 0;
        return 0;
    }
    if (ini != 0)
        putSymbol(out, static_cast<unsigned char>(ini <= 11 ? 0x74 + ini - 1 : 0xA1 + ini - 12));
    if (med != 0)
        putSymbol(out, static_cast<unsigned char>(0xB8 + med - 1));
    if (fin != 0)
        putSymbol(out, static_cast<unsigned char>(0xAB + fin - 1));
    static constexpr unsigned char kMarks[] = {0, 0xBD, 0xBE, 0xBF, 0xBB}; // ˊ ˇ ˋ ˙
    if (tone != 0)
        putSymbol(out, kMarks[tone]);
    *out = 0;
    return static_cast<int>(out - text);
}

} // extern "C"
