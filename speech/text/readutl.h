#pragma once
// Number reading and annotation helpers of the sentence preprocessing, on Big5 bytes:
// numeral words for digit strings (2005 -> 二千零五), the reading of 2 as 兩, the
// copying of inline annotations and the conversion of zhuyin text to phonetic codes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

// Numeral characters: 0-9 are the digits 零…九, 10-12 the units 十 百 千, then the group
// units, full-width digits, 兩, points, the formal numerals and ○.
extern const std::string_view chNum;
// Group units: the first six name 10^4, 10^8, 10^12, 10^16, 10^20, 10^24.
extern const std::string_view chUnit;
// Units after which a leading 二 is read 兩.
extern const std::string_view chUnit2;
// Full-width capitals Ａ…Ｚ.
extern const std::string_view EngChar;

// The digits a numeral word can name with the units up to 紫 (seven groups of four).
constexpr std::size_t MaxNumeralDigits = 28;

// The numeral word (Big5) of a group of up to four digits: 1005 -> 一千零五, 1000 -> 一千,
// 10 -> 一十. Digits past the fourth are ignored.
std::string getChiNumUnder9999(std::string_view digits);

// Appends the numeral word of a digit string to out: an optional sign (+ 正, - 負),
// the integer part in groups of four with 萬 億 兆 京 垓 紫 (commas ignored), then after a
// "." the word 點 and each further digit on its own. An integer part of more than
// MaxNumeralDigits digits is read digit by digit, as no unit names it.
void getChiNum(std::string& out, std::string_view digits);

// Says 兩 for 二 (or 貳) before 百 千 佰 仟, and at the start of a word before a group unit.
void AdjustChiNum2(std::string& word);

// Copies the annotation in source that starts at offset up to the first byte of stops
// (or the end) into target, two-byte characters whole, trailing blanks removed, and
// moves offset to the stop byte. Returns the length copied, or -1 (target cleared) when
// the annotation is longer than maxLen bytes; offset still moves past it.
int getSubStr(std::string& target, std::string_view source, std::size_t& offset, std::string_view stops,
              std::size_t maxLen);

// Phonetic codes of a zhuyin text (initials, medials, finals and tone marks in Big5); a
// syllable ends at a tone mark, a blank, 　, the end, or a symbol of the same or an
// earlier field. Only syllables with an initial, medial or final give a code.
std::vector<std::uint16_t> getPcode(std::string_view zhuyin);

// Big5 helpers shared by the preprocessing.
constexpr bool isLeadByte(unsigned char b)
{
    return b >= 0x81;
}
constexpr std::uint16_t big5Code(unsigned char lead, unsigned char trail)
{
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

} // namespace speech
