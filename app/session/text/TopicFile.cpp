/*
 * Reads a topic file into exam text. It opens the file without blocking, accepts only a regular
 * file, and turns blocking back on. It then reads fixed-size chunks through stdio, fails once the
 * bytes read pass kTopicMaxBytes, and keeps each chunk only up to that chunk's first NUL. The
 * result carries the text, an error message and the ok flag, and its text is empty after any
 * failure.
 */
#include "TopicFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace session {

namespace {

struct FileCloser
{
    // fclose also closes the descriptor the FILE was opened on, so after a successful fdopen the
    // descriptor must not be closed separately.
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
    // When there is no NUL, find gives npos and the whole chunk is kept. When there is one, only
    // the rest of this chunk is dropped: "ab\0cd" adds "ab", and the next chunk is still appended.
    examText.append(chunk.substr(0, zero));
}

TopicFileContent ReadTopicFile(const std::filesystem::path& path)
{
    TopicFileContent content;
    // Cleared so that below, a failed fstat (errno set) can be told apart from a file that is
    // simply not regular (errno still zero).
    errno = 0;
    // Opened without waiting, so that a pipe cannot block; only a regular file is read.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        content.error = failure(path, "cannot open the topic file", errno);
        return content;
    }
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(descriptor);
        content.error = error != 0 ? failure(path, "cannot read the topic file", error)
                                   : "the topic \"" + path.string() + "\" is not a regular file";
        return content;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    const std::unique_ptr<std::FILE, FileCloser> file(::fdopen(descriptor, "rb"));
    if (!file) {
        const int error = errno;
        ::close(descriptor);
        content.error = failure(path, "cannot open the topic file", error);
        return content;
    }
    std::array<char, kTopicChunkSize> chunk {};
    std::size_t total = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        total += got;
        // The limit counts the raw bytes read, including those after a NUL, and is checked before
        // the chunk is appended.
        if (total > kTopicMaxBytes) {
            content.error = "the topic file \"" + path.string() + "\" is larger than "
                + std::to_string(kTopicMaxBytes) + " bytes";
            content.text.clear();
            return content;
        }
        AppendTopicChunk(content.text, std::string_view(chunk.data(), got));
        // A short read means end of file or an error; ferror below tells the two apart.
        if (got < chunk.size())
            break;
    }
    if (std::ferror(file.get())) {
        // EIO is used when the stream reports an error but errno is zero, so the message always
        // names some error.
        content.error = failure(path, "cannot read the topic file", errno != 0 ? errno : EIO);
        content.text.clear();
        return content;
    }
    content.ok = true;
    return content;
}

} // namespace session
