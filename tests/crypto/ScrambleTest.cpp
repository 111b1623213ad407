#include "crypto/Scramble.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using crypto::decode;
using crypto::encode;

namespace {

TEST(Scramble, KnownEncodings)
{
    // The key unit 0x09B4 is the last group of every text.
    EXPECT_EQ(encode(u""), u"02dk");
    EXPECT_EQ(encode(u"A"), u"12tk02dk");
    // 0xFFFF mirrors to 0xFFFF and chained with the key gives 0xF64B.
    EXPECT_EQ(encode(std::u16string(1, char16_t(0xFFFF))), u"1tib02dk");
    // Input ends at the first NUL.
    EXPECT_EQ(encode(std::u16string_view(u"A\0B", 3)), u"12tk02dk");
}

TEST(Scramble, ShortAndOddInputsDecodeAsAgreed)
{
    EXPECT_FALSE(decode(u""));
    EXPECT_FALSE(decode(u"02d"));
    for (const char16_t* fourChars : {u"02dk", u"zzzz", u"!!!!", u"0000"})
        EXPECT_EQ(decode(fourChars), std::u16string()) << std::u16string_view(fourChars).size();
    const std::u16string secret = encode(u"中文測驗");
    EXPECT_EQ(decode(secret), u"中文測驗");
    for (const char16_t* tail : {u"x", u"xy", u"xyz"})
        EXPECT_EQ(decode(secret + tail), u"中文測驗");
    // Upper-case digits decode alike.
    std::u16string upper = secret;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; });
    ASSERT_NE(upper, secret);
    EXPECT_EQ(decode(upper), u"中文測驗");
    // A unit that decodes to 0 ends the text.
    // Decoding stops at the first unit that comes out as 0: equal first two groups unchain
    // to 0 in the last text position, which is read first.
    EXPECT_EQ(decode(u"0001000102dk"), std::u16string());
    EXPECT_EQ(decode(u"0001000202dk")->size(), 2u);
}

TEST(Scramble, RandomTextsRoundTripInBase32)
{
    std::mt19937 generator(20240501);
    std::uniform_int_distribution<int> length(0, 64);
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    for (int round = 0; round < 500; ++round) {
        std::u16string text(static_cast<std::size_t>(length(generator)), u'\0');
        for (char16_t& c : text)
            c = static_cast<char16_t>(unit(generator));
        if (round == 0)
            text = std::u16string(3, char16_t(0xFFFF));
        const std::u16string secret = encode(text);
        ASSERT_EQ(secret.size(), 4 * (text.size() + 1));
        ASSERT_TRUE(std::all_of(secret.begin(), secret.end(), [](char16_t c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'v');
        }));
        for (std::size_t i = 0; i < secret.size(); i += 4)
            ASSERT_TRUE(secret[i] == u'0' || secret[i] == u'1');
        ASSERT_EQ(decode(secret), text);
    }
}

} // namespace
