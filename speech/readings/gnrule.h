#pragma once
// General rules: sections shared by many senses, stored once in the main table and
// referenced from rule clusters by number. Rule d owns two halves, pointer 2d (sections
// that look left) and pointer 2d + 1 (sections that look right); a semantic index names
// the rules that apply to every sense under a semantic category.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace speech {

struct RuleSection;

#pragma pack(push, 1)
struct rulePointer
{
    std::int16_t runRulePos; // offset of the half's sections in the section texts; < 0 = none
    std::uint8_t sectNum; // number of sections there
};
struct semnGnRuleIndex
{
    std::uint8_t csCode; // semantic code
    std::uint8_t length; // word length the rule is for (1, or 2 = longer words)
    std::uint16_t ruleID;
};
#pragma pack(pop)
static_assert(sizeof(rulePointer) == 3);
static_assert(sizeof(semnGnRuleIndex) == 4);

// Direction masks of an expansion: which halves of a general rule are taken.
enum DirectionMask : int
{
    RightHalves = 1,
    LeftHalves = 2,
    BothHalves = 3
};

class gnRuleManager
{
public:
    // Size of the head that precedes the body in the main table.
    static constexpr std::size_t HeadSize = 6;

    // Reads the head (gnTotal, sgrTotal, saveTop) and body from block; the block may be
    // longer than the rules. Fails with a message when the sizes do not fit the block.
    bool load(std::span<const std::uint8_t> block, std::string* error = nullptr);
    // Bytes the head and body take, for a block load() accepted.
    std::size_t storedSize() const;

    // Appends the sections of general rule `rule` for the halves in mask to out, with
    // references inside them expanded in turn. False when the rule or a section it
    // holds is damaged (out then holds what was read before).
    bool expand(int rule, int mask, std::vector<RuleSection>& out, int depth = 0) const;

    // Expands the general rules the semantic index lists for code and each of its
    // parents up the tree (parentOf(code) < code; the root 0 ends the walk), for words
    // of length (capped at 2).
    bool expandFromSemn(int code, int length, int mask, const std::function<int(int)>& parentOf,
                        std::vector<RuleSection>& out) const;

    int gnTotal() const { return static_cast<int>(pointers.size()); }
    int sgrTotal() const { return static_cast<int>(index.size()); }
    std::span<const std::uint8_t> sectionTexts() const { return byarr; }

    // Deepest nesting of references followed; deeper ones (cycles) count as damage.
    static constexpr int MaxDepth = 8;

private:
    std::vector<std::uint8_t> byarr;
    std::vector<semnGnRuleIndex> index;
    std::vector<rulePointer> pointers;
};

} // namespace speech
