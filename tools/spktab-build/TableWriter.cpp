#include "tools/spktab-build/TableWriter.h"

#include "speech/pcodex/pcodex.h"
#include "speech/readings/s2pbase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace spktab {

namespace {

void put8(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
}

void put16(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

struct Encoded
{
    int len;
    std::vector<int> ks; // character numbers
    std::vector<int> rs; // reading numbers
    const Word* word;
};

// Reading lists of several codes, laid out so that a list found inside an earlier one
// shares its place.
bool layoutReadings(const TableSet& set, std::vector<std::uint16_t>& multiPos,
                    std::vector<std::uint16_t>& multiPcode, std::string& error)
{
    multiPos.assign(set.readings.size(), 0);
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < set.readings.size(); ++k) {
        const auto& r = set.readings[k];
        if (r.size() == 1 && r[0] < 0x4000)
            multiPos[k] = r[0];
        else if (!r.empty())
            order.push_back(k);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return set.readings[a].size() > set.readings[b].size();
    });
    for (std::size_t k : order) {
        const auto& r = set.readings[k];
        if (r.size() > 13) {
            error = "a character has more than 13 readings";
            return false;
        }
        auto at = std::search(multiPcode.begin(), multiPcode.end(), r.begin(), r.end());
        const std::size_t start = static_cast<std::size_t>(at - multiPcode.begin());
        if (at == multiPcode.end())
            multiPcode.insert(multiPcode.end(), r.begin(), r.end());
        if (start > 0x0FFF) {
            error = "the reading lists need more than 4096 entries";
            return false;
        }
        multiPos[k] = static_cast<std::uint16_t>((r.size() + 2) << 12 | start);
    }
    return true;
}

} // namespace

bool writeTables(const TableSet& set, TableBytes& out, WriteReport& report, std::string& error)
{
    out = TableBytes {};
    report = WriteReport {};
    const int b5Total = static_cast<int>(set.readings.size());
    if (b5Total < 1 || b5Total > speech::kMaxCharNumbers || !_isBig5(set.b5From)) {
        error = "the reading table must cover 1 to 16038 Big5 characters";
        return false;
    }
    if (set.csParent.size() > 255) {
        error = "the semantic tree has more than 255 codes";
        return false;
    }
    for (std::size_t i = 0; i < set.csParent.size(); ++i)
        if (set.csParent[i] > i) {
            error = "a semantic code's parent must be smaller than the code";
            return false;
        }

    // CAMN.TAB
    put32(out.camn, set.camnTime);
    put16(out.camn, static_cast<unsigned>(set.categories.size()));
    put16(out.camn, static_cast<unsigned>(set.csParent.size()));
    put16(out.camn, 0);
    for (std::uint8_t c : set.categories)
        put8(out.camn, c);
    out.camn.insert(out.camn.end(), set.csParent.begin(), set.csParent.end());

    // B2P.TAB
    std::vector<int> many;
    for (int k = 0; k < b5Total; ++k)
        if (set.readings[static_cast<std::size_t>(k)].size() > 4)
            many.push_back(k);
    if (many.size() > speech::kMaxManyReadings) {
        error = "more than 32 characters have more than four readings";
        return false;
    }
    std::vector<std::uint16_t> multiPos;
    std::vector<std::uint16_t> multiPcode;
    if (!layoutReadings(set, multiPos, multiPcode, error))
        return false;
    const std::size_t mpBlockSz = 2 * (multiPos.size() + multiPcode.size());
    if (mpBlockSz > 0xFFFF) {
        error = "the reading table body exceeds 65535 bytes";
        return false;
    }
    put32(out.b2p, set.b2pTime);
    put16(out.b2p, set.b5From);
    put16(out.b2p, static_cast<unsigned>(b5Total));
    put16(out.b2p, static_cast<unsigned>(many.size()));
    put16(out.b2p, static_cast<unsigned>(mpBlockSz));
    for (int k : many)
        put16(out.b2p, static_cast<unsigned>(k));
    for (std::uint16_t v : multiPos)
        put16(out.b2p, v);
    for (std::uint16_t v : multiPcode)
        put16(out.b2p, v);

    // ENV.TAB
    if (set.envs.size() > 255) {
        error = "more than 255 environments";
        return false;
    }
    std::vector<std::uint8_t> envBody;
    std::vector<std::uint8_t> names;
    for (std::size_t i = 0; i < set.envs.size(); ++i) {
        if (set.envs[i].parent > i) {
            error = "an environment's parent must come before it";
            return false;
        }
        const std::size_t nameOff = names.size();
        names.insert(names.end(), set.envs[i].engName.begin(), set.envs[i].engName.end());
        names.push_back(0);
        put8(envBody, set.envs[i].parent);
        put16(envBody, static_cast<unsigned>(nameOff & 0x0FFF));
    }
    envBody.insert(envBody.end(), names.begin(), names.end());
    if (envBody.size() > 0xFFFF) {
        error = "the environment tree exceeds 65535 bytes";
        return false;
    }
    put8(out.env, static_cast<unsigned>(set.envs.size()));
    out.env.insert(out.env.end(), set.envAssign.begin(), set.envAssign.end());
    put32(out.env, set.envTime);
    put16(out.env, static_cast<unsigned>(envBody.size()));
    out.env.insert(out.env.end(), envBody.begin(), envBody.end());

    // S2P.TAB entries: character numbers and reading numbers, checked against the format.
    std::vector<Encoded> byLen[speech::kMaxWordLen + 1];
    for (const Word& w : set.words) {
        const int len = static_cast<int>(w.chars.size());
        if (len < 1 || len > speech::kMaxWordLen || w.readings.size() != w.chars.size()) {
            report.dropped.push_back("malformed word");
            continue;
        }
        Encoded e {len, {}, {}, &w};
        bool ok = true;
        for (int i = 0; i < len && ok; ++i) {
            const int k = _b5Diff(w.chars[static_cast<std::size_t>(i)], set.b5From);
            const int r = w.readings[static_cast<std::size_t>(i)];
            ok = k >= 0 && k < b5Total && r >= 0
                && r < static_cast<int>(set.readings[static_cast<std::size_t>(k)].size());
            if (ok && i == 0)
                ok = r < 32;
            if (ok && i > 0 && r >= 4)
                ok = r < 8 && std::find(many.begin(), many.end(), k) != many.end();
            e.ks.push_back(k);
            e.rs.push_back(r);
        }
        if (!ok || w.groups.size() > 7) {
            report.dropped.push_back("word outside the format");
            continue;
        }
        byLen[len].push_back(std::move(e));
    }

    // Rule area: identical rule group sequences are stored once.
    std::vector<std::uint8_t> ruleArea;
    std::map<std::vector<std::uint8_t>, std::size_t> groupOffsets;
    auto groupsOffset = [&](const Word& w) -> long {
        if (w.groups.empty())
            return 0;
        std::vector<std::uint8_t> bytes;
        for (const RuleGroup& g : w.groups) {
            put8(bytes, g.sema);
            const unsigned n = static_cast<unsigned>(std::min<std::size_t>(g.tones.size(), 15));
            put8(bytes, n | n << 4);
            for (unsigned i = 0; i < n; ++i)
                bytes.insert(bytes.end(), g.tones[i].begin(), g.tones[i].end());
            bytes.insert(bytes.end(), g.cluster.begin(), g.cluster.end());
        }
        auto [it, fresh] = groupOffsets.emplace(bytes, ruleArea.size());
        if (fresh)
            ruleArea.insert(ruleArea.end(), bytes.begin(), bytes.end());
        return static_cast<long>(it->second);
    };

    const int blocks = (b5Total + 15) / 8;
    std::vector<std::uint8_t> entries;
    std::vector<std::uint16_t> heads;
    int counts[speech::kMaxWordLen + 1] = {};
    for (int len = 1; len <= speech::kMaxWordLen; ++len) {
        auto& list = byLen[len];
        std::stable_sort(list.begin(), list.end(), [](const Encoded& a, const Encoded& b) {
            if (a.ks != b.ks)
                return a.ks < b.ks;
            return a.rs < b.rs;
        });
        // The same word with the same readings is kept once.
        list.erase(
            std::unique(list.begin(), list.end(),
                        [](const Encoded& a, const Encoded& b) { return a.ks == b.ks && a.rs == b.rs; }),
            list.end());
        if (list.size() > 0xFFFF) {
            error = "more than 65535 words of " + std::to_string(len) + " characters";
            return false;
        }
        counts[len] = static_cast<int>(list.size());
        report.wordsWritten[len] = counts[len];
        std::size_t next = 0;
        for (int b = 0; b < blocks; ++b) {
            while (next < list.size() && list[next].ks[0] / 8 < b)
                ++next;
            heads.push_back(static_cast<std::uint16_t>(next));
        }
        for (const Encoded& e : list) {
            const long off = groupsOffset(*e.word);
            if (off >= 15L * 65536) {
                error = "the rule area exceeds its 20-bit offsets";
                return false;
            }
            put16(entries, static_cast<unsigned>(off & 0xFFFF));
            const unsigned csNum = static_cast<unsigned>(e.word->groups.size());
            put16(entries,
                  static_cast<unsigned>(off >> 16) | static_cast<unsigned>(e.rs[0]) << 4
                      | static_cast<unsigned>(e.ks[0] % 8) << 9 | csNum << 12);
            if (len == 1)
                continue;
            put8(entries,
                 static_cast<unsigned>(e.word->rFreq & 15) | static_cast<unsigned>(e.word->lFreq & 15) << 4);
            for (int i = 1; i < len; ++i) {
                const int k = e.ks[static_cast<std::size_t>(i)];
                const int r = e.rs[static_cast<std::size_t>(i)];
                if (r < 4) {
                    put16(entries, static_cast<unsigned>(4 * k + r));
                } else {
                    const auto place = std::find(many.begin(), many.end(), k) - many.begin();
                    put16(entries, static_cast<unsigned>(speech::kBindexMany + 8 * place + r));
                }
            }
        }
    }
    report.ruleAreaSize = ruleArea.size();

    put32(out.s2p, set.camnTime);
    put32(out.s2p, set.b2pTime);
    put32(out.s2p, set.envTime);
    if (set.generalRules.empty())
        out.s2p.insert(out.s2p.end(), 6, 0);
    else
        out.s2p.insert(out.s2p.end(), set.generalRules.begin(), set.generalRules.end());
    for (int len = 1; len <= speech::kMaxWordLen; ++len)
        put16(out.s2p, static_cast<unsigned>(counts[len]));
    put32(out.s2p, static_cast<std::uint32_t>(ruleArea.size()));
    out.s2p.insert(out.s2p.end(), entries.begin(), entries.end());
    out.s2p.insert(out.s2p.end(), ruleArea.begin(), ruleArea.end());
    for (std::uint16_t h : heads)
        put16(out.s2p, h);
    return true;
}

bool saveTables(const TableBytes& bytes, const std::string& dir, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::pair<const char*, const std::vector<std::uint8_t>*> files[] = {
        {"S2P.TAB", &bytes.s2p}, {"B2P.TAB", &bytes.b2p}, {"CAMN.TAB", &bytes.camn}, {"ENV.TAB", &bytes.env}};
    for (const auto& [name, data] : files) {
        const std::filesystem::path path = std::filesystem::path(dir) / name;
        const std::filesystem::path temp = path.string() + ".part";
        {
            std::ofstream f(temp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
            if (!f) {
                error = "cannot write " + temp.string();
                return false;
            }
        }
        std::filesystem::rename(temp, path, ec);
        if (ec) {
            error = "cannot write " + path.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

} // namespace spktab
