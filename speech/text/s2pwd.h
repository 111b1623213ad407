#pragma once
// Sentence preprocessing of the speech engine, on Big5 bytes: cleaning a text, cutting
// it into chunks of about 128 bytes without splitting telephone numbers and annotations,
// rewriting a chunk so the conversion sees only Big5 characters and plain digits
// (numeral words, full-width letters and marks, inline reading annotations), and,
// after conversion, grouping syllables that are read together.

#include "speech/units/phoneticCode.h"
#include "speech/units/voiceUnit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace speech {

// Bytes of text a chunk takes before it is full (it may end one byte later).
constexpr std::size_t ChunkTextLimit = 128;
// Room for a rewritten chunk; a rewrite that would not stay below it is not used.
constexpr std::size_t RewriteLimit = 300;
// Longest digit run rewritten as one number.
constexpr std::size_t MaxDigitRun = 49;
// Longest reading annotation and custom sound name.
constexpr std::size_t MaxAnnotation = 40;
constexpr std::size_t MaxCustomName = 5;

#pragma pack(push, 1)
// A forced reading of one character of a rewritten chunk.
struct setPhType
{
    std::uint8_t num; // character position in the rewritten chunk, from 0 (a digit counts one)
    std::uint16_t ph14; // phonetic code; 0 = play the custom sound
    char custom[6]; // custom sound name, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(setPhType) == 9);

// The forced readings of one chunk (at most Capacity; further ones are ignored).
class setPhObj
{
public:
    static constexpr int Capacity = 20;

    void add(const setPhType& record);
    // Applies at most maxCount readings to the converted units of the rewritten chunk
    // text and clears the list. A record's `num` counts characters (a two-byte character or
    // an ASCII byte is one); vind is the conversion's index by byte position (a
    // character's first byte -> its first unit + 1, 0 = none); a reading whose character
    // has no entry goes to unit `num`. Readings beyond the
    // text or the units are skipped. Returns how many were applied.
    short work(std::string_view text, const std::uint8_t* vind, std::size_t vindLen, voiceUnit* units,
               int unitCount, int maxCount = Capacity);
    void clear() { Count = 0; }
    // Drops the readings added after the first `keep`.
    void truncate(short keep) { Count = std::min(Count, keep); }

    short count() const { return Count; }
    const setPhType& at(int i) const { return records[i]; }

private:
    setPhType records[Capacity] {};
    short Count = 0;
};

// Skips leading characters that are not read, turns control bytes into "." (line ends
// kept) and blanks into ",", and removes trailing full-width marks.
void preProcess(std::string& text);

// Bytes to hand back to the input when a full chunk would split a telephone number, an
// amount, an annotation or a word such as 電話; 0 when the cut may stay where it is.
int AdjustSentence(std::string_view chunk);

// Called for each chunk; returns the engine's error code after it (non-zero stops).
using ChunkSink = std::function<int(std::string& chunk)>;

// Cleans text and hands it to playText chunk by chunk until playText reports an error.
void openLine(std::string_view text, const ChunkSink& playText);

// Rewrites a chunk in place: numbers to numeral words (or digits where they are read
// digit by digit), letters and marks to full width, annotations removed and recorded in
// sPh. voiceOfNum2 = 2 reads 2 as 兩 before units.
void analysisNumInSentence(std::string& text, setPhObj& sPh, long voiceOfNum2 = 1);

// Groups the syllables of one word: first 2, inner 3, last 1 (a single unit 0), and
// lowers a third tone before a third tone to the second tone, from the end.
void readTogether(voiceUnit* first, int len);

// Marks runs of ungrouped syllables between breaks (no code, pause marks, the end) as
// groups read together.
void combineVoc1(voiceUnit* units, int count);

} // namespace speech
