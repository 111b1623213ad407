/*
 * Produces the checker's findings about a Big5 topic file: problems in its bytes, the sentences
 * each window cuts and the size-rule verdicts for each speed level. FindBig5Problems scans raw
 * bytes on its own. CutTopic drives the session sentence cutter and normaliser to build
 * CutSentence records, which SentenceListing turns into UTF-8 text. SizeRuleTable and
 * PassesAllSizeRules only query session's three size rules, and longestLimit scans limits 1–30 for
 * the table.
 */
#include "TopicReport.h"

#include "platform/Cp950.h"
#include "session/text/SentenceCursor.h"
#include "session/text/TextCleanup.h"
#include "session/text/TextNormaliser.h"
#include "session/text/TopicSizeRules.h"

#include <cstdarg>
#include <cstdio>

namespace topictool {

namespace {

constexpr int kLowestLevel = 0; // from exam parameters
constexpr int kHighestLevel = 16; // from the settings file
// Top of the custom limits longestLimit tries, matching the 1–30 range the table header names.
constexpr int kLongestLimit = 30;

// The trail bytes a lead byte 0x81–0xFE may take.
bool validTrail(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

// Formats into a fixed 256-byte buffer, so longer output is cut. The attribute lets GCC and Clang
// check the arguments against the pattern.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, arguments);
    va_end(arguments);
    return buffer;
}

// Longest limit of 1–30 minutes the rule passes, 0 for none. Every rule's bound grows
// with the limit, so the passing limits are 1 up to this one.
template<typename Rule> int longestLimit(Rule rule, std::uintmax_t fileSize, int level)
{
    int longest = 0;
    for (int limit = 1; limit <= kLongestLimit; ++limit) {
        if (rule(fileSize, limit, level))
            longest = limit;
    }
    return longest;
}

const char* yesNo(bool pass)
{
    return pass ? "yes" : "NO";
}

} // namespace

// Walks the bytes once. Bytes 0x01–0x7F are single characters, a lead 0x81–0xFE with a valid trail
// forms one two-byte character, and every other case yields a problem. An unusable lead byte is
// skipped alone, so the byte after it is examined next as a fresh byte. Column counts characters,
// so a pair advances it by one.
std::vector<Big5Problem> FindBig5Problems(std::string_view big5)
{
    std::vector<Big5Problem> problems;
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t i = 0;
    while (i < big5.size()) {
        const auto b = static_cast<unsigned char>(big5[i]);
        const std::size_t offset = i;
        std::string reason;
        std::size_t length = 1;
        if (b == 0) {
            // Names the last offset of the 1023-byte chunk holding the zero. For example, offset
            // 2000 gives (2000 / 1023 + 1) * 1023 - 1 = 2045.
            reason = format("zero byte: the program drops the rest of its %zu-byte chunk (up to offset %zu)",
                            std::size_t {1023}, (offset / 1023 + 1) * 1023 - 1);
        } else if (b == 0x80 || b == 0xFF) {
            reason = format("byte 0x%02X starts no character", static_cast<unsigned>(b));
        } else if (b >= 0x81) {
            if (i + 1 >= big5.size()) {
                reason = format("lead byte 0x%02X at the end of the file", static_cast<unsigned>(b));
            } else if (!validTrail(static_cast<unsigned char>(big5[i + 1]))) {
                reason = format("lead byte 0x%02X followed by 0x%02X", static_cast<unsigned>(b),
                                static_cast<unsigned>(static_cast<unsigned char>(big5[i + 1])));
            } else {
                length = 2;
                // A pair with a well-formed trail may still be undefined; cp950ToUtf8 returning
                // "?" is taken as that case. Either way the pair is skipped as one character.
                if (platform::cp950ToUtf8(big5.substr(i, 2)) == "?")
                    reason = format("0x%02X%02X is no character of code page 950", static_cast<unsigned>(b),
                                    static_cast<unsigned>(static_cast<unsigned char>(big5[i + 1])));
            }
        }
        if (!reason.empty())
            problems.push_back({offset, line, column, reason});
        // A '\n' byte is never consumed as a trail, since 0x0A is no valid trail byte, so every
        // line feed reaches this check.
        if (b == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        i += length;
    }
    return problems;
}

// Each session::NextSentence call must move cursor.position forward for the loop to end.
// Characters are counted on the normalised sentence, not on the speech text.
std::vector<CutSentence> CutTopic(std::string_view examText, session::DictationWindowKind window,
                                  const CharacterCounter& count)
{
    std::vector<CutSentence> sentences;
    session::SentenceCursor cursor;
    while (cursor.position < examText.size()) {
        const std::string raw = session::NextSentence(cursor, examText, window, 1);
        CutSentence sentence;
        sentence.normalised = session::NormaliseExamSentence(raw, session::NumeralSetOf(window));
        sentence.spoken = session::TrimForSpeech(sentence.normalised, window);
        sentence.characters = count(sentence.normalised);
        sentences.push_back(std::move(sentence));
    }
    return sentences;
}

std::string SentenceListing(const std::vector<CutSentence>& sentences, session::DictationWindowKind window)
{
    std::string out;
    int number = 0;
    for (const CutSentence& sentence : sentences) {
        ++number;
        out += format("%5d  [%3d]  ", number, sentence.characters);
        out += platform::cp950ToUtf8(sentence.normalised);
        out += '\n';
        // For the large window an empty speech text is noted as a skipped sentence. Otherwise a
        // spoken line appears only when the speech text differs from the normalised one.
        if (sentence.spoken.empty() && window == session::DictationWindowKind::Large) {
            out += "             spoken: (nothing: the large window skips this sentence)\n";
        } else if (sentence.spoken != sentence.normalised) {
            out += "             spoken: ";
            out += platform::cp950ToUtf8(sentence.spoken);
            out += '\n';
        }
    }
    return out;
}

std::string SizeRuleTable(std::uintmax_t fileSize, int characters)
{
    std::string out;
    out += "Size rules on the file size of ";
    out += format("%ju bytes. Without a time limit (read to the end) every file passes.\n", fileSize);
    out += "  OK = set-up dialog accepts the file, list = topic chooser lists it, draw = automatic draw may "
           "pick it.\n";
    out += "  longest = longest custom limit (1-30 min) that passes; reading = minutes to read the counted\n";
    out += format("  characters (%d) at that speed.\n\n", characters);
    out += "level  chars/min |  5 min: OK  list draw | 10 min: OK  list draw | longest: OK list draw | "
           "reading\n";
    for (int level = kLowestLevel; level <= kHighestLevel; ++level) {
        // Speed grows by 10 characters a minute per level: level 0 gives 50 and level 16 gives
        // 210. So 1050 characters take 21.0 minutes to read at level 0 and 5.0 at level 16.
        const int perMinute = 50 + 10 * level;
        out += format(
            "%5d  %9d |        %-3s %-4s %-4s |         %-3s %-4s %-4s |        %3d  %3d  %3d | %5.1f\n",
            level, perMinute, yesNo(session::TopicLongEnough(fileSize, 5, level)),
            yesNo(session::ChooserKeeps(fileSize, 5, level)),
            yesNo(session::DrawCandidate(fileSize, 5, level)),
            yesNo(session::TopicLongEnough(fileSize, 10, level)),
            yesNo(session::ChooserKeeps(fileSize, 10, level)),
            yesNo(session::DrawCandidate(fileSize, 10, level)),
            longestLimit(session::TopicLongEnough, fileSize, level),
            longestLimit(session::ChooserKeeps, fileSize, level),
            longestLimit(session::DrawCandidate, fileSize, level),
            static_cast<double>(characters) / perMinute);
    }
    return out;
}

bool PassesAllSizeRules(std::uintmax_t fileSize, int examTimeSpan, int speechLevel)
{
    // All three rules must pass at the same limit and level, and evaluation stops at the first
    // that fails.
    return session::TopicLongEnough(fileSize, examTimeSpan, speechLevel)
        && session::ChooserKeeps(fileSize, examTimeSpan, speechLevel)
        && session::DrawCandidate(fileSize, examTimeSpan, speechLevel);
}

} // namespace topictool
