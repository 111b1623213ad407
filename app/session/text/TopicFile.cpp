#include "TopicFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace session {

namespace {

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string failure(const std::filesystem::path& path, const char* what, int error)
{
    return std::string(what) + " \"" + path.string() + "\": " + std::strerror(error);
}

} // namespace

void AppendTopicChunk(std::string& examText, std::string_view chunk)
{
    const std::size_t zero = chunk.find('\0');
    examText.append(chunk.substr(0, zero));
}

TopicFileContent ReadTopicFile(const std::filesystem::path& path)
{
    TopicFileContent content;
    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        content.error = failure(path, "cannot open the topic file", errno);
        return content;
    }
    std::array<char, kTopicChunkSize> chunk {};
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        AppendTopicChunk(content.text, std::string_view(chunk.data(), got));
        if (got < chunk.size())
            break;
    }
    if (std::ferror(file.get())) {
        content.error = failure(path, "cannot read the topic file", errno != 0 ? errno : EIO);
        content.text.clear();
        return content;
    }
    content.ok = true;
    return content;
}

} // namespace session
