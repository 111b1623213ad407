#pragma once
// Reading a topic file into the exam text of a practice run.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace session {

// A topic file is read in chunks of this many bytes at most.
inline constexpr std::size_t kTopicChunkSize = 1023;
// A topic file larger than this is refused: a ten-minute topic at the fastest speed needs
// under 8 KiB, and a device or a runaway file must not fill the memory.
inline constexpr std::size_t kTopicMaxBytes = 1024 * 1024;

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
// AppendTopicChunk. A file that cannot be opened or read, a path that names no regular
// file (a folder, a pipe, a device) and a file larger than kTopicMaxBytes give ok = false
// and a message naming the file and the reason; the text is then empty. Opening never
// waits on a pipe.
TopicFileContent ReadTopicFile(const std::filesystem::path& path);

} // namespace session
