#include "TranscriptWrap.h"

#include "Big5.h"

namespace session {

namespace {

constexpr std::string_view kIdeographicSpace = "\xA1\x40"; // "　"
constexpr std::string_view kLineBreak = "\r\n";

} // namespace

std::string WrapTranscript(std::string_view text, int indent)
{
    std::string continuation(kLineBreak);
    if (indent > 0) {
        for (int n = (indent - 1) / 2 + 1; n > 0; --n)
            continuation.append(kIdeographicSpace);
    }

    std::string out;
    out.reserve(text.size() + text.size() / 32 * continuation.size());
    int column = indent;
    bool lineHasText = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = big5::charLength(text, i, big5::kLeadFromA1);
        const int width = big5::byteAt(text, i) >= big5::kLeadFromA1 ? 2 : 1;
        if (column + width > kTranscriptColumns && lineHasText) {
            out.append(continuation);
            column = indent;
            lineHasText = false;
            continue;
        }
        out.append(text.substr(i, length));
        column += width;
        lineHasText = true;
        i += length;
    }
    return out;
}

} // namespace session
