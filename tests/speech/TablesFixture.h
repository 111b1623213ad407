// A small, complete set of reading tables written to a temporary folder, for the tests
// of loading and look-ups.
#ifndef VELLORA_TESTS_SPEECH_TABLESFIXTURE_H
#define VELLORA_TESTS_SPEECH_TABLESFIXTURE_H

#include "speech/pcodex/pcodex.h"
#include "speech/readings/win_s2p.h"
#include "tools/spktab-build/TableWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tablesfixture {

// Big5 code as a little-endian word of its stored bytes, from the usual "A440" notation.
inline std::uint16_t big5(unsigned hex)
{
    return static_cast<std::uint16_t>((hex >> 8) | (hex & 0xFF) << 8);
}

inline std::uint16_t zhuyin(const char* text)
{
    std::uint16_t code = 0;
    return _str2pcodeArr14(&code, text, 1) == 1 ? code : 0;
}

inline const std::uint16_t kXing = big5(0xA6E6); // 行
inline const std::uint16_t kYin = big5(0xBBC8); // 銀
inline const std::uint16_t kRen = big5(0xA448); // 人
inline const std::uint16_t kYi = big5(0xA440); // 一

// Readings of 行 in table order: ㄒㄧㄥˊ ㄏㄤˊ ㄏㄤˋ ㄏㄥˋ ㄒㄧㄥˋ (five, so it is found
// through the list of characters with more than four readings).
inline std::vector<std::uint16_t> xingReadings()
{
    return {zhuyin("\xA3\xA3\xA3\xB8\xA3\xB6\xA3\xBD"), zhuyin("\xA3\x7E\xA3\xB5\xA3\xBD"),
            zhuyin("\xA3\x7E\xA3\xB5\xA3\xBF"), zhuyin("\xA3\x7E\xA3\xB6\xA3\xBF"),
            zhuyin("\xA3\xA3\xA3\xB8\xA3\xB6\xA3\xBF")};
}
inline const std::uint16_t kYinCode = zhuyin("\xA3\xB8\xA3\xB4\xA3\xBD"); // ㄧㄣˊ
inline const std::uint16_t kRenCode = zhuyin("\xA3\xA6\xA3\xB4\xA3\xBD"); // ㄖㄣˊ
inline const std::uint16_t kYiCode = zhuyin("\xA3\xB8"); // ㄧ

inline int charNo(std::uint16_t code)
{
    return _b5Diff(code, big5(0xA140));
}

inline spktab::TableSet tableSet()
{
    spktab::TableSet set;
    set.camnTime = 1001;
    set.b2pTime = 1002;
    set.envTime = 1003;
    // 1 N, 2 Na (N), 3 Name (N), 4 Fname (Name), 5 Gname (Name), 6 Nec (N), 7 Nf (N)
    set.csParent = {0, 1, 1, 3, 3, 1, 1};
    set.categories = {0, 1, 2, 1, 6, 7, 1, 1, 0, 4, 5, 3};
    set.readings.resize(static_cast<std::size_t>(charNo(kYin) + 20));
    set.readings[static_cast<std::size_t>(charNo(kXing))] = xingReadings();
    set.readings[static_cast<std::size_t>(charNo(kYin))] = {kYinCode};
    set.readings[static_cast<std::size_t>(charNo(kRen))] = {kRenCode};
    set.readings[static_cast<std::size_t>(charNo(kYi))] = {kYiCode};
    set.envs = {{0, "general"}, {1, "law"}, {2, "court"}};

    spktab::RuleGroup measure;
    measure.sema = 7;
    measure.tones = {{{0x21, 0xFF, 0x10}}}; // num 1, den 2, inc -1, syllable 0, record 1
    measure.cluster = {0x61}; // simple rule, joind 3: always matches
    // 行 as a single character: readings 0 and 1 have entries, the second with a rule.
    set.words.push_back({{kXing}, {0}, 0, 0, {}});
    set.words.push_back({{kXing}, {1}, 0, 0, {measure}});
    // 銀行 (ㄧㄣˊ ㄏㄤˊ), 行人 (ㄒㄧㄥˊ ㄖㄣˊ), 人行 with 行's fifth reading.
    set.words.push_back({{kYin, kXing}, {0, 1}, 9, 7, {}});
    set.words.push_back({{kXing, kRen}, {0, 0}, 5, 4, {}});
    set.words.push_back({{kRen, kXing}, {0, 4}, 3, 2, {}});
    set.words.push_back({{kYin, kXing, kRen}, {0, 1, 0}, 2, 2, {measure, spktab::RuleGroup {}}});
    return set;
}

struct Dir
{
    std::filesystem::path root;
    explicit Dir(const std::string& name)
        : root(std::filesystem::temp_directory_path()
               / ("vellora-" + name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "SPKTAB");
    }
    ~Dir() { std::filesystem::remove_all(root); }
    std::string spktab(const char* name) const { return (root / "SPKTAB" / name).string(); }
    void write(const char* name, const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream f(spktab(name), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const char* name, const std::string& text) const
    {
        std::ofstream f(spktab(name), std::ios::binary | std::ios::trunc);
        f << text;
    }
    void writeTables(const spktab::TableBytes& b) const
    {
        write("S2P.TAB", b.s2p);
        write("B2P.TAB", b.b2p);
        write("CAMN.TAB", b.camn);
        write("ENV.TAB", b.env);
    }
};

inline spktab::TableBytes tableBytes(const spktab::TableSet& set = tableSet())
{
    spktab::TableBytes bytes;
    spktab::WriteReport report;
    std::string error;
    if (!spktab::writeTables(set, bytes, report, error))
        throw std::runtime_error(error);
    return bytes;
}

// The look-ups of the tables as vectors.
inline std::vector<vocaIndexInfo> charCandidates(const speech::base4s2p& t, std::uint16_t c)
{
    vocaIndexInfo out[16];
    return {out, out + t.getChrIndices(c, out, 16)};
}
inline std::vector<vocaIndexInfo> wordCandidates(const speech::base4s2p& t,
                                                 const std::vector<std::uint16_t>& w)
{
    vocaIndexInfo out[16];
    return {out, out + t.getVocIndices(w.data(), static_cast<int>(w.size()), out, 16)};
}
inline std::vector<vocaIndexInfo> userCandidates(const speech::base4s2p& t,
                                                 const std::vector<std::uint16_t>& w)
{
    vocaIndexInfo out[16];
    return {out, out + t.getCustVocs(w.data(), static_cast<int>(w.size()), out, 16)};
}
inline std::vector<ruleInfo> senses(const speech::base4s2p& t, const vocaIndexInfo& voc)
{
    ruleInfo out[8];
    return {out, out + t.getCamnVirtual(voc, out, 8)};
}
inline std::vector<sparseToneElem> toneChanges(const speech::base4s2p& t, const ruleInfo& sense)
{
    sparseToneElem out[16];
    return {out, out + t.getToneModifiers(sense, out, 16)};
}

// Records what the loader would have shown.
struct RecordingPrompter : speech::s2pPrompter
{
    std::vector<int> shown;
    std::vector<QString> texts;
    int retries = 0; // how many Retry answers to give
    void notice(int number, const QString& text) override
    {
        shown.push_back(number);
        texts.push_back(text);
    }
    bool retry(int number, const QString& text) override
    {
        shown.push_back(number);
        texts.push_back(text);
        return retries-- > 0;
    }
};

} // namespace tablesfixture

#endif
