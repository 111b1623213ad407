// libFuzzer target for the exam text model: every operation must accept any bytes, never
// read outside its input, and the sentence cutter must lose no character.

#include "session/text/SentenceCursor.h"
#include "session/text/TextCleanup.h"
#include "session/text/TextNormaliser.h"
#include "session/text/TranscriptWrap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace session;

namespace {

// The text without 0x80 and the byte after it, which the cutter skips.
std::string withoutSkippedPairs(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) == 0x80) {
            i += 2;
            continue;
        }
        const std::size_t length = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

void checkCutter(std::string_view text, DictationWindowKind window)
{
    SentenceCursor cursor;
    std::string joined;
    while (cursor.position < text.size()) {
        const std::size_t before = cursor.position;
        joined += NextSentence(cursor, text, window, kShowSentenceHeads);
        if (cursor.position <= before || cursor.position > text.size())
            std::abort();
    }
    if (joined != withoutSkippedPairs(text))
        std::abort();
}

void checkTrim(std::string_view text, DictationWindowKind window)
{
    const std::string trimmed = TrimForSpeech(text, window);
    if (!text.ends_with(trimmed))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto window : {DictationWindowKind::Standard, DictationWindowKind::Large}) {
        checkCutter(text, window);
        checkTrim(text, window);
        checkTrim(NormaliseExamSentence(text, NumeralSetOf(window)), window);
    }
    NormaliseAnswer(text);
    const std::string stripped = StripControls(StripMarker(text));
    for (const char c : stripped) {
        if (static_cast<unsigned char>(c) < 0x20)
            std::abort();
    }
    const int indent = size > 0 ? data[0] % 100 : 8;
    WrapTranscript(text, indent);
    WrapTranscript(stripped, 8);
    return 0;
}
