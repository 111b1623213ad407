#pragma once

#include "speech/readings/conversionTables.h"
#include "speech/readings/ruleRunner.h"
#include "speech/readings/samePhonLink.h"
#include "speech/units/voiceUnit.h"

#include <array>
#include <cstddef>
#include <cstdint>

// One input character or run of the chunk being converted.
struct analysisUnit
{
    uint16_t b5code = 0; // Big5 character (low byte = lead byte) or a marker below
    int16_t splink = -1; // first candidate word starting here
    uint16_t vuInd = 0; // first voice unit of this unit
    uint8_t len = 0; // voice units it produced; after analysis the length of the word chosen here
    int16_t nb5Ind = 0; // run text offset; after analysis the name attribute
};

namespace auMarker {
inline constexpr uint16_t compound = 0x0120; // unit character read as two syllables
inline constexpr uint16_t digits = 0x0220;
inline constexpr uint16_t letters = 0x0320;
inline constexpr uint16_t other = 0x0520;
inline constexpr uint16_t end = 0x0020;
} // namespace auMarker

namespace nameAttr {
inline constexpr int16_t none = 0;
inline constexpr int16_t surname = 1;
inline constexpr int16_t givenName = 2;
} // namespace nameAttr

// Turns one rewritten chunk of Big5 text into voice units: builds a lattice of candidate
// words from the tables, lets the rules of their senses vote, commits words longest
// first, then reads names, numbers and 一/不 and applies the third-tone rule across words.
class analysisIntegrator : public samePhonLink
{
public:
    static constexpr int auMax = 128;
    static constexpr int workAreaBytes = 10000;
    static constexpr int unitAreaBytes = auMax * 45 / 2; // voice units and run texts
    static constexpr int failed = -10000;

    // tables (and rules, which may be null: no rule then runs) must outlive the engine.
    void install(const conversionTables& tables, ruleRunner* rules, int outputSize = auMax);

    // Converts a NUL-terminated chunk. vind[p] becomes 1 + the first voice unit of the
    // character starting at byte p of the text (every byte of a digit or letter run points
    // at the run's first unit), 0 for none; vindSize bounds it. Copies at most maxVoices units to voice and
    // returns the number produced, or -10000 when the chunk does not fit the engine's buffers.
    int translate(const char* text, uint8_t* vind, int vindSize, voiceUnit* voice, int maxVoices);

    // What rules look at.
    int unitCount() const { return auTotal; }
    const analysisUnit& unit(int pos) const { return au[static_cast<std::size_t>(pos)]; }
    bool isChineseAt(int pos) const;
    int firstCandidate(int pos) const { return au[static_cast<std::size_t>(pos)].splink; }
    const conversionTables& tables() const { return *tab; }
    // A vote for a reading at a position: an equal valid candidate (or its first sense that
    // branches to sema, when sema is non-zero) gains weight; without one, and unless the
    // vote is fixed, a new candidate with these codes is created.
    void addScoreTo(int pos, int len, const uint16_t* codes, uint8_t sema, int weight, bool fixed);
    // A candidate made by a rule vote (rule-made, valid, one default sense); its index or
    // -1 when the position cannot hold it or the store is full.
    int createCandidate(int pos, int len, const uint16_t* codes, int lFreq, int rFreq, int score);
    const voiceUnit& voice(int index) const { return vu[static_cast<std::size_t>(index)]; }
    // Big5 value of the character a voice unit of the last translation reads (for a digit
    // or letter run the numeral or full-width letter read), 0 when unknown.
    uint16_t voiceCharacter(int index) const
    {
        return index >= 0 && index < vuTotal ? unitChar[static_cast<std::size_t>(index)] : 0;
    }
    int voiceCount() const { return vuTotal; }

    // Pause of a punctuation mark in units of 100 ms, 0 for other characters.
    static int pauseOf(uint16_t b5code);

private:
    int setupInputString(const char* text, uint8_t* vind, int vindSize);
    bool addUnit(uint16_t code, int voiceUnits, int runOffset);
    int newVoiceUnit(uint16_t pcode);
    int storeRun(const char* text, int len);
    void buildLattice();
    bool insert(int pos, const vocaIndexInfo& from);
    void initAnalysis();

    void useRulesOfVoc();
    void useRulesOfChar();
    void runRulesOfLength(int minLen, int maxLen, const std::array<int, 5>& classes);
    bool surnameStartsName(int pos, int end);
    bool nameOutlastsWord(int pos);
    void preferNamesOverWords();
    // A single-character word that follows a name rather than ends it (於, 也, 的 ...).
    bool followsNameAt(int pos) const;
    // What comes after a name in court text: a verb of appearing, testifying or procedure
    // (到庭, 證稱, 否認 ...) or 律師 and, unless only those count, a connective (經, 於 ...).
    bool nameFollowerAt(int pos, bool verbsOnly = false) const;
    // A committed word of two characters at pos that is a title (小姐, 先生, 女士, 太太).
    bool titleAt(int pos) const;

    void concludeOfLength(int minLen, int maxLen);
    int getClosure(int minLen, int maxLen);
    int getClosureChampion(int count) const;
    void nailVoc(int pos, int vocIndex);

    void postProcess();
    void markName();
    // Where the given name after a surname at pos - 1 ends; a word of two characters that starts
    // like a word following names counts only before a name verb (or, unless verbsOnly, a
    // connective).
    int givenNameEnd(int pos, bool verbsOnly = true) const;
    // Where the name ends that a frequent surname without a rule starts at pos; 0 for none.
    int plainNameEnd(int pos) const;
    void markNumberAndAdjustOneNot();
    void adjustSingleDigit(int pos);
    void adjustFreqOnNoneNTail();
    void setPauses();

    void readNumberString(const int* units, int count);
    void setFreqDependOnNext(int vuIndex);
    void makeVoiceOfNumber(const char* digits, int len);
    void makeVoiceOfForeign(const char* letters, int len);
    void makeVoiceOfPhrase(uint16_t b5code);
    void setVoiceSemantic(int first, int count, uint8_t sema);
    // Digits read one by one fall into feet of two instead of one word (inFeet).
    void groupVoices(int first, int count, bool inFeet = false);
    bool isNumeralPosition(int pos) const;

    const conversionTables* tab = nullptr;
    ruleRunner* rules = nullptr;
    int outputMax = auMax;

    std::array<analysisUnit, auMax + 1> au {};
    std::array<voiceUnit, unitAreaBytes / sizeof(voiceUnit)> vu {};
    std::array<char, unitAreaBytes> nb5 {}; // run texts, grown downward from nb5Max
    std::array<uint16_t, unitAreaBytes / sizeof(voiceUnit)> unitChar {}; // character behind each voice unit
    std::array<int16_t, auMax + 1> wordStart {}; // start of the committed word covering a position, -1 none
    std::array<int16_t, auMax + 1> nameMark {}; // nameAttr of a position
    // A surname whose name outlasts the word its first characters make: its rule judges
    // what follows the whole name.
    std::array<bool, auMax + 1> nameOverWord {};
    // Each voice unit's reading as its committed word gave it, before any tone change.
    std::array<uint16_t, unitAreaBytes / sizeof(voiceUnit)> wordPcode {};
    int auTotal = 0;
    int vuTotal = 0;
    int nb5Bot = 0;
    int leastUpdate = 0;
    int mostUpdate = 0; // exclusive end of the analysis window
    int nailFrom = 0;

    struct sameScoreRecord
    {
        int pos;
        int len;
        int rFreq;
        int lFreq;
        int spNode;
    };
    std::array<sameScoreRecord, 16> closure {};
};
