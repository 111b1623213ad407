/*
 * Adapts the conversion engine to the generic rule runner. runCluster checks that a sense's
 * cluster lies inside the rule area, normalises it with the general rules for the direction mask,
 * wraps the engine in an EngineLattice and runs the cluster within the window. The lattice maps
 * positions and candidate numbers onto the engine's units, vocabulary entries and sense records,
 * and writes scores back into them clamped to a byte.
 */
#include "speech/ruleEngine.h"

#include "speech/RuleCompiler.h"
#include "speech/s2pai.h"

#include <algorithm>

namespace speech {

namespace {

// The conversion's lattice as the rule run sees it.
class EngineLattice : public RuleLattice
{
public:
    // The lattice only holds references and lives for one runCluster call, so the engine and the
    // environments must outlive that call.
    EngineLattice(analysisIntegrator& e, const environment& env)
        : engine(e)
        , environments(env)
    { }

    int positionCount() const override { return engine.unitCount(); }
    // A position is speakable when it holds a Chinese character or one of the markers for digits,
    // letters or a compound.
    bool isSpeakable(int pos) const override
    {
        const std::uint16_t code = engine.unit(pos).b5code;
        return engine.isChineseAt(pos) || code == auMarker::digits || code == auMarker::letters
            || code == auMarker::compound;
    }
    int charOrdinal(int pos) const override
    {
        // Positions that are not Chinese have no ordinal and report -1.
        return engine.isChineseAt(pos) ? big5Ordinal(engine.unit(pos).b5code) : -1;
    }
    int unitSemantic(int pos) const override
    {
        // Digit, letter and compound markers take the tables' Nec, N and Nf categories; any other
        // unit has no semantic (-1).
        switch (engine.unit(pos).b5code) {
            case auMarker::digits:
                return engine.tables().category(semCategory::Nec);
            case auMarker::letters:
                return engine.tables().category(semCategory::N);
            case auMarker::compound:
                return engine.tables().category(semCategory::Nf);
            default:
                return -1;
        }
    }
    int firstCandidate(int pos) const override { return engine.firstCandidate(pos); }
    int nextCandidate(int c) const override { return engine.voc(c).next; }
    bool candidateValid(int c) const override { return engine.voc(c).used && engine.voc(c).valid; }
    int candidateLength(int c) const override { return engine.voc(c).len; }
    std::array<std::uint16_t, 4> candidateCodes(int c) const override
    {
        std::array<std::uint16_t, 4> codes {};
        std::copy(std::begin(engine.voc(c).pcode), std::end(engine.voc(c).pcode), codes.begin());
        return codes;
    }
    int senseCount(int c) const override { return engine.voc(c).rcNum; }
    // The senses of candidate c are stored one after another from rcInd, so sense s is rule rcInd
    // + s.
    bool senseValid(int c, int s) const override { return engine.rule(engine.voc(c).rcInd + s).valid; }
    int senseSema(int c, int s) const override { return engine.rule(engine.voc(c).rcInd + s).sema; }
    void addCandidateScore(int c, int w) override { raise(engine.voc(c).score, w); }
    void addSenseScore(int c, int s, int w) override { raise(engine.rule(engine.voc(c).rcInd + s).score, w); }
    // Words made by votes come from the engine's own addScoreTo (below), which sets their
    // frequencies itself; this path only serves the generic addScoreTo.
    int createCandidate(int pos, int len, const std::array<std::uint16_t, 4>& codes, int, int,
                        int score) override
    {
        engine.addScoreTo(pos, len, codes.data(), 0, score, false);
        // The new word is looked for as the position's first candidate and is returned only when
        // that candidate has the requested length; otherwise the result is -1.
        const int made = engine.firstCandidate(pos);
        return made >= 0 && engine.voc(made).len == len ? made : -1;
    }
    void addScoreTo(int pos, int len, const std::array<std::uint16_t, 4>& codes, int sema, int weight,
                    bool fixed) override
    {
        engine.addScoreTo(pos, len, codes.data(), static_cast<std::uint8_t>(sema), weight, fixed);
    }
    bool branchTo(int a, int b) const override
    {
        // The tables take byte indices, so a value outside 0..255 answers false without consulting
        // them.
        return a >= 0 && b >= 0 && a <= 255 && b <= 255
            && engine.tables().branchTo(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
    }
    bool checkUserAncient(int env) const override { return environments.checkUserAncient(env); }

private:
    static void raise(std::uint8_t& score, int w)
    {
        // Scores are single bytes and saturate instead of wrapping: 250 + 10 gives 255, and 3 - 5
        // gives 0.
        score = static_cast<std::uint8_t>(std::clamp(score + w, 0, 255));
    }

    analysisIntegrator& engine;
    const environment& environments;
};

} // namespace

std::uint16_t ruleEngine::runCluster(const ruleInfo& sense, int directionMask, const ruleWindow& window,
                                     analysisIntegrator& engine)
{
    // A sense with no rules, or whose offset lies past the end of the area, scores 0 without being
    // parsed.
    if (sense.rulen == 0 || sense.roff >= area.size())
        return 0;
    NormalCluster cluster;
    // Parsing starts at the sense's offset and may read to the end of the area; a cluster that
    // does not normalise scores 0.
    if (!ruleCluster::normalize(area.subspan(sense.roff), directionMask, &generalRules, cluster))
        return 0;
    EngineLattice lattice(engine, userEnvironments);
    // The window's limits and bounds are copied field by field into the runner's own window type.
    const RuleWindow w {window.leftLimit, window.rightLimit, window.start, window.end};
    return speech::runCluster(cluster, lattice, w);
}

} // namespace speech
