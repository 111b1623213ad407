// Turns the source dictionaries into the description of the reading tables: characters
// and their ordered readings, words with binding strengths, the semantic and environment
// trees, and the senses (rule groups) of words that have rules.
#ifndef VELLORA_TOOLS_SPKTAB_BUILD_READINGTABLES_H
#define VELLORA_TOOLS_SPKTAB_BUILD_READINGTABLES_H

#include "tools/spktab-build/ChewingDictionary.h"
#include "tools/spktab-build/TableWriter.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace spktab {

// Entries the tables hold per word length.
inline constexpr int kMaxLengthEntries = 0xFFFF;

// A tree of named codes; parents[i] < i, code 0 is the root.
struct NamedTree
{
    std::vector<std::string> names;
    std::vector<std::uint8_t> parents;
    int code(const std::string& name) const;
};

// The semantic tree used when no compiled rule source supplies one: every category the
// conversion and the rules name (nouns and their kinds, numbers, measure words, names,
// verbs and the other parts of speech).
NamedTree defaultSemanticTree();
// The environment tree used when no compiled rule source supplies one (codes from 1).
NamedTree defaultEnvironmentTree();

// Senses of one word, from a compiled rule source: its Big5 text, one reading per
// character and the stored rule groups in sense order.
struct SenseSource
{
    std::string big5;
    std::vector<std::uint16_t> codes;
    std::vector<RuleGroup> groups;
};

struct BuildReport
{
    int dictionaryCharacters = 0; // single-character entries read
    int characters = 0; // characters with at least one reading in B2P
    int polyphones = 0; // characters with more than one reading
    int droppedCharacters = 0; // characters code page 950 cannot hold
    int phrases = 0; // phrases of 2-4 characters read
    int droppedPhrases = 0; // phrases with a character code page 950 cannot hold
    int longPhrases = 0; // phrases longer than four characters
    int droppedOverCapacity = 0; // words left out: more than the capacity of one length
    int droppedByLength[5] = {}; // of droppedOverCapacity, by word length
    // Of the dropped words (they overlap): those holding a polyphone in another reading than
    // its first or a neutral tone, those with two third tones side by side, and those whose
    // characters all have a single reading.
    int droppedChoosingReadings = 0;
    int droppedThirdTonePairs = 0;
    int droppedMonophonic = 0;
    int droppedReadings = 0; // rare readings no word uses, left out for room in B2P
    std::vector<std::string> droppedSamples; // a few of the dropped texts (UTF-8)
    int sensesAttached = 0;
};

class ReadingTablesBuilder
{
public:
    // Characters and readings: single-character entries in the order read, then phrases
    // of 2-4 characters. unihan maps a code point to its Hanyu Pinyin reading.
    bool addDictionary(const std::vector<DictPhrase>& phrases,
                       const std::unordered_map<char32_t, std::uint16_t>& unihan, std::string& error);
    // Trees and general rules from a compiled rule source; without them the defaults stand.
    void setSemanticTree(const NamedTree& tree) { m_semantic = tree; }
    void setEnvironmentTree(const NamedTree& tree) { m_environment = tree; }
    void setGeneralRules(std::vector<std::uint8_t> block) { m_generalRules = std::move(block); }
    // Attaches senses to words (adding words and readings the dictionary lacks).
    bool attachSenses(const std::vector<SenseSource>& senses, std::string& error);

    // Words the rules name as neighbours (Big5 text); kept with the words that have senses.
    void setRuleNamedWords(std::vector<std::string> big5Texts) { m_ruleNamed = std::move(big5Texts); }
    // Entries allowed per length of words of 2-4 characters (the table format holds 65535
    // of each length); smaller in tests.
    void setWordCapacity(int entries) { m_wordCapacity = entries; }

    // The complete table description with the given creation stamp. Fails when the words
    // with senses and the words the rules name do not all fit their length.
    bool finish(std::uint32_t stamp, TableSet& out, std::string& error);

    const BuildReport& report() const { return m_report; }

private:
    struct CharInfo
    {
        std::vector<std::uint16_t> codes; // readings in the order they were met
        std::vector<std::uint64_t> frequency; // summed frequency of phrases using each reading
        std::vector<bool> needed; // used by a word or a sense: always kept
        std::uint16_t unihan = 0;
    };
    struct WordInfo
    {
        std::vector<std::uint16_t> chars; // Big5 codes
        std::vector<std::uint16_t> codes;
        std::uint32_t frequency = 0;
        bool fromDictionary = false;
        std::vector<RuleGroup> groups;
    };
    // Big5 code of one UTF-8 character, 0 when code page 950 cannot hold it.
    std::uint16_t big5Of(const std::string& utf8Char);
    int readingIndex(std::uint16_t b5, std::uint16_t code, bool add);
    void addExtraReadings();

    std::unordered_map<std::string, std::uint16_t> m_big5Cache;
    std::unordered_map<std::uint16_t, CharInfo> m_chars;
    std::vector<WordInfo> m_words;
    std::unordered_map<std::string, std::size_t> m_wordIndex; // Big5 text + codes -> word
    NamedTree m_semantic = defaultSemanticTree();
    NamedTree m_environment = defaultEnvironmentTree();
    std::vector<std::uint8_t> m_generalRules;
    std::vector<std::string> m_ruleNamed;
    int m_wordCapacity = kMaxLengthEntries;
    BuildReport m_report;
};

} // namespace spktab

#endif
