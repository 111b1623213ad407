#pragma once
// The pronunciation rule language: rule clusters stored with the senses of words,
// their normalisation into sections of pattern sets, and the run of a section against
// the candidate words of a sentence, which votes for the words it matches and scores
// (or rejects) the sense that carries the rule.
//
// Stored forms (bit 0 = least significant):
//  cluster head:  0 = no rule;
//                 simple  (bit 0 = 1): isRepel b1, isPrior b2, codedScore b3-4, joind b5-7,
//                         then environment bytes and pattern sets as joinAttr[joind] says;
//                 general (bit 0 = 0, bit 3 = 1): isRepel b1, isPrior b2, rule number b4-7,
//                         a head of 240 or more takes the number from the next byte;
//                 normal  (bit 0 = 0, bit 3 = 0): isRepel b1, isPrior b2, sectNum b4-7,
//                         then sectNum sections.
//  section:       2 bytes: score b1-3, envLen b4-7; left b8-11, right b12-15; envLen
//                 environment codes; left + right pattern sets. A first byte with bit 0 set
//                 refers to general rule (byte >> 1); the byte 0xFF takes it from the next byte.
//  pattern set:   normal: 3 bytes: noDist b0, optional b1, nearest b2, farest b3-6,
//                 patterns b7-15; xclupats; simple (only in simple clusters): 1 byte,
//                 bit 0 = 1, optional b1, patterns b2-5, xclupats b6-7. Then the exclusion
//                 units, then the pattern units.
//  pattern unit:  kind in bits 0-1: 0 one character (2 bytes, b5off in bits 2-15);
//                 1 two to five characters (2 bytes each, the count - 2 in the low bits of
//                 the second); 2 semantic (weight b2-4, length b5-7, then the code);
//                 3 variable (weight b2-4, name length n b5-7; n = 0: sentence margin,
//                 else the semantic code and n name bytes).
// Characters are stored as their ordinal after 　 (A140) in the Big5 order of the tables.

#include "speech/readings/gnrule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace speech {

// ---- parsed forms ------------------------------------------------------------------

struct PatternUnit
{
    enum Kind : std::uint8_t
    {
        Char = 0,
        Chars = 1,
        Semantic = 2,
        Variable = 3
    };
    Kind kind = Char;
    std::vector<int> chars; // character ordinals (Char: one, Chars: 2-5)
    int sema = 0; // Semantic, Variable: semantic code (Variable: 0 = any)
    int weight = 0; // Semantic, Variable: vote weight 0-7
    int lengthMode = 0; // Semantic: 1 one-character words, 2 longer words, else any
    std::string name; // Variable: name; its length is the word length bound; empty = margin
};

struct PatternSet
{
    bool noDist = false;
    bool optional = false;
    bool nearest = false;
    int farest = 0;
    std::vector<PatternUnit> exclusions;
    std::vector<PatternUnit> patterns;

    // Positions a match may lie from the word: farest + (farest + 1) / 2, at most 15.
    int distanceLimit() const;
};

struct RuleSection
{
    int score = 0;
    std::vector<std::uint8_t> envs;
    std::vector<PatternSet> left; // nearest first
    std::vector<PatternSet> right; // nearest first
};

// A cluster after normalisation: sections only.
struct NormalCluster
{
    bool isRepel = false;
    bool isPrior = false;
    std::vector<RuleSection> sections;
};

// Shape of a simple rule.
struct joinComposite
{
    std::uint8_t envLen, lPats, rPats;
};
extern const std::array<joinComposite, 8> joinAttr;

// ---- byte level --------------------------------------------------------------------

namespace ruleCluster {

// Stored size of the cluster at the start of bytes, or -1 when it is damaged or runs
// past the end. A null cluster is one byte.
int size(std::span<const std::uint8_t> bytes);

// Expands the cluster into sections: a simple rule into one section, general-rule
// references into the sections of the halves allowed by mask. False (with a message)
// when the bytes are damaged or a referenced general rule is missing.
bool normalize(std::span<const std::uint8_t> bytes, int mask, const gnRuleManager* general,
               NormalCluster& out, std::string* error = nullptr);

} // namespace ruleCluster

// Parses one stored section (not a reference) at bytes; returns its size or -1.
int parseSection(std::span<const std::uint8_t> bytes, RuleSection& out);
// Parses one stored section or a general-rule reference, expanding the reference.
int parseSectionOrReference(std::span<const std::uint8_t> bytes, int mask, const gnRuleManager* general,
                            std::vector<RuleSection>& out, int depth);

// ---- the sentence the rules look at --------------------------------------------------

// What a rule run needs from the analysis of a sentence: positions (analysis units),
// the candidate words starting at each, their senses, the semantic tree and the user
// environments. Candidates and senses are identified by the implementation's indices.
class RuleLattice
{
public:
    virtual ~RuleLattice() = default;

    virtual int positionCount() const = 0;
    // A position that yields speech (a Big5 character or a digit or letter run).
    virtual bool isSpeakable(int pos) const = 0;
    // Ordinal after 　 of the Big5 character at pos; -1 when it holds no Big5 character.
    virtual int charOrdinal(int pos) const = 0;
    // Semantic category of a position without candidates (numbers, letter runs); -1 none.
    virtual int unitSemantic(int pos) const = 0;

    // Candidate words starting at pos, in the lattice's order; -1 ends the list.
    virtual int firstCandidate(int pos) const = 0;
    virtual int nextCandidate(int candidate) const = 0;
    virtual bool candidateValid(int candidate) const = 0;
    virtual int candidateLength(int candidate) const = 0;
    virtual std::array<std::uint16_t, 4> candidateCodes(int candidate) const = 0;
    virtual int senseCount(int candidate) const = 0;
    virtual bool senseValid(int candidate, int sense) const = 0;
    virtual int senseSema(int candidate, int sense) const = 0;

    virtual void addCandidateScore(int candidate, int weight) = 0;
    virtual void addSenseScore(int candidate, int sense, int weight) = 0;
    // Adds a candidate made by a rule (valid, with the frequencies and score given);
    // returns its index or -1 when the store is full.
    virtual int createCandidate(int pos, int len, const std::array<std::uint16_t, 4>& codes, int lFreq,
                                int rFreq, int score)
        = 0;

    // A vote for a reading bound to a variable: by default speech::addScoreTo over the
    // calls above; a store with its own rule for made words takes it over.
    virtual void addScoreTo(int pos, int len, const std::array<std::uint16_t, 4>& codes, int sema, int weight,
                            bool fixed);

    // Semantic tree: a is b or an ancestor of b.
    virtual bool branchTo(int a, int b) const = 0;
    // The environment is, or is an ancestor of, one of the user's environments.
    virtual bool checkUserAncient(int env) const = 0;
};

// The user environments (up to four codes) with the environment tree they are checked
// against: parents[code] is the parent of code (0 = none; codes count from 1).
class environment
{
public:
    static constexpr int MaxUserEnv = 4;

    void setTree(std::vector<std::uint8_t> parents) { parentOf = std::move(parents); }
    void setUserEnv(std::uint8_t code);
    void removeUserEnv(std::uint8_t code);
    int userEnvNum() const { return count; }
    bool checkUserAncient(int env) const;

private:
    std::uint8_t userEnv[MaxUserEnv] {};
    int count = 0;
    std::vector<std::uint8_t> parentOf;
};

// ---- running ------------------------------------------------------------------------

// Where a rule looks: the word at [start, end) inside [leftLimit, rightLimit].
struct RuleWindow
{
    int leftLimit = 0;
    int rightLimit = 0;
    int start = 0;
    int end = 0;
};

// Result bits of a run.
constexpr std::uint16_t RuleInvalid = 0x8000;
constexpr std::uint16_t RuleLeftMatched = 0x4000;
constexpr std::uint16_t RuleScoreMask = 0x1FFF;

// Runs one section; applies its votes to the lattice when it matches.
std::uint16_t runSection(const RuleSection& section, RuleLattice& lattice, const RuleWindow& window);
// Runs every section of a cluster: scores add up, one invalid section invalidates all.
std::uint16_t runCluster(const NormalCluster& cluster, RuleLattice& lattice, const RuleWindow& window);

// A vote for a reading bound to a variable: raises a candidate of that length and those
// codes at pos (with sema, its first sense under sema), or creates one unless fixed.
void addScoreTo(RuleLattice& lattice, int pos, int len, const std::array<std::uint16_t, 4>& codes, int sema,
                int weight, bool fixed);

} // namespace speech
