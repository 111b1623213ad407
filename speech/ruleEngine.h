#pragma once
// Runs the rule clusters of the conversion's senses: fetches a sense's cluster from the
// rule area of the main table, normalises it with the general rules and runs it against
// the conversion's candidate lattice under the user's environments.

#include "speech/gnrule.h"
#include "speech/ruleRunner.h"
#include "speech/s2ppset.h"

#include <cstdint>
#include <span>

namespace speech {

class ruleEngine : public ::ruleRunner
{
public:
    // ruleArea, general and env must outlive the engine (they live with the tables).
    ruleEngine(std::span<const std::uint8_t> ruleArea, const gnRuleManager& general, const environment& env)
        : area(ruleArea)
        , generalRules(general)
        , userEnvironments(env)
    { }

    // A cluster that lies outside the rule area or does not parse counts as no rule
    // (score 0): a damaged table must not stop the speech.
    std::uint16_t runCluster(const ruleInfo& sense, int directionMask, const ruleWindow& window,
                             analysisIntegrator& engine) override;

private:
    std::span<const std::uint8_t> area;
    const gnRuleManager& generalRules;
    const environment& userEnvironments;
};

} // namespace speech
