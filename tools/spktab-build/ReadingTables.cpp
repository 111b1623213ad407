#include "tools/spktab-build/ReadingTables.h"

#include "platform/Cp950.h"
#include "speech/pcodex/pcodex.h"
#include "speech/units/phoneticCode.h"
#include "tools/spktab-build/UnihanReadings.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace spktab {

namespace {

constexpr std::uint16_t kFirstChar = 0x40A1; // A140, the first character the tables cover
constexpr std::uint16_t kLastChar = 0xFEF9; // F9FE
constexpr std::size_t kSamples = 20;

std::vector<std::string> splitUtf8(const std::string& s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

char32_t codePoint(const std::string& ch)
{
    const auto* p = reinterpret_cast<const unsigned char*>(ch.data());
    switch (ch.size()) {
        case 1:
            return p[0];
        case 2:
            return static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
        case 3:
            return static_cast<char32_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        default:
            return static_cast<char32_t>((p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6
                                         | (p[3] & 0x3F));
    }
}

// Binding strength 1-15 from a phrase frequency, on a logarithmic scale.
std::uint8_t strength(std::uint32_t frequency)
{
    const double scaled = std::log2(static_cast<double>(frequency) + 1.0) * 15.0 / 17.0;
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(scaled)), 1, 15));
}

std::string wordKey(const std::vector<std::uint16_t>& chars, const std::vector<std::uint16_t>& codes)
{
    std::string key;
    for (std::uint16_t c : chars)
        key.append({static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
    key += '|';
    for (std::uint16_t c : codes)
        key.append({static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
    return key;
}

} // namespace

int NamedTree::code(const std::string& name) const
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() || it == names.begin() ? -1 : static_cast<int>(it - names.begin());
}

NamedTree defaultSemanticTree()
{
    // name, parent name ("" = root); parents come before their children.
    static const std::pair<const char*, const char*> kTree[] = {
        {"N", ""},      {"Na", "N"},   {"Nb", "N"},  {"Name", "Nb"}, {"Fname", "Name"}, {"Gname", "Name"},
        {"Nc", "N"},    {"Ncd", "N"},  {"Nd", "N"},  {"Ne", "N"},    {"Nec", "Ne"},     {"Nep", "Ne"},
        {"Neqa", "Ne"}, {"Nes", "Ne"}, {"Nf", "N"},  {"Ng", "N"},    {"Nh", "N"},       {"Nlearn", "N"},
        {"Learn", ""},  {"V", ""},     {"Vhd", "V"}, {"A", ""},      {"D", ""},         {"P", ""},
        {"C", ""},      {"T", ""},     {"I", ""},    {"DE", ""},     {"SHI", ""},
    };
    NamedTree tree;
    tree.names.push_back("");
    tree.parents.push_back(0);
    for (const auto& [name, parent] : kTree) {
        const int p = *parent == 0 ? 0 : tree.code(parent);
        tree.names.push_back(name);
        tree.parents.push_back(static_cast<std::uint8_t>(std::max(p, 0)));
    }
    return tree;
}

NamedTree defaultEnvironmentTree()
{
    NamedTree tree;
    tree.names = {"", "general", "law", "court", "finance", "medicine", "daily"};
    tree.parents = {0, 0, 1, 2, 1, 1, 1};
    return tree;
}

std::uint16_t ReadingTablesBuilder::big5Of(const std::string& utf8Char)
{
    const auto cached = m_big5Cache.find(utf8Char);
    if (cached != m_big5Cache.end())
        return cached->second;
    std::uint16_t code = 0;
    const std::string b = platform::utf8ToCp950(utf8Char);
    if (b.size() == 2 && platform::cp950ToUtf8(b) == utf8Char) {
        const auto c = static_cast<std::uint16_t>(static_cast<unsigned char>(b[0])
                                                  | static_cast<unsigned char>(b[1]) << 8);
        if (_isBig5(c))
            code = c;
    }
    m_big5Cache.emplace(utf8Char, code);
    return code;
}

int ReadingTablesBuilder::readingIndex(std::uint16_t b5, std::uint16_t code, bool add)
{
    CharInfo& info = m_chars[b5];
    const auto it = std::find(info.codes.begin(), info.codes.end(), code);
    if (it != info.codes.end())
        return static_cast<int>(it - info.codes.begin());
    if (!add)
        return -1;
    info.codes.push_back(code);
    info.frequency.push_back(0);
    info.needed.push_back(false);
    return static_cast<int>(info.codes.size() - 1);
}

namespace {

// Between a verb and its potential complement (聽得懂, 看得見, 拿得動, 說得清) 得 is the
// neutral particle; the dictionary often gives such words the second tone of 得 "obtain".
// Words where 得 means "may" or "obtain" (不得了, 所得稅, 取得權) keep it.
void neutralPotentialParticle(const std::vector<std::string>& chars, std::vector<std::uint16_t>& codes)
{
    static const std::set<std::string> complements
        = {"懂", "見", "完", "動", "住", "起", "到", "了", "開", "過", "下", "上", "出", "來", "去",
           "清", "好", "著", "透", "及", "成", "掉", "走", "回", "進", "慣", "飽", "穩", "贏"};
    static const std::set<std::string> notVerbs = {"不", "所", "取", "獲", "應", "值", "心", "求", "難", "習",
                                                   "懂", "記", "覺", "曉", "捨", "免", "省", "使", "自"};
    if (chars.size() != 3 || codes.size() != 3 || chars[1] != "得" || !complements.contains(chars[2])
        || notVerbs.contains(chars[0]) || phoneticCode::tone(codes[1]) != phoneticCode::toneSecond)
        return;
    codes[1] = phoneticCode::withTone(codes[1], phoneticCode::toneNeutral);
}

} // namespace

bool ReadingTablesBuilder::addDictionary(const std::vector<DictPhrase>& phrases,
                                         const std::unordered_map<char32_t, std::uint16_t>& unihan,
                                         std::string& error)
{
    std::set<std::string> droppedChars;
    // Single characters first, so their readings keep the dictionary's order.
    for (const DictPhrase& p : phrases) {
        const auto chars = splitUtf8(p.utf8);
        if (chars.size() != 1 || p.codes.size() != 1)
            continue;
        ++m_report.dictionaryCharacters;
        const std::uint16_t b5 = big5Of(chars[0]);
        if (b5 == 0) {
            if (droppedChars.insert(chars[0]).second && m_report.droppedSamples.size() < kSamples)
                m_report.droppedSamples.push_back(chars[0]);
            continue;
        }
        readingIndex(b5, p.codes[0], true);
        const auto u = unihan.find(codePoint(chars[0]));
        if (u != unihan.end())
            m_chars[b5].unihan = u->second;
    }
    m_report.droppedCharacters = static_cast<int>(droppedChars.size());

    for (const DictPhrase& p : phrases) {
        const auto chars = splitUtf8(p.utf8);
        if (chars.size() < 2 || chars.size() != p.codes.size())
            continue;
        if (chars.size() > 4) {
            ++m_report.longPhrases;
            continue;
        }
        ++m_report.phrases;
        WordInfo w;
        w.codes = p.codes;
        neutralPotentialParticle(chars, w.codes);
        w.frequency = p.frequency;
        w.fromDictionary = true;
        for (const std::string& c : chars)
            w.chars.push_back(big5Of(c));
        if (std::find(w.chars.begin(), w.chars.end(), 0) != w.chars.end()) {
            ++m_report.droppedPhrases;
            if (m_report.droppedSamples.size() < kSamples)
                m_report.droppedSamples.push_back(p.utf8);
            continue;
        }
        for (std::size_t i = 0; i < w.chars.size(); ++i) {
            const auto r = static_cast<std::size_t>(readingIndex(w.chars[i], w.codes[i], true));
            m_chars[w.chars[i]].frequency[r] += p.frequency;
            m_chars[w.chars[i]].needed[r] = true;
        }
        const std::string key = wordKey(w.chars, w.codes);
        const auto [it, fresh] = m_wordIndex.emplace(key, m_words.size());
        if (fresh)
            m_words.push_back(std::move(w));
        else
            m_words[it->second].frequency = std::max(m_words[it->second].frequency, p.frequency);
    }
    if (m_chars.empty()) {
        error = "the dictionary holds no character code page 950 can hold";
        return false;
    }
    return true;
}

bool ReadingTablesBuilder::attachSenses(const std::vector<SenseSource>& senses, std::string& error)
{
    for (const SenseSource& s : senses) {
        WordInfo w;
        for (std::size_t i = 0; i + 1 < s.big5.size(); i += 2)
            w.chars.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(s.big5[i])
                                                         | static_cast<unsigned char>(s.big5[i + 1]) << 8));
        if (w.chars.empty() || w.chars.size() > 4 || s.big5.size() % 2 != 0
            || w.chars.size() != s.codes.size()) {
            error = "a word with senses is not 1-4 Big5 characters with one reading each";
            return false;
        }
        w.codes = s.codes;
        for (std::size_t i = 0; i < w.chars.size(); ++i)
            m_chars[w.chars[i]].needed[static_cast<std::size_t>(readingIndex(w.chars[i], w.codes[i], true))]
                = true;
        const std::string key = wordKey(w.chars, w.codes);
        const auto [it, fresh] = m_wordIndex.emplace(key, m_words.size());
        if (fresh)
            m_words.push_back(std::move(w));
        m_words[it->second].groups = s.groups;
        ++m_report.sensesAttached;
    }
    return true;
}

void ReadingTablesBuilder::addExtraReadings()
{
    auto set = [&](const char* utf8, std::uint16_t code) {
        const std::uint16_t b5 = big5Of(utf8);
        if (b5 != 0 && code != 0 && m_chars[b5].codes.empty())
            readingIndex(b5, code, true);
    };
    auto firstOf = [&](const char* utf8) -> std::uint16_t {
        const auto it = m_chars.find(big5Of(utf8));
        return it == m_chars.end() || it->second.codes.empty() ? 0 : it->second.codes[0];
    };
    // Full-width digits and the points read inside numbers.
    static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    static const char* const kNumerals[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    for (int d = 0; d < 10; ++d)
        set(kDigits[d], firstOf(kNumerals[d]));
    set("○", firstOf("零"));
    set("．", firstOf("點"));
    set("‧", firstOf("點"));
    // Letters are read one syllable each, close to their English names.
    static const char* const kLetters[]
        = {"ēi", "bī", "xī", "dī",  "yī", "fū", "jī", "chī", "āi",  "jiē", "kēi", "lè",  "mǔ",
           "ēn", "ōu", "pī", "qiū", "ér", "sī", "tī", "yōu", "wēi", "wǎ",  "kè",  "wāi", "zī"};
    static const char* const kUpper[]
        = {"Ａ", "Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ", "Ｇ", "Ｈ", "Ｉ", "Ｊ", "Ｋ", "Ｌ", "Ｍ",
           "Ｎ", "Ｏ", "Ｐ", "Ｑ", "Ｒ", "Ｓ", "Ｔ", "Ｕ", "Ｖ", "Ｗ", "Ｘ", "Ｙ", "Ｚ"};
    static const char* const kLower[]
        = {"ａ", "ｂ", "ｃ", "ｄ", "ｅ", "ｆ", "ｇ", "ｈ", "ｉ", "ｊ", "ｋ", "ｌ", "ｍ",
           "ｎ", "ｏ", "ｐ", "ｑ", "ｒ", "ｓ", "ｔ", "ｕ", "ｖ", "ｗ", "ｘ", "ｙ", "ｚ"};
    for (int i = 0; i < 26; ++i) {
        set(kUpper[i], codeOfPinyin(kLetters[i]));
        set(kLower[i], codeOfPinyin(kLetters[i]));
    }
}

bool ReadingTablesBuilder::finish(std::uint32_t stamp, TableSet& out, std::string& error)
{
    addExtraReadings();
    out = TableSet {};
    out.camnTime = out.b2pTime = out.envTime = stamp;
    out.b5From = kFirstChar;
    const int b5Total = _b5Diff(kLastChar, kFirstChar) + 1;
    out.readings.assign(static_cast<std::size_t>(b5Total), {});

    // Reading order: summed phrase frequency, then the Unihan reading, then the order met.
    struct Ranked
    {
        std::uint16_t b5;
        std::vector<int> order; // old reading indices, best first
        std::vector<bool> keep;
    };
    std::vector<Ranked> ranked;
    for (auto& [b5, info] : m_chars) {
        const int k = _b5Diff(b5, kFirstChar);
        if (k < 0 || k >= b5Total || info.codes.empty())
            continue;
        Ranked r {b5, std::vector<int>(info.codes.size()), {}};
        std::iota(r.order.begin(), r.order.end(), 0);
        const CharInfo& ci = info;
        std::stable_sort(r.order.begin(), r.order.end(), [&ci](int a, int b) {
            const auto fa = ci.frequency[static_cast<std::size_t>(a)];
            const auto fb = ci.frequency[static_cast<std::size_t>(b)];
            if (fa != fb)
                return fa > fb;
            const bool ua = ci.codes[static_cast<std::size_t>(a)] == ci.unihan;
            const bool ub = ci.codes[static_cast<std::size_t>(b)] == ci.unihan;
            return ua && !ub;
        });
        // The first reading and every reading a word uses stay.
        for (std::size_t i = 0; i < r.order.size(); ++i)
            r.keep.push_back(i == 0 || ci.needed[static_cast<std::size_t>(r.order[i])]);
        ranked.push_back(std::move(r));
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.b5 < b.b5; });

    // Characters with several readings share one list area of 4096 codes. Rare readings no
    // word uses are added by rank (second readings of all characters, then third, ...)
    // while the area has room; the rest are left out.
    auto kept
        = [](const Ranked& r) { return static_cast<int>(std::count(r.keep.begin(), r.keep.end(), true)); };
    int listEntries = 0;
    for (const Ranked& r : ranked)
        if (kept(r) > 1)
            listEntries += kept(r);
    constexpr int kListRoom = 4096;
    for (std::size_t rank = 1;; ++rank) {
        bool any = false;
        for (Ranked& r : ranked) {
            if (rank >= r.order.size() || r.keep[rank])
                continue;
            any = true;
            const int cost = kept(r) == 1 ? 2 : 1;
            if (listEntries + cost > kListRoom) {
                ++m_report.droppedReadings;
                continue;
            }
            r.keep[rank] = true;
            listEntries += cost;
        }
        if (!any)
            break;
    }

    std::unordered_map<std::uint16_t, std::vector<int>> newIndex; // old reading index -> new, -1 left out
    for (const Ranked& r : ranked) {
        const CharInfo& info = m_chars[r.b5];
        auto& target = out.readings[static_cast<std::size_t>(_b5Diff(r.b5, kFirstChar))];
        std::vector<int> map(r.order.size(), -1);
        for (std::size_t i = 0; i < r.order.size(); ++i) {
            if (!r.keep[i])
                continue;
            map[static_cast<std::size_t>(r.order[i])] = static_cast<int>(target.size());
            target.push_back(info.codes[static_cast<std::size_t>(r.order[i])]);
        }
        newIndex[r.b5] = std::move(map);
        ++m_report.characters;
        if (target.size() > 1)
            ++m_report.polyphones;
    }

    // Words, each with its reading numbers in the final order.
    struct Candidate
    {
        const WordInfo* info;
        Word word;
        int priority;
    };
    std::set<std::string> named;
    for (const std::string& text : m_ruleNamed)
        named.insert(text);
    auto big5Text = [](const std::vector<std::uint16_t>& chars) {
        std::string text;
        for (std::uint16_t c : chars)
            text.append({static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
        return text;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(m_words.size());
    for (const WordInfo& w : m_words) {
        Word word;
        word.chars = w.chars;
        for (std::size_t i = 0; i < w.chars.size(); ++i) {
            const auto& codes = m_chars[w.chars[i]].codes;
            const auto old
                = static_cast<std::size_t>(std::find(codes.begin(), codes.end(), w.codes[i]) - codes.begin());
            word.readings.push_back(newIndex[w.chars[i]][old]);
        }
        // Words known only from the rule source get a middling strength.
        const std::uint8_t s = w.fromDictionary ? strength(w.frequency) : 4;
        word.lFreq = word.rFreq = s;
        word.groups = w.groups;
        candidates.push_back({&w, std::move(word), 0});
    }
    // When a length is full, the words that carry reading information are kept first:
    // words with senses and the words rules name, then words whose readings differ from
    // what each character alone gets (a later reading of a polyphone, a neutral tone), then
    // words that group two third tones, then words holding a polyphone (as a word it keeps
    // the polyphone from joining a neighbour and taking a wrong reading there), then the
    // rest by frequency: words of single-reading characters only add grouping.
    auto choosesReading = [](const WordInfo& w, const Word& word) {
        for (std::size_t i = 0; i < word.readings.size(); ++i)
            if (word.readings[i] != 0 || phoneticCode::tone(w.codes[i]) == phoneticCode::toneNeutral)
                return true;
        return false;
    };
    auto groupsThirdTones = [](const WordInfo& w) {
        for (std::size_t i = 0; i + 1 < w.codes.size(); ++i)
            if (phoneticCode::tone(w.codes[i]) == phoneticCode::toneThird
                && phoneticCode::tone(w.codes[i + 1]) == phoneticCode::toneThird)
                return true;
        return false;
    };
    auto monophonic = [this](const WordInfo& w) {
        for (std::uint16_t c : w.chars)
            if (m_chars[c].codes.size() > 1)
                return false;
        return true;
    };
    for (Candidate& c : candidates) {
        if (!c.info->groups.empty() || named.contains(big5Text(c.info->chars)))
            c.priority = 0;
        else if (choosesReading(*c.info, c.word))
            c.priority = 1;
        else if (groupsThirdTones(*c.info))
            c.priority = 2;
        else if (!monophonic(*c.info))
            c.priority = 3;
        else
            c.priority = 4;
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        // An entry with rules wins over a plain one of the same text.
        if (a.info->groups.empty() != b.info->groups.empty())
            return !a.info->groups.empty();
        return a.info->frequency > b.info->frequency;
    });
    int perLength[5] = {};
    std::vector<std::string> lostRuleWords;
    for (Candidate& c : candidates) {
        const std::size_t length = c.info->chars.size();
        if (++perLength[length] > (length == 1 ? kMaxLengthEntries : m_wordCapacity)) {
            if (c.priority == 0 && lostRuleWords.size() < kSamples)
                lostRuleWords.push_back(platform::cp950ToUtf8(big5Text(c.info->chars)));
            ++m_report.droppedOverCapacity;
            ++m_report.droppedByLength[length];
            m_report.droppedChoosingReadings += choosesReading(*c.info, c.word) ? 1 : 0;
            m_report.droppedThirdTonePairs += groupsThirdTones(*c.info) ? 1 : 0;
            m_report.droppedMonophonic += monophonic(*c.info) ? 1 : 0;
            continue;
        }
        out.words.push_back(std::move(c.word));
    }
    if (!lostRuleWords.empty()) {
        // A rule whose word or neighbour word is missing would silently stop working.
        error = "no room for words the rules need (more than " + std::to_string(m_wordCapacity)
            + " words of one length):";
        for (const std::string& text : lostRuleWords)
            error += " " + text;
        return false;
    }
    // Every reading of a character with several gets an entry, so rules can choose it.
    for (const auto& [b5, map] : newIndex) {
        const auto& readings = out.readings[static_cast<std::size_t>(_b5Diff(b5, kFirstChar))];
        if (readings.size() < 2)
            continue;
        for (int r = 0; r < static_cast<int>(std::min<std::size_t>(readings.size(), 32)); ++r)
            if (++perLength[1] <= kMaxLengthEntries)
                out.words.push_back(Word {{b5}, {r}, 0, 0, {}});
    }

    // Semantic tree and its categories, environment tree, general rules.
    static const char* const kCategories[]
        = {"Learn", "N", "Na", "Ne", "Nec", "Nf", "Nh", "Nlearn", "Vhd", "Fname", "Gname", "Name"};
    for (std::size_t i = 0; i < std::size(kCategories); ++i) {
        const int code = m_semantic.code(kCategories[i]);
        if (code < 0) {
            error = std::string("the semantic tree has no category ") + kCategories[i];
            return false;
        }
        out.categories[i] = static_cast<std::uint8_t>(code);
    }
    out.csParent.assign(m_semantic.parents.begin() + 1, m_semantic.parents.end());
    for (std::size_t e = 1; e < m_environment.names.size(); ++e)
        out.envs.push_back({m_environment.parents[e], m_environment.names[e]});
    out.generalRules = m_generalRules;
    return true;
}

} // namespace spktab
