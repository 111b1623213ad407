#include "TopicConversion.h"
#include "TopicReport.h"
#include "platform/Cp950.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using topictool::ConvertUtf8Topic;
using topictool::FindBig5Problems;

namespace {

TEST(ConvertUtf8Topic, WritesBig5WithCarriageReturnLineEnds)
{
    const auto result = ConvertUtf8Topic("\xEF\xBB\xBF第一章　\n今天，3.5%\r\n完。");
    ASSERT_TRUE(result.problems.empty());
    EXPECT_EQ(result.big5, platform::utf8ToCp950("第一章　\r\n今天，3.5%\r\n完。"));
}

TEST(ConvertUtf8Topic, ReportsEveryCharacterThatCannotGoIntoTheFileByLineAndColumn)
{
    const auto result = ConvertUtf8Topic("好的\n他说：😀\nab\xFF" + std::string(1, '\0'));
    ASSERT_EQ(result.problems.size(), 4U);
    EXPECT_EQ(result.problems[0].line, 2U);
    EXPECT_EQ(result.problems[0].column, 2U);
    EXPECT_EQ(result.problems[0].character, "说");
    EXPECT_NE(result.problems[0].reason.find("U+8BF4"), std::string::npos) << result.problems[0].reason;
    EXPECT_EQ(result.problems[1].line, 2U);
    EXPECT_EQ(result.problems[1].column, 4U);
    EXPECT_NE(result.problems[1].reason.find("U+1F600"), std::string::npos);
    EXPECT_EQ(result.problems[2].line, 3U);
    EXPECT_EQ(result.problems[2].column, 3U);
    EXPECT_NE(result.problems[2].reason.find("0xFF"), std::string::npos);
    EXPECT_EQ(result.problems[3].column, 4U); // the NUL character
    EXPECT_TRUE(result.big5.empty());
}

TEST(Utf8CharLength, RejectsMalformedSequences)
{
    struct Case
    {
        const char* bytes;
        std::size_t length;
    };
    const Case cases[] = {
        {"a", 1},
        {"\xC3\xA9", 2},
        {"\xE4\xBB\x8A", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xC0\xAF", 0}, // overlong
        {"\xE0\x80\xAF", 0},
        {"\xED\xA0\x80", 0}, // overlong, surrogate
        {"\xF4\x90\x80\x80", 0},
        {"\xE4\xBB", 0},
        {"\x80", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(topictool::Utf8CharLength(c.bytes, 0), c.length) << c.bytes;
}

TEST(FindBig5Problems, NamesBytesThatAreNoCharacters)
{
    const std::string text = platform::utf8ToCp950("今天\r\n") + "a" + std::string(1, '\0') + "\x80"
        + "\xA4\x20" + "\xA3\xC0" + "\xFF" + "\xA4";
    const auto problems = FindBig5Problems(text);
    ASSERT_EQ(problems.size(), 6U);
    const std::string expected[]
        = {"zero byte", "0x80", "0xA4 followed by 0x20", "0xA3C0", "0xFF", "end of the file"};
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].line, 2U);
        EXPECT_NE(problems[i].reason.find(expected[i]), std::string::npos) << problems[i].reason;
    }
    EXPECT_EQ(problems[0].column, 2U);
    EXPECT_EQ(problems[0].offset, 7U);
    EXPECT_TRUE(FindBig5Problems(platform::utf8ToCp950("第一條：本法依憲法制定之。")).empty());
}

// The built tool, run with a command line; its output and exit status.
struct ToolRun
{
    int status = -1;
    std::string output;
};

ToolRun runTool(const std::string& arguments)
{
    const std::string command = std::string(VELLORA_BIN_DIR) + "/vellora-topic " + arguments + " 2>&1";
    ToolRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return run;
    std::array<char, 4096> buffer {};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        run.output.append(buffer.data(), got);
    const int raw = pclose(pipe.release());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

class TopicToolCommandLine : public testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per test and process: the tests run in parallel.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path()
            / ("vellora-topic-cli-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path m_dir;
};

TEST_F(TopicToolCommandLine, ChecksATopicFileInBothWindows)
{
    const std::string topic
        = write("t.txt", platform::utf8ToCp950("第一章　\r\n好嗎：：３．５公尺，參．五\r\n"));
    const ToolRun run = runTool("check " + topic);
    EXPECT_EQ(run.status, 0) << run.output;
    // Standard window: the title, then one sentence with both colons; large window: the
    // second colon alone, spoken as nothing, and formal numerals are digits.
    EXPECT_NE(run.output.find("Sentences: 4 in the standard window, 5 in the large window"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("[  2]  好嗎：："), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[  5]  ３點５公尺，"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("參．五"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("參點五"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("spoken: (nothing"), std::string::npos) << run.output;
    // A file this short passes no limit at any level.
    EXPECT_NE(run.output.find(
                  "    5        100 |        NO  NO   NO   |         NO  NO   NO   |          0    0    0"),
              std::string::npos)
        << run.output;
}

TEST_F(TopicToolCommandLine, FailsOnBadInputWithAClearMessage)
{
    const std::string shortTopic = write("short.txt", platform::utf8ToCp950("今天天氣很好。\r\n"));
    const std::string utf8Topic = write("utf8.txt", "今天天氣很好。\r\n");
    const std::string source = write("source.txt", "他说好。\n");
    const std::string target = (m_dir / "out.txt").string();
    struct Case
    {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--help", 0, "Usage:"},
        {"", 2, "missing command"},
        {"check", 2, "at least one topic file"},
        {"check --window tiny " + shortTopic, 2, "--window takes"},
        {"check --require 10 " + shortTopic, 2, "MINUTES:LEVEL"},
        {"frobnicate", 2, "unknown command"},
        {"check " + (m_dir / "missing.txt").string(), 1, "cannot open the topic file"},
        {"check " + utf8Topic, 1, "no clean Big5 text"},
        {"check --summary --require 5:5 " + shortTopic, 1, "FAILS the size rules"},
        {"check --summary --require 0:5 " + shortTopic, 0, "passes all size rules"},
        {"convert " + source + " " + target, 1, "source.txt:1:2: '说' U+8BF4 is not in code page 950"},
        {"convert " + shortTopic, 2, "convert needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(target)) << "a failed conversion wrote a file";
}

TEST_F(TopicToolCommandLine, ConvertsAndTheResultChecksClean)
{
    const std::string source = write("source.txt", "第一條　\n本法依憲法制定之。\n");
    const std::string target = (m_dir / "topic.txt").string();
    const ToolRun converted = runTool("convert " + source + " " + target);
    ASSERT_EQ(converted.status, 0) << converted.output;
    std::ifstream in(target, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(target)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(bytes, platform::utf8ToCp950("第一條　\r\n本法依憲法制定之。\r\n"));
    const ToolRun checked = runTool("check --summary " + target);
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_NE(checked.output.find("Sentences: 3 in the standard window"), std::string::npos)
        << checked.output;
}

} // namespace
