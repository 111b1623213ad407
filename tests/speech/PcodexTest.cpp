#include "speech/pcodex/pcodex.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Big5 code as a little-endian word of its stored bytes, from the usual "A440" notation.
unsigned short big5(unsigned hex)
{
    return static_cast<unsigned short>((hex >> 8) | (hex & 0xFF) << 8);
}

std::vector<unsigned short> parse(const std::string& text, int maxCodes = 8)
{
    std::vector<unsigned short> codes(static_cast<size_t>(maxCodes));
    const int n = _str2pcodeArr14(codes.data(), text.c_str(), maxCodes);
    if (n < 0)
        return {0xFFFF};
    codes.resize(static_cast<size_t>(n));
    return codes;
}

unsigned short pcode(unsigned ini, unsigned med, unsigned fin, unsigned tone)
{
    return static_cast<unsigned short>(ini << 9 | med << 7 | fin << 3 | tone);
}

TEST(Pcodex, IsBig5AcceptsTwoByteCharactersOnly)
{
    EXPECT_TRUE(_isBig5(big5(0xA440))); // 一
    EXPECT_TRUE(_isBig5(big5(0xA140))); // full-width blank
    EXPECT_TRUE(_isBig5(big5(0xF9FE)));
    EXPECT_TRUE(_isBig5(big5(0x8140)));
    EXPECT_FALSE(_isBig5(0x0120)); // compound-unit marker
    EXPECT_FALSE(_isBig5(0x0041)); // ASCII
    EXPECT_FALSE(_isBig5(big5(0xA47F))); // trail byte in the gap
    EXPECT_FALSE(_isBig5(big5(0xA4A0)));
    EXPECT_FALSE(_isBig5(big5(0xFF40)));
}

TEST(Pcodex, OrdinalIsDenseAcrossTheTrailGap)
{
    const unsigned short from = big5(0xA140);
    EXPECT_EQ(_b5Diff(from, from), 0);
    EXPECT_EQ(_b5Diff(big5(0xA17E), from), 62);
    EXPECT_EQ(_b5Diff(big5(0xA1A1), from), 63);
    EXPECT_EQ(_b5Diff(big5(0xA240), from), 157);
    EXPECT_EQ(_b5Diff(big5(0xA440), big5(0xA440)), 0);
    EXPECT_EQ(_b5Diff(big5(0xA140), big5(0xA240)), -157);
    EXPECT_EQ(_b5Diff(0x0041, from), SHRT_MIN);
    EXPECT_EQ(_b5Seek(from, 63), big5(0xA1A1));
    EXPECT_EQ(_b5Seek(from, -1), big5(0xA0FE));
    EXPECT_EQ(_b5Seek(big5(0xFEFE), 1), 0);
    EXPECT_EQ(_b5Seek(0x0041, 1), 0);
}

TEST(Pcodex, SeekInvertsDiffOverTheWholeRange)
{
    const unsigned short from = big5(0xA140);
    unsigned short prev = 0;
    // Every offset a rule pattern can hold (14 bits) that stays inside Big5.
    for (int n = 0; n < 16384; ++n) {
        const unsigned short c = _b5Seek(from, n);
        if (c == 0) {
            EXPECT_GT(n, 13000);
            break;
        }
        ASSERT_TRUE(_isBig5(c)) << n;
        ASSERT_EQ(_b5Diff(c, from), n);
        // Ordinal order is byte order of the stored text (lead, then trail).
        const unsigned key = (c & 0xFFu) << 8 | c >> 8;
        ASSERT_GT(key, prev);
        prev = key;
    }
}

TEST(Pcodex, ReadsZhuyinSyllables)
{
    struct Case
    {
        const char* text;
        std::vector<unsigned short> codes;
    };
    const Case cases[] = {
        {"\xA3\x76\xA3\xAB", {pcode(3, 0, 1, 0)}}, // ㄇㄚ
        {"\xA3\x76\xA3\xAB\xA3\xBE", {pcode(3, 0, 1, 2)}}, // ㄇㄚˇ
        {"\xA3\x76\xA3\xAB\xA3\xBB", {pcode(3, 0, 1, 4)}}, // ㄇㄚ˙
        {"\xA3\x76\xA3\xAB\xA3\xBC", {pcode(3, 0, 1, 0)}}, // ㄇㄚˉ
        {"\xA3\xB7\xA3\xBD", {pcode(0, 0, 13, 1)}}, // ㄦˊ
        {"\xA3\xAA", {pcode(21, 0, 0, 0)}}, // ㄙ
        // ㄐㄧㄣㄊㄧㄢ: a second initial starts a new first-tone syllable
        {"\xA3\xA1\xA3\xB8\xA3\xB4\xA3\x79\xA3\xB8\xA3\xB3", {pcode(12, 1, 10, 0), pcode(6, 1, 9, 0)}},
        // ㄧㄣˊ ㄏㄤˊ with blanks of both widths around
        {" \xA3\xB8\xA3\xB4\xA3\xBD\xA1\x40\xA3\x7E\xA3\xB5\xA3\xBD ",
         {pcode(0, 1, 10, 1), pcode(11, 0, 11, 1)}},
        {"", {}},
        {"\xA3\xBE", {0xFFFF}}, // a tone mark alone
        {"abc", {0xFFFF}}, // not zhuyin
        {"\xA3\x76\xA4\x40", {0xFFFF}}, // a Chinese character inside
        {"\xA3\x76\xA3", {0xFFFF}}, // cut in the middle of a character
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.codes) << c.text;
}

TEST(Pcodex, RefusesMoreSyllablesThanRoom)
{
    const std::string two = "\xA3\x76\xA3\xAB \xA3\x76\xA3\xAB";
    EXPECT_EQ(parse(two, 1), std::vector<unsigned short> {0xFFFF});
    EXPECT_EQ(parse(two, 2).size(), 2u);
}

TEST(Pcodex, WritesEverySyllableSoThatItReadsBack)
{
    for (unsigned ini = 0; ini <= 21; ++ini)
        for (unsigned med = 0; med <= 3; ++med)
            for (unsigned fin = 0; fin <= 13; ++fin)
                for (unsigned tone = 0; tone <= 4; ++tone) {
                    if (ini == 0 && med == 0 && fin == 0)
                        continue;
                    const unsigned short code = pcode(ini, med, fin, tone);
                    char text[PCODEX_TEXT_MAX];
                    const int len = _pcode2str14(code, text);
                    ASSERT_EQ(len, static_cast<int>(std::string(text).size()));
                    ASSERT_LT(len, PCODEX_TEXT_MAX);
                    ASSERT_EQ(parse(text), std::vector<unsigned short> {code}) << code;
                }
}

TEST(Pcodex, WritesNothingForCodesThatAreNotSyllables)
{
    for (const unsigned short code : std::vector<unsigned short> {0, 3, 0x2E00, pcode(22, 0, 1, 0),
                                                                  pcode(3, 0, 14, 0), pcode(3, 0, 1, 5)}) {
        char text[PCODEX_TEXT_MAX] = "x";
        EXPECT_EQ(_pcode2str14(code, text), 0) << code;
        EXPECT_STREQ(text, "");
    }
    char text[PCODEX_TEXT_MAX];
    EXPECT_EQ(_pcode2str14(pcode(3, 0, 1, 2), text), 6);
    EXPECT_STREQ(text, "\xA3\x76\xA3\xAB\xA3\xBE"); // ㄇㄚˇ
}

} // namespace
