#include "platform/Cp950.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Sample
{
    const char* utf8;
    const char* big5;
};

// Exact Big5 bytes of characters the system handles all the time.
const Sample kSamples[] = {
    {"中文", "\xA4\xA4\xA4\xE5"},
    {"１２３", "\xA2\xB0\xA2\xB1\xA2\xB2"},
    {"，。「」", "\xA1\x41\xA1\x43\xA1\x75\xA1\x76"},
    {"abc 123\r\n", "abc 123\r\n"},
    {"書記官", "\xAE\xD1\xB0\x4F\xA9\x78"},
    {"", ""},
};

TEST(Cp950, ConvertsKnownCharactersBothWaysInEveryForm)
{
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.utf8);
        EXPECT_EQ(utf8ToCp950(sample.utf8), sample.big5);
        EXPECT_EQ(cp950ToUtf8(sample.big5), sample.utf8);
        const QString text = QString::fromUtf8(sample.utf8);
        EXPECT_EQ(utf16ToCp950(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                   static_cast<size_t>(text.size()))),
                  sample.big5);
        EXPECT_EQ(QString::fromStdU16String(cp950ToUtf16(sample.big5)), text);
        EXPECT_EQ(toCp950(text), QByteArray(sample.big5));
        EXPECT_EQ(fromCp950(QByteArray(sample.big5)), text);
    }
}

TEST(Cp950, CharacterOutsideTheCodePageBecomesQuestionMark)
{
    // é and a character beyond the basic plane (a surrogate pair in UTF-16) have no Big5 form.
    EXPECT_EQ(utf8ToCp950("a\xC3\xA9"
                          "b"),
              "a?b");
    EXPECT_EQ(utf8ToCp950("\xF0\xA0\x80\x80\xE4\xB8\xAD"), "?\xA4\xA4");
    EXPECT_EQ(utf16ToCp950(u"x\u00E9\U00020000y"), "x??y");
}

TEST(Cp950, InvalidInputIsReplacedNotFatal)
{
    // A lead byte cut off at the end of the text.
    EXPECT_EQ(cp950ToUtf8("\xA4\xA4\xA4"), "中?");
    EXPECT_EQ(cp950ToUtf16("\xA4"), u"?");
    // A lead byte followed by a line end keeps the line end.
    EXPECT_EQ(cp950ToUtf8("\xA4\n\xA4\xE5"), "?\n文");
    // Broken UTF-8 (a stray continuation byte, a truncated sequence).
    EXPECT_EQ(utf8ToCp950("a\x80z\xE4\xB8"), "a?z?");
    // A lone surrogate in UTF-16.
    EXPECT_EQ(utf16ToCp950(std::u16string(1, char16_t(0xD800)) + u"A"), "?A");
}

TEST(Cp950, EveryDoubleByteCodeConvertsWithoutFailing)
{
    // Every lead and trail pair, mapped or not, gives some text and never crashes.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_FALSE(cp950ToUtf16(std::string_view(pair, 2)).empty());
        }
    }
}

} // namespace
