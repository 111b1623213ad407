// libFuzzer target: random bytes as reading table files and user dictionaries. The first
// byte chooses what the input becomes; the other files stay a valid set, so the input
// reaches the checks behind the stamps. Whatever loads is then looked up throughout.
#include "../TablesFixture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace tablesfixture;

namespace {

struct Quiet : speech::s2pPrompter
{
    void notice(int, const QString&) override { }
    bool retry(int, const QString&) override { return false; }
};

void lookUpEverything(const speech::WNDbase4s2p& t, const std::uint8_t* data, std::size_t size)
{
    vocaIndexInfo found[32];
    ruleInfo senses[8];
    sparseToneElem tones[16];
    auto exercise = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const int s = t.getCamnVirtual(found[i], senses, 8);
            for (int j = 0; j < s; ++j)
                t.getToneModifiers(senses[j], tones, 16);
        }
    };
    for (int k = 0; k < t.b5Total(); ++k)
        exercise(t.getChrIndices(_b5Seek(t.b5From(), k), found, 32));
    // Words from the characters the fixture knows and from the input's own bytes.
    const std::uint16_t known[] = {kXing, kYin, kRen, kYi};
    for (std::uint16_t a : known)
        for (std::uint16_t b : known) {
            const std::uint16_t word[] = {a, b, kRen, kXing};
            for (int len = 2; len <= 4; ++len)
                exercise(t.getVocIndices(word, len, found, 32));
        }
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint16_t word[4];
        std::memcpy(word, data + i, sizeof word);
        exercise(t.getVocIndices(word, 2 + static_cast<int>(data[i] % 3), found, 32));
    }
    for (int a = 0; a < 256; a += 7)
        for (int b = 0; b < 256; b += 5)
            t.branchTo(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Dir dir("fuzz-tables");
    static const spktab::TableBytes valid = tableBytes();
    static Quiet quiet;
    if (size < 1)
        return 0;
    dir.writeTables(valid);
    const std::vector<std::uint8_t> input(data + 1, data + size);
    const std::vector<std::uint8_t>* files[] = {&valid.s2p, &valid.b2p, &valid.camn, &valid.env};
    const char* names[] = {"S2P.TAB", "B2P.TAB", "CAMN.TAB", "ENV.TAB"};
    const int choice = data[0] % 10;
    if (choice < 4) {
        // A whole file replaced; S2P.TAB keeps its valid stamps.
        std::vector<std::uint8_t> bytes = input;
        if (choice == 0)
            bytes.insert(bytes.begin(), valid.s2p.begin(), valid.s2p.begin() + 12);
        dir.write(names[choice], bytes);
    } else if (choice < 8) {
        // A valid file with the input laid over it at an offset taken from the input.
        std::vector<std::uint8_t> bytes = *files[choice - 4];
        const std::size_t at = input.size() >= 2 ? (input[0] | input[1] << 8) % bytes.size() : 0;
        for (std::size_t i = 2; i < input.size() && at + i - 2 < bytes.size(); ++i)
            bytes[at + i - 2] ^= input[i];
        dir.write(names[choice - 4], bytes);
    }
    speech::WNDbase4s2p tables;
    tables.setPrompter(&quiet);
    if (tables.loadTable(speech::s2pFilesIn(dir.root.string())) != 0)
        return 0;
    if (choice >= 8) {
        dir.writeText("USER.DIC", std::string(input.begin(), input.end()));
        tables.loadUserDict(dir.spktab("USER.DIC"));
    }
    lookUpEverything(tables, input.data(), input.size());
    return 0;
}
