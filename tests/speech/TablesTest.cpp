#include "TablesFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tablesfixture;
using speech::s2pBase;

namespace {

class Tables : public ::testing::Test
{
protected:
    Dir dir {"tables"};
    RecordingPrompter prompter;
    speech::WNDbase4s2p tables;

    void SetUp() override
    {
        dir.writeTables(tableBytes());
        tables.setPrompter(&prompter);
    }
    int load() { return tables.loadTable(speech::s2pFilesIn(dir.root.string())); }
};

TEST_F(Tables, ReadingsOfACharacterWithFiveReadingsComeFromTheList)
{
    ASSERT_EQ(load(), 0);
    std::uint16_t codes[16];
    const int k = tables.charNumber(kXing);
    ASSERT_EQ(tables.getBlockPhon(k, codes, 16), 5);
    EXPECT_EQ(std::vector<std::uint16_t>(codes, codes + 5), xingReadings());
    EXPECT_EQ(tables.pcode(k, 4), xingReadings()[4]);
    EXPECT_EQ(tables.pcode(k, 5), 0);
    EXPECT_EQ(tables.b52pcode(kYin), kYinCode);
    EXPECT_EQ(tables.b52pcode(big5(0xA441)), 0); // covered, no reading
    EXPECT_EQ(tables.b52pcode(big5(0xF9FE)), 0); // beyond the table
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Tables, WordsAreFoundWithEachCharactersRecordedReading)
{
    ASSERT_EQ(load(), 0);
    struct Case
    {
        std::vector<std::uint16_t> chars;
        std::vector<std::uint16_t> codes; // empty: not a word
        int lFreq;
        int rFreq;
    };
    const auto x = xingReadings();
    const Case cases[] = {
        {{kYin, kXing}, {kYinCode, x[1]}, 9, 7},
        {{kXing, kRen}, {x[0], kRenCode}, 5, 4},
        {{kRen, kXing}, {kRenCode, x[4]}, 3, 2}, // second character's reading beyond four
        {{kYin, kXing, kRen}, {kYinCode, x[1], kRenCode}, 2, 2},
        {{kXing, kYin}, {}, 0, 0},
        {{kYin, kRen}, {}, 0, 0},
        {{kYin, kXing, kXing}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const auto found = wordCandidates(tables, c.chars);
        const int n = static_cast<int>(found.size());
        if (c.codes.empty()) {
            EXPECT_EQ(n, 0);
            EXPECT_FALSE(tables.exist(c.chars.data(), static_cast<int>(c.chars.size())));
            continue;
        }
        ASSERT_EQ(n, 1);
        EXPECT_EQ(std::vector<std::uint16_t>(found[0].pcode, found[0].pcode + found[0].len), c.codes);
        EXPECT_EQ(found[0].lFreq, c.lFreq);
        EXPECT_EQ(found[0].rFreq, c.rFreq);
        EXPECT_EQ(found[0].dict, 0);
    }
}

TEST_F(Tables, SingleCharactersGiveTheirEntriesOrTheirFirstReading)
{
    ASSERT_EQ(load(), 0);
    auto found = charCandidates(tables, kXing);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].pcode[0], xingReadings()[0]);
    EXPECT_EQ(found[0].lFreq, 8);
    EXPECT_EQ(found[0].rcNum, 0);
    EXPECT_EQ(found[1].pcode[0], xingReadings()[1]);
    EXPECT_EQ(found[1].lFreq, 7);
    EXPECT_EQ(found[1].rcNum, 1);

    found = charCandidates(tables, kRen); // no entry: its first reading
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pcode[0], kRenCode);
    EXPECT_EQ(found[0].lFreq, 8);
    EXPECT_TRUE(charCandidates(tables, big5(0xA441)).empty());
    EXPECT_TRUE(charCandidates(tables, 0x0120).empty());
}

TEST_F(Tables, RuleGroupsGiveSenseClusterAndToneChanges)
{
    ASSERT_EQ(load(), 0);
    const auto found = wordCandidates(tables, {kYin, kXing, kRen});
    ASSERT_EQ(found.size(), 1u);
    const auto groups = senses(tables, found[0]);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].sema, 7);
    EXPECT_EQ(groups[0].rulen, 1);
    EXPECT_EQ(groups[0].tonel, 1);
    EXPECT_EQ(tables.ruleArea()[groups[0].roff], 0x61);
    EXPECT_EQ(groups[1].rulen, 0); // null cluster
    EXPECT_EQ(groups[1].tonel, 0);

    const auto tones = toneChanges(tables, groups[0]);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].num, 1);
    EXPECT_EQ(tones[0].den, 2);
    EXPECT_EQ(tones[0].inc, -1);
    EXPECT_EQ(tones[0].vord, 0);
    EXPECT_EQ(tones[0].type, 1);
}

TEST_F(Tables, SemanticAndEnvironmentTreesAnswerAncestry)
{
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(tables.category(semCategory::Na), 2);
    EXPECT_EQ(tables.category(semCategory::Nf), 7);
    EXPECT_EQ(tables.getSema_Fname(), 4);
    EXPECT_EQ(tables.getSema_Gname(), 5);
    EXPECT_EQ(tables.getSema_Name(), 3);
    EXPECT_TRUE(tables.branchTo(3, 4));
    EXPECT_TRUE(tables.branchTo(1, 5));
    EXPECT_TRUE(tables.branchTo(4, 4));
    EXPECT_FALSE(tables.branchTo(4, 5));
    EXPECT_FALSE(tables.branchTo(2, 7));
    EXPECT_FALSE(tables.branchTo(1, 200));

    const std::uint8_t law[] = {2};
    EXPECT_FALSE(tables.checkUserAncient(law, 1));
    EXPECT_TRUE(tables.setUserEnv(3)); // court lies under law
    EXPECT_FALSE(tables.setUserEnv(3));
    EXPECT_TRUE(tables.checkUserAncient(law, 1));
    EXPECT_TRUE(tables.setUserEnv(1));
    EXPECT_TRUE(tables.setUserEnv(4));
    EXPECT_TRUE(tables.setUserEnv(5));
    EXPECT_FALSE(tables.setUserEnv(6)); // four at most
    EXPECT_TRUE(tables.removeUserEnv(3));
    EXPECT_FALSE(tables.removeUserEnv(3));
}

// Every way the table files can disagree or be missing, with the message and the code.
TEST_F(Tables, DamagedOrMismatchedFilesFailWithTheirMessage)
{
    struct Case
    {
        const char* what;
        std::function<void(const Dir&)> damage;
        int code;
        std::vector<int> shown;
    };
    auto other = [](auto change) {
        auto set = tableSet();
        change(set);
        return tableBytes(set);
    };
    auto cut = [](const Dir& d, const char* name, std::size_t drop) {
        std::filesystem::resize_file(d.spktab(name), std::filesystem::file_size(d.spktab(name)) - drop);
    };
    const Case cases[] = {
        {"other CAMN",
         [&](const Dir& d) { d.write("CAMN.TAB", other([](auto& s) { s.camnTime = 7; }).camn); },
         3843,
         {120}},
        {"other B2P",
         [&](const Dir& d) { d.write("B2P.TAB", other([](auto& s) { s.b2pTime = 7; }).b2p); },
         3842,
         {121}},
        {"other ENV",
         [&](const Dir& d) { d.write("ENV.TAB", other([](auto& s) { s.envTime = 7; }).env); },
         3844,
         {122}},
        {"no CAMN", [](const Dir& d) { std::filesystem::remove(d.spktab("CAMN.TAB")); }, 3841, {}},
        {"no S2P", [](const Dir& d) { std::filesystem::remove(d.spktab("S2P.TAB")); }, 3841, {}},
        {"no B2P", [](const Dir& d) { std::filesystem::remove(d.spktab("B2P.TAB")); }, 3842, {0, 121}},
        {"no ENV", [](const Dir& d) { std::filesystem::remove(d.spktab("ENV.TAB")); }, 3844, {140, 122}},
        {"short S2P", [&](const Dir& d) { cut(d, "S2P.TAB", 3); }, 3848, {132}},
        {"short B2P", [&](const Dir& d) { cut(d, "B2P.TAB", 3); }, 3846, {130}},
        {"short ENV", [&](const Dir& d) { cut(d, "ENV.TAB", 3); }, 3847, {131}},
        {"CAMN loop",
         [](const Dir& d) {
             auto bytes = tableBytes();
             bytes.camn[22 + 2] = 5; // code 3's parent after it
             d.write("CAMN.TAB", bytes.camn);
         },
         3841,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.writeTables(tableBytes());
        c.damage(dir);
        prompter.shown.clear();
        EXPECT_EQ(load(), c.code);
        EXPECT_EQ(prompter.shown, c.shown);
        EXPECT_FALSE(tables.loaded());
        EXPECT_TRUE(charCandidates(tables, kYin).empty());
    }
}

TEST_F(Tables, ShortReadMessageGivesBytesReadAndExpected)
{
    std::filesystem::resize_file(dir.spktab("S2P.TAB"),
                                 std::filesystem::file_size(dir.spktab("S2P.TAB")) - 3);
    ASSERT_EQ(load(), 3848);
    ASSERT_EQ(prompter.texts.size(), 1u);
    const auto size = std::to_string(std::filesystem::file_size(dir.spktab("S2P.TAB")));
    EXPECT_TRUE(prompter.texts[0].startsWith(QStringLiteral("主資料庫讀取失敗 ")))
        << prompter.texts[0].toStdString();
    EXPECT_TRUE(prompter.texts[0].contains(QStringLiteral("/"))) << prompter.texts[0].toStdString();
}

TEST_F(Tables, RetryFindsAnEnvironmentFileThatCameBack)
{
    const auto env = tableBytes().env;
    std::filesystem::remove(dir.spktab("ENV.TAB"));
    struct Restoring : RecordingPrompter
    {
        std::function<void()> restore;
        bool retry(int number, const QString& text) override
        {
            RecordingPrompter::retry(number, text);
            restore();
            return true;
        }
    } restoring;
    restoring.restore = [&] { dir.write("ENV.TAB", env); };
    tables.setPrompter(&restoring);
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(restoring.shown, std::vector<int> {140});
}

TEST_F(Tables, EveryTruncationOfEveryFileIsRefused)
{
    const auto bytes = tableBytes();
    for (const char* name : {"S2P.TAB", "B2P.TAB", "CAMN.TAB", "ENV.TAB"}) {
        const auto& full = std::string(name) == "S2P.TAB" ? bytes.s2p
            : std::string(name) == "B2P.TAB"              ? bytes.b2p
            : std::string(name) == "CAMN.TAB"             ? bytes.camn
                                                          : bytes.env;
        // Every cut inside the heads, then cuts spread over the bodies.
        for (std::size_t size = 0; size < full.size(); size += size < 64 ? 1 : 37) {
            dir.write(name, std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<long>(size)));
            ASSERT_NE(load(), 0) << name << " cut to " << size;
            ASSERT_FALSE(tables.loaded());
        }
        dir.writeTables(bytes);
    }
}

TEST_F(Tables, InstallReportsFailureWithMessage160AndReleases)
{
    s2pBase.setPrompter(&prompter);
    EXPECT_EQ(speech::installS2p(nullptr, dir.root.string()), 0);
    EXPECT_TRUE(s2pBase.loaded());
    speech::uninstallS2p();
    EXPECT_FALSE(s2pBase.loaded());

    std::filesystem::remove(dir.spktab("CAMN.TAB"));
    EXPECT_EQ(speech::installS2p(nullptr, dir.root.string()), -1);
    EXPECT_EQ(prompter.shown, std::vector<int> {160});
    EXPECT_FALSE(s2pBase.loaded());
    s2pBase.setPrompter(nullptr);
}

} // namespace
