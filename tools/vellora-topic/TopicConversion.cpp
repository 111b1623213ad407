/*
 * Converts UTF-8 topic source into code page 950 bytes and collects every character that cannot be
 * carried over. ConvertUtf8Topic walks the input one character at a time, using Utf8CharLength to
 * validate each sequence, turning line ends into CR LF and handing each multi-byte character to
 * platform::utf8ToCp950. codePointLabel only formats the U+ number for problem messages. Line and
 * column are counted alongside, so each problem points into the source.
 */
#include "TopicConversion.h"

#include "platform/Cp950.h"

#include <cstdio>

namespace topictool {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Builds the value from the payload bits of each byte. For example, the two bytes C3 A9 give (0x03
// << 6) | 0x29 = 0xE9, so the label is "U+00E9". Lengths of 4 or more all take the four-byte case.
std::string codePointLabel(std::string_view character)
{
    // Decodes the (valid) UTF-8 character for its U+ number.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    unsigned long value = 0;
    switch (character.size()) {
        case 1:
            value = b(0);
            break;
        case 2:
            value = ((b(0) & 0x1FUL) << 6) | (b(1) & 0x3FUL);
            break;
        case 3:
            value = ((b(0) & 0x0FUL) << 12) | ((b(1) & 0x3FUL) << 6) | (b(2) & 0x3FUL);
            break;
        default:
            value = ((b(0) & 0x07UL) << 18) | ((b(1) & 0x3FUL) << 12) | ((b(2) & 0x3FUL) << 6)
                | (b(3) & 0x3FUL);
            break;
    }
    char label[16];
    std::snprintf(label, sizeof label, "U+%04lX", value);
    return label;
}

} // namespace

// Checks the lead byte's range and the allowed range of the first continuation byte, then requires
// every later byte to be 0x80–0xBF. Leads C0, C1 and F5–FF, and stray continuation bytes, fall in
// no branch and give 0. E0 9F 80 fails because 0x9F is below the raised bound 0xA0, while E0 A0 80
// gives 3. i must be below text.size().
std::size_t Utf8CharLength(std::string_view text, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = at(i);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0)
            low = 0xA0; // no overlong forms
        if (first == 0xED)
            high = 0x9F; // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0)
            low = 0x90;
        if (first == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    }
    return length;
}

ConversionResult ConvertUtf8Topic(std::string_view utf8)
{
    ConversionResult result;
    if (utf8.starts_with(kByteOrderMark))
        utf8.remove_prefix(kByteOrderMark.size());

    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t length = Utf8CharLength(utf8, i);
        // An invalid byte is reported and skipped on its own, so the next byte is tried as a new
        // character start. Each such byte takes one column.
        if (length == 0) {
            char reason[48];
            std::snprintf(reason, sizeof reason, "invalid UTF-8 byte 0x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(utf8[i])));
            result.problems.push_back({line, column, {}, reason});
            ++i;
            ++column;
            continue;
        }
        const std::string_view character = utf8.substr(i, length);
        i += length;
        if (character == "\n") {
            // A line end becomes CR LF, whether or not the source had the CR.
            if (result.big5.empty() || result.big5.back() != '\r')
                result.big5.push_back('\r');
            // A source CR was already appended as a one-byte character, so the check above keeps
            // "\r\n" from becoming "\r\r\n". A lone CR passes through unchanged.
            result.big5.push_back('\n');
            ++line;
            column = 1;
            continue;
        }
        if (character == std::string_view("\0", 1)) {
            result.problems.push_back({line, column, {}, "NUL character (the program drops text after it)"});
        } else if (length == 1) {
            result.big5.append(character);
        } else {
            const std::string converted = platform::utf8ToCp950(character);
            if (converted == "?")
                result.problems.push_back({line, column, std::string(character),
                                           codePointLabel(character) + " is not in code page 950"});
            else
                result.big5.append(converted);
        }
        ++column;
    }
    // Emptying the output on any problem keeps callers from getting partial bytes.
    if (!result.problems.empty())
        result.big5.clear();
    return result;
}

} // namespace topictool
