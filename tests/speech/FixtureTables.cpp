#include "FixtureTables.h"

#include "speech/readings/s2pai.h"

#include <iconv.h>
#include <stdexcept>

std::string big5(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP950", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no CP950 converter");
    std::string in = utf8;
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        throw std::runtime_error("text not in CP950: " + utf8);
    out.resize(out.size() - dstLeft);
    return out;
}

namespace {

// Decodes one UTF-8 character at i, advancing i.
char32_t nextChar(const std::string& s, size_t& i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < s.size(); --extra, ++i)
        cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

std::string utf8Of(char32_t cp)
{
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

uint16_t storedCode(const std::string& b5, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b5[at])
                                 | static_cast<unsigned char>(b5[at + 1]) << 8);
}

std::u16string keyOf(const std::string& utf8)
{
    const std::string b5 = big5(utf8);
    std::u16string key;
    for (size_t i = 0; i + 1 < b5.size(); i += 2)
        key += static_cast<char16_t>(storedCode(b5, i));
    return key;
}

} // namespace

std::vector<uint16_t> zhuyin(const std::string& syllables)
{
    std::vector<uint16_t> codes;
    int c = 0, b = 0, m = 0;
    bool pending = false;
    auto finish = [&](int tone) {
        if (pending)
            codes.push_back(static_cast<uint16_t>(c << 9 | b << 7 | m << 3 | tone));
        c = b = m = 0;
        pending = false;
    };
    for (size_t i = 0; i < syllables.size();) {
        const char32_t cp = nextChar(syllables, i);
        if (cp >= 0x3105 && cp <= 0x3119) {
            c = static_cast<int>(cp - 0x3105 + 1);
            pending = true;
        } else if (cp >= 0x311A && cp <= 0x3126) {
            m = static_cast<int>(cp - 0x311A + 1);
            pending = true;
        } else if (cp >= 0x3127 && cp <= 0x3129) {
            b = static_cast<int>(cp - 0x3127 + 1);
            pending = true;
        } else if (cp == 0x02C9) {
            finish(0);
        } else if (cp == 0x02CA) {
            finish(1);
        } else if (cp == 0x02C7) {
            finish(2);
        } else if (cp == 0x02CB) {
            finish(3);
        } else if (cp == 0x02D9) {
            finish(4);
        } else if (cp == U' ') {
            finish(0);
        } else {
            throw std::runtime_error("not zhuyin: " + syllables);
        }
    }
    finish(0);
    return codes;
}

std::string zhuyinOf(uint16_t pcode)
{
    if (pcode == 0)
        return "-";
    if ((pcode & 0x3E00) == 0x2E00)
        return "|";
    std::string out;
    const int c = pcode >> 9 & 31, b = pcode >> 7 & 3, m = pcode >> 3 & 15, t = pcode & 7;
    if (c > 0)
        out += utf8Of(0x3105 + static_cast<char32_t>(c) - 1);
    if (b > 0)
        out += utf8Of(0x3127 + static_cast<char32_t>(b) - 1);
    if (m > 0)
        out += utf8Of(0x311A + static_cast<char32_t>(m) - 1);
    static const char32_t marks[] = {0, 0x02CA, 0x02C7, 0x02CB, 0x02D9};
    if (t > 0 && t < 5)
        out += utf8Of(marks[t]);
    return out;
}

void FixtureTables::addChar(const std::string& character, const std::vector<std::string>& readings,
                            const std::vector<std::vector<Sense>>& senses)
{
    const std::u16string key = keyOf(character);
    for (size_t r = 0; r < readings.size(); ++r) {
        Entry e;
        e.info.pcode[0] = zhuyin(readings[r]).at(0);
        e.info.len = 1;
        e.info.lFreq = static_cast<uint8_t>(8 - r);
        e.info.ruleOff = static_cast<int32_t>(entries.size());
        if (r < senses.size())
            e.senses = senses[r];
        e.info.rcNum = static_cast<uint8_t>(e.senses.size());
        if (r == 0)
            firstReading[key.at(0)] = e.info.pcode[0];
        byKey[key].push_back(static_cast<int>(entries.size()));
        entries.push_back(e);
    }
}

void FixtureTables::addWord(const std::string& word, const std::string& reading, int lFreq, int rFreq,
                            const std::vector<Sense>& senses)
{
    const std::u16string key = keyOf(word);
    const std::vector<uint16_t> codes = zhuyin(reading);
    if (codes.size() != key.size())
        throw std::runtime_error("reading does not fit the word: " + word);
    Entry e;
    for (size_t k = 0; k < codes.size(); ++k)
        e.info.pcode[k] = codes[k];
    e.info.len = static_cast<uint8_t>(key.size());
    e.info.lFreq = static_cast<uint8_t>(lFreq);
    e.info.rFreq = static_cast<uint8_t>(rFreq);
    e.info.ruleOff = static_cast<int32_t>(entries.size());
    e.senses = senses;
    e.info.rcNum = static_cast<uint8_t>(senses.size());
    byKey[key].push_back(static_cast<int>(entries.size()));
    entries.push_back(e);
}

int FixtureTables::getChrIndices(uint16_t b5code, vocaIndexInfo* out, int maxOut) const
{
    const auto found = byKey.find(std::u16string(1, static_cast<char16_t>(b5code)));
    if (found == byKey.end())
        return 0;
    int n = 0;
    for (int index : found->second)
        if (n < maxOut)
            out[n++] = entries[static_cast<size_t>(index)].info;
    return n;
}

int FixtureTables::getVocIndices(const uint16_t* b5codes, int len, vocaIndexInfo* out, int maxOut) const
{
    std::u16string key;
    for (int k = 0; k < len; ++k)
        key += static_cast<char16_t>(b5codes[k]);
    const auto found = byKey.find(key);
    if (found == byKey.end())
        return 0;
    int n = 0;
    for (int index : found->second)
        if (n < maxOut)
            out[n++] = entries[static_cast<size_t>(index)].info;
    return n;
}

int FixtureTables::getCamnVirtual(const vocaIndexInfo& voc, ruleInfo* out, int maxOut) const
{
    if (voc.ruleOff < 0 || voc.ruleOff >= static_cast<int32_t>(entries.size()))
        return 0;
    const Entry& e = entries[static_cast<size_t>(voc.ruleOff)];
    int n = 0;
    for (size_t k = 0; k < e.senses.size() && n < maxOut; ++k) {
        const Sense& s = e.senses[k];
        ruleInfo r;
        r.sema = s.sema;
        // The offset carries the rule id (bits 16–23) and the sense (entry × 8 + k).
        r.roff = static_cast<uint32_t>(s.rule) << 16 | static_cast<uint32_t>(voc.ruleOff) << 3
            | static_cast<uint32_t>(k);
        r.rulen = s.rule != 0 ? 1 : 0;
        r.repellent = s.repellent;
        r.runFirst = s.runFirst;
        r.tonel = static_cast<uint8_t>(s.tones.size());
        out[n++] = r;
    }
    return n;
}

int FixtureTables::getToneModifiers(const ruleInfo& sense, sparseToneElem* out, int maxOut) const
{
    const uint32_t entry = (sense.roff & 0xFFFF) >> 3;
    const uint32_t k = sense.roff & 7;
    if (entry >= entries.size() || k >= entries[entry].senses.size())
        return 0;
    int n = 0;
    for (const sparseToneElem& t : entries[entry].senses[k].tones)
        if (n < maxOut)
            out[n++] = t;
    return n;
}

uint16_t FixtureTables::b52pcode(uint16_t b5code) const
{
    const auto found = firstReading.find(b5code);
    return found == firstReading.end() ? 0 : found->second;
}

bool FixtureTables::branchTo(uint8_t a, uint8_t b) const
{
    // Parents: Na, Nec, Nf, Name under N; Fname, Gname under Name.
    auto parent = [](uint8_t code) -> uint8_t {
        switch (code) {
            case fixtureSema::Na:
            case fixtureSema::Nec:
            case fixtureSema::Nf:
            case fixtureSema::Name:
                return fixtureSema::N;
            case fixtureSema::Fname:
            case fixtureSema::Gname:
                return fixtureSema::Name;
            default:
                return 0;
        }
    };
    for (uint8_t code = b; code >= a && code != 0; code = parent(code))
        if (code == a)
            return true;
    return false;
}

uint8_t FixtureTables::category(semCategory which) const
{
    switch (which) {
        case semCategory::N:
            return fixtureSema::N;
        case semCategory::Na:
            return fixtureSema::Na;
        case semCategory::Nec:
            return fixtureSema::Nec;
        case semCategory::Nf:
            return fixtureSema::Nf;
        case semCategory::Fname:
            return fixtureSema::Fname;
        case semCategory::Gname:
            return fixtureSema::Gname;
        case semCategory::Name:
            return fixtureSema::Name;
    }
    return 0;
}

uint16_t FixtureRules::runCluster(const ruleInfo& sense, int, const ruleWindow& window,
                                  analysisIntegrator& engine)
{
    ++calls;
    const auto found = rulesById.find(static_cast<int>(sense.roff >> 16));
    return found == rulesById.end() ? 0 : found->second(window, engine);
}
