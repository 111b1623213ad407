#include "speech/readings/gnrule.h"

#include "speech/readings/s2ppset.h"

#include <algorithm>

namespace speech {

namespace {

int readShort(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

} // namespace

bool gnRuleManager::load(std::span<const std::uint8_t> block, std::string* error)
{
    byarr.clear();
    index.clear();
    pointers.clear();
    const auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    if (block.size() < HeadSize)
        return fail("general rules: head missing");
    const int total = readShort(block, 0);
    const int semantic = readShort(block, 2);
    const int textBytes = readShort(block, 4);
    if (total < 0 || semantic < 0 || textBytes < 0)
        return fail("general rules: negative count in the head");
    const std::size_t body = static_cast<std::size_t>(textBytes) + 4u * static_cast<std::size_t>(semantic)
        + 3u * static_cast<std::size_t>(total);
    if (block.size() - HeadSize < body)
        return fail("general rules: body shorter than its head says");

    std::size_t at = HeadSize;
    byarr.assign(block.begin() + static_cast<std::ptrdiff_t>(at),
                 block.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(textBytes)));
    at += static_cast<std::size_t>(textBytes);
    for (int i = 0; i < semantic; ++i, at += 4)
        index.push_back(
            {block[at], block[at + 1], static_cast<std::uint16_t>(block[at + 2] | block[at + 3] << 8)});
    for (int i = 0; i < total; ++i, at += 3)
        pointers.push_back({static_cast<std::int16_t>(readShort(block, at)), block[at + 2]});
    return true;
}

std::size_t gnRuleManager::storedSize() const
{
    return HeadSize + byarr.size() + 4 * index.size() + 3 * pointers.size();
}

bool gnRuleManager::expand(int rule, int mask, std::vector<RuleSection>& out, int depth) const
{
    if (depth > MaxDepth || rule < 0 || 2 * rule >= gnTotal())
        return false;
    for (int half = 0; half < 2; ++half) {
        const int allowed = half == 0 ? LeftHalves : RightHalves;
        const int pointer = 2 * rule + half;
        if (!(mask & allowed) || pointer >= gnTotal()
            || pointers[static_cast<std::size_t>(pointer)].runRulePos < 0)
            continue;
        const rulePointer& p = pointers[static_cast<std::size_t>(pointer)];
        std::size_t at = static_cast<std::size_t>(p.runRulePos);
        for (int k = 0; k < p.sectNum; ++k) {
            if (at >= byarr.size())
                return false;
            const int used
                = parseSectionOrReference(std::span(byarr).subspan(at), mask, this, out, depth + 1);
            if (used < 0)
                return false;
            at += static_cast<std::size_t>(used);
        }
    }
    return true;
}

bool gnRuleManager::expandFromSemn(int code, int length, int mask, const std::function<int(int)>& parentOf,
                                   std::vector<RuleSection>& out) const
{
    const int len = std::min(length, 2);
    // The tree's parents are smaller than their children, so the walk ends; the step
    // limit guards a damaged tree.
    for (int steps = 0; code >= 0 && steps < 256; ++steps) {
        for (const auto& entry : index)
            if (entry.csCode == code && entry.length == len && !expand(entry.ruleID, mask, out))
                return false;
        if (code == 0)
            break;
        const int parent = parentOf(code);
        if (parent >= code)
            break;
        code = parent;
    }
    return true;
}

} // namespace speech
