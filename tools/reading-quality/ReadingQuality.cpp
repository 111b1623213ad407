/*
 * Aligns a sentence's expected syllable codes with the syllables the engine read, and counts how
 * many matched. align fills a table of edit costs over suffixes of both sequences, then walks it
 * from the start to emit the pairs in order. score runs align and tallies the equal pairs, overall
 * and for syllables read on polyphonic characters.
 */
#include "tools/reading-quality/ReadingQuality.h"

#include <algorithm>

namespace readingquality {

std::vector<AlignedPair> align(const std::vector<std::uint16_t>& expected,
                               const std::vector<ReadSyllable>& read)
{
    const std::size_t n = expected.size();
    const std::size_t m = read.size();
    // cost[i][j]: edit cost of expected[i..] against read[j..].
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, 0));
    // Filled backwards, because each cell needs the cells below it and to its right.
    for (std::size_t i = n + 1; i-- > 0;)
        for (std::size_t j = m + 1; j-- > 0;) {
            if (i == n || j == m) {
                cost[i][j] = static_cast<int>((n - i) + (m - j));
                continue;
            }
            const int pair = cost[i + 1][j + 1] + (expected[i] == read[j].pcode ? 0 : 1);
            cost[i][j] = std::min({pair, cost[i + 1][j] + 1, cost[i][j + 1] + 1});
        }
    std::vector<AlignedPair> pairs;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        // Takes the first step that reproduces the cell's cost, in the order pair, skip expected,
        // skip read, so ties favour pairing. Expected {a,b} against read {b} costs 1 and yields
        // (0,-1) then (1,0).
        if (i < n && j < m && cost[i][j] == cost[i + 1][j + 1] + (expected[i] == read[j].pcode ? 0 : 1)) {
            pairs.push_back({static_cast<int>(i++), static_cast<int>(j++)});
        } else if (i < n && cost[i][j] == cost[i + 1][j] + 1) {
            pairs.push_back({static_cast<int>(i++), -1});
        } else {
            // Reached only when read syllables remain that no cheaper step explains: an extra read
            // syllable paired with a gap.
            pairs.push_back({-1, static_cast<int>(j++)});
        }
    }
    return pairs;
}

SentenceResult score(int line, const std::string& sentence, const std::vector<std::uint16_t>& expected,
                     const std::vector<ReadSyllable>& read)
{
    SentenceResult r;
    r.line = line;
    r.sentence = sentence;
    r.expected = expected;
    r.read = read;
    r.pairs = align(expected, read);
    for (const AlignedPair& p : r.pairs) {
        // Gaps count neither as correct nor as polyphones. A substituted pair still counts as a
        // polyphone when its read syllable is flagged polyphonic; the flag comes from the read
        // side only.
        if (p.expected < 0 || p.read < 0)
            continue;
        const bool same
            = expected[static_cast<std::size_t>(p.expected)] == read[static_cast<std::size_t>(p.read)].pcode;
        r.correct += same ? 1 : 0;
        if (read[static_cast<std::size_t>(p.read)].polyphonic) {
            ++r.polyphones;
            r.polyphonesCorrect += same ? 1 : 0;
        }
    }
    return r;
}

} // namespace readingquality
