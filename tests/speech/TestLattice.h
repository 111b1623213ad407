#pragma once
// A small candidate lattice for rule tests: a sentence of positions, candidate words
// with senses, a semantic tree and user environments, with scores the rules change.

#include "speech/readings/s2ppset.h"

#include <map>
#include <string>
#include <vector>

namespace speechtest {

// Gives each Big5 character an ordinal on first sight; the compiler and the lattice of
// a test share one, which is all the rules need of the order.
class Ordinals
{
public:
    int operator()(std::uint16_t c)
    {
        const auto [it, fresh] = map.emplace(c, static_cast<int>(map.size()) + 1);
        return it->second;
    }
    int of(const std::string& big5Char)
    {
        return (*this)(static_cast<std::uint16_t>(static_cast<unsigned char>(big5Char[0])
                                                  | static_cast<unsigned char>(big5Char[1]) << 8));
    }

private:
    std::map<std::uint16_t, int> map;
};

struct TestSense
{
    int sema;
    bool valid = true;
    int score = 0;
};

struct TestCandidate
{
    int pos;
    int len;
    std::array<std::uint16_t, 4> codes {};
    std::vector<TestSense> senses;
    bool valid = true;
    int score = 0;
    int lFreq = 0, rFreq = 0;
    bool madeByRule = false;
};

class TestLattice : public speech::RuleLattice
{
public:
    TestLattice(Ordinals& o, std::vector<std::uint8_t> semanticParents)
        : ordinals(o)
        , parents(std::move(semanticParents))
    { }

    // A Big5 character, or a bare run (no candidates) with a category.
    void addChar(const std::string& big5) { positions.push_back({ordinals.of(big5), -1, true}); }
    void addRun(int sema) { positions.push_back({-1, sema, true}); }
    void addSilent() { positions.push_back({-1, -1, false}); }
    int addWord(int pos, int len, std::vector<int> semas, std::uint16_t firstCode = 0x0208)
    {
        TestCandidate c {pos, len, {}, {}};
        for (int k = 0; k < len; ++k)
            c.codes[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(firstCode + 8 * k);
        for (int s : semas)
            c.senses.push_back({s});
        candidates.push_back(c);
        return static_cast<int>(candidates.size()) - 1;
    }

    speech::environment env;
    std::vector<TestCandidate> candidates;

    int positionCount() const override { return static_cast<int>(positions.size()); }
    bool isSpeakable(int pos) const override { return positions[static_cast<std::size_t>(pos)].speakable; }
    int charOrdinal(int pos) const override { return positions[static_cast<std::size_t>(pos)].ordinal; }
    int unitSemantic(int pos) const override { return positions[static_cast<std::size_t>(pos)].sema; }
    int firstCandidate(int pos) const override { return nextFrom(0, pos); }
    int nextCandidate(int c) const override
    {
        return nextFrom(c + 1, candidates[static_cast<std::size_t>(c)].pos);
    }
    bool candidateValid(int c) const override { return at(c).valid; }
    int candidateLength(int c) const override { return at(c).len; }
    std::array<std::uint16_t, 4> candidateCodes(int c) const override { return at(c).codes; }
    int senseCount(int c) const override { return static_cast<int>(at(c).senses.size()); }
    bool senseValid(int c, int s) const override { return at(c).senses[static_cast<std::size_t>(s)].valid; }
    int senseSema(int c, int s) const override { return at(c).senses[static_cast<std::size_t>(s)].sema; }
    void addCandidateScore(int c, int w) override { candidates[static_cast<std::size_t>(c)].score += w; }
    void addSenseScore(int c, int s, int w) override
    {
        candidates[static_cast<std::size_t>(c)].senses[static_cast<std::size_t>(s)].score += w;
    }
    int createCandidate(int pos, int len, const std::array<std::uint16_t, 4>& codes, int lFreq, int rFreq,
                        int score) override
    {
        TestCandidate c {pos, len, codes, {}};
        c.lFreq = lFreq;
        c.rFreq = rFreq;
        c.score = score;
        c.madeByRule = true;
        candidates.push_back(c);
        return static_cast<int>(candidates.size()) - 1;
    }
    bool branchTo(int a, int b) const override
    {
        for (int code = b, steps = 0; code >= a && steps < 256; ++steps) {
            if (code == a)
                return true;
            if (code == 0)
                break;
            code = parents[static_cast<std::size_t>(code)];
        }
        return false;
    }
    bool checkUserAncient(int e) const override { return env.checkUserAncient(e); }

private:
    struct Position
    {
        int ordinal;
        int sema;
        bool speakable;
    };
    const TestCandidate& at(int c) const { return candidates[static_cast<std::size_t>(c)]; }
    int nextFrom(int from, int pos) const
    {
        for (int c = from; c < static_cast<int>(candidates.size()); ++c)
            if (candidates[static_cast<std::size_t>(c)].pos == pos)
                return c;
        return -1;
    }

    Ordinals& ordinals;
    std::vector<std::uint8_t> parents;
    std::vector<Position> positions;
};

} // namespace speechtest
