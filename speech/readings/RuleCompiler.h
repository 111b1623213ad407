#pragma once
// Compiles the human-readable pronunciation rule source (syntax in speech/README.md)
// into the stored forms the engine runs: the general-rule block of the main table, the
// rule groups of each word's senses for the rule area, and the semantic and
// environment trees. The source is Big5 text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

// Ordinal of a Big5 character after 　 (A140) in the order the tables use; the
// character is passed as the little-endian word of its bytes (lead byte low). A
// negative result means the character cannot be stored.
using CharOrdinal = std::function<int(std::uint16_t character)>;

// The order of the reading tables: the place of a character after 　, -1 when it is not a
// Big5 character.
int big5Ordinal(std::uint16_t character);

struct CompiledToneModifier
{
    std::uint8_t num = 1, den = 1;
    std::int8_t inc = 0;
    std::uint8_t vord = 0; // which syllable of the word
    std::uint8_t type = 0; // which of its three tone records
};

struct CompiledSense
{
    std::uint8_t sema = 0;
    bool isRepel = false;
    bool isPrior = false;
    std::vector<CompiledToneModifier> tones;
    std::vector<std::uint8_t> cluster; // the stored rule cluster (a single 0: no rule)
    int line = 0;

    // The rule group as stored in the rule area: sema, counts, tone records, cluster.
    std::vector<std::uint8_t> group() const;
};

struct CompiledWord
{
    std::string text; // Big5, 1-4 characters
    std::vector<std::uint16_t> codes; // one phonetic code per character
    std::vector<CompiledSense> senses;
    int line = 0;

    // The word's rule groups in sense order, as one entry of the rule area holds them.
    std::vector<std::uint8_t> ruleGroups() const;
};

struct CompiledRules
{
    // Head (gnTotal, sgrTotal, saveTop) and body of the general rules.
    std::vector<std::uint8_t> generalRules;
    std::vector<CompiledWord> words;
    // Semantic tree: index = code, code 0 is the root (name "").
    std::vector<std::string> semanticNames;
    std::vector<std::uint8_t> semanticParents;
    // Environment tree: index = code, codes from 1 (index 0 unused), parent 0 = none.
    std::vector<std::string> envNames;
    std::vector<std::uint8_t> envParents;
    std::vector<std::string> generalNames; // index = rule number
    // The words of 2 to 4 characters the patterns name ([先生 小姐 !經過]), Big5 text,
    // sorted: a rule matching them as a neighbour needs them in the tables.
    std::vector<std::string> namedWords;

    // Code of a declared name, or -1.
    int semanticCode(std::string_view name) const;
    int envCode(std::string_view name) const;

    // The rule area for the words in source order; offsets receives where each word's
    // rule groups start.
    std::vector<std::uint8_t> ruleArea(std::vector<std::uint32_t>* offsets = nullptr) const;
};

// Compiles source; on a fault returns nothing and sets error to "line N: what".
std::optional<CompiledRules> compileRuleSource(std::string_view big5Source,
                                               const CharOrdinal& ordinal = CharOrdinal(big5Ordinal),
                                               std::string* error = nullptr);

} // namespace speech
