#pragma once

#include <cstdint>

struct ruleInfo;
class analysisIntegrator;

// Where a rule cluster runs: the analysis window and the word it belongs to ([start, end)).
struct ruleWindow
{
    int leftLimit = 0;
    int rightLimit = 0;
    int start = 0;
    int end = 0;
};

// Result of running a cluster: bits 0–12 score, bit 14 matched on the left, bit 15 invalid.
namespace ruleResult {
inline constexpr uint16_t scoreMask = 0x1FFF;
inline constexpr uint16_t leftMatched = 0x4000;
inline constexpr uint16_t invalid = 0x8000;
} // namespace ruleResult

// Runs the rule cluster of a sense against the candidate lattice of the engine. The
// runner fetches and normalizes the cluster itself (direction mask: 1 right halves,
// 2 left halves, 3 both) and may vote on candidates and senses of the engine.
class ruleRunner
{
public:
    virtual ~ruleRunner() = default;
    virtual uint16_t runCluster(const ruleInfo& sense, int directionMask, const ruleWindow& window,
                                analysisIntegrator& engine)
        = 0;
};
