#include "session/text/TopicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class TopicFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / (std::string("vellora-topicfile-") + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path write(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_dir;
};

TEST_F(TopicFileTest, ReadsBytesUnchanged)
{
    const std::string text = "\xA4\xB5\xA4\xD1\r\n\x80\xFF abc\x1A";
    const auto content = session::ReadTopicFile(write("plain.txt", text));
    ASSERT_TRUE(content.ok) << content.error;
    EXPECT_EQ(content.text, text);
}

TEST_F(TopicFileTest, AZeroByteLosesTheRestOfItsChunkOnly)
{
    // Three chunks: a zero byte at 10 in the first, one at the very start of the third.
    std::string bytes;
    for (int i = 0; i < 2500; ++i)
        bytes.push_back(static_cast<char>('a' + i % 26));
    bytes[10] = '\0';
    bytes[2 * session::kTopicChunkSize] = '\0';
    const auto content = session::ReadTopicFile(write("zero.txt", bytes));
    ASSERT_TRUE(content.ok) << content.error;
    const std::string expected = bytes.substr(0, 10) + bytes.substr(1023, 1023);
    EXPECT_EQ(content.text, expected);
}

TEST_F(TopicFileTest, ChunkBoundariesLoseNothing)
{
    for (const std::size_t size : {std::size_t {0}, std::size_t {1022}, std::size_t {1023},
                                   std::size_t {1024}, std::size_t {2046}, std::size_t {5000}}) {
        const std::string bytes(size, 'x');
        const auto content = session::ReadTopicFile(write("size.txt", bytes));
        ASSERT_TRUE(content.ok) << content.error;
        EXPECT_EQ(content.text.size(), size);
    }
}

TEST_F(TopicFileTest, ReportsFilesThatCannotBeRead)
{
    const fs::path missing = m_dir / "missing.txt";
    const auto absent = session::ReadTopicFile(missing);
    EXPECT_FALSE(absent.ok);
    EXPECT_TRUE(absent.text.empty());
    EXPECT_NE(absent.error.find(missing.string()), std::string::npos) << absent.error;

    // A folder opens on Linux but cannot be read.
    const auto folder = session::ReadTopicFile(m_dir);
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(folder.error.find(m_dir.string()), std::string::npos) << folder.error;
}

TEST_F(TopicFileTest, OnlyRegularFilesOfASaneSizeAreRead)
{
    // An endless device and a pipe without writer: refused at once, never read or waited on.
    const fs::path pipe = m_dir / "pipe.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {fs::path("/dev/zero"), pipe}) {
        SCOPED_TRACE(path.string());
        const auto content = session::ReadTopicFile(path);
        EXPECT_FALSE(content.ok);
        EXPECT_TRUE(content.text.empty());
        EXPECT_NE(content.error.find("not a regular file"), std::string::npos) << content.error;
    }

    const auto largest
        = session::ReadTopicFile(write("largest.txt", std::string(session::kTopicMaxBytes, 'x')));
    EXPECT_TRUE(largest.ok) << largest.error;
    EXPECT_EQ(largest.text.size(), session::kTopicMaxBytes);
    const auto tooLarge
        = session::ReadTopicFile(write("large.txt", std::string(session::kTopicMaxBytes + 1, 'x')));
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_TRUE(tooLarge.text.empty());
    EXPECT_NE(tooLarge.error.find("larger than"), std::string::npos) << tooLarge.error;
}

TEST(AppendTopicChunk, AppendsUpToTheFirstZeroByte)
{
    std::string text = "x";
    session::AppendTopicChunk(text, std::string("ab\0cd\0e", 7));
    session::AppendTopicChunk(text, "fg");
    session::AppendTopicChunk(text, std::string("\0h", 2));
    EXPECT_EQ(text, "xabfg");
}

} // namespace
