#pragma once

#include "speech/readings/conversionTables.h"
#include "speech/readings/ruleRunner.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Big5 bytes of a UTF-8 text (test input is written in UTF-8).
std::string big5(const std::string& utf8);
// Phonetic codes of zhuyin syllables written in UTF-8, separated by blanks.
std::vector<uint16_t> zhuyin(const std::string& syllables);
// Zhuyin text of a phonetic code, tone mark after the symbols (first tone unmarked).
std::string zhuyinOf(uint16_t pcode);

// Semantic codes of the hand-made semantic tree: N > Na, Nec, Nf, Name > Fname, Gname.
namespace fixtureSema {
inline constexpr uint8_t N = 1, Na = 2, Nec = 3, Nf = 4, Name = 5, Fname = 6, Gname = 7, Verb = 8;
}

// Small reading tables written by hand: characters with their readings (first = default)
// and words with their readings, binding strengths and senses.
class FixtureTables : public conversionTables
{
public:
    struct Sense
    {
        uint8_t sema = fixtureSema::Na;
        int rule = 0; // id of a rule of the FixtureRules, 0 = none
        bool repellent = false;
        bool runFirst = false;
        std::vector<sparseToneElem> tones;
    };
    static Sense sense(uint8_t sema, int rule = 0, bool repellent = false)
    {
        Sense s;
        s.sema = sema;
        s.rule = rule;
        s.repellent = repellent;
        return s;
    }

    void addChar(const std::string& character, const std::vector<std::string>& readings,
                 const std::vector<std::vector<Sense>>& senses = {});
    void addWord(const std::string& word, const std::string& reading, int lFreq, int rFreq,
                 const std::vector<Sense>& senses = {});

    int getChrIndices(uint16_t b5code, vocaIndexInfo* out, int maxOut) const override;
    int getVocIndices(const uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const override;
    int getCamnVirtual(const vocaIndexInfo& voc, ruleInfo* out, int maxOut) const override;
    int getToneModifiers(const ruleInfo& sense, sparseToneElem* out, int maxOut) const override;
    uint16_t b52pcode(uint16_t b5code) const override;
    bool branchTo(uint8_t a, uint8_t b) const override;
    uint8_t category(semCategory which) const override;

private:
    struct Entry
    {
        vocaIndexInfo info;
        std::vector<Sense> senses;
    };
    std::map<std::u16string, std::vector<int>> byKey;
    std::map<uint16_t, uint16_t> firstReading;
    std::vector<Entry> entries;
    // Tone records by rule group offset (an entry and a sense).
    std::map<uint32_t, std::vector<sparseToneElem>> toneRecords;
};

// Rules of the fixture: each id maps to a function that gives the cluster's result.
class FixtureRules : public ruleRunner
{
public:
    using Rule = std::function<uint16_t(const ruleWindow&, analysisIntegrator&)>;
    void add(int id, Rule rule) { rulesById[id] = std::move(rule); }
    uint16_t runCluster(const ruleInfo& sense, int directionMask, const ruleWindow& window,
                        analysisIntegrator& engine) override;
    int calls = 0;

private:
    std::map<int, Rule> rulesById;
};
