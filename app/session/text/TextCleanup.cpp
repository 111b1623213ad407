/*
 * Three separate byte-level filters that return new strings: one trims the start of a sentence for
 * speech, one drops control bytes, and one removes every occurrence of one two-byte code.
 */
#include "TextCleanup.h"

#include "Big5.h"

namespace session {

namespace {

constexpr unsigned kFirstSymbol = 0xA140; // "　"
constexpr unsigned kLastSymbol = 0xA2AE; // "╳"

} // namespace

std::string TrimForSpeech(std::string_view normalisedSentence, DictationWindowKind window)
{
    std::string_view text = normalisedSentence;
    // A leading symbol is removed only while at least keep bytes remain. Under the standard
    // window's 3, a text of just "，" keeps it; under the large window's 2, it is removed and the
    // result is empty.
    const std::size_t keep = window == DictationWindowKind::Standard ? 3 : 2;
    for (;;) {
        if (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
            continue;
        }
        if (text.size() >= keep) {
            const unsigned code = big5::codeAt(text, 0);
            if (code >= kFirstSymbol && code <= kLastSymbol) {
                text.remove_prefix(2);
                continue;
            }
        }
        break;
    }
    return std::string(text);
}

std::string StripControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Big5 trail bytes are all at least 0x40, so no two-byte character loses its second byte
        // here.
        if (static_cast<unsigned char>(c) >= 0x20)
            out.push_back(c);
    }
    return out;
}

std::string StripMarker(std::string_view text)
{
    std::string out(text);
    std::size_t i = 0;
    while (i < out.size()) {
        // Every byte offset is tested, not just character starts, and i is not advanced after an
        // erase, so the bytes that move into position i are tested again.
        if (i + 1 < out.size() && big5::codeAt(out, i) == 0x90C6)
            out.erase(i, 2);
        else
            ++i;
    }
    return out;
}

} // namespace session
