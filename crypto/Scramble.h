#pragma once
// The reversible text scrambling of the Encryption server: a text of n UTF-16 code units
// becomes 4 × (n + 1) base-32 digits ('0'–'9', 'a'–'v') and back. Not a cipher.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crypto {

// The fixed key unit; the last group of every encoded text.
constexpr std::uint16_t kKeyUnit = 0x09B4;

// Encoded form of `plain`, read up to its first NUL unit.
std::u16string encode(std::u16string_view plain);
// Text of an encoded form, read up to its first NUL unit; 1 to 3 trailing characters are
// ignored, upper-case digits accepted, other characters count as 0. No value (a null
// string) when fewer than four characters are given.
std::optional<std::u16string> decode(std::u16string_view secret);

} // namespace crypto
