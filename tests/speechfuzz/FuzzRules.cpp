// Random bytes as stored rules: a general-rule block and a rule cluster are parsed,
// normalised and run against a small lattice; damage must be refused, never followed
// out of bounds or into endless expansion.

#include "TestLattice.h"
#include "speech/readings/gnrule.h"
#include "speech/readings/s2ppset.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte says how much of the rest is the general-rule block.
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    const std::span<const std::uint8_t> block(data + 1, split);
    const std::span<const std::uint8_t> cluster(data + 1 + split, size - 1 - split);

    speech::gnRuleManager general;
    const bool haveGeneral = general.load(block);

    const int stored = speech::ruleCluster::size(cluster);
    if (stored > static_cast<int>(cluster.size()))
        std::abort();

    // A sentence of eight positions: characters with one- and two-character words, a
    // number run and a silent byte, categories 1-8 under a root.
    speechtest::Ordinals ordinals;
    speechtest::TestLattice lattice(ordinals, {0, 0, 1, 1, 2, 2, 3, 3, 4});
    const char* chars[] = {"\xa4\x40", "\xa4\x47", "\xa4\x54", "\xa5\x7c", "\xa4\xad"};
    for (int k = 0; k < 5; ++k) {
        lattice.addChar(chars[k]);
        lattice.addWord(k, 1, {k + 1, k + 2});
    }
    lattice.addWord(1, 2, {3});
    lattice.addRun(4);
    lattice.addSilent();
    lattice.addChar(chars[0]);
    lattice.addWord(7, 1, {8});
    lattice.env.setTree({0, 0, 1, 1});
    lattice.env.setUserEnv(2);

    for (int mask = 1; mask <= 3; ++mask) {
        speech::NormalCluster normal;
        if (!speech::ruleCluster::normalize(cluster, mask, haveGeneral ? &general : nullptr, normal))
            continue;
        for (int start = 0; start < 8; ++start) {
            const speech::RuleWindow window {0, 7, start, std::min(8, start + 1 + mask % 2)};
            speech::runCluster(normal, lattice, window);
        }
    }
    return 0;
}
