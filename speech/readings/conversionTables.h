#pragma once

#include <cstdint>

// What the phonetic conversion asks of the loaded reading tables. The table loader
// implements it over the table files; tests implement it over small hand-made tables.

// A candidate reading of a word (1–4 characters) as the tables give it.
struct vocaIndexInfo
{
    uint16_t pcode[4] = {}; // codes of its syllables
    uint8_t lFreq = 0; // how strongly it binds to what precedes
    uint8_t rFreq = 0; // how strongly it binds to what follows
    uint8_t len = 1; // characters
    uint8_t rcNum = 0; // number of rule groups (senses); 0 = none in the table
    uint8_t dict = 0; // 0 main table, 1 user dictionary, 3 created by a rule vote
    int32_t ruleOff = -1; // offset of its rule groups in the rule area
};

// One sense of a candidate with its rule cluster.
struct ruleInfo
{
    uint8_t sema = 0; // semantic category of this sense
    uint32_t roff = 0; // offset of its rule cluster
    uint8_t rulen = 0; // cluster size, 0 = no rule
    uint8_t score = 0; // collected from rule results
    bool valid = true;
    bool lApplied = false; // a rule matched on the left
    bool repellent = false;
    bool runFirst = false;
    uint8_t tonel = 0; // tone modifier records stored before the cluster
};

// A tone change of one syllable of a sense: tone record `type` of syllable `vord`.
struct sparseToneElem
{
    uint8_t num = 1;
    uint8_t den = 1;
    int8_t inc = 0;
    uint8_t vord = 0;
    uint8_t type = 0;
};

// Semantic categories the conversion uses by meaning.
enum class semCategory
{
    N,
    Na,
    Nec,
    Nf,
    Fname,
    Gname,
    Name,
};

class conversionTables
{
public:
    virtual ~conversionTables() = default;

    // Single-character candidates of a Big5 character (code: lead byte in the low byte):
    // main table and user dictionary, or, when there are none, the first reading.
    // Returns how many were written (at most maxOut).
    virtual int getChrIndices(uint16_t b5code, vocaIndexInfo* out, int maxOut) const = 0;
    // Candidates of the word made of the first len (2–4) characters.
    virtual int getVocIndices(const uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const = 0;
    // Senses of a candidate (its rcNum rule groups). Returns how many were written.
    virtual int getCamnVirtual(const vocaIndexInfo& voc, ruleInfo* out, int maxOut) const = 0;
    // Tone modifier records of a sense.
    virtual int getToneModifiers(const ruleInfo& sense, sparseToneElem* out, int maxOut) const = 0;
    // First (default) reading of a character, 0 when it has none.
    virtual uint16_t b52pcode(uint16_t b5code) const = 0;
    // True when semantic code a is b or an ancestor of b.
    virtual bool branchTo(uint8_t a, uint8_t b) const = 0;
    virtual uint8_t category(semCategory which) const = 0;
};
