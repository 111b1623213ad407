/*
 * Manages one byte budget shared by candidates and their senses. resetStore sets the top of the
 * sense area, and each newVoc copies the senses into the slots just below the lowest sense in use,
 * then fills the next candidate record upward from the start.
 */
#include "speech/readings/samePhonLink.h"

#include <algorithm>

void samePhonLink::resetStore(int areaBytes)
{
    const int bytes = std::clamp(areaBytes, 0, maxAreaBytes);
    totalVoc = 0;
    // For example, 6100 bytes gives a top of 871 senses (6100 / 7), and freeBytes then starts at
    // 6097.
    maxRuleInfo = bytes / ruleBytes;
    minRuleInfo = maxRuleInfo;
}

int samePhonLink::newVoc(const vocaIndexInfo& from, const ruleInfo* senses, int senseCount)
{
    senseCount = std::clamp(senseCount, 0, 7);
    // A candidate needs more than 16 bytes free after its senses are placed.
    if (freeBytes() - senseCount * ruleBytes <= vocaBytes - 1)
        return -1;
    if (totalVoc >= static_cast<int>(vocs.size()))
        return -1;
    minRuleInfo -= senseCount;
    for (int k = 0; k < senseCount; ++k)
        rules[static_cast<std::size_t>(minRuleInfo + k)] = senses[k];

    vocaInfo& v = vocs[static_cast<std::size_t>(totalVoc)];
    v = vocaInfo {};
    std::copy(std::begin(from.pcode), std::end(from.pcode), std::begin(v.pcode));
    v.rcInd = static_cast<int16_t>(senseCount > 0 ? minRuleInfo : -1);
    v.rcNum = static_cast<uint8_t>(senseCount);
    v.lFreq = from.lFreq;
    v.rFreq = from.rFreq;
    v.len = from.len;
    v.dict = from.dict;
    v.used = true;
    v.valid = true;
    return totalVoc++;
}
