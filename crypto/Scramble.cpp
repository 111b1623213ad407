/*
 * Turns a UTF-16 text into groups of base-32 digits and back. encode reverses the text, mirrors
 * the bits of each unit, XORs the first unit with kKeyUnit and chains each later unit with the one
 * before it. It then appends the key unit and writes every unit as four digits. decode reads the
 * groups, takes the last one as the key, undoes the chain and then the mirror and the reversal.
 */
#include "crypto/Scramble.h"

#include <algorithm>
#include <vector>

namespace crypto {
namespace {

// When there is no NUL, find returns npos, and min keeps the whole view.
std::u16string_view upToNul(std::u16string_view text)
{
    return text.substr(0, std::min(text.find(u'\0'), text.size()));
}

// Bit b moves to bit 15 - b.
std::uint16_t mirror(std::uint16_t unit)
{
    // Example: 0x0041 has bits 0 and 6 set, so the result has bits 15 and 9 set, giving 0x8200.
    std::uint16_t result = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (unit & (1u << bit))
            result |= static_cast<std::uint16_t>(1u << (15 - bit));
    }
    return result;
}

char16_t digit(unsigned value)
{
    return static_cast<char16_t>(value < 10 ? u'0' + value : u'a' + (value - 10));
}

unsigned digitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 0;
}

} // namespace

std::u16string encode(std::u16string_view plain)
{
    plain = upToNul(plain);
    const std::size_t n = plain.size();
    std::vector<std::uint16_t> units(n + 1);
    for (std::size_t k = 0; k < n; ++k)
        units[k] = mirror(plain[n - 1 - k]);
    if (n > 0)
        units[0] ^= kKeyUnit;
    // After this loop each unit is the XOR of all the units before it. Example: for "A", units[0]
    // is 0x8200 ^ kKeyUnit and units[1] is the key.
    for (std::size_t k = 1; k < n; ++k)
        units[k] ^= units[k - 1];
    units[n] = kKeyUnit;

    std::u16string secret;
    secret.reserve(4 * (n + 1));
    for (const std::uint16_t unit : units) {
        // The top digit holds one bit, 0 or 1, and the other three hold five bits each, so 1+5+5+5
        // covers all 16 bits.
        secret += digit(unit >> 15);
        secret += digit((unit >> 10) & 0x1F);
        secret += digit((unit >> 5) & 0x1F);
        secret += digit(unit & 0x1F);
    }
    return secret;
}

std::optional<std::u16string> decode(std::u16string_view secret)
{
    secret = upToNul(secret);
    const std::size_t m = secret.size() / 4;
    if (m == 0)
        return std::nullopt;
    std::vector<std::uint16_t> units(m);
    for (std::size_t i = 0; i < m; ++i) {
        const char16_t* group = secret.data() + 4 * i;
        // Each shift uses the same weight as the matching digit in encode; value & 0xFFFF keeps
        // only the unit's 16 bits.
        const unsigned value = (digitValue(group[0]) << 15) + (digitValue(group[1]) << 10)
            + (digitValue(group[2]) << 5) + digitValue(group[3]);
        units[i] = static_cast<std::uint16_t>(value & 0xFFFF);
    }
    // A single group is only the key unit, which is what encode gives for an empty text.
    if (m == 1)
        return std::u16string();
    // The key is taken from the text itself.
    const std::uint16_t key = units[m - 1];
    // This undoes the chain from the top down. Each unit XORs in the earlier unit, which is still
    // chained, and that matches what encode did.
    for (std::size_t j = m - 2; j >= 1; --j)
        units[j] ^= units[j - 1];
    units[0] ^= key;

    std::u16string plain;
    plain.reserve(m - 1);
    for (std::size_t k = 0; k < m - 1; ++k) {
        const std::uint16_t unit = mirror(units[m - 2 - k]);
        // encode never stores a NUL because it cuts its input at the first one. A zero here
        // therefore ends the text.
        if (unit == 0)
            break;
        plain += static_cast<char16_t>(unit);
    }
    return plain;
}

} // namespace crypto
