#pragma once

#include "speech/readings/gnrule.h"
#include "speech/readings/ruleRunner.h"

#include <cstdint>

namespace speech {

class base4s2p;

// Runs the rule clusters stored with the senses of the loaded tables: fetches a sense's
// cluster from the rule area, normalizes it (expanding general rules for the halves the
// direction mask allows) and runs its sections over the engine's candidate lattice.
// A damaged cluster or general rule runs as no rule.
class tableRuleRunner : public ruleRunner
{
public:
    explicit tableRuleRunner(const base4s2p& loadedTables)
        : tables(loadedTables)
    { }
    uint16_t runCluster(const ruleInfo& sense, int directionMask, const ruleWindow& window,
                        analysisIntegrator& engine) override;

private:
    // Reads the general rules again when other tables were loaded since the last run.
    void refreshGeneralRules();

    const base4s2p& tables;
    gnRuleManager general;
    const std::uint8_t* loadedArea = nullptr;
    bool generalLoaded = false;
};

// The runner over the engine's tables (s2pBase).
ruleRunner& tableRules();

} // namespace speech
