/*
 * Tests how a user dictionary is parsed and loaded on top of reading tables. First, a table-driven
 * test checks single-line parsing on its own. The fixture writes the fixture tables into a
 * directory and loads them with a recording prompter. Each test then writes a USER.DIC text file,
 * loads it, and uses the fixture's lookup helpers to check what the dictionary added, removed or
 * excluded, and how many store units it used.
 */
#include "TablesFixture.h"

#include <gtest/gtest.h>

using namespace tablesfixture;

namespace {

// ㄧㄣˊ ㄏㄤˊ ㄒㄧㄥˊ ㄖㄣˋ in Big5
const std::string kYinText = "\xA3\xB8\xA3\xB4\xA3\xBD";
const std::string kHangText = "\xA3\x7E\xA3\xB5\xA3\xBD";
const std::string kXingText = "\xA3\xA3\xA3\xB8\xA3\xB6\xA3\xBD";
const std::string kRen4Text = "\xA3\xA6\xA3\xB4\xA3\xBF";
const std::string kYinHang = "\xBB\xC8\xA6\xE6"; // 銀行
const std::string kRenChar = "\xA4\x48"; // 人

// SetUp must write the tables before loadTable reads them. The prompter is attached before
// loading, so any notice raised during loading or a later loadUserDict is kept in prompter.shown.
class UserDict : public ::testing::Test
{
protected:
    Dir dir {"userdict"};
    RecordingPrompter prompter;
    speech::WNDbase4s2p tables;

    void SetUp() override
    {
        dir.writeTables(tableBytes());
        tables.setPrompter(&prompter);
        ASSERT_EQ(tables.loadTable(speech::s2pFilesIn(dir.root.string())), 0);
    }
    int loadDict(const std::string& text)
    {
        dir.writeText("USER.DIC", text);
        return tables.loadUserDict(dir.spktab("USER.DIC"));
    }
    std::vector<vocaIndexInfo> userWords(const std::vector<std::uint16_t>& chars)
    {
        return userCandidates(tables, chars);
    }
};

// A leading '-' sets remove and a leading '%' sets type 1. The two combine as "-%". len counts the
// word's characters, not its bytes. Leading blanks or tabs and a trailing CRLF are accepted, but a
// line with only blanks is refused.
TEST(UserDictLine, ParsesWordsDeletionsAndExclusions)
{
    struct Case
    {
        std::string line;
        bool ok;
        bool remove;
        int type;
        int len;
    };
    const Case cases[] = {
        {kYinHang + " " + kYinText + kHangText + "\r\n", true, false, 0, 2},
        {"  \t" + kYinHang + "\t" + kYinText + " " + kHangText, true, false, 0, 2},
        {"-" + kYinHang + " " + kYinText + kHangText, true, true, 0, 2},
        {"%" + kRenChar + " " + kRen4Text, true, false, 1, 1},
        {"-%" + kRenChar + " " + kRen4Text, true, true, 1, 1},
        {kYinHang + kYinText + kHangText, false, false, 0, 0}, // no blank after the word
        {kYinHang + " " + kYinText, false, false, 0, 0}, // one reading for two characters
        {kYinHang + " " + kYinText + kHangText + kYinText, false, false, 0, 0}, // three for two
        {kRenChar + " abc", false, false, 0, 0},
        {"abc " + kYinText, false, false, 0, 0},
        {"   \r\n", false, false, 0, 0},
        {kYinHang + kYinHang + kRenChar + " " + kYinText + kHangText + kYinText + kHangText + kRen4Text,
         false, false, 0, 0}, // five characters
        {kRenChar + " " + kRen4Text + std::string(256, ' '), false, false, 0, 0}, // longer than a line may be
    };
    for (const Case& c : cases) {
        speech::userDictLine parsed;
        ASSERT_EQ(speech::base4s2p::parseUserDictLine(c.line.data(), c.line.size(), parsed), c.ok) << c.line;
        // A refused line leaves the parsed fields unchecked, so nothing is expected of them.
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.remove, c.remove);
        EXPECT_EQ(parsed.type, c.type);
        EXPECT_EQ(parsed.len, c.len);
    }
}

TEST_F(UserDict, UserWordComesWithTheTableWordAndOutranksIt)
{
    EXPECT_EQ(loadDict(kYinHang + " " + kYinText + kXingText + "\r\n"), 1);
    const auto found = wordCandidates(tables, {kYin, kXing});
    ASSERT_EQ(found.size(), 2u);
    const auto& table = found[0];
    const auto& user = found[1];
    // The table's own entry comes first (dict 0) and the user entry follows it (dict 1), with the
    // user's readings taken from the line.
    EXPECT_EQ(table.dict, 0);
    EXPECT_EQ(user.dict, 1);
    EXPECT_EQ(user.pcode[0], kYinCode);
    EXPECT_EQ(user.pcode[1], xingReadings()[0]);
    EXPECT_EQ(user.lFreq, 19);
    EXPECT_EQ(user.rFreq, 20);
    EXPECT_GT(user.lFreq, 15); // above anything a table entry can hold
    EXPECT_GT(user.rFreq, 15);
}

TEST_F(UserDict, DeletionRemovesAnEarlierLineAndKeepsTheOthers)
{
    const std::string text = kYinHang + " " + kYinText + kXingText + "\r\n" //
        + kRenChar + " " + kRen4Text + "\r\n" //
        + "-" + kYinHang + " " + kYinText + kXingText + "\r\n" //
        + "-" + kYinHang + " " + kYinText + kHangText + "\r\n"; // never added: ignored
    // Returns 3: the two additions plus the deletion that matched. The deletion of a pair never
    // added is not counted.
    EXPECT_EQ(loadDict(text), 3);
    EXPECT_TRUE(userWords({kYin, kXing}).empty());
    const auto ren = userWords({kRen});
    ASSERT_EQ(ren.size(), 1u);
    EXPECT_EQ(ren[0].pcode[0], zhuyin(kRen4Text.c_str()));
    EXPECT_EQ(ren[0].lFreq, 9);
    EXPECT_EQ(ren[0].rFreq, 0);
    // Two units remain after both deletions. The deleted two-character word's four units were
    // released, leaving only the one-character word's share.
    EXPECT_EQ(tables.userDictUnitsUsed(), 2);
}

TEST_F(UserDict, ExcludedReadingIsSkippedForCharactersWithoutEntries)
{
    // The character has exactly one reading in the tables, so excluding it leaves no candidate at
    // all.
    ASSERT_EQ(charCandidates(tables, kRen).size(), 1u);
    loadDict("%" + kRenChar + " \xA3\xA6\xA3\xB4\xA3\xBD\r\n"); // 人 ㄖㄣˊ excluded
    EXPECT_TRUE(charCandidates(tables, kRen).empty());
    EXPECT_TRUE(userWords({kRen}).empty()); // an exclusion is not a word
}

TEST_F(UserDict, ReadingStopsWhenTheStoreIsFull)
{
    // Two-character words take four units each: 1500 fill the store.
    std::string text;
    // 1501 words, each one a different character followed by the same second character. At four
    // units each, the first 1500 fill kUserDictUnits exactly, so the 1501st line and the final
    // one-character line are not loaded.
    for (int n = 0; n < 1501; ++n) {
        const std::uint16_t c = _b5Seek(big5(0xA440), n);
        // The low byte of c is written first, so the file holds the character's two bytes in the
        // order the value stores them.
        text += std::string {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)} + kRenChar + " "
            + kYinText + kHangText + "\r\n";
    }
    text += kRenChar + " " + kRen4Text + "\r\n";
    EXPECT_EQ(loadDict(text), 1500);
    EXPECT_EQ(tables.userDictUnitsUsed(), speech::kUserDictUnits);
    EXPECT_TRUE(userWords({kRen}).empty());
    // The n = 0 word, made from the character at big5(0xA440), is among those loaded and is found
    // once.
    EXPECT_EQ(userWords({big5(0xA440), kRen}).size(), 1u);
}

TEST_F(UserDict, NameWithoutExtensionGetsDicAndMissingFileIsNoError)
{
    dir.writeText("MINE.DIC", kRenChar + " " + kRen4Text + "\r\n");
    // "MINE" has no extension, so it is opened as MINE.DIC. A missing file loads nothing and
    // returns 0 without prompting.
    EXPECT_EQ(tables.loadUserDict(dir.spktab("MINE")), 1);
    EXPECT_EQ(tables.loadUserDict(dir.spktab("NONE.DIC")), 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(UserDict, InstallLoadsTheUserDictionary)
{
    dir.writeText("USER.DIC", kYinHang + " " + kYinText + kXingText + "\r\n");
    // s2pBase is a global that outlives the test, so the prompter is detached again at the end,
    // after uninstallS2p.
    speech::s2pBase.setPrompter(&prompter);
    ASSERT_EQ(speech::installS2p(dir.spktab("USER.DIC").c_str(), dir.root.string()), 0);
    EXPECT_EQ(userCandidates(speech::s2pBase, {kYin, kXing}).size(), 1u);
    speech::uninstallS2p();
    speech::s2pBase.setPrompter(nullptr);
}

} // namespace
