/*
 * Normalises text in two passes. replaceVariants first maps single characters to canonical forms,
 * which also makes every digit, minus and point two bytes wide. scanNumbers then walks the result
 * with a three-entry class history and, when it sees a digit, rewrites the minus, point or times
 * sign just before it into words; a percent sign right after a digit is rewritten too. The scan
 * also removes bytes up to 0x20 and, in exam sentences, user-defined characters. The exam and
 * answer entry points differ only in their ScanRules: lead-byte threshold, numeral set, and
 * whether X is a letter or a times sign.
 */
#include "TextNormaliser.h"

#include "Big5.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace session {

namespace {

using big5::byteAt;
using big5::codeAt;

constexpr unsigned kCircleZero = 0xA1B3; // ○
constexpr unsigned kZero = 0xB973; // 零
constexpr unsigned kMinus = 0xA1D0; // －
constexpr unsigned kPoint = 0xA144; // ．
constexpr unsigned kPercent = 0xA248; // ％
constexpr unsigned kFullWidthDigit0 = 0xA2AF; // ０
constexpr unsigned kFullWidthDigit9 = 0xA2B8; // ９
constexpr unsigned kFullWidthTimes = 0xA2E6; // Ｘ
constexpr unsigned kFullWidthTimesLower = 0xA341; // ｘ
constexpr unsigned kFirstLetter = 0xA2CF; // Ａ
constexpr unsigned kLastLetter = 0xA343; // ｚ
constexpr unsigned kFirstUserDefined = 0x8140;
constexpr unsigned kLastUserDefined = 0x8DFE;

constexpr std::string_view kNegative = "\xAD\x74"; // 負
constexpr std::string_view kDecimalPoint = "\xC2\x49"; // 點
constexpr std::string_view kPercentWords = "\xA6\xCA\xA4\xC0\xA4\xF1"; // 百分比
constexpr std::string_view kMultiply = "\xAD\xBC"; // 乘

// 零一二三四五六七八九
constexpr std::array<unsigned, 10> kCommonNumerals
    = {0xB973, 0xA440, 0xA447, 0xA454, 0xA57C, 0xA4AD, 0xA4BB, 0xA443, 0xA44B, 0xA445};
// 壹貳參肆伍陸柒捌玖
constexpr std::array<unsigned, 9> kFormalNumerals
    = {0xB3FC, 0xB64C, 0xB0D1, 0xB876, 0xA5EE, 0xB3B0, 0xAC6D, 0xAEC3, 0xA868};

// The class of an examined character, as the scan's history records it; only Digit, Minus, Times,
// Letter and Point are tested by the rules.
enum class CharClass
{
    Other,
    Digit,
    Minus,
    Times,
    Letter,
    Point,
    Percent,
    UserDefined,
};

struct ScanRules
{
    // Lowest byte taken as the start of a two-byte character during the scan.
    unsigned char leadThreshold;
    NumeralSet numerals;
    bool exam; // exam sentence (letters, user-defined characters) or typed answer (times)
};

void appendCode(std::string& out, unsigned code)
{
    // High byte first, so 0xB973 becomes the bytes B9 73.
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

// The three replacement passes shared by both normalisers: "○" to "零", ASCII digits, dash and
// point to full width, and the dot and dash variants to "．" and "－". All patterns are single
// characters, so one walk over whole characters (lead bytes from 0x81) does all three.
std::string replaceVariants(std::string_view text)
{
    std::string out;
    // Every ASCII digit, '-' and '.' doubles in size, so twice the input is the most the output
    // can need.
    out.reserve(text.size() * 2);
    std::size_t i = 0;
    while (i < text.size()) {
        // This pass always starts two-byte characters at 0x81, even for answers, whose scan uses
        // 0xA1.
        const std::size_t length = big5::charLength(text, i, big5::kLeadFrom81);
        if (length == 2) {
            const unsigned code = codeAt(text, i);
            switch (code) {
                case kCircleZero:
                    appendCode(out, kZero);
                    break;
                case 0xA3BB: // ˙
                case 0xA145: // ‧
                case 0xA14F: // ﹒
                case 0xA150: // ·
                    appendCode(out, kPoint);
                    break;
                case 0xA1DF: // ﹣
                case 0xA156: // –
                case 0xA158: // —
                    appendCode(out, kMinus);
                    break;
                default:
                    out.append(text.substr(i, 2));
                    break;
            }
        } else {
            const unsigned char b = byteAt(text, i);
            // Full-width digits are consecutive codes, so '7' maps to 0xA2AF + 7 = 0xA2B6.
            if (b >= '0' && b <= '9')
                appendCode(out, kFullWidthDigit0 + (b - '0'));
            else if (b == '-')
                appendCode(out, kMinus);
            else if (b == '.')
                appendCode(out, kPoint);
            else
                out.push_back(static_cast<char>(b));
        }
        i += length;
    }
    return out;
}

bool isDigit(unsigned code, NumeralSet numerals)
{
    if (code >= kFullWidthDigit0 && code <= kFullWidthDigit9)
        return true;
    // "零" is in the common set, so "○", which the first pass turned into "零", also counts as a
    // digit.
    if (std::find(kCommonNumerals.begin(), kCommonNumerals.end(), code) != kCommonNumerals.end())
        return true;
    return numerals == NumeralSet::CommonAndFormal
        && std::find(kFormalNumerals.begin(), kFormalNumerals.end(), code) != kFormalNumerals.end();
}

// The class-history scan: decides from the classes of the last three examined characters
// which minus, point, times and percent signs stand for words, and removes spaces.
std::string scanNumbers(std::string text, const ScanRules& rules)
{
    CharClass current = CharClass::Other;
    CharClass previous = CharClass::Other;
    CharClass beforePrevious = CharClass::Other;
    // Start and length of the last character examined and kept, which is the one a rule
    // replaces when the character after it is a digit.
    std::size_t lastStart = 0;
    std::size_t lastLength = 0;
    std::size_t i = 0;

    while (i < text.size()) {
        // The history shifts before each character is classified, so previous and beforePrevious
        // describe the one and two characters examined before it.
        beforePrevious = previous;
        previous = current;
        const unsigned char b = byteAt(text, i);

        if (b >= rules.leadThreshold && i + 1 < text.size()) {
            const unsigned code = codeAt(text, i);
            // The erase leaves i on the next character and leaves lastStart unchanged; the class
            // still enters the history, which can block the rules for the next digit.
            if (rules.exam && code >= kFirstUserDefined && code <= kLastUserDefined) {
                text.erase(i, 2);
                current = CharClass::UserDefined;
                continue;
            }
            std::size_t length = 2;
            if (isDigit(code, rules.numerals)) {
                current = CharClass::Digit;
                // In answers, any minus before a digit becomes "負". In exam sentences it does so
                // only if the character before the minus is not a digit or letter. So "－５" becomes
                // "負５", while "３－５" and "Ｂ－５" keep their dash.
                const bool minusBefore = previous == CharClass::Minus;
                if (minusBefore
                    && (!rules.exam
                        || (beforePrevious != CharClass::Digit && beforePrevious != CharClass::Letter))) {
                    // The minus is always the two-byte "－" after the first pass, and "負" is also
                    // two bytes, so i stays on the digit.
                    text.replace(lastStart, lastLength, kNegative);
                } else if (previous == CharClass::Times && beforePrevious == CharClass::Digit) {
                    // An ASCII times sign grows by one byte into "乘".
                    text.replace(lastStart, lastLength, kMultiply);
                    // The digit moved by the growth: an ASCII 'X' (1 byte) gives i − 1 + 2 = i +
                    // 1, while a full-width "Ｘ" (2 bytes) gives i − 2 + 2 = i.
                    i = i - lastLength + kMultiply.size();
                } else if (!minusBefore && beforePrevious == CharClass::Digit
                           && previous == CharClass::Point) {
                    // For example, "３．５" becomes "３點５"; both signs are two bytes, so i does not
                    // move.
                    text.replace(lastStart, lastLength, kDecimalPoint);
                }
            } else if (code == kMinus) {
                current = CharClass::Minus;
            } else if (!rules.exam && (code == kFullWidthTimes || code == kFullWidthTimesLower)) {
                current = CharClass::Times;
            } else if (rules.exam && code >= kFirstLetter && code <= kLastLetter) {
                current = CharClass::Letter;
                // Previous is overwritten too, so the character after the letter sees the letter
                // in both earlier history slots.
                previous = CharClass::Letter;
            } else if (code == kPoint) {
                current = CharClass::Point;
            } else if (code == kPercent) {
                current = CharClass::Percent;
                if (previous == CharClass::Digit) {
                    // For example, "５％" becomes "５百分比"; length takes the six bytes so that i steps
                    // past the words.
                    text.replace(i, 2, kPercentWords);
                    length = kPercentWords.size();
                }
            } else {
                current = CharClass::Other;
            }
            lastStart = i;
            lastLength = length;
            i += length;
            continue;
        }

        // A lone lead byte in the last position falls through to here and, being above 0x20, is
        // kept with class Other.
        if (b <= 0x20) {
            // Removed; the class history still moves, the current class stays.
            text.erase(i, 1);
            continue;
        }
        std::size_t length = 1;
        // In exam sentences an 'X' or 'x' is a letter; in answers it is a times sign, which is
        // rewritten only if a digit comes before it and another digit follows it.
        if (b == 'X' || b == 'x') {
            if (rules.exam) {
                current = CharClass::Letter;
                previous = CharClass::Letter;
            } else {
                current = CharClass::Times;
            }
        } else if (b == '%') {
            current = CharClass::Percent;
            if (previous == CharClass::Digit) {
                text.replace(i, 1, kPercentWords);
                length = kPercentWords.size();
            }
        } else {
            current = CharClass::Other;
        }
        lastStart = i;
        lastLength = length;
        i += length;
    }
    return text;
}

} // namespace

NumeralSet NumeralSetOf(DictationWindowKind window)
{
    // Only the large window also counts the formal numerals as digits.
    return window == DictationWindowKind::Large ? NumeralSet::CommonAndFormal : NumeralSet::Common;
}

std::string NormaliseExamSentence(std::string_view text, NumeralSet numerals)
{
    return scanNumbers(replaceVariants(text), ScanRules {big5::kLeadFrom81, numerals, true});
}

std::string NormaliseAnswer(std::string_view text)
{
    // With a threshold of 0xA1, bytes from 0x81 to 0xA0 in answers are scanned as single bytes,
    // and user-defined characters are not removed, because exam is false.
    return scanNumbers(replaceVariants(text), ScanRules {big5::kLeadFromA1, NumeralSet::Common, false});
}

} // namespace session
