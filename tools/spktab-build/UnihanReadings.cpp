#include "tools/spktab-build/UnihanReadings.h"

#include <bzlib.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace spktab {

namespace {

// Base letter and tone (0 first … 3 fourth) of a pinyin vowel with a tone mark.
bool toneVowel(char32_t c, char& base, int& tone)
{
    static const std::map<char32_t, std::pair<char, int>> vowels = {
        {U'ā', {'a', 0}}, {U'á', {'a', 1}}, {U'ǎ', {'a', 2}}, {U'à', {'a', 3}}, {U'ē', {'e', 0}},
        {U'é', {'e', 1}}, {U'ě', {'e', 2}}, {U'è', {'e', 3}}, {U'ī', {'i', 0}}, {U'í', {'i', 1}},
        {U'ǐ', {'i', 2}}, {U'ì', {'i', 3}}, {U'ō', {'o', 0}}, {U'ó', {'o', 1}}, {U'ǒ', {'o', 2}},
        {U'ò', {'o', 3}}, {U'ū', {'u', 0}}, {U'ú', {'u', 1}}, {U'ǔ', {'u', 2}}, {U'ù', {'u', 3}},
        {U'ǖ', {'v', 0}}, {U'ǘ', {'v', 1}}, {U'ǚ', {'v', 2}}, {U'ǜ', {'v', 3}},
    };
    const auto it = vowels.find(c);
    if (it == vowels.end())
        return false;
    base = it->second.first;
    tone = it->second.second;
    return true;
}

// Decodes UTF-8; invalid bytes become U+FFFD.
std::u32string decode(std::string_view s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace

std::uint16_t codeOfPinyin(std::string_view syllable)
{
    std::string plain;
    int tone = 4;
    for (char32_t c : decode(syllable)) {
        char base = 0;
        int t = 0;
        if (c < 0x80) {
            plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (c == U'ü') {
            plain += 'v';
        } else if (toneVowel(c, base, t)) {
            plain += base;
            tone = t;
        } else {
            return 0;
        }
    }
    static const char* const kInitials[] = {"",  "b", "p", "m", "f",  "d",  "t",  "n", "l", "g", "k",
                                            "h", "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s"};
    int initial = 0;
    std::size_t at = 0;
    for (int i = 21; i >= 1; --i) { // two-letter initials first
        const std::string_view ini = kInitials[i];
        if (plain.compare(0, ini.size(), ini) == 0 && ini.size() > at) {
            initial = i;
            at = ini.size();
        }
    }
    std::string rest = plain.substr(at);
    if (initial == 0 && !rest.empty() && (rest[0] == 'y' || rest[0] == 'w')) {
        if (rest[0] == 'y')
            rest = rest.compare(0, 2, "yu") == 0 ? "v" + rest.substr(2)
                : rest[1] == 'i'                 ? rest.substr(1)
                                                 : "i" + rest.substr(1);
        else
            rest = rest.size() > 1 && rest[1] == 'u' ? rest.substr(1) : "u" + rest.substr(1);
    }
    if ((initial == 12 || initial == 13 || initial == 14) && !rest.empty() && rest[0] == 'u')
        rest[0] = 'v';
    // Syllables of an initial alone: zhi chi shi ri zi ci si.
    if (rest == "i" && initial >= 15)
        return static_cast<std::uint16_t>(initial << 9 | (tone & 7));
    static const std::map<std::string, std::pair<int, int>> finals = {
        {"a", {0, 1}},     {"o", {0, 2}},     {"e", {0, 3}},     {"ai", {0, 5}},    {"ei", {0, 6}},
        {"ao", {0, 7}},    {"ou", {0, 8}},    {"an", {0, 9}},    {"en", {0, 10}},   {"ang", {0, 11}},
        {"eng", {0, 12}},  {"er", {0, 13}},   {"i", {1, 0}},     {"ia", {1, 1}},    {"io", {1, 2}},
        {"ie", {1, 4}},    {"iai", {1, 5}},   {"iao", {1, 7}},   {"iu", {1, 8}},    {"iou", {1, 8}},
        {"ian", {1, 9}},   {"in", {1, 10}},   {"iang", {1, 11}}, {"ing", {1, 12}},  {"u", {2, 0}},
        {"ua", {2, 1}},    {"uo", {2, 2}},    {"uai", {2, 5}},   {"ui", {2, 6}},    {"uei", {2, 6}},
        {"uan", {2, 9}},   {"un", {2, 10}},   {"uen", {2, 10}},  {"uang", {2, 11}}, {"ong", {2, 12}},
        {"ueng", {2, 12}}, {"v", {3, 0}},     {"ve", {3, 4}},    {"ue", {3, 4}},    {"van", {3, 9}},
        {"vn", {3, 10}},   {"iong", {3, 12}},
    };
    const auto it = finals.find(rest);
    if (it == finals.end())
        return 0;
    return static_cast<std::uint16_t>(initial << 9 | it->second.first << 7 | it->second.second << 3
                                      | (tone & 7));
}

bool readUnihanMandarin(const std::string& path, std::unordered_map<char32_t, std::uint16_t>& out,
                        std::string& error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::string text;
    const bool compressed = path.size() > 4 && path.compare(path.size() - 4, 4, ".bz2") == 0;
    char buf[1 << 16];
    if (compressed) {
        int bzerr = BZ_OK;
        BZFILE* bz = BZ2_bzReadOpen(&bzerr, file.get(), 0, 0, nullptr, 0);
        while (bzerr == BZ_OK) {
            const int n = BZ2_bzRead(&bzerr, bz, buf, sizeof buf);
            if (n > 0)
                text.append(buf, static_cast<std::size_t>(n));
        }
        BZ2_bzReadClose(nullptr, bz);
        if (bzerr != BZ_STREAM_END) {
            error = path + ": damaged bzip2 data";
            return false;
        }
    } else {
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file.get())) > 0)
            text.append(buf, n);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // U+4E00<TAB>kMandarin<TAB>yī [more]
        if (line.size() < 3 || line.compare(0, 2, "U+") != 0)
            continue;
        const std::size_t tab1 = line.find('\t');
        if (tab1 == std::string_view::npos || line.compare(tab1 + 1, 10, "kMandarin\t") != 0)
            continue;
        std::string_view value = line.substr(tab1 + 11);
        value = value.substr(0, value.find(' '));
        const std::string hex(line.substr(2, tab1 - 2));
        char* hexEnd = nullptr;
        const char32_t cp = static_cast<char32_t>(std::strtoul(hex.c_str(), &hexEnd, 16));
        if (hex.empty() || hexEnd == nullptr || *hexEnd != 0)
            continue;
        if (const std::uint16_t code = codeOfPinyin(value))
            out[cp] = code;
    }
    return true;
}

} // namespace spktab
