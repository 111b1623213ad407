#pragma once

#include "speech/readings/conversionTables.h"

#include <array>
#include <cstddef>
#include <cstdint>

// A candidate word (reading) starting at a position of the analysis.
struct vocaInfo
{
    uint16_t pcode[4] = {};
    int16_t rcInd = -1; // first of its senses
    uint8_t lFreq = 0;
    uint8_t rFreq = 0;
    uint8_t score = 0; // collected from rule votes
    uint8_t len = 1;
    uint8_t rcNum = 0;
    uint8_t dict = 0;
    bool used = false;
    bool valid = false;
    uint8_t nailOrd = 31; // sense chosen when the word is committed; 31 = none
    int16_t next = -1; // next candidate at the same position
};

// The candidate store: candidates are allocated upward from the start of the area and
// their senses downward from its end, so both share one fixed budget and the analysis
// never touches the heap. The budget is counted in the record sizes of the stored
// layout (17 bytes a candidate, 7 a sense).
class samePhonLink
{
public:
    static constexpr int vocaBytes = 17;
    static constexpr int ruleBytes = 7;
    static constexpr int noNail = 31;

    // Empties the store and gives it areaBytes of room (at most maxAreaBytes).
    void resetStore(int areaBytes);
    // Free room in bytes.
    int freeBytes() const { return minRuleInfo * ruleBytes - totalVoc * vocaBytes; }
    // A new candidate with a copy of the given senses; -1 when the store is full.
    int newVoc(const vocaIndexInfo& from, const ruleInfo* senses, int senseCount);

    vocaInfo& voc(int index) { return vocs[static_cast<std::size_t>(index)]; }
    const vocaInfo& voc(int index) const { return vocs[static_cast<std::size_t>(index)]; }
    ruleInfo& rule(int index) { return rules[static_cast<std::size_t>(index)]; }
    const ruleInfo& rule(int index) const { return rules[static_cast<std::size_t>(index)]; }
    int vocCount() const { return totalVoc; }

    static constexpr int maxAreaBytes = 6100;

protected:
    std::array<vocaInfo, maxAreaBytes / vocaBytes> vocs {};
    std::array<ruleInfo, maxAreaBytes / ruleBytes> rules {};
    int totalVoc = 0;
    int minRuleInfo = 0; // lowest sense in use; senses grow downward from maxRuleInfo
    int maxRuleInfo = 0;
};
