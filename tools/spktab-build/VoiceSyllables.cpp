#include "tools/spktab-build/VoiceSyllables.h"

#include "platform/Cp950.h"
#include "speech/pcodex/pcodex.h"
#include "speech/readings/ConsolePrompter.h"
#include "speech/readings/win_s2p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fstream>

namespace spktab {

namespace {

// Tone field values: 0 first, 1 second, 2 third, 3 fourth, 4 neutral.
int toneOfSuffix(char suffix)
{
    switch (suffix) {
        case '1':
            return 4;
        case '2':
            return 1;
        case '3':
            return 2;
        case '4':
            return 3;
        default:
            return 0;
    }
}

const char* const Initials[] = {"",  "b", "p", "m", "f",  "d",  "t",  "n", "l", "g", "k",
                                "h", "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s"};

} // namespace

std::uint16_t syllableOfFolderName(const std::string& name)
{
    if (name.empty())
        return 0;
    std::string zhuyin = name;
    int tone = 0;
    if (zhuyin.back() >= '1' && zhuyin.back() <= '4') {
        tone = toneOfSuffix(zhuyin.back());
        zhuyin.pop_back();
    }
    const std::string big5 = platform::utf8ToCp950(zhuyin);
    unsigned short codes[2] = {};
    if (_str2pcodeArr14(codes, big5.c_str(), 1) != 1)
        return 0;
    return std::uint16_t((codes[0] & ~7u) | unsigned(tone));
}

std::map<std::uint16_t, SyllableSources>
scanRecordings(const std::string& folder, const std::string& maleFile, const std::string& femaleFile)
{
    std::map<std::uint16_t, SyllableSources> sources;
    const QDir dir(QString::fromStdString(folder));
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::uint16_t code = syllableOfFolderName(entry.toStdString());
        if (code == 0)
            continue;
        SyllableSources& s = sources[code];
        const QString male = dir.filePath(entry + QLatin1Char('/') + QString::fromStdString(maleFile));
        const QString female = dir.filePath(entry + QLatin1Char('/') + QString::fromStdString(femaleFile));
        if (QFileInfo::exists(male))
            s.male = male.toStdString();
        if (QFileInfo::exists(female))
            s.female = female.toStdString();
    }
    return sources;
}

std::set<std::uint16_t> syllablesOfChewingTree(const std::string& path)
{
    // Nodes of 8 bytes: a 16-bit phone key (0 for a phrase leaf) and two 24-bit fields. A
    // phone key has the same fields as our code, with the tone counted 0 first, 1 neutral,
    // 2 second, 3 third, 4 fourth.
    std::set<std::uint16_t> syllables;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const int toneOf[8] = {0, 4, 1, 2, 3, -1, -1, -1};
    for (std::size_t node = 1; (node + 1) * 8 <= bytes.size(); ++node) {
        const unsigned key = bytes[node * 8] | (bytes[node * 8 + 1] << 8);
        const int tone = toneOf[key & 7];
        if ((key >> 3) == 0 || tone < 0 || (key >> 9) > 21 || ((key >> 3) & 0xF) > 13)
            continue;
        syllables.insert(std::uint16_t((key & ~7u) | unsigned(tone)));
    }
    return syllables;
}

std::set<std::uint16_t> syllablesOfList(const std::string& path)
{
    std::set<std::uint16_t> syllables;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (const std::uint16_t code = syllableOfFolderName(line))
            syllables.insert(code);
    }
    return syllables;
}

std::set<std::uint16_t> syllablesOfTables(const std::string& spktabDir, std::string* error)
{
    speech::ConsolePrompter prompter;
    speech::WNDbase4s2p tables;
    tables.setPrompter(&prompter);
    std::string dir = spktabDir;
    // s2pFilesIn takes the folder that holds SPKTAB/.
    const std::string suffix = "/SPKTAB";
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    if (dir.size() >= suffix.size() && dir.compare(dir.size() - suffix.size(), suffix.size(), suffix) == 0)
        dir.erase(dir.size() - suffix.size());
    if (const int rc = tables.loadTable(speech::s2pFilesIn(dir.empty() ? std::string(".") : dir))) {
        if (error)
            *error = "the reading tables of " + spktabDir + " cannot be loaded (" + std::to_string(rc) + ")";
        return {};
    }
    std::set<std::uint16_t> syllables;
    std::uint16_t codes[64];
    for (int k = 0; k < tables.b5Total(); ++k) {
        const int n = tables.getBlockPhon(k, codes, 64);
        for (int i = 0; i < n; ++i)
            if (codes[i] != 0)
                syllables.insert(codes[i]);
    }
    tables.unloadTable();
    return syllables;
}

std::set<std::uint16_t> withToneSandhi(const std::set<std::uint16_t>& readings)
{
    std::set<std::uint16_t> all = readings;
    for (std::uint16_t code : readings)
        if ((code & 7) == 2)
            all.insert(std::uint16_t((code & ~7u) | 1u));
    return all;
}

std::string pinyinOf(std::uint16_t code)
{
    const unsigned c = (code >> 9) & 0x1F;
    const unsigned b = (code >> 7) & 3;
    const unsigned m = (code >> 3) & 0xF;
    const unsigned t = code & 7;
    static const char* const Finals[]
        = {"", "a", "o", "e", "e", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er"};
    static const char* const WithI[]
        = {"i", "ia", "io", "ie", "ie", "iai", "iei", "iao", "iu", "ian", "in", "iang", "ing", "ier"};
    static const char* const WithU[]
        = {"u", "ua", "uo", "ue", "ue", "uai", "ui", "uao", "uou", "uan", "un", "uang", "ong", "uer"};
    static const char* const WithV[]
        = {"v", "va", "vo", "ve", "ve", "vai", "vei", "vao", "vou", "van", "vn", "vang", "iong", "ver"};
    const bool sibilant = c >= 15 && c <= 21; // zh ch sh r z c s
    const bool palatal = c >= 12 && c <= 14; // j q x
    std::string syllable;
    if (c == 0) {
        if (b == 1) {
            static const char* const Y[] = {"yi",  "ya",  "yo",  "ye",  "ye",   "yai",  "yei",
                                            "yao", "you", "yan", "yin", "yang", "ying", "yer"};
            syllable = Y[m];
        } else if (b == 2) {
            static const char* const W[] = {"wu",  "wa",  "wo",  "we",  "we",   "wai",  "wei",
                                            "wao", "wou", "wan", "wen", "wang", "weng", "wer"};
            syllable = W[m];
        } else if (b == 3) {
            static const char* const YU[] = {"yu",   "yua",  "yuo",  "yue", "yue",   "yuai", "yuei",
                                             "yuao", "yuou", "yuan", "yun", "yuang", "yong", "yuer"};
            syllable = YU[m];
        } else {
            syllable = Finals[m];
        }
    } else {
        syllable = Initials[c];
        if (b == 0 && m == 0)
            syllable += sibilant ? "i" : "u";
        else if (b == 0)
            syllable += Finals[m];
        else if (b == 1)
            syllable += WithI[m];
        else if (b == 2)
            syllable += WithU[m];
        else {
            std::string final = WithV[m];
            // After j, q and x the ü is written u.
            if (palatal && final[0] == 'v')
                final[0] = 'u';
            syllable += final;
        }
    }
    static const char Tones[] = {'1', '2', '3', '4', '5'};
    return syllable + (t < 5 ? Tones[t] : '1');
}

std::string zhuyinOf(std::uint16_t code)
{
    char text[PCODEX_TEXT_MAX] = {};
    _pcode2str14(std::uint16_t(code & ~7u), text);
    static const char* const Suffix[] = {"", "2", "3", "4", "1"};
    return platform::cp950ToUtf8(text) + ((code & 7) < 5 ? Suffix[code & 7] : "?");
}

} // namespace spktab
