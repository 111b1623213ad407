/*
 * Looks up readings for characters and words in a loaded table image and in a user dictionary that
 * can be edited in memory. charNumber turns a character into a number that indexes its reading
 * list. Words are found by binary search in entry tables kept per length and grouped in blocks of
 * eight character numbers. User entries sit in a flat unit area with a separate sorted index.
 * Candidates carry frequencies and a rule-area offset that getCamnVirtual and getToneModifiers
 * decode later. Lookups return nothing while the tables or the user area are absent, and
 * releaseTables returns the object to that state.
 */
#include "speech/readings/s2pbase.h"

#include "speech/pcodex/pcodex.h"
#include "speech/readings/s2ppset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

namespace speech {

namespace {

// Reads a 16-bit value stored low byte first; put16 writes one the same way.
std::uint16_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

struct phon1
{
    std::int32_t offset;
    int pord;
    int b5Mod;
    int csNum;
};

// Decodes the 4-byte head of an entry. It holds a 20-bit offset made of the first word and the low
// nibble of the second, a 5-bit reading place, a 3-bit place in the block and a 4-bit rule group
// count. Only a top nibble of 15 makes the offset negative: 15 with lo 0xFFFF gives 0xFFFFF minus
// 0x100000, that is -1.
phon1 readPhon1(const std::uint8_t* p)
{
    const unsigned lo = le16(p);
    const unsigned w = le16(p + 2);
    const unsigned hi = w & 15;
    std::int32_t off = static_cast<std::int32_t>(hi << 16 | lo);
    if (hi == 15)
        off -= 1 << 20;
    return {off, static_cast<int>(w >> 4 & 31), static_cast<int>(w >> 9 & 7), static_cast<int>(w >> 12 & 15)};
}

// Big5 codes compare in text order: lead byte first.
int textOrder(std::uint16_t code)
{
    // Characters are held with the lead byte in the low half, so swapping the halves puts the lead
    // byte in front: 0x40A4 becomes 0xA440.
    return (code & 0xFF) << 8 | code >> 8;
}

} // namespace

base4s2p::base4s2p()
{
    // Each user entry takes at least two units, so half the unit capacity bounds the number of
    // index entries.
    m_userIndex.reserve(kUserDictUnits / 2);
}

base4s2p::~base4s2p() = default;

void base4s2p::releaseTables()
{
    m_image.reset();
    m_imageSize = 0;
    m_multiPos = m_multiPcode = m_envBody = m_ruleArea = nullptr;
    m_userArea = nullptr;
    m_entries.fill(nullptr);
    m_headIndex.fill(nullptr);
    m_counts.fill(0);
    m_b5Total = m_moreThan4 = m_blocks = m_csCount = m_cateCount = m_envNum = 0;
    m_multiPcodeCount = m_ruleSize = 0;
    m_generalRules.clear();
    m_userIndex.clear();
    m_userUsed = 0;
    m_userEnv.clear();
    m_categories.fill(0);
}

// Callers pass -1 on unchecked; getBlockPhon and blockRange treat negative numbers as "not found".
int base4s2p::charNumber(std::uint16_t b5code) const
{
    if (m_multiPos == nullptr)
        return -1;
    const int d = _b5Diff(b5code, m_b5From);
    return d >= 0 && d < m_b5Total ? d : -1;
}

int base4s2p::getBlockPhon(int k, std::uint16_t* codes, int max) const
{
    if (k < 0 || k >= m_b5Total || m_multiPos == nullptr)
        return 0;
    // Each character number has one 16-bit word. A value of 0 means no reading, and a word with
    // both top bits clear is itself the only reading. Any other word packs a count and a start
    // into the shared list of readings.
    const std::uint16_t v = le16(m_multiPos + 2 * k);
    if (v == 0)
        return 0;
    if ((v & 0xC000) == 0) {
        if (max > 0)
            codes[0] = v;
        // With no room in codes, nothing is copied and 0 is returned.
        return max > 0 ? 1 : 0;
    }
    // The top nibble is at least 4 here, so n runs from 2 to 13. For 0x5003 that is 5 minus 2:
    // three readings starting at list place 3.
    const std::uint32_t n = (v >> 12) - 2u;
    const std::uint32_t start = v & 0x0FFF;
    // A list that would run past the loaded readings yields none, not a partial list.
    if (start + n > m_multiPcodeCount)
        return 0;
    int count = 0;
    for (std::uint32_t i = 0; i < n && count < max; ++i)
        codes[count++] = le16(m_multiPcode + 2 * (start + i));
    return count;
}

std::uint16_t base4s2p::pcode(int k, int r) const
{
    // Sixteen slots cover the longest list, which has 13 readings.
    std::uint16_t codes[16];
    const int n = getBlockPhon(k, codes, 16);
    return r >= 0 && r < n ? codes[r] : kNoReading;
}

std::uint16_t base4s2p::b52pcode(std::uint16_t b5code) const
{
    // Gives the first reading of a character, or kNoReading for a character with no number or no
    // reading.
    return pcode(charNumber(b5code), 0);
}

bool base4s2p::blockRange(int len, int k, int& first, int& last) const
{
    // The head index for one length gives the first entry of each block of eight character
    // numbers. The next block's start ends the range, capped at that length's entry count.
    const int block = k / 8;
    // The block needs a following index word, so the last index word only closes a range.
    if (k < 0 || block + 1 >= m_blocks || m_headIndex[len] == nullptr)
        return false;
    first = le16(m_headIndex[len] + 2 * block);
    last = std::min<int>(le16(m_headIndex[len] + 2 * (block + 1)), m_counts[len]);
    return first < last;
}

bool base4s2p::decodeBindex(std::uint16_t v, int& k, int& r) const
{
    // Small values pack up to four readings per character as 4k+r. Larger values name a place in
    // the list of characters with more readings, eight readings each: kBindexMany+19 gives place
    // 2, reading 3.
    if (v < kBindexMany) {
        k = v / 4;
        r = v % 4;
    } else {
        const int place = (v - kBindexMany) / 8;
        if (place >= m_moreThan4)
            return false;
        k = m_manyPcodeLst[static_cast<std::size_t>(place)];
        r = (v - kBindexMany) % 8;
    }
    return k < m_b5Total;
}

bool base4s2p::entryCandidate(int len, int index, int k0, vocaIndexInfo& out) const
{
    // Entries of one length share a fixed size. For words, the head is followed by a frequency
    // byte and one packed reference for each further character.
    const std::uint8_t* e = m_entries[len] + static_cast<std::size_t>(index) * kEntrySize[len];
    const phon1 head = readPhon1(e);
    out = vocaIndexInfo {};
    out.len = static_cast<std::uint8_t>(len);
    out.pcode[0] = pcode(k0, head.pord);
    if (out.pcode[0] == kNoReading)
        return false;
    if (len == 1) {
        // A single character's left frequency falls as its reading place rises: place 0 gives 8,
        // place 8 or later gives 0.
        out.lFreq = static_cast<std::uint8_t>(std::max(0, 8 - head.pord));
        out.rFreq = 0;
    } else {
        // The frequency byte holds the right frequency in its low nibble and the left in its high
        // nibble.
        out.rFreq = e[4] & 15;
        out.lFreq = e[4] >> 4;
        for (int i = 1; i < len; ++i) {
            int k = 0;
            int r = 0;
            // If any further character's reading cannot be decoded, the whole entry is dropped.
            if (!decodeBindex(le16(e + 5 + 2 * (i - 1)), k, r))
                return false;
            out.pcode[static_cast<std::size_t>(i)] = pcode(k, r);
            if (out.pcode[static_cast<std::size_t>(i)] == kNoReading)
                return false;
        }
    }
    // rcNum holds three bits; an offset outside the rule area means no rule groups.
    const bool offsetOk = head.offset >= 0 && static_cast<std::uint32_t>(head.offset) < m_ruleSize;
    out.rcNum = offsetOk ? static_cast<std::uint8_t>(std::min(head.csNum, 7)) : 0;
    out.ruleOff = out.rcNum > 0 ? head.offset : -1;
    return true;
}

int base4s2p::getMainChars(int k, vocaIndexInfo* out, int maxOut) const
{
    int first = 0;
    int last = 0;
    if (!blockRange(1, k, first, last))
        return 0;
    int added = 0;
    for (int i = first; i < last; ++i) {
        const std::uint8_t* e = m_entries[1] + static_cast<std::size_t>(i) * kEntrySize[1];
        // The block also holds the seven neighbouring character numbers, so only entries whose
        // block place matches k are kept.
        if (readPhon1(e).b5Mod != k % 8)
            continue;
        // Entries that fail to decode are skipped without using a slot.
        if (added < maxOut && entryCandidate(1, i, k, out[added]))
            ++added;
    }
    return added;
}

int base4s2p::getMainVocs(const std::uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const
{
    if (len < 2 || len > kMaxWordLen)
        return 0;
    int ks[kMaxWordLen];
    for (int i = 0; i < len; ++i) {
        ks[i] = charNumber(b5codes[i]);
        // A character without a number ends the lookup, since no entry can start with it.
        if (ks[i] < 0)
            return 0;
    }
    int first = 0;
    int last = 0;
    if (!blockRange(len, ks[0], first, last))
        return 0;
    const std::size_t size = static_cast<std::size_t>(kEntrySize[len]);
    // Entry key: place in the block, then the character numbers of the other characters.
    auto compare = [&](int index) {
        const std::uint8_t* e = m_entries[len] + static_cast<std::size_t>(index) * size;
        const int mod = readPhon1(e).b5Mod;
        if (mod != ks[0] % 8)
            return mod < ks[0] % 8 ? -1 : 1;
        for (int i = 1; i < len; ++i) {
            // A reference that cannot be decoded compares as 0x7FFF rather than stopping the
            // search.
            int k = 0x7FFF;
            int r = 0;
            if (!decodeBindex(le16(e + 5 + 2 * (i - 1)), k, r))
                k = 0x7FFF;
            if (k != ks[i])
                return k < ks[i] ? -1 : 1;
        }
        return 0;
    };
    // This is a lower-bound search: lo ends at the first entry not less than the key. Equal
    // entries, such as several readings of one word, follow it as a run.
    int lo = first;
    int hi = last;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(mid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    int added = 0;
    // The run ends at the first entry whose key differs, or at the block end.
    for (int i = lo; i < last && added < maxOut && compare(i) == 0; ++i)
        if (entryCandidate(len, i, ks[0], out[added]))
            ++added;
    return added;
}

// An entry of length n keeps n characters and then n readings, one unit each.
std::uint16_t base4s2p::userUnit(int unit) const
{
    return le16(m_userArea + 2 * unit);
}

// Orders entries by characters in text order, then by length, so a word sorts after its own
// prefixes. Type breaks the last tie: 0 for plain lines, 1 for lines marked with '%'.
int base4s2p::compareUser(const userEntry& e, const std::uint16_t* chars, int len, int type) const
{
    const int n = std::min<int>(e.len, len);
    for (int i = 0; i < n; ++i) {
        const int a = textOrder(userUnit(e.offset + i));
        const int b = textOrder(chars[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (e.len != len)
        return e.len < len ? -1 : 1;
    if (e.type != type)
        return e.type < type ? -1 : 1;
    return 0;
}

int base4s2p::getCustVocs(const std::uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const
{
    if (m_userArea == nullptr || len < 1 || len > kMaxWordLen)
        return 0;
    // The searched value is unused; the lambda compares each entry with the sought word, type 0.
    auto it = std::lower_bound(m_userIndex.begin(), m_userIndex.end(), 0,
                               [&](const userEntry& e, int) { return compareUser(e, b5codes, len, 0) < 0; });
    int added = 0;
    for (; it != m_userIndex.end() && added < maxOut && compareUser(*it, b5codes, len, 0) == 0; ++it) {
        vocaIndexInfo& voc = out[added];
        voc = vocaIndexInfo {};
        voc.len = static_cast<std::uint8_t>(len);
        for (int i = 0; i < len; ++i)
            voc.pcode[static_cast<std::size_t>(i)] = userUnit(it->offset + len + i);
        // dict 1 marks user candidates, which getCamnVirtual skips. They get fixed frequencies: 9
        // for a character, and 19 left and 20 right for a word.
        voc.dict = 1;
        voc.lFreq = len == 1 ? 9 : 19;
        voc.rFreq = len == 1 ? 0 : 20;
        ++added;
    }
    return added;
}

// Type 1 entries hold one character followed by a reading that the fallback in
// firstReadingCandidate must not pick.
bool base4s2p::userExcludes(std::uint16_t b5code, std::uint16_t code) const
{
    if (m_userArea == nullptr)
        return false;
    auto it = std::lower_bound(m_userIndex.begin(), m_userIndex.end(), 0,
                               [&](const userEntry& e, int) { return compareUser(e, &b5code, 1, 1) < 0; });
    for (; it != m_userIndex.end() && compareUser(*it, &b5code, 1, 1) == 0; ++it)
        if (userUnit(it->offset + 1) == code)
            return true;
    return false;
}

int base4s2p::getChrIndices(std::uint16_t b5code, vocaIndexInfo* out, int maxOut) const
{
    // k may be -1 here; getMainChars then finds nothing because blockRange rejects it.
    const int k = charNumber(b5code);
    const int main = getMainChars(k, out, maxOut);
    const int added = main + getCustVocs(&b5code, 1, out + main, maxOut - main);
    // The fallback to a bare reading is used only when neither the main table nor the user words
    // know the character.
    return added > 0 ? added : firstReadingCandidate(b5code, out, maxOut);
}

int base4s2p::firstReadingCandidate(std::uint16_t b5code, vocaIndexInfo* out, int maxOut) const
{
    std::uint16_t codes[16];
    const int n = getBlockPhon(charNumber(b5code), codes, 16);
    // Takes the first reading in list order that the user has not excluded. It gets the same left
    // frequency, 8, as place 0 in the main table.
    for (int r = 0; r < n && maxOut > 0; ++r) {
        if (userExcludes(b5code, codes[r]))
            continue;
        // No rule groups here: the conversion gives such a candidate its default sense.
        out[0] = vocaIndexInfo {};
        out[0].pcode[0] = codes[r];
        out[0].len = 1;
        out[0].lFreq = 8;
        return 1;
    }
    return 0;
}

int base4s2p::getVocIndices(const std::uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const
{
    const int main = getMainVocs(b5codes, len, out, maxOut);
    // Main entries come first and user entries fill the slots that remain.
    return main + getCustVocs(b5codes, len, out + main, maxOut - main);
}

bool base4s2p::exist(const std::uint16_t* b5codes, int len) const
{
    // One slot is enough, since only whether something is found matters.
    vocaIndexInfo found[1];
    if (len == 1)
        return getChrIndices(b5codes[0], found, 1) > 0;
    return getVocIndices(b5codes, len, found, 1) > 0;
}

int base4s2p::getCamnVirtual(const vocaIndexInfo& voc, ruleInfo* out, int maxOut) const
{
    // User candidates and candidates without rule groups have nothing in the rule area.
    if (m_ruleArea == nullptr || voc.ruleOff < 0 || voc.dict != 0)
        return 0;
    // Each group is a sema byte, then a counts byte with the stored tone records in its low nibble
    // and a limit in its high nibble. Next come the 3-byte tone records, then a rule cluster whose
    // length ruleCluster::size reports. For counts 0x23 the cluster starts 2+9 = 11 bytes in, and
    // tonel is 2.
    std::size_t off = static_cast<std::size_t>(voc.ruleOff);
    int read = 0;
    for (int g = 0; g < voc.rcNum && read < maxOut; ++g) {
        if (off + 2 > m_ruleSize)
            break;
        const std::uint8_t sema = m_ruleArea[off];
        const std::uint8_t counts = m_ruleArea[off + 1];
        const int stored = counts & 15;
        off += 2 + 3 * static_cast<std::size_t>(stored);
        if (off >= m_ruleSize)
            break;
        const int size = ruleCluster::size(std::span<const std::uint8_t>(m_ruleArea + off, m_ruleSize - off));
        // A negative or oversized cluster ends the walk; groups already read are kept.
        if (size < 0 || size > 255)
            break;
        ruleInfo& info = out[read];
        info = ruleInfo {};
        info.sema = sema;
        // roff points at the cluster, so getToneModifiers finds the tone records just before it.
        info.roff = static_cast<std::uint32_t>(off);
        const std::uint8_t head = m_ruleArea[off];
        // A head byte of 0 gives an empty rule with neither flag.
        info.rulen = head == 0 ? 0 : static_cast<std::uint8_t>(size);
        info.repellent = head != 0 && (head & 2) != 0;
        info.runFirst = head != 0 && (head & 4) != 0;
        info.tonel = static_cast<std::uint8_t>(std::min(stored, counts >> 4));
        ++read;
        // The next group starts right after this cluster.
        off += static_cast<std::size_t>(size);
    }
    return read;
}

int base4s2p::getToneModifiers(const ruleInfo& sense, sparseToneElem* out, int maxOut) const
{
    const std::size_t bytes = 3 * static_cast<std::size_t>(sense.tonel);
    // Refuses a sense whose tone records would begin before the rule area or whose offset lies
    // past its end.
    if (m_ruleArea == nullptr || sense.roff > m_ruleSize || sense.roff < bytes)
        return 0;
    // Reads the tonel records that end at the cluster; when tonel is below the stored count, these
    // are the last ones stored.
    const std::uint8_t* p = m_ruleArea + sense.roff - bytes;
    int n = 0;
    for (; n < sense.tonel && n < maxOut; ++n, p += 3) {
        sparseToneElem& t = out[n];
        // Each record packs a numerator and denominator in byte 0, a signed step in byte 1, and a
        // place and a type in the nibbles of byte 2.
        t.num = p[0] & 15;
        t.den = p[0] >> 4;
        t.inc = static_cast<std::int8_t>(p[1]);
        t.vord = p[2] & 15;
        t.type = p[2] >> 4;
    }
    return n;
}

int base4s2p::parent(int code) const
{
    // Code 0 is the root and is also the answer for any code out of range.
    if (code <= 0 || code > m_csCount)
        return 0;
    return m_csParent[static_cast<std::size_t>(code)];
}

// True when a equals b or is one of b's ancestors.
bool base4s2p::branchTo(std::uint8_t a, std::uint8_t b) const
{
    if (b > m_csCount)
        return false;
    // Parents are smaller than their children, so the walk ends.
    int code = b;
    // The walk ends: parent returns 0 for out-of-range codes, and 0 is never above a.
    while (code > a)
        code = parent(code);
    return code == a;
}

std::uint8_t base4s2p::category(semCategory which) const
{
    switch (which) {
        case semCategory::N:
            return static_cast<std::uint8_t>(m_categories[CateN]);
        case semCategory::Na:
            return static_cast<std::uint8_t>(m_categories[CateNa]);
        case semCategory::Nec:
            return static_cast<std::uint8_t>(m_categories[CateNec]);
        case semCategory::Nf:
            return static_cast<std::uint8_t>(m_categories[CateNf]);
        case semCategory::Fname:
            return static_cast<std::uint8_t>(m_categories[SemaFname]);
        case semCategory::Gname:
            return static_cast<std::uint8_t>(m_categories[SemaGname]);
        case semCategory::Name:
            return static_cast<std::uint8_t>(m_categories[SemaName]);
    }
    return 0;
}

int base4s2p::envParent(int env) const
{
    // Environment records are 3 bytes each and numbered from 1; the first byte is the parent, with
    // 0 for none.
    if (m_envBody == nullptr || env < 1 || env > m_envNum)
        return 0;
    return m_envBody[3 * (env - 1)];
}

bool base4s2p::setUserEnv(int env)
{
    // Duplicates are refused, and so is growth past kUserEnvMax.
    if (std::find(m_userEnv.begin(), m_userEnv.end(), env) != m_userEnv.end()
        || static_cast<int>(m_userEnv.size()) >= kUserEnvMax)
        return false;
    m_userEnv.push_back(env);
    return true;
}

bool base4s2p::removeUserEnv(int env)
{
    auto it = std::find(m_userEnv.begin(), m_userEnv.end(), env);
    if (it == m_userEnv.end())
        return false;
    m_userEnv.erase(it);
    return true;
}

// True when any listed environment equals a user environment or one of its ancestors. The 256-step
// cap ends the walk even if the parent bytes form a cycle.
bool base4s2p::checkUserAncient(const std::uint8_t* envs, int count) const
{
    for (int i = 0; i < count; ++i)
        for (int u : m_userEnv)
            for (int e = u, steps = 0; e > 0 && steps < 256; e = envParent(e), ++steps)
                if (e == envs[i])
                    return true;
    return false;
}

// A line holds optional blanks, '-' to remove, '%' for an exclusion entry, then characters, a
// blank, and readings. The readings must match the characters in number.
bool base4s2p::parseUserDictLine(const char* line, std::size_t size, userDictLine& out)
{
    out = userDictLine {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(line);
    const std::uint8_t* end = p + size;
    // Line endings are stripped before the length check, so they do not count toward
    // kUserDictLineMax.
    while (end > p && (end[-1] == '\r' || end[-1] == '\n'))
        --end;
    if (static_cast<std::size_t>(end - p) > kUserDictLineMax)
        return false;
    auto isBlank = [](std::uint8_t c) { return c == ' ' || c == '\t'; };
    while (p < end && isBlank(*p))
        ++p;
    if (p < end && *p == '-') {
        out.remove = true;
        ++p;
    }
    if (p < end && *p == '%') {
        out.type = 1;
        ++p;
    }
    // Two-byte pairs are taken while they form a valid character; the lead byte goes into the low
    // half, as in the tables.
    while (p + 1 < end && _isBig5(static_cast<std::uint16_t>(p[0] | p[1] << 8))) {
        if (out.len == kMaxWordLen)
            return false;
        out.chars[out.len++] = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        p += 2;
    }
    // The characters must be followed by a blank; a line with no characters is rejected.
    if (out.len == 0 || p == end || !isBlank(*p))
        return false;
    // After the length check n is at most kUserDictLineMax, so the copy and its terminator fit.
    char reading[kUserDictLineMax + 1];
    const std::size_t n = static_cast<std::size_t>(end - p);
    std::memcpy(reading, p, n);
    reading[n] = 0;
    std::uint16_t codes[kMaxWordLen];
    if (_str2pcodeArr14(codes, reading, kMaxWordLen) != out.len)
        return false;
    std::copy(codes, codes + out.len, out.codes.begin());
    return true;
}

bool base4s2p::applyUserDictLine(const userDictLine& line)
{
    if (m_userArea == nullptr || line.len < 1 || line.len > kMaxWordLen)
        return false;
    const int len = line.len;
    // Entries with the same characters and type form one run in the index.
    auto it = std::lower_bound(m_userIndex.begin(), m_userIndex.end(), 0, [&](const userEntry& e, int) {
        return compareUser(e, line.chars.data(), len, line.type) < 0;
    });
    // The same key with different readings makes separate entries, so the readings must be
    // compared too.
    auto sameCodes = [&](const userEntry& e) {
        for (int i = 0; i < len; ++i)
            if (userUnit(e.offset + len + i) != line.codes[static_cast<std::size_t>(i)])
                return false;
        return true;
    };
    for (; it != m_userIndex.end() && compareUser(*it, line.chars.data(), len, line.type) == 0; ++it) {
        if (!sameCodes(*it))
            continue;
        if (!line.remove)
            return true; // already there
        // Close the gap so the store stays compact.
        const int from = it->offset;
        const int units = 2 * len;
        std::memmove(m_userArea + 2 * from, m_userArea + 2 * (from + units),
                     2 * static_cast<std::size_t>(m_userUsed - from - units));
        m_userUsed -= units;
        m_userIndex.erase(it);
        for (userEntry& e : m_userIndex)
            if (e.offset > from)
                e.offset = static_cast<std::uint16_t>(e.offset - units);
        return true;
    }
    // Removing an entry that is not present fails.
    if (line.remove)
        return false;
    // A failure for lack of room is what tells loadUserDict to stop reading.
    if (m_userUsed + 2 * len > kUserDictUnits)
        return false;
    // New units are appended at the end of the area while the index entry goes in at its sorted
    // place, so area order and index order differ.
    const userEntry entry {static_cast<std::uint16_t>(m_userUsed), static_cast<std::uint8_t>(len), line.type};
    for (int i = 0; i < len; ++i) {
        put16(m_userArea + 2 * (m_userUsed + i), line.chars[static_cast<std::size_t>(i)]);
        put16(m_userArea + 2 * (m_userUsed + len + i), line.codes[static_cast<std::size_t>(i)]);
    }
    m_userUsed += 2 * len;
    m_userIndex.insert(it, entry);
    return true;
}

int base4s2p::loadUserDict(const std::string& path)
{
    if (m_userArea == nullptr || path.empty())
        return 0;
    std::string name = path;
    const std::size_t slash = name.find_last_of('/');
    // Adds .DIC only when the last path part has no dot: "a/b.c/d" becomes "a/b.c/d.DIC".
    if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
        name += ".DIC";
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr)
        return 0;
    // The file is closed on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(f, &std::fclose);
    int used = 0;
    // Lines longer than the limit are read to their end and skipped.
    std::string line;
    bool full = false;
    int c = 0;
    while (!full) {
        line.clear();
        bool tooLong = false;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
            if (line.size() <= kUserDictLineMax + 1)
                line.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        // Empty and overlong lines are skipped, and so are lines that fail to parse.
        if (!line.empty() && !tooLong) {
            userDictLine parsed;
            if (parseUserDictLine(line.data(), line.size(), parsed)) {
                const int before = m_userUsed;
                // The count includes lines that add, lines already present, and removals.
                if (applyUserDictLine(parsed))
                    ++used;
                else if (!parsed.remove && before + 2 * parsed.len > kUserDictUnits)
                    full = true;
            }
        }
        // A last line without a newline is still applied before the loop ends.
        if (c == EOF)
            break;
    }
    return used;
}

} // namespace speech
