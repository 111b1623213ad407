// The practice topics the program ships in Subject/: enough of them, in Big5 with CR LF
// line ends, each passing the topic checker, and for every time limit and speed level
// several that the random draw, the chooser and the set-up dialog's OK accept.

#include "session/text/TopicSizeRules.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSubject = fs::path(VELLORA_BIN_DIR) / "Subject";

std::vector<fs::path> shippedTopics()
{
    std::vector<fs::path> topics;
    if (fs::is_directory(kSubject)) {
        for (const auto& entry : fs::directory_iterator(kSubject)) {
            if (entry.is_regular_file() && entry.path().extension() == ".txt")
                topics.push_back(entry.path());
        }
    }
    return topics;
}

std::string bytesOf(const fs::path& path)
{
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

TEST(ShippedTopics, AreTwentyOrMoreBig5FilesThatPassTheChecker)
{
    const std::vector<fs::path> topics = shippedTopics();
    ASSERT_GE(topics.size(), 20u) << kSubject;
    for (const fs::path& topic : topics) {
        SCOPED_TRACE(topic.filename().string());
        const std::string bytes = bytesOf(topic);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line end without CR at byte " << i;
            }
        }
        const std::string command
            = std::string(VELLORA_BIN_DIR "/vellora-topic check '") + topic.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST(ShippedTopics, EveryLimitAndSpeedHasSeveralTopicsForTheDrawTheChooserAndOk)
{
    std::vector<std::uintmax_t> sizes;
    for (const fs::path& topic : shippedTopics())
        sizes.push_back(fs::file_size(topic));
    ASSERT_FALSE(sizes.empty());
    for (const int minutes : {0, 5, 10}) {
        for (int level = 1; level <= 15; ++level) {
            SCOPED_TRACE(std::to_string(minutes) + " minutes, level " + std::to_string(level));
            int drawn = 0;
            int listed = 0;
            int accepted = 0;
            for (const std::uintmax_t size : sizes) {
                drawn += session::DrawCandidate(size, minutes, level) ? 1 : 0;
                listed += session::ChooserKeeps(size, minutes, level) ? 1 : 0;
                accepted += session::TopicLongEnough(size, minutes, level) ? 1 : 0;
            }
            EXPECT_GE(drawn, 3);
            EXPECT_GE(listed, 3);
            EXPECT_GE(accepted, 3);
        }
    }
}

} // namespace
