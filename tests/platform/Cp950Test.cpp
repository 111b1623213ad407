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

TEST(Cp950, InvalidAndUnmappedPairsGiveExactlyOneMarkEach)
{
    struct Case
    {
        std::string_view big5;
        const char* utf8;
    };
    const Case cases[] = {
        // A well-formed pair that the code page leaves unassigned is one character.
        {"\xA3\xC0\xA4\xA4", "?中"},
        {"\xA3\xFE"
         "A",
         "?A"},
        // A lead byte before a byte that cannot trail is one bad byte; the next byte stays.
        {"\xA4\x7F"
         "A",
         "?\x7F"
         "A"},
        {"\xA4\x3F", "??"},
        {"\xA4\xFF\xA4\xA4", "??中"},
        {"\xFF\xA4\xA4", "?中"},
        // The byte after a bad lead byte may start a character of its own.
        {"\xA4\xA0\xA4", "?\xEE\xB9\x9D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.big5));
        EXPECT_EQ(cp950ToUtf8(c.big5), c.utf8);
        EXPECT_EQ(fromCp950(c.big5), QString::fromUtf8(c.utf8));
    }
}

TEST(Cp950, UserDefinedCharactersTravelThroughThePrivateUseArea)
{
    struct Case
    {
        std::string_view big5;
        char16_t code;
    };
    // First and last cells of every area, row ends on both trail ranges, and the first
    // cell of a second row.
    const Case cases[] = {
        {"\xFA\x40", 0xE000}, {"\xFA\x7E", 0xE03E}, {"\xFA\xA1", 0xE03F}, {"\xFA\xFE", 0xE09C},
        {"\xFB\x40", 0xE09D}, {"\xFE\xFE", 0xE310}, {"\x8E\x40", 0xE311}, {"\xA0\xFE", 0xEEB7},
        {"\x81\x40", 0xEEB8}, {"\x8D\xFE", 0xF6B0}, {"\xC6\xA1", 0xF6B1}, {"\xC7\x40", 0xF70F},
        {"\xC8\xFE", 0xF848},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.big5));
        const std::u16string code(1, c.code);
        EXPECT_EQ(cp950ToUtf16(c.big5), code);
        EXPECT_EQ(utf16ToCp950(code), c.big5);
        const std::string utf8 = QString::fromStdU16String(code).toStdString();
        EXPECT_EQ(cp950ToUtf8(c.big5), utf8);
        EXPECT_EQ(utf8ToCp950(utf8), c.big5);
    }
    // Inside a text, with ordinary characters and a question mark around it: a name with a
    // rare character keeps its bytes, and the character is no question mark.
    const std::string name = "\xAA\x4C\x81\x40\xA4\xA4?";
    const QString text = fromCp950(name);
    EXPECT_EQ(text, QString::fromStdU16String(u"林\uEEB8中?"));
    EXPECT_EQ(toCp950(text), QByteArray::fromStdString(name));
    // Codes of the Private Use Area beyond the mapped cells have no Big5 form.
    EXPECT_EQ(utf16ToCp950(u"\uF849\uF8FF"), "??");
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
