#include "scoring/Normaliser.h"

#include "scoring/Big5Units.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace scoring {

namespace {

using big5::byteAt;

constexpr std::uint16_t kFullWidthUpperA = 0xA2CF; // "Ａ"; "Ａ"…"Ｚ" are consecutive
constexpr std::uint16_t kFullWidthLowerA = 0xA2E9; // "ａ"…"ｖ" run to 0xA2FE
constexpr std::uint16_t kFullWidthLowerW = 0xA340; // "ｗ"…"ｚ" run to 0xA343
constexpr char kNegative[] = "\xAD\x74"; // 負
constexpr char kPoint[] = "\xC2\x49"; // 點

bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiLower(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}

void appendCode(std::string& out, std::uint16_t code)
{
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

// Position of a full-width lower-case letter in the alphabet, or -1.
int fullWidthLowerIndex(std::uint16_t code)
{
    if (code >= kFullWidthLowerA && code <= 0xA2FE)
        return code - kFullWidthLowerA;
    if (code >= kFullWidthLowerW && code <= 0xA343)
        return 22 + (code - kFullWidthLowerW);
    return -1;
}

// One character for another, for the digit, numeral and variant steps. Each of these
// maps a whole character to a whole character and no result is itself replaced by a
// later step, so one pass over the text gives the result of the steps run one by one.
class CharacterFolding
{
public:
    CharacterFolding()
    {
        table_.fill(0);
        static constexpr std::uint16_t numerals[]
            = {0xA1B3, 0xA440, 0xA447, 0xA454, 0xA57C, 0xA4AD, 0xA4BB, 0xA443, 0xA44B, 0xA445}; // ○一…九
        for (int digit = 0; digit < 10; ++digit) {
            digits_[digit] = numerals[digit];
            table_[0xA2AF + digit] = numerals[digit]; // ０…９
        }
        // 零壹貳參肆伍陸柒捌玖拾佰仟 → ○一二三四五六七八九十百千
        static constexpr std::uint16_t formal[][2]
            = {{0xB973, 0xA1B3}, {0xB3FC, 0xA440}, {0xB64C, 0xA447}, {0xB0D1, 0xA454}, {0xB876, 0xA57C},
               {0xA5EE, 0xA4AD}, {0xB3B0, 0xA4BB}, {0xAC6D, 0xA443}, {0xAEC3, 0xA44B}, {0xA868, 0xA445},
               {0xAC42, 0xA451}, {0xA8D5, 0xA6CA}, {0xA561, 0xA464}};
        // 台她它妳那座得再予作念畫越盡逾証沈復裏定占揹囍匣
        // → 臺他他你哪坐的在與做唸劃愈儘踰證沉覆裡訂佔背喜夾
        static constexpr std::uint16_t variants[][2]
            = {{0xA578, 0xBB4F}, {0xA66F, 0xA54C}, {0xA5A6, 0xA54C}, {0xA970, 0xA741}, {0xA8BA, 0xADFE},
               {0xAE79, 0xA7A4}, {0xB16F, 0xAABA}, {0xA641, 0xA662}, {0xA4A9, 0xBB50}, {0xA740, 0xB0B5},
               {0xA9C0, 0xB0E1}, {0xB565, 0xB9BA}, {0xB656, 0xB755}, {0xBAC9, 0xBEA8}, {0xB94F, 0xEBC6},
               {0xB5FD, 0xC3D2}, {0xA848, 0xA849}, {0xB45F, 0xC2D0}, {0xF9D8, 0xB8CC}, {0xA977, 0xAD71},
               {0xA565, 0xA6FB}, {0xB4AE, 0xAD49}, {0xF8A6, 0xB3DF}, {0xA758, 0xA7A8}};
        for (const auto& pair : formal)
            table_[pair[0]] = pair[1];
        for (const auto& pair : variants)
            table_[pair[0]] = pair[1];
    }

    std::uint16_t digit(unsigned char c) const { return digits_[c - '0']; }
    std::uint16_t character(std::uint16_t code) const { return table_[code]; }

private:
    std::array<std::uint16_t, 10> digits_ {};
    std::array<std::uint16_t, 0x10000> table_ {};
};

const CharacterFolding& characterFolding()
{
    static const CharacterFolding folding;
    return folding;
}

struct WordFolding
{
    std::string_view from;
    std::string_view to;
};

// Applied in this order; where two could start at the same character the earlier wins.
constexpr WordFolding kWordFoldings[] = {
    {"\xA4\x46\xB8\xD1", "\xC1\x41\xB8\xD1"}, // 了解 → 瞭解
    {"\xB6\xB7\xAD\x6E", "\xBB\xDD\xAD\x6E"}, // 須要 → 需要
    {"\xA8\xEE\xB3\x79", "\xBB\x73\xB3\x79"}, // 制造 → 製造
    {"\xA4\x75\xB7\x7C", "\xA4\xBD\xB7\x7C"}, // 工會 → 公會
    {"\xB3\xA1\xA5\xF7", "\xB3\xA1\xA4\xC0"}, // 部份 → 部分
    {"\xAB\x4F\xA5\xC0", "\xBD\xC8\xA9\x69"}, // 保母 → 褓姆
    {"\xB3\xC3\xAD\xD1", "\xAE\x61\xA8\xE3"}, // 傢俱 → 家具
    {"\xB9\xB3\xA4\xF9", "\xAC\xDB\xA4\xF9"}, // 像片 → 相片
    {"\xA4\xDC", "\xA4\x47\xA4\x51"}, // 廿 → 二十
    {"\xA4\xBD\xA5\xAC", "\xA4\xBD\xA7\x47"}, // 公布 → 公佈
    {"\xA9\x6E\xA9\x6E", "\xA9\x6A\xA9\x6A"}, // 姊姊 → 姐姐
    {"\xA9\x6E\xA9\x66", "\xA9\x6A\xA9\x66"}, // 姊妹 → 姐妹
};

// Whether a word of the list starts with this character; the few first characters are
// checked before any word is compared.
class WordStarts
{
public:
    WordStarts()
    {
        for (const WordFolding& word : kWordFoldings)
            starts_[byteAt(word.from, 0) << 8 | byteAt(word.from, 1)] = true;
    }
    bool contains(unsigned code) const { return starts_[code]; }

private:
    std::bitset<0x10000> starts_;
};

bool startsWord(unsigned char lead, unsigned char trail)
{
    static const WordStarts starts;
    return starts.contains(lead << 8 | trail);
}

// The word list folds into one pass: no replacement creates or breaks a match of a word
// that comes later in the list, so replacing at each character boundary with the first
// word that matches there equals running the list word by word.
std::string foldWords(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = big5::multibyteCharLength(text, pos);
        bool replaced = false;
        if (length == 2 && startsWord(byteAt(text, pos), byteAt(text, pos + 1))) {
            for (const WordFolding& word : kWordFoldings) {
                if (text.substr(pos, word.from.size()) == word.from) {
                    out.append(word.to);
                    pos += word.from.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

} // namespace

std::string foldLetters(std::string_view text)
{
    // One byte scan where 0xA1 and above lead a pair: full-width lower-case letters are
    // raised, ASCII letters become full-width upper-case ones.
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t pos = 0; pos < text.size();) {
        const unsigned char c = byteAt(text, pos);
        if (c >= big5::kUnitLead) {
            const std::size_t length = std::min<std::size_t>(2, text.size() - pos);
            const int index = length == 2
                ? fullWidthLowerIndex(static_cast<std::uint16_t>(c << 8 | byteAt(text, pos + 1)))
                : -1;
            if (index >= 0)
                appendCode(out, static_cast<std::uint16_t>(kFullWidthUpperA + index));
            else
                out.append(text.substr(pos, length));
            pos += length;
        } else if ((c >= 'A' && c <= 'Z') || isAsciiLower(c)) {
            const int index = c >= 'a' ? c - 'a' : c - 'A';
            appendCode(out, static_cast<std::uint16_t>(kFullWidthUpperA + index));
            ++pos;
        } else {
            out.push_back(static_cast<char>(c));
            ++pos;
        }
    }
    return out;
}

std::string cleanPunctuation(std::string_view text)
{
    // The cleanup is defined as an in-place scan that deletes and inserts; it only ever
    // looks back at bytes already kept and ahead at bytes not yet examined, so it runs
    // as a copy: `out` is the text before the scan index, text[in..] the text after it.
    std::string out;
    out.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t in = 0;
    while (in < size) {
        unsigned char c = byteAt(text, in);
        const bool last = in + 1 == size;
        if (c >= big5::kUnitLead) {
            const unsigned code = c << 8 | (last ? 0u : byteAt(text, in + 1));
            const std::size_t length = last ? 1 : 2;
            // Full-width space, punctuation and symbols go; "○" stays.
            if (!(code >= 0xA140 && code <= 0xA2AE && code != 0xA1B3))
                out.append(text.substr(in, length));
            in += length;
            continue;
        }
        // Punctuation that becomes a space is examined again under the space rule.
        if (c < 0x20) {
            c = ' ';
        } else if (c == '.') {
            if (out.empty() || last) {
                ++in;
                continue;
            }
            if (isAsciiDigit(byteAt(out, out.size() - 1)) && isAsciiDigit(byteAt(text, in + 1))) {
                out.append(kPoint);
                ++in;
                continue;
            }
            c = ' ';
        } else if (c == '-') {
            if (!last && isAsciiDigit(byteAt(text, in + 1))
                && (out.empty() || !isAsciiDigit(byteAt(out, out.size() - 1)))) {
                out.append(kNegative);
                ++in;
                continue;
            }
            c = ' ';
        } else if (c != ' ' && !isAsciiDigit(c) && !(c >= 'A' && c <= 'Z') && !isAsciiLower(c) && c < 0x7F) {
            c = ' ';
        }

        if (c == ' ') {
            bool keep = false;
            if (out.empty() || last)
                keep = false;
            else if (out.size() == 1)
                keep = true;
            else {
                const unsigned char before = byteAt(out, out.size() - 1);
                keep = (isAsciiDigit(before) || isAsciiLower(before))
                    && byteAt(out, out.size() - 2) < big5::kUnitLead;
            }
            if (keep)
                out.push_back(' ');
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++in;
    }
    return out;
}

std::string foldDigitsAndVariants(std::string_view text)
{
    const CharacterFolding& folding = characterFolding();
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = big5::multibyteCharLength(text, pos);
        const unsigned char c = byteAt(text, pos);
        std::uint16_t replacement = 0;
        if (length == 2)
            replacement = folding.character(static_cast<std::uint16_t>(c << 8 | byteAt(text, pos + 1)));
        else if (isAsciiDigit(c))
            replacement = folding.digit(c);
        if (replacement != 0)
            appendCode(out, replacement);
        else
            out.append(text.substr(pos, length));
        pos += length;
    }
    return foldWords(out);
}

std::string normaliseForComparison(std::string_view text)
{
    return foldDigitsAndVariants(cleanPunctuation(foldLetters(text)));
}

std::string normaliseForCount(std::string_view text)
{
    return cleanPunctuation(foldLetters(text));
}

} // namespace scoring
