#pragma once
// Measures the engine's readings against a reading set: sentences with the zhuyin of
// every syllable they are read with.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace readingquality {

// One syllable the engine read, with the character it belongs to.
struct ReadSyllable
{
    std::uint16_t pcode = 0;
    bool polyphonic = false; // the character has more than one reading in the tables
};

// Pairs of an alignment of expected and read syllables: indices into both, -1 for a gap.
struct AlignedPair
{
    int expected = -1;
    int read = -1;
};

// Aligns the two sequences with the fewest insertions, deletions and substitutions,
// preferring matches; pairs come in order.
std::vector<AlignedPair> align(const std::vector<std::uint16_t>& expected,
                               const std::vector<ReadSyllable>& read);

struct SentenceResult
{
    int line = 0;
    std::string sentence; // UTF-8
    std::vector<std::uint16_t> expected;
    std::vector<ReadSyllable> read;
    std::vector<AlignedPair> pairs;
    int correct = 0;
    int polyphones = 0; // expected syllables read on a polyphonic character
    int polyphonesCorrect = 0;
};

struct Totals
{
    int sentences = 0;
    int syllables = 0;
    int correct = 0;
    int polyphones = 0;
    int polyphonesCorrect = 0;
    std::vector<SentenceResult> misses;
};

// Scores one sentence: each expected syllable counts once, correct when it is paired
// with an equal read syllable; polyphones are the expected syllables paired with a
// syllable read on a polyphonic character.
SentenceResult score(int line, const std::string& sentence, const std::vector<std::uint16_t>& expected,
                     const std::vector<ReadSyllable>& read);

} // namespace readingquality
