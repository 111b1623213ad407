/*
 * Presents the engine's analysis units, candidate records and sense records to the rule language
 * through RuleLattice, so rule votes land in the engine's own score bytes. runCluster finds the
 * sense's cluster at its offset in the loaded rule area. It reloads the general rules if the area
 * has changed, normalizes the cluster for the direction mask, and runs it over a lattice built for
 * that call only. A missing area, a bad offset or a cluster that fails to normalize returns 0: no
 * score and not invalid.
 */
#include "speech/readings/tableRuleRunner.h"

#include "speech/pcodex/pcodex.h"
#include "speech/readings/s2pai.h"
#include "speech/readings/s2pbase.h"
#include "speech/readings/s2ppset.h"
#include "speech/readings/win_s2p.h"

#include <algorithm>
#include <span>
#include <vector>

namespace speech {

namespace {

// The engine's lattice as the rule language sees it.
class engineLattice : public RuleLattice
{
public:
    engineLattice(analysisIntegrator& engine, const base4s2p& tables)
        : e(engine)
        , t(tables)
    { }

    int positionCount() const override { return e.unitCount(); }
    bool isSpeakable(int pos) const override
    {
        if (pos < 0 || pos >= e.unitCount())
            return false;
        const analysisUnit& u = e.unit(pos);
        // Markers for digit, letter and compound runs are speakable whatever their text. b5code
        // keeps the lead byte in its low half, so the test below swaps the bytes before comparing:
        // a stored 0x40A4 becomes A440 and passes.
        if (u.b5code == auMarker::digits || u.b5code == auMarker::letters || u.b5code == auMarker::compound)
            return true;
        // Big5 symbols and marks (below A440) are not read.
        return e.isChineseAt(pos) && ((u.b5code & 0xFF) << 8 | u.b5code >> 8) >= 0xA440;
    }
    int charOrdinal(int pos) const override
    {
        if (!e.isChineseAt(pos))
            return -1;
        // A character ordered before the ideographic space gives a negative difference and is
        // reported as holding no character.
        const short d = _b5Diff(e.unit(pos).b5code, kIdeographicSpace);
        return d < 0 ? -1 : d;
    }
    int unitSemantic(int pos) const override
    {
        if (pos < 0 || pos >= e.unitCount())
            return -1;
        // Only the three marker kinds have a category, and it is taken from the loaded tables. Any
        // other position, including a Chinese character, gives -1.
        switch (e.unit(pos).b5code) {
            case auMarker::digits:
                return t.category(semCategory::Nec);
            case auMarker::letters:
                return t.category(semCategory::N);
            case auMarker::compound:
                return t.category(semCategory::Nf);
            default:
                return -1;
        }
    }

    int firstCandidate(int pos) const override
    {
        // Positions outside the analysis report an empty list instead of reaching the engine.
        return pos >= 0 && pos < e.unitCount() ? e.firstCandidate(pos) : -1;
    }
    int nextCandidate(int candidate) const override { return e.voc(candidate).next; }
    bool candidateValid(int candidate) const override { return e.voc(candidate).valid; }
    int candidateLength(int candidate) const override { return e.voc(candidate).len; }
    std::array<std::uint16_t, 4> candidateCodes(int candidate) const override
    {
        const vocaInfo& v = e.voc(candidate);
        return {v.pcode[0], v.pcode[1], v.pcode[2], v.pcode[3]};
    }
    int senseCount(int candidate) const override { return e.voc(candidate).rcNum; }
    bool senseValid(int candidate, int sense) const override { return senseOf(candidate, sense).valid; }
    int senseSema(int candidate, int sense) const override { return senseOf(candidate, sense).sema; }

    // A character pattern matches a word by its characters, whatever its reading: every
    // reading of the word gains the vote, so a rule about a neighbour's presence does not
    // choose among the neighbour's own readings.
    void addCandidateScore(int candidate, int weight) override
    {
        // Finds the position whose candidate chain holds this candidate, a linear walk over every
        // chain. There it votes for the candidate itself, even if invalid, and for every valid
        // candidate of the same length. If no chain holds it, only the candidate itself gains the
        // vote.
        const int len = e.voc(candidate).len;
        for (int pos = 0; pos < e.unitCount(); ++pos) {
            bool here = false;
            for (int c = e.firstCandidate(pos); c >= 0 && !here; c = e.voc(c).next)
                here = c == candidate;
            if (!here)
                continue;
            for (int c = e.firstCandidate(pos); c >= 0; c = e.voc(c).next)
                if (c == candidate || (e.voc(c).valid && e.voc(c).len == len))
                    add(e.voc(c).score, weight);
            return;
        }
        add(e.voc(candidate).score, weight);
    }
    void addSenseScore(int candidate, int sense, int weight) override
    {
        // A candidate's senses are consecutive records from rcInd, as newVoc places them, so sense
        // k is record rcInd + k.
        add(e.rule(e.voc(candidate).rcInd + sense).score, weight);
    }
    int createCandidate(int pos, int len, const std::array<std::uint16_t, 4>& codes, int lFreq, int rFreq,
                        int score) override
    {
        return e.createCandidate(pos, len, codes.data(), lFreq, rFreq, score);
    }

    bool branchTo(int a, int b) const override
    {
        // Semantic codes are single bytes: anything outside 0-255 is not in the tree, rather than
        // being truncated into another code.
        return a >= 0 && a < 256 && b >= 0 && b < 256
            && t.branchTo(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
    }
    bool checkUserAncient(int env) const override
    {
        // The environment is narrowed to a byte and checked as a one-element list.
        const std::uint8_t code = static_cast<std::uint8_t>(env);
        return t.checkUserAncient(&code, 1);
    }

private:
    static constexpr unsigned short kIdeographicSpace = 0x40A1; // 　 (A140), lead byte low

    ruleInfo& senseOf(int candidate, int sense) const { return e.rule(e.voc(candidate).rcInd + sense); }
    static void add(std::uint8_t& score, int weight)
    {
        // Scores saturate: 250 plus a weight of 10 stays at 255, and a negative weight never takes
        // a score below 0.
        score = static_cast<std::uint8_t>(std::clamp(score + weight, 0, 255));
    }

    analysisIntegrator& e;
    const base4s2p& t;
};

} // namespace

void tableRuleRunner::refreshGeneralRules()
{
    // The area pointer changes when other tables are loaded, which forces a reload. A failed load
    // leaves generalLoaded false, so the next run tries again.
    if (generalLoaded && loadedArea == tables.ruleArea())
        return;
    // The loader keeps the general rules in their stored layout (head and body).
    generalLoaded = general.load(tables.generalRuleBlock());
    loadedArea = tables.ruleArea();
}

uint16_t tableRuleRunner::runCluster(const ruleInfo& sense, int directionMask, const ruleWindow& window,
                                     analysisIntegrator& engine)
{
    const std::uint8_t* area = tables.ruleArea();
    if (area == nullptr || sense.roff >= tables.ruleAreaSize())
        return 0;
    refreshGeneralRules();
    // The span runs from the cluster to the end of the area, so sizing and parsing are bounded by
    // the loaded bytes.
    const std::span<const std::uint8_t> bytes(area + sense.roff, tables.ruleAreaSize() - sense.roff);
    NormalCluster cluster;
    // Without loaded general rules, a cluster that refers to one fails to normalize and runs as no
    // rule.
    if (!ruleCluster::normalize(bytes, directionMask, generalLoaded ? &general : nullptr, cluster))
        return 0;
    engineLattice lattice(engine, tables);
    // The engine's window is copied field by field into the rule language's own type.
    const RuleWindow w {window.leftLimit, window.rightLimit, window.start, window.end};
    return speech::runCluster(cluster, lattice, w);
}

ruleRunner& tableRules()
{
    // Built on first use and bound to s2pBase by reference, so later table loads are picked up
    // through refreshGeneralRules.
    static tableRuleRunner runner(s2pBase);
    return runner;
}

} // namespace speech
