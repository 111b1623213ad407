/*
 * Converts ASCII digit strings into Big5 numeral words, rewrites 二 as 兩 where the unit after it
 * calls for that, copies inline annotation text, and packs zhuyin into phonetic codes. getChiNum
 * splits the integer part into four-digit groups, words each group with getChiNumUnder9999 and
 * joins them with group units from chUnit. AdjustChiNum2 then works on the finished word. The
 * numeral, unit and group lookups all index the tables at two bytes per character, so the tables
 * must keep that layout. getSubStr and getPcode use the header's lead-byte test, so a lead byte
 * and its trail byte stay together.
 */
#include "speech/text/readutl.h"

#include <algorithm>

namespace speech {

// 零一二三四五六七八九十百千萬億兆京垓紫點０１２３４５６７８９兩‧．壹貳參肆伍陸柒捌玖拾佰仟○
const std::string_view chNum
    = "\xb9\x73\xa4\x40\xa4\x47\xa4\x54\xa5\x7c\xa4\xad\xa4\xbb\xa4\x43\xa4\x4b\xa4\x45"
      "\xa4\x51\xa6\xca\xa4\x64\xb8\x55\xbb\xf5\xa5\xfc\xa8\xca\xab\xb2\xb5\xb5\xc2\x49"
      "\xa2\xaf\xa2\xb0\xa2\xb1\xa2\xb2\xa2\xb3\xa2\xb4\xa2\xb5\xa2\xb6\xa2\xb7\xa2\xb8"
      "\xa8\xe2\xa1\x45\xa1\x44\xb3\xfc\xb6\x4c\xb0\xd1\xb8\x76\xa5\xee\xb3\xb0\xac\x6d"
      "\xae\xc3\xa8\x68\xac\x42\xa8\xd5\xa5\x61\xa1\xb3";
// 萬億兆京垓紫點‧．千仟
const std::string_view chUnit
    = "\xb8\x55\xbb\xf5\xa5\xfc\xa8\xca\xab\xb2\xb5\xb5\xc2\x49\xa1\x45\xa1\x44\xa4\x64\xa5\x61";
// 萬億兆京垓紫
const std::string_view chUnit2 = "\xb8\x55\xbb\xf5\xa5\xfc\xa8\xca\xab\xb2\xb5\xb5";
// ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ
const std::string_view EngChar
    = "\xa2\xcf\xa2\xd0\xa2\xd1\xa2\xd2\xa2\xd3\xa2\xd4\xa2\xd5\xa2\xd6\xa2\xd7\xa2\xd8"
      "\xa2\xd9\xa2\xda\xa2\xdb\xa2\xdc\xa2\xdd\xa2\xde\xa2\xdf\xa2\xe0\xa2\xe1\xa2\xe2"
      "\xa2\xe3\xa2\xe4\xa2\xe5\xa2\xe6\xa2\xe7\xa2\xe8";

namespace {

constexpr std::string_view kZero = "\xb9\x73"; // 零
constexpr std::string_view kOneTen = "\xa4\x40\xa4\x51"; // 一十
constexpr std::string_view kPoint = "\xc2\x49"; // 點
constexpr std::string_view kPositive = "\xa5\xbf"; // 正
constexpr std::string_view kNegative = "\xad\x74"; // 負
constexpr std::string_view kTwo = "\xa4\x47"; // 二
constexpr std::string_view kTwoFormal = "\xb6\x4c"; // 貳
constexpr std::string_view kLiang = "\xa8\xe2"; // 兩
// 百 千 佰 仟: place units before which 二 is read 兩.
constexpr std::string_view kPlaceUnits[] = {"\xa6\xca", "\xa4\x64", "\xa8\xd5", "\xa5\x61"};

// Digit d is the character at bytes 2d and 2d+1 of chNum, so 0..9 give 零…九; every caller passes a
// value already checked to be a digit.
std::string_view numeral(int digit)
{
    return chNum.substr(static_cast<std::size_t>(digit) * 2, 2);
}
// Places 1, 2 and 3 pick chNum characters 10, 11 and 12, the units 十 百 千.
std::string_view placeUnit(int place)
{
    return chNum.substr(static_cast<std::size_t>(9 + place) * 2, 2);
}
// groupsAfter counts the four-digit groups that follow, so 1 gives the first chUnit character 萬
// and 2 gives 億. It must be at least 1, and getChiNum only calls this with after > 0.
std::string_view groupUnit(std::size_t groupsAfter)
{
    return chUnit.substr((groupsAfter - 1) * 2, 2);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Example 1005: 五 is pushed first, then the two zeros are counted, then 一 with 千 and a single 零
// before them. Reversed, the pieces read 一千零五.
std::string getChiNumUnder9999(std::string_view digits)
{
    digits = digits.substr(0, 4);
    // Built from the ones digit upwards as two-byte pieces, then put in reading order.
    std::vector<std::string_view> pieces;
    int zeros = 0;
    bool nonZeroBelow = false;
    const int count = static_cast<int>(digits.size());
    for (int i = count - 1; i >= 0; --i) {
        const int place = count - 1 - i;
        const int d = digits[static_cast<std::size_t>(i)] - '0';
        // Any byte outside '1'..'9', including '0' and non-digits, counts as a zero.
        if (d <= 0 || d > 9) {
            ++zeros;
            continue;
        }
        // A run of zeros gives one 零, and only when a non-zero digit lies below it. The trailing
        // zeros of 1000 add nothing, while the two inner zeros of 1005 add one 零.
        if (zeros > 0 && nonZeroBelow)
            pieces.push_back(kZero);
        zeros = 0;
        if (place > 0)
            pieces.push_back(placeUnit(place));
        pieces.push_back(numeral(d));
        nonZeroBelow = true;
    }
    std::string word;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        word += *it;
    return word;
}

void getChiNum(std::string& out, std::string_view digits)
{
    std::size_t i = 0;
    if (i < digits.size() && digits[i] == '+') {
        out += kPositive;
        ++i;
    } else if (i < digits.size() && digits[i] == '-') {
        out += kNegative;
        ++i;
    }
    // Leading zeros are skipped so the groups start at the first significant digit. Their count
    // matters only when nothing else is written, as for "0" or "000", which give one 零.
    std::size_t leadingZeros = 0;
    while (i < digits.size() && digits[i] == '0') {
        ++leadingZeros;
        ++i;
    }
    std::string integer;
    // Non-digits before the point, such as commas, are dropped, so "1,234" is read as 1234.
    for (; i < digits.size() && digits[i] != '.'; ++i)
        if (isDigit(digits[i]))
            integer += digits[i];

    bool produced = false;
    if (integer.size() > MaxNumeralDigits) {
        for (char c : integer)
            out += numeral(c - '0');
        produced = true;
    } else if (!integer.empty()) {
        // Example "123456": 2 groups, the first 2 digits long. "12" gives 一十二, cut to 十二, followed
        // by 萬; "3456" gives 三千四百五十六.
        const std::size_t groups = (integer.size() + 3) / 4;
        std::size_t first = integer.size() % 4;
        if (first == 0)
            first = 4;
        std::size_t start = 0;
        for (std::size_t g = 0; g < groups; ++g) {
            const std::size_t len = g == 0 ? first : 4;
            const std::string_view group = std::string_view(integer).substr(start, len);
            start += len;
            std::string word = getChiNumUnder9999(group);
            // A later group that starts with 0 gets a leading 零, so "10005" gives 一萬零五. An
            // all-zero group gives an empty word and writes no unit, so "100000000" gives 一億.
            if (g > 0 && group[0] == '0' && !word.empty())
                word.insert(0, kZero);
            // Only the first group drops 一 from 一十: 10 gives 十 and 110000 gives 十一萬.
            if (g == 0 && word.starts_with(kOneTen))
                word.erase(0, 2);
            out += word;
            produced = produced || !word.empty();
            const std::size_t after = groups - 1 - g;
            if (after > 0 && !word.empty())
                out += groupUnit(after);
        }
    }
    // produced is false only when no group wrote anything. The leading-zero count then decides
    // whether 零 is said; ".5" gives just 點五.
    if (!produced && leadingZeros > 0)
        out += kZero;

    if (i < digits.size() && digits[i] == '.') {
        out += kPoint;
        for (++i; i < digits.size(); ++i)
            if (isDigit(digits[i]))
                out += numeral(digits[i] - '0');
    }
}

void AdjustChiNum2(std::string& word)
{
    const auto isTwo = [&](std::size_t at) {
        const std::string_view c = std::string_view(word).substr(at, 2);
        return c == kTwo || c == kTwoFormal;
    };
    // Steps two bytes at a time, which assumes a word made only of two-byte characters, as
    // getChiNum produces. The bound at+4 makes sure a character follows. 二千 becomes 兩千, while 二十
    // is unchanged.
    for (std::size_t at = 0; at + 4 <= word.size(); at += 2) {
        if (!isTwo(at))
            continue;
        const std::string_view next = std::string_view(word).substr(at + 2, 2);
        if (std::find(std::begin(kPlaceUnits), std::end(kPlaceUnits), next) != std::end(kPlaceUnits))
            word.replace(at, 2, kLiang);
    }
    // Group units count only at the start of the word: 二萬 becomes 兩萬, but 十二萬 keeps 二.
    if (word.size() >= 4 && isTwo(0)) {
        const std::string_view next = std::string_view(word).substr(2, 2);
        for (std::size_t u = 0; u < chUnit2.size(); u += 2)
            if (chUnit2.substr(u, 2) == next)
                word.replace(0, 2, kLiang);
    }
}

int getSubStr(std::string& target, std::string_view source, std::size_t& offset, std::string_view stops,
              std::size_t maxLen)
{
    target.clear();
    std::size_t i = offset;
    while (i < source.size()) {
        const auto b = static_cast<unsigned char>(source[i]);
        // Stop bytes are compared only with the first byte of each character, because a two-byte
        // character is appended and skipped whole.
        if (stops.find(source[i]) != std::string_view::npos)
            break;
        const std::size_t width = isLeadByte(b) && i + 1 < source.size() ? 2 : 1;
        target.append(source.substr(i, width));
        i += width;
    }
    // offset is set before the trailing blanks are trimmed, so it stays on the stop byte even when
    // the copy is shortened or rejected.
    offset = i;
    while (!target.empty() && target.back() == ' ')
        target.pop_back();
    if (target.size() > maxLen) {
        target.clear();
        return -1;
    }
    return static_cast<int>(target.size());
}

// Each code packs initial << 9, medial << 7 (2 bits, values 1..3), final << 3 (4 bits, values
// 1..13) and a 3-bit tone. For example, initial 1, no medial, final 1 and tone 1 give 512 + 8 + 1
// = 521.
std::vector<std::uint16_t> getPcode(std::string_view zhuyin)
{
    enum Field
    {
        None = 0,
        Initial = 1,
        Medial = 2,
        Final = 3
    };
    std::vector<std::uint16_t> codes;
    int initial = 0, medial = 0, final = 0;
    Field last = None;
    bool pending = false;
    // A tone mark alone, with no symbol pending, gives no code; every completion resets all
    // fields.
    const auto complete = [&](int tone) {
        if (pending && (initial || medial || final))
            codes.push_back(static_cast<std::uint16_t>(initial << 9 | medial << 7 | final << 3 | tone));
        initial = medial = final = 0;
        last = None;
        pending = false;
    };
    const auto put = [&](Field field, int value) {
        // Fields must come in the order initial, medial, final. A symbol of the same or an earlier
        // field closes the pending syllable with tone 0, so two initials in a row give two codes.
        if (pending && field <= last)
            complete(0);
        (field == Initial ? initial : field == Medial ? medial : final) = value;
        last = field;
        pending = true;
    };
    std::size_t i = 0;
    while (i < zhuyin.size()) {
        const auto lead = static_cast<unsigned char>(zhuyin[i]);
        if (!isLeadByte(lead) || i + 1 >= zhuyin.size()) {
            complete(0); // a blank or any other single byte ends a syllable
            ++i;
            continue;
        }
        const std::uint16_t code = big5Code(lead, static_cast<unsigned char>(zhuyin[i + 1]));
        i += 2;
        // Initials are numbered 1..21 across the two ranges, finals 1..13 and medials 1..3. Code
        // 0xA3BB ends a syllable with tone 4, and 0xA3BC..0xA3BF end one with tones 0..3.
        if (code >= 0xA374 && code <= 0xA37E) // ㄅ…ㄏ; the row continues after the trail-byte gap
            put(Initial, code - 0xA374 + 1);
        else if (code >= 0xA3A1 && code <= 0xA3AA) // ㄐ…ㄙ
            put(Initial, code - 0xA3A1 + 12);
        else if (code >= 0xA3AB && code <= 0xA3B7)
            put(Final, code - 0xA3AB + 1);
        else if (code >= 0xA3B8 && code <= 0xA3BA)
            put(Medial, code - 0xA3B8 + 1);
        else if (code == 0xA3BB)
            complete(4);
        else if (code >= 0xA3BC && code <= 0xA3BF)
            complete(code - 0xA3BC);
        else
            complete(0); // 　 or any other character ends a syllable
    }
    complete(0);
    return codes;
}

} // namespace speech
