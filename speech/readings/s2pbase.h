// The reading tables of the engine and their look-ups: characters and their readings
// (B2P), dictionary words with their rule groups (S2P), the semantic tree (CAMN), the
// environment tree (ENV) and the user dictionary. The tables sit in one memory block
// filled by WNDbase4s2p (win_s2p.h); this class only reads that block, and checks every
// offset it follows against the block, so damaged tables give no reading, never a crash.
#ifndef VELLORA_SPEECH_S2PBASE_H
#define VELLORA_SPEECH_S2PBASE_H

#include "speech/readings/conversionTables.h"
#include "speech/readings/gnrule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace speech {

// Sizes fixed by the file formats and the engine.
inline constexpr int kMaxWordLen = 4;
inline constexpr int kEntrySize[kMaxWordLen + 1] = {0, 4, 7, 9, 11};
inline constexpr int kMaxManyReadings = 32; // characters listed with more than four readings
inline constexpr int kBindexMany = 64152; // first Bindex of the many-readings list
inline constexpr int kMaxCharNumbers = kBindexMany / 4;
inline constexpr int kUserDictUnits = 6000; // two-byte units of the user dictionary
inline constexpr int kUserDictLineMax = 255;
inline constexpr int kUserEnvMax = 4;
inline constexpr unsigned short kNoReading = 0;

// Category codes stored in CAMN.TAB, in their stored order.
enum camnCategory
{
    CateLearn,
    CateN,
    CateNa,
    CateNe,
    CateNec,
    CateNf,
    CateNh,
    CateNlearn,
    CateVhd,
    SemaFname,
    SemaGname,
    SemaName,
    CategoryCount
};

// semnGnRuleIndex and rulePointer are the general rules' records (speech/readings/gnrule.h).

// A parsed user dictionary line.
struct userDictLine
{
    bool remove = false;
    std::uint8_t type = 0; // 0 word, 1 excluded reading
    std::uint8_t len = 0;
    std::array<std::uint16_t, kMaxWordLen> chars {}; // Big5 codes (lead byte low)
    std::array<std::uint16_t, kMaxWordLen> codes {};
};

class base4s2p : public conversionTables
{
public:
    base4s2p();
    virtual ~base4s2p();
    base4s2p(const base4s2p&) = delete;
    base4s2p& operator=(const base4s2p&) = delete;

    bool loaded() const { return m_image != nullptr; }

    // Characters (B2P).
    std::uint16_t b5From() const { return m_b5From; }
    int b5Total() const { return m_b5Total; }
    // Character number of a Big5 code, -1 when the tables do not cover it.
    int charNumber(std::uint16_t b5code) const;
    // Readings of character number k into codes (at most max); returns their count.
    int getBlockPhon(int k, std::uint16_t* codes, int max) const;
    // Reading r of character number k, 0 when there is none.
    std::uint16_t pcode(int k, int r) const;

    // Main table entries of one character (getMainChars) and of a 2-4 character word
    // (getMainVocs), user dictionary words (getCustVocs): each writes at most maxOut
    // candidates and returns how many it wrote.
    int getMainChars(int k, vocaIndexInfo* out, int maxOut) const;
    int getMainVocs(const std::uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const;
    int getCustVocs(const std::uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const;
    // All candidates of one character: table and user words, or else its first reading
    // that the user dictionary does not exclude.
    int getChrIndices(std::uint16_t b5code, vocaIndexInfo* out, int maxOut) const override;
    // All candidates of a 2-4 character word: table and user words.
    int getVocIndices(const std::uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const override;
    // True when the tables or the user dictionary hold the word.
    bool exist(const std::uint16_t* b5codes, int len) const;

    // Rule groups (senses) of a candidate, at most rcNum and maxOut; returns how many.
    int getCamnVirtual(const vocaIndexInfo& voc, ruleInfo* out, int maxOut) const override;
    // Tone modifier records of a sense.
    int getToneModifiers(const ruleInfo& sense, sparseToneElem* out, int maxOut) const override;
    std::uint16_t b52pcode(std::uint16_t b5code) const override;
    // The rule area and the general rules, for the rule language.
    const std::uint8_t* ruleArea() const { return m_ruleArea; }
    std::uint32_t ruleAreaSize() const { return m_ruleSize; }
    // The general rules as stored: head (gnTotal, sgrTotal, saveTop) and body.
    const std::vector<std::uint8_t>& generalRuleBlock() const { return m_generalRules; }

    // Semantic tree (CAMN).
    int csCount() const { return m_csCount; }
    int parent(int code) const;
    // True when a is b or an ancestor of b.
    bool branchTo(std::uint8_t a, std::uint8_t b) const override;
    int storedCategory(camnCategory c) const { return m_categories[c]; }
    std::uint8_t category(semCategory which) const override;
    int getCate_N() const { return m_categories[CateN]; }
    int getCate_Na() const { return m_categories[CateNa]; }
    int getCate_Nec() const { return m_categories[CateNec]; }
    int getCate_Nf() const { return m_categories[CateNf]; }
    int getSema_Fname() const { return m_categories[SemaFname]; }
    int getSema_Gname() const { return m_categories[SemaGname]; }
    int getSema_Name() const { return m_categories[SemaName]; }

    // Environments (ENV) and the user's environment list.
    int envNum() const { return m_envNum; }
    int envParent(int env) const;
    bool setUserEnv(int env);
    bool removeUserEnv(int env);
    const std::vector<int>& userEnv() const { return m_userEnv; }
    // True when one of envs is the user's environment or one of its ancestors.
    bool checkUserAncient(const std::uint8_t* envs, int count) const;

    // User dictionary.
    static bool parseUserDictLine(const char* line, std::size_t size, userDictLine& out);
    // Adds or removes one entry; false when the store is full (adding) or nothing matched.
    bool applyUserDictLine(const userDictLine& line);
    // Reads a user dictionary file; a missing file is not an error. Returns the number of
    // lines used; stops when the store is full.
    int loadUserDict(const std::string& path);
    int userDictUnitsUsed() const { return m_userUsed; }
    bool userExcludes(std::uint16_t b5code, std::uint16_t code) const;

protected:
    void releaseTables();

    // Filled by the loader.
    std::unique_ptr<std::uint8_t[]> m_image;
    std::size_t m_imageSize = 0;

    std::uint32_t m_camnTime = 0;
    int m_cateCount = 0;
    int m_csCount = 0;
    std::array<int, CategoryCount> m_categories {};
    std::array<std::uint8_t, 256> m_csParent {};

    std::uint32_t m_b2pTime = 0;
    std::uint16_t m_b5From = 0;
    int m_b5Total = 0;
    int m_moreThan4 = 0;
    std::array<std::uint16_t, kMaxManyReadings> m_manyPcodeLst {};
    std::uint32_t m_mpBlockSz = 0;
    const std::uint8_t* m_multiPos = nullptr; // b5Total ushorts
    const std::uint8_t* m_multiPcode = nullptr; // m_multiPcodeCount ushorts
    std::uint32_t m_multiPcodeCount = 0;

    std::uint32_t m_envTime = 0;
    int m_envNum = 0;
    std::array<std::uint8_t, 8> m_envAssign {};
    std::uint16_t m_envSize = 0;
    const std::uint8_t* m_envBody = nullptr;
    std::vector<int> m_userEnv;

    std::vector<std::uint8_t> m_generalRules;
    std::array<int, kMaxWordLen + 1> m_counts {};
    std::array<const std::uint8_t*, kMaxWordLen + 1> m_entries {};
    std::array<const std::uint8_t*, kMaxWordLen + 1> m_headIndex {};
    const std::uint8_t* m_ruleArea = nullptr;
    std::uint32_t m_ruleSize = 0;
    int m_blocks = 0; // (b5Total + 15) / 8 entries per head index table

    std::uint8_t* m_userArea = nullptr; // kUserDictUnits two-byte units
    struct userEntry
    {
        std::uint16_t offset; // in units
        std::uint8_t len;
        std::uint8_t type;
    };
    std::vector<userEntry> m_userIndex; // sorted by characters, length, type
    int m_userUsed = 0;

private:
    // Range of main table entries of length len in the block of character number k.
    bool blockRange(int len, int k, int& first, int& last) const;
    // Character number and reading number of a Bindex.
    bool decodeBindex(std::uint16_t v, int& k, int& r) const;
    // Fills a candidate from an entry; false when the entry refers to nothing valid.
    bool entryCandidate(int len, int index, int k0, vocaIndexInfo& out) const;
    int firstReadingCandidate(std::uint16_t b5code, vocaIndexInfo* out, int maxOut) const;
    int compareUser(const userEntry& e, const std::uint16_t* chars, int len, int type) const;
    std::uint16_t userUnit(int unit) const;
};

} // namespace speech

#endif
