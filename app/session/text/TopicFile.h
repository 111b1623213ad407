#pragma once
// Reading a topic file into the exam text of a practice run.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace session {

// A topic file is read in chunks of this many bytes at most.
inline constexpr std::size_t kTopicChunkSize = 1023;

// Appends one chunk of a topic file to the exam text: the chunk up to its first zero byte.
// A zero byte therefore loses the rest of its chunk, never more.
void AppendTopicChunk(std::string& examText, std::string_view chunk);

struct TopicFileContent
{
    bool ok = false;
    std::string text; // the exam text (Big5 bytes, no conversion), when ok
    std::string error; // why the file could not be read, when not ok
};

// Reads the topic file as bytes in chunks of kTopicChunkSize, each appended by
// AppendTopicChunk. A file that cannot be opened or read gives ok = false and a message
// naming the file and the reason; the text is then empty.
TopicFileContent ReadTopicFile(const std::filesystem::path& path);

} // namespace session
