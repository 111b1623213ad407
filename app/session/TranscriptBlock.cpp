/*
 * Builds the Big5 transcript blocks from fixed labels that are converted from UTF-8 once into a
 * lazily created static. Each block joins labels, texts and a counts line of printf-padded numbers
 * with the time, then ends with the dash separator. TranscriptBlock takes three pre-wrapped texts
 * and left-aligns its counts. RemainderBlock builds its own line of missing marks, right-aligns
 * its counts and fixes correct, wrong and extra at zero. Only TranscriptBlock adds a blank line
 * after the separator.
 */
#include "session/TranscriptBlock.h"

#include "platform/Cp950.h"
#include "session/text/TranscriptWrap.h"

#include <algorithm>
#include <cstdio>

namespace {

// The fixed texts of the blocks, converted to Big5 once.
struct Big5Texts
{
    std::string examLabel = platform::utf8ToCp950("測驗句：");
    std::string typedLabel = platform::utf8ToCp950("輸入句：");
    std::string marksLabel = platform::utf8ToCp950("標　記：");
    std::string missingMark = platform::utf8ToCp950("□");
    std::string separator;
    std::string read = platform::utf8ToCp950("朗讀");
    std::string correct = platform::utf8ToCp950("     正確");
    std::string wrong = platform::utf8ToCp950("     ╳錯誤");
    std::string missing = platform::utf8ToCp950("     □漏打");
    std::string extra = platform::utf8ToCp950("     ＃多打");
    std::string time = platform::utf8ToCp950("     時間");
    std::string minutes = platform::utf8ToCp950("分");
    std::string seconds = platform::utf8ToCp950("秒");
    std::string zeroCount = platform::utf8ToCp950("   0");

    // The separator is 40 dashes, so it is built by a loop instead of from a literal.
    Big5Texts()
    {
        const std::string dash = platform::utf8ToCp950("—");
        for (int n = 0; n < 40; ++n)
            separator += dash;
    }
};

const Big5Texts& texts()
{
    // A function-local static is initialised on first call, once, even when several threads make
    // that call.
    static const Big5Texts instance;
    return instance;
}

// A count left-aligned (%-4d) or right-aligned (%4d) in `width` columns, as printf pads it.
std::string leftAligned(std::int64_t value, int width)
{
    char buffer[32];
    // The width pads without truncating, so 7 with width 4 gives "7   ", while a longer number
    // keeps all its digits; 32 bytes hold any long long at these widths.
    const int length = std::snprintf(buffer, sizeof buffer, "%-*lld", width, static_cast<long long>(value));
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string rightAligned(std::int64_t value, int width)
{
    char buffer[32];
    // With the same padding on the left, 7 with width 4 gives "   7".
    const int length = std::snprintf(buffer, sizeof buffer, "%*lld", width, static_cast<long long>(value));
    return std::string(buffer, static_cast<std::size_t>(length));
}

// "時間m分s秒" and the line end, minutes and seconds each within the hour.
std::string timeAndEnd(std::int64_t elapsedSeconds)
{
    const Big5Texts& t = texts();
    // Hours are dropped: 3725 seconds gives 3725 / 60 = 62, then 62 % 60 = 2 minutes, and 3725 %
    // 60 = 5 seconds, each padded to two columns.
    return t.time + leftAligned(elapsedSeconds / 60 % 60, 2) + t.minutes + leftAligned(elapsedSeconds % 60, 2)
        + t.seconds + "\r\n";
}

} // namespace

std::string TranscriptBlock(std::string_view wrappedExam, std::string_view wrappedTyped,
                            std::string_view wrappedMarks, const TranscriptCounts& counts)
{
    std::string block;
    block.reserve(wrappedExam.size() + wrappedTyped.size() + wrappedMarks.size() + 256);
    block += texts().examLabel;
    block += wrappedExam;
    block += "\r\n";
    block += texts().typedLabel;
    block += wrappedTyped;
    block += "\r\n";
    block += texts().marksLabel;
    block += wrappedMarks;
    const Big5Texts& t = texts();
    // The counts come in the order read, correct, wrong, missing, extra, then the time and CR LF.
    block += "\r\n" + t.read + leftAligned(counts.read, 4) + t.correct + leftAligned(counts.correct, 4)
        + t.wrong + leftAligned(counts.wrong, 4) + t.missing + leftAligned(counts.missing, 4) + t.extra
        + leftAligned(counts.extra, 4) + timeAndEnd(counts.elapsedSeconds);
    block += texts().separator;
    block += "\r\n\r\n";
    return block;
}

std::string RemainderBlock(std::string_view wrappedRemainder, int missing, std::int64_t elapsedSeconds)
{
    std::string block;
    block += texts().examLabel;
    block += wrappedRemainder;
    block += "\r\n";
    block += texts().typedLabel;
    block += "\r\n";
    block += texts().marksLabel;
    std::string marks;
    for (int n = 0; n < missing; ++n)
        marks += texts().missingMark;
    // Unlike the three texts of a scoring step, the marks line is wrapped here, so the caller
    // passes only the count.
    block += session::WrapTranscript(marks, 8);
    const Big5Texts& t = texts();
    // Read and missing both equal the missing count; zeroCount is "   0", the same as a
    // right-aligned zero in four columns.
    block += "\r\n" + t.read + rightAligned(missing, 4) + t.correct + t.zeroCount + t.wrong + t.zeroCount
        + t.missing + rightAligned(missing, 4) + t.extra + t.zeroCount + timeAndEnd(elapsedSeconds);
    // The closing block stops right after the separator, with no line break after it.
    block += texts().separator;
    return block;
}
