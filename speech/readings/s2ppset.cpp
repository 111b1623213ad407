/*
 * Reads byte-coded reading rules into rule sections and runs them against a candidate lattice. A
 * rule cluster's first byte selects one of four forms: an empty cluster, one compact simple rule,
 * a reference to a general rule expanded through gnRuleManager, or a list of full sections and
 * references. normalize turns any of these into a flat NormalCluster. runCluster then runs each
 * section: SectionRun searches outward from the window, first for its left pattern sets and then
 * for its right ones, binding one word, bare position or margin per set; it collects votes and
 * variables along the current path and drops them on backtrack. Only a fully matched section
 * applies its votes to the lattice, and a matched exclusion makes the whole cluster RuleInvalid;
 * environment separately keeps a short list of user environment codes and answers whether a code
 * is one of them or their ancestor.
 */
#include "speech/readings/s2ppset.h"

#include <algorithm>

namespace speech {

// Shapes of simple rules, indexed by the top three bits of the simple head byte; parseSimple takes
// from the chosen entry the number of environment bytes and of left and right pattern sets.
const std::array<joinComposite, 8> joinAttr = {{
    {0, 0, 1},
    {0, 1, 0},
    {1, 0, 0},
    {0, 0, 0},
    {0, 1, 1},
    {0, 0, 2},
    {0, 2, 0},
    {2, 0, 0},
}};

// Positions beyond the boundary a set may examine: farest plus half of it rounded up, at most 15.
// For farest 4 that is 4 + 2 = 6; for farest 11 it is 11 + 6 = 17, cut to 15.
int PatternSet::distanceLimit() const
{
    return std::min(15, farest + (farest + 1) / 2);
}

// ---- parsing -------------------------------------------------------------------------

namespace {

using Bytes = std::span<const std::uint8_t>;

// Decodes one pattern unit and returns the bytes it used, or -1 when the bytes run out or the head
// is not valid. The low two bits of the first byte give the kind; character codes are
// little-endian 16-bit values with those two bits shifted off.
int parseUnit(Bytes b, PatternUnit& u)
{
    if (b.empty())
        return -1;
    const std::uint8_t b0 = b[0];
    u = PatternUnit {};
    u.kind = static_cast<PatternUnit::Kind>(b0 & 3);
    switch (u.kind) {
        case PatternUnit::Char:
            if (b.size() < 2)
                return -1;
            u.chars.push_back((b0 | b[1] << 8) >> 2);
            return 2;
        case PatternUnit::Chars: {
            if (b.size() < 4)
                return -1;
            // The low two bits of the second pair's first byte hold the count minus two, so a unit
            // lists 2 to 5 characters, two bytes each.
            const std::size_t count = (b[2] & 3u) + 2;
            if (b.size() < 2 * count)
                return -1;
            for (std::size_t k = 0; k < count; ++k)
                u.chars.push_back((b[2 * k] | b[2 * k + 1] << 8) >> 2);
            return static_cast<int>(2 * count);
        }
        case PatternUnit::Semantic:
            if (b.size() < 2)
                return -1;
            u.weight = (b0 >> 2) & 7;
            u.lengthMode = b0 >> 5;
            u.sema = b[1];
            return 2;
        case PatternUnit::Variable: {
            u.weight = (b0 >> 2) & 7;
            const std::size_t n = b0 >> 5;
            // A name length of zero makes a one-byte unit with an empty name, which matchUnit
            // treats as the window margin.
            if (n == 0)
                return 1;
            // Names are one to four bytes, one per character of the word they bind, and follow the
            // semantic byte.
            if (n > 4 || b.size() < n + 2)
                return -1;
            u.sema = b[1];
            u.name.assign(reinterpret_cast<const char*>(b.data() + 2), n);
            return static_cast<int>(n + 2);
        }
    }
    return -1;
}

// Decodes one pattern set: a head, then its exclusion units followed by its pattern units. Returns
// the bytes used or -1.
int parseSet(Bytes b, bool simpleAllowed, PatternSet& set)
{
    if (b.empty())
        return -1;
    set = PatternSet {};
    std::size_t at = 0;
    std::size_t patterns = 0, exclusions = 0;
    // One-byte head, allowed only in simple rules: bit 1 optional, bits 2-5 the pattern count,
    // bits 6-7 the exclusion count; the distance fields stay as PatternSet {} leaves them.
    if (simpleAllowed && (b[0] & 1)) {
        set.optional = b[0] & 2;
        patterns = (b[0] >> 2) & 15;
        exclusions = b[0] >> 6;
        at = 1;
    } else {
        if (b.size() < 3)
            return -1;
        // Three-byte head: a little-endian word with noDist, optional and nearest in bits 0-2,
        // farest in bits 3-6 and the pattern count above them, then the exclusion count byte.
        const unsigned h = b[0] | b[1] << 8;
        set.noDist = h & 1;
        set.optional = h & 2;
        set.nearest = h & 4;
        set.farest = static_cast<int>((h >> 3) & 15);
        patterns = h >> 7;
        exclusions = b[2];
        at = 3;
    }
    for (std::size_t k = 0; k < exclusions + patterns; ++k) {
        PatternUnit u;
        // Clamping the offset keeps subspan within the span; an overrun gives an empty span, which
        // parseUnit rejects.
        const int used = parseUnit(b.subspan(std::min(at, b.size())), u);
        if (used < 0)
            return -1;
        at += static_cast<std::size_t>(used);
        (k < exclusions ? set.exclusions : set.patterns).push_back(std::move(u));
    }
    return static_cast<int>(at);
}

// Environment bytes and pattern sets after a section head.
int parseBody(Bytes b, std::size_t at, std::size_t envLen, std::size_t left, std::size_t right,
              bool simpleSets, RuleSection& s)
{
    // Copies the section's environment codes, then decodes the left sets followed by the right
    // sets, returning the offset just past the last one.
    if (b.size() < at + envLen)
        return -1;
    s.envs.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                  b.begin() + static_cast<std::ptrdiff_t>(at + envLen));
    at += envLen;
    for (std::size_t k = 0; k < left + right; ++k) {
        PatternSet set;
        const int used = parseSet(b.subspan(std::min(at, b.size())), simpleSets, set);
        if (used < 0)
            return -1;
        at += static_cast<std::size_t>(used);
        (k < left ? s.left : s.right).push_back(std::move(set));
    }
    return static_cast<int>(at);
}

// Decodes a simple rule, whose one head byte gives the shape index in bits 5-7 and the score in
// bits 3-4; both callers have already checked that the span is not empty.
int parseSimple(Bytes b, RuleSection& s)
{
    const std::uint8_t h = b[0];
    const joinComposite& shape = joinAttr[h >> 5];
    s = RuleSection {};
    s.score = (h >> 3) & 3;
    return parseBody(b, 1, shape.envLen, shape.lPats, shape.rPats, true, s);
}

// Size of a section or reference without expanding references.
int sectionSize(Bytes b)
{
    // A byte with bit 0 set is a general rule reference: 0xFF takes a second byte for the rule
    // number, any other odd byte stands alone. Otherwise the section is decoded in full just to
    // learn its length.
    if (b.empty())
        return -1;
    if (b[0] & 1)
        return b[0] == 0xFF ? (b.size() >= 2 ? 2 : -1) : 1;
    RuleSection s;
    return parseSection(b, s);
}

} // namespace

// Full section head: bit 0 clear, score in bits 1-3, environment byte count in bits 4-7; the
// second byte holds the left set count in its low nibble and the right count in its high nibble.
// Full sections never use one-byte set heads.
int parseSection(Bytes b, RuleSection& s)
{
    if (b.size() < 2 || (b[0] & 1))
        return -1;
    s = RuleSection {};
    s.score = (b[0] >> 1) & 7;
    return parseBody(b, 2, b[0] >> 4, b[1] & 15u, b[1] >> 4, false, s);
}

// Appends either one decoded section or all sections of a referenced general rule to out, and
// returns the bytes used; depth is passed on to the expansion.
int parseSectionOrReference(Bytes b, int mask, const gnRuleManager* general, std::vector<RuleSection>& out,
                            int depth)
{
    if (b.empty())
        return -1;
    if (b[0] & 1) {
        const bool wide = b[0] == 0xFF;
        if (wide && b.size() < 2)
            return -1;
        // A narrow reference keeps the rule number in the upper seven bits, so the odd bytes below
        // 0xFF name rules 0 to 126.
        const int rule = wide ? b[1] : b[0] >> 1;
        if (!general || !general->expand(rule, mask, out, depth))
            return -1;
        return wide ? 2 : 1;
    }
    RuleSection s;
    const int used = parseSection(b, s);
    if (used >= 0)
        out.push_back(std::move(s));
    return used;
}

namespace ruleCluster {

// Length in bytes of a rule cluster without expanding general rules, or -1 when damaged; it
// follows the same head cases as normalize.
int size(Bytes b)
{
    if (b.empty())
        return -1;
    const std::uint8_t h = b[0];
    if (h == 0)
        return 1;
    if (h & 1) {
        RuleSection s;
        return parseSimple(b, s);
    }
    // Bit 3 marks a general rule reference: heads from 240 up take the rule number from the next
    // byte, others carry it in the high nibble. With neither bit 0 nor bit 3 set, the high nibble
    // counts the sections and references that follow.
    if (h & 8)
        return h >= 240 ? (b.size() >= 2 ? 2 : -1) : 1;
    std::size_t at = 1;
    for (int k = 0; k < (h >> 4); ++k) {
        const int used = sectionSize(b.subspan(std::min(at, b.size())));
        if (used < 0)
            return -1;
        at += static_cast<std::size_t>(used);
    }
    return static_cast<int>(at);
}

// Turns a cluster into a flat list of sections plus its repel and prior flags. On failure the
// sections are cleared and error, when given, gets a message; a zero head is an empty cluster and
// succeeds.
bool normalize(Bytes b, int mask, const gnRuleManager* general, NormalCluster& out, std::string* error)
{
    out = NormalCluster {};
    const auto fail = [&](const char* message) {
        if (error)
            *error = message;
        out.sections.clear();
        return false;
    };
    if (b.empty())
        return fail("rule cluster: no bytes");
    const std::uint8_t h = b[0];
    if (h == 0)
        return true;
    // Bits 1 and 2 are flags in every kind of head, so they are read before the kind is known.
    out.isRepel = h & 2;
    out.isPrior = h & 4;
    if (h & 1) {
        RuleSection s;
        if (parseSimple(b, s) < 0)
            return fail("rule cluster: damaged simple rule");
        out.sections.push_back(std::move(s));
        return true;
    }
    if (h & 8) {
        if (h >= 240 && b.size() < 2)
            return fail("rule cluster: general rule number missing");
        const int rule = h >= 240 ? b[1] : h >> 4;
        if (!general || !general->expand(rule, mask, out.sections))
            return fail("rule cluster: general rule missing or damaged");
        return true;
    }
    std::size_t at = 1;
    for (int k = 0; k < (h >> 4); ++k) {
        const int used
            = parseSectionOrReference(b.subspan(std::min(at, b.size())), mask, general, out.sections, 0);
        if (used < 0)
            return fail("rule cluster: damaged section or missing general rule");
        at += static_cast<std::size_t>(used);
    }
    return true;
}

} // namespace ruleCluster

// ---- environments ----------------------------------------------------------------------

void environment::setUserEnv(std::uint8_t code)
{
    // Adds a code only when the list has room and does not already hold it; otherwise the call
    // does nothing.
    if (count >= MaxUserEnv || std::find(userEnv, userEnv + count, code) != userEnv + count)
        return;
    userEnv[count++] = code;
}

void environment::removeUserEnv(std::uint8_t code)
{
    // Removes every copy of the code and closes the gap, keeping the order of the rest.
    auto* end = std::remove(userEnv, userEnv + count, code);
    count = static_cast<int>(end - userEnv);
}

// True when env is one of the user's codes or is reached from one by following parentOf. Codes
// outside parentOf act as a root, and code 0 ends a walk, so env 0 never matches.
bool environment::checkUserAncient(int env) const
{
    for (int i = 0; i < count; ++i) {
        // Walk from the user's environment up to the root; parents have smaller codes
        // in a sound tree, and the step limit stops a damaged one.
        int code = userEnv[i];
        for (int steps = 0; code > 0 && steps < 256; ++steps) {
            if (code == env)
                return true;
            code = static_cast<std::size_t>(code) < parentOf.size() ? parentOf[static_cast<std::size_t>(code)]
                                                                    : 0;
        }
    }
    return false;
}

// ---- running ---------------------------------------------------------------------------

namespace {

// Caps on the votes and variables collected along one search path; those beyond a cap are dropped
// without failing the match.
constexpr int MaxVotes = 32;
constexpr int MaxVariables = 16;
// Positions a section run may examine. Sets that bind everywhere and then fail deeper
// would otherwise make the search exponential in the number of sets.
constexpr int MaxSearchSteps = 4096;
// Weight of each character vote; in apply a variable weight of 7 also counts as this value.
constexpr int CharVoteWeight = 10;

// Only VoteChar and VoteSemantic change lattice scores in apply; margin and bare semantic votes
// carry weight 0 and only record the match.
enum VoteType
{
    VoteChar = 0,
    VoteVariable = 1,
    VoteSemantic = 2,
    VoteMargin = 4,
    VoteBareSemantic = 5
};

struct Vote
{
    int type;
    int candidate;
    int sense;
    int weight;
};

// A bound variable: the span it covers, its reading codes and its weight. fixed is true when it
// bound an existing lattice word, and false when it bound bare characters with their first
// readings.
struct Variable
{
    std::string name;
    int pos;
    int len;
    int sema;
    int weight;
    bool fixed;
    std::array<std::uint16_t, 4> codes;
};

// One word (or bare position, or margin) a pattern set may bind.
struct Binding
{
    int first; // leftmost position
    int last; // rightmost position
    std::vector<Vote> votes;
    std::vector<Variable> vars;
};

// One attempt to match a section. votes and vars hold what the sets bound along the current search
// path; steps counts examined positions across the whole attempt.
class SectionRun
{
public:
    SectionRun(const RuleSection& s, RuleLattice& l, const RuleWindow& w)
        : section(s)
        , lattice(l)
        , window(w)
    { }

    // 0 matched, -1 left sets failed, -2 exclusion matched, -3 right sets failed.
    int search(std::size_t index, int leftEdge, int rightEdge);
    std::uint16_t apply();

private:
    struct Word
    {
        int candidate; // -1 for a bare position or the margin
        int first;
        int last;
    };

    std::vector<Word> wordsAt(int edge, bool left) const;
    bool matchUnit(const PatternUnit& unit, int edge, bool left, Binding* binding) const;
    bool matchWord(const PatternUnit& unit, const Word& w, bool left, Binding* binding) const;
    bool sameText(int first, int otherFirst, int len) const;

    const RuleSection& section;
    RuleLattice& lattice;
    const RuleWindow& window;
    std::vector<Vote> votes;
    std::vector<Variable> vars;
    int steps = 0;
};

// Candidate words ending at edge when searching left, or starting at edge when searching right,
// shorter words first and each within the window. The guard stops after 4096 candidates per start
// position.
std::vector<SectionRun::Word> SectionRun::wordsAt(int edge, bool left) const
{
    std::vector<Word> words;
    if (edge < window.leftLimit || edge > window.rightLimit || edge >= lattice.positionCount())
        return words;
    // Shorter words first; a word must lie inside the window.
    for (int len = 1; len <= 4; ++len) {
        const int start = left ? edge - len + 1 : edge;
        if (start < window.leftLimit || start + len - 1 > window.rightLimit)
            continue;
        for (int c = lattice.firstCandidate(start), guard = 0; c >= 0 && guard < 4096;
             c = lattice.nextCandidate(c), ++guard)
            if (lattice.candidateValid(c) && lattice.candidateLength(c) == len)
                words.push_back({c, start, start + len - 1});
    }
    return words;
}

// True when both spans hold the same characters, so a name used twice must bind the same text.
bool SectionRun::sameText(int first, int otherFirst, int len) const
{
    for (int k = 0; k < len; ++k)
        if (lattice.charOrdinal(first + k) != lattice.charOrdinal(otherFirst + k))
            return false;
    return true;
}

// Tests one unit against one word and, given a binding, records the vote or variable it yields.
// For Chars, a left word must end with the listed characters and a right word must start with
// them.
bool SectionRun::matchWord(const PatternUnit& unit, const Word& w, bool left, Binding* binding) const
{
    const int len = w.last - w.first + 1;
    switch (unit.kind) {
        case PatternUnit::Char:
            // The character next to the word the rule is about: a right neighbour is matched
            // by its first character (理 finds 理由), a left one by its last.
            if (lattice.charOrdinal(left ? w.last : w.first) != unit.chars[0])
                return false;
            if (binding)
                binding->votes.push_back({VoteChar, w.candidate, -1, CharVoteWeight});
            return true;
        case PatternUnit::Chars: {
            const int k = static_cast<int>(unit.chars.size());
            if (len < k)
                return false;
            const int from = left ? w.last - k + 1 : w.first;
            for (int i = 0; i < k; ++i)
                if (lattice.charOrdinal(from + i) != unit.chars[static_cast<std::size_t>(i)])
                    return false;
            if (binding)
                binding->votes.push_back({VoteChar, w.candidate, -1, CharVoteWeight});
            return true;
        }
        case PatternUnit::Semantic: {
            // lengthMode 1 asks for a one-character word and 2 for a word of at least two; other
            // values accept any length. The first valid sense under unit.sema gets the vote.
            if ((unit.lengthMode == 1 && len != 1) || (unit.lengthMode == 2 && len < 2))
                return false;
            for (int s = 0; s < lattice.senseCount(w.candidate); ++s)
                if (lattice.senseValid(w.candidate, s)
                    && lattice.branchTo(unit.sema, lattice.senseSema(w.candidate, s))) {
                    if (binding)
                        binding->votes.push_back({VoteSemantic, w.candidate, s, unit.weight});
                    return true;
                }
            return false;
        }
        case PatternUnit::Variable: {
            // A named variable binds only a word as long as its name; when it has a semantic code,
            // one valid sense must fall under it.
            if (unit.name.empty() || len != static_cast<int>(unit.name.size()))
                return false;
            if (unit.sema != 0) {
                bool found = false;
                for (int s = 0; s < lattice.senseCount(w.candidate) && !found; ++s)
                    found = lattice.senseValid(w.candidate, s)
                        && lattice.branchTo(unit.sema, lattice.senseSema(w.candidate, s));
                if (!found)
                    return false;
            }
            // Earlier bindings of the same name on this path must cover identical characters.
            for (const auto& v : vars)
                if (v.name == unit.name && !sameText(v.pos, w.first, len))
                    return false;
            if (binding)
                binding->vars.push_back({unit.name, w.first, len, unit.sema, unit.weight, true,
                                         lattice.candidateCodes(w.candidate)});
            return true;
        }
    }
    return false;
}

bool SectionRun::matchUnit(const PatternUnit& unit, int edge, bool left, Binding* binding) const
{
    // The margin is the position just outside the window on the searched side. A margin unit
    // matches only there, and no other unit matches there.
    const int margin = left ? window.leftLimit - 1 : window.rightLimit + 1;
    const bool isMargin = unit.kind == PatternUnit::Variable && unit.name.empty();
    if (edge == margin || isMargin) {
        if (!(edge == margin && isMargin))
            return false;
        if (binding) {
            binding->first = binding->last = edge;
            binding->votes.push_back({VoteMargin, -1, -1, 0});
        }
        return true;
    }
    const auto words = wordsAt(edge, left);
    for (const auto& w : words)
        if (matchWord(unit, w, left, binding)) {
            if (binding) {
                binding->first = w.first;
                binding->last = w.last;
            }
            return true;
        }
    // A position without candidate words: a number or letter run has its own category.
    if (words.empty() && unit.kind == PatternUnit::Semantic && unit.lengthMode != 2) {
        // Reached only when the position has no words at all and the unit does not ask for two or
        // more characters; unitSemantic below zero means the position has no such category.
        const int sema = lattice.unitSemantic(edge);
        if (sema >= 0 && lattice.branchTo(unit.sema, sema)) {
            if (binding) {
                binding->first = binding->last = edge;
                binding->votes.push_back({VoteBareSemantic, -1, -1, 0});
            }
            return true;
        }
    }
    // A variable with no word of its length there binds the characters themselves, each
    // with its first reading; the reading is created as a word when the vote is applied.
    if (unit.kind == PatternUnit::Variable && unit.sema == 0) {
        // The free variable is also tried when words existed but none matched. Each covered
        // character needs a valid ordinal and a one-character candidate, and the first such
        // candidate's first code is taken.
        const int len = static_cast<int>(unit.name.size());
        const int first = left ? edge - len + 1 : edge;
        if (first < window.leftLimit || first + len - 1 > window.rightLimit
            || first + len > lattice.positionCount())
            return false;
        std::array<std::uint16_t, 4> codes {};
        for (int k = 0; k < len; ++k) {
            if (lattice.charOrdinal(first + k) < 0)
                return false;
            int single = -1;
            for (int c = lattice.firstCandidate(first + k), guard = 0; c >= 0 && guard < 4096 && single < 0;
                 c = lattice.nextCandidate(c), ++guard)
                if (lattice.candidateValid(c) && lattice.candidateLength(c) == 1)
                    single = c;
            if (single < 0)
                return false;
            codes[static_cast<std::size_t>(k)] = lattice.candidateCodes(single)[0];
        }
        for (const auto& v : vars)
            if (v.name == unit.name && !sameText(v.pos, first, len))
                return false;
        if (binding) {
            binding->first = first;
            binding->last = first + len - 1;
            binding->vars.push_back({unit.name, first, len, 0, unit.weight, false, codes});
        }
        return true;
    }
    return false;
}

// Matches sets from index on, left sets first; a left set looks leftward from leftEdge, and a
// right set rightward from rightEdge, which is one past the last position bound so far. At each
// speakable position exclusions are tried before patterns, and only the first pattern that binds
// there is followed; if the rest of the section then fails, the search moves one position further
// out. An optional set that binds nowhere is skipped.
int SectionRun::search(std::size_t index, int leftEdge, int rightEdge)
{
    const std::size_t leftSets = section.left.size();
    if (index == leftSets + section.right.size())
        return 0;
    const bool left = index < leftSets;
    const PatternSet& set = left ? section.left[index] : section.right[index - leftSets];
    const int limit = set.noDist ? 15 : set.distanceLimit();
    const int boundary = left ? leftEdge : rightEdge;
    const int step = left ? -1 : 1;
    const int margin = left ? window.leftLimit - 1 : window.rightLimit + 1;

    // Normally the first position is just outside the current span; nearest starts one step
    // earlier, on the span's own edge character, and that position does not add to distance.
    int edge = left ? (set.nearest ? boundary : boundary - 1) : (set.nearest ? boundary - 1 : boundary);
    int distance = 0;
    for (; left ? edge >= margin : edge <= margin; edge += step) {
        const bool atMargin = edge == margin;
        if (!atMargin && !lattice.isSpeakable(edge))
            continue; // stepped over without counting
        // distance counts speakable positions beyond the boundary, so a limit of L allows L + 1 of
        // them; with farest 0 only the adjacent one is examined. Once steps passes MaxSearchSteps,
        // every remaining level stops and the run fails.
        if (distance > limit || ++steps > MaxSearchSteps)
            break;
        // Any exclusion match aborts the whole run with -2, whichever set is being searched.
        for (const auto& x : set.exclusions)
            if (matchUnit(x, edge, left, nullptr))
                return -2;
        for (const auto& unit : set.patterns) {
            Binding b;
            if (!matchUnit(unit, edge, left, &b))
                continue;
            const std::size_t voteMark = votes.size(), varMark = vars.size();
            for (const auto& v : b.votes)
                if (votes.size() < MaxVotes)
                    votes.push_back(v);
            for (const auto& v : b.vars)
                if (vars.size() < MaxVariables)
                    vars.push_back(v);
            // A bound left set moves the left edge to the binding's first position; a bound right
            // set moves the right edge past its last position.
            const int r
                = left ? search(index + 1, b.first, rightEdge) : search(index + 1, leftEdge, b.last + 1);
            if (r == 0 || r == -2)
                return r;
            // Drops this binding's votes and variables before looking further out.
            votes.resize(voteMark);
            vars.resize(varMark);
            break; // the set bound here; a deeper failure moves the search further out
        }
        const bool beyondWord = left ? edge < boundary : edge >= boundary;
        if (beyondWord)
            ++distance;
    }
    if (steps > MaxSearchSteps)
        return left ? -1 : -3;
    if (set.optional)
        return search(index + 1, leftEdge, rightEdge);
    return left ? -1 : -3;
}

// Applies the collected votes and variables to the lattice and returns the section's score, with
// RuleLeftMatched when it has left sets. For example, two character votes (10 each), a semantic
// vote of weight 3 and a section score of 2 give 25, capped at RuleScoreMask.
std::uint16_t SectionRun::apply()
{
    int total = 0;
    for (const auto& v : votes) {
        if (v.type == VoteChar)
            lattice.addCandidateScore(v.candidate, v.weight);
        else if (v.type == VoteSemantic)
            lattice.addSenseScore(v.candidate, v.sense, v.weight);
        total += v.weight;
    }
    // Longer names first, then by position, bound words before free ones.
    std::stable_sort(vars.begin(), vars.end(), [](const Variable& a, const Variable& b) {
        if (a.name.size() != b.name.size())
            return a.name.size() > b.name.size();
        if (a.pos != b.pos)
            return a.pos < b.pos;
        return a.fixed && !b.fixed;
    });
    // A shorter variable inside a longer free one gives its reading to that part of it.
    for (auto& outer : vars) {
        // Fixed variables keep their word's codes. For a free variable at position 3 of length 2
        // and a variable at position 4 of length 1, outer.codes[1] becomes that variable's first
        // code.
        if (outer.fixed)
            continue;
        for (const auto& inner : vars)
            if (&inner != &outer && inner.len < outer.len && inner.pos >= outer.pos
                && inner.pos + inner.len <= outer.pos + outer.len)
                for (int k = 0; k < inner.len; ++k)
                    outer.codes[static_cast<std::size_t>(inner.pos - outer.pos + k)]
                        = inner.codes[static_cast<std::size_t>(k)];
    }
    for (const auto& v : vars) {
        // Weights are three-bit values; 7 counts as 10, the character vote weight.
        const int weight = v.weight == 7 ? 10 : v.weight;
        lattice.addScoreTo(v.pos, v.len, v.codes, v.sema, weight, v.fixed);
        total += weight;
    }
    // The section's own score is added last; a section that binds only margins and has score 0
    // returns 0, without RuleLeftMatched.
    int score = std::min(total + section.score, static_cast<int>(RuleScoreMask));
    std::uint16_t result = static_cast<std::uint16_t>(score);
    if (score != 0 && !section.left.empty())
        result |= RuleLeftMatched;
    return result;
}

} // namespace

// Runs one section; a section with environment codes runs only when the lattice accepts at least
// one of them. A matched exclusion gives RuleInvalid, a failed match 0, and a full match the score
// from apply.
std::uint16_t runSection(const RuleSection& section, RuleLattice& lattice, const RuleWindow& window)
{
    if (!section.envs.empty()
        && std::none_of(section.envs.begin(), section.envs.end(),
                        [&](std::uint8_t env) { return lattice.checkUserAncient(env); }))
        return 0;
    SectionRun run(section, lattice, window);
    const int outcome = run.search(0, window.start, window.end);
    if (outcome == -2)
        return RuleInvalid;
    if (outcome < 0)
        return 0;
    return run.apply();
}

// Runs the sections in order, summing their scores up to RuleScoreMask and collecting
// RuleLeftMatched. The first RuleInvalid ends the cluster with RuleInvalid alone, and scores that
// sections already run added to the lattice stay.
std::uint16_t runCluster(const NormalCluster& cluster, RuleLattice& lattice, const RuleWindow& window)
{
    int score = 0;
    std::uint16_t flags = 0;
    for (const auto& section : cluster.sections) {
        const std::uint16_t r = runSection(section, lattice, window);
        if (r & RuleInvalid)
            return RuleInvalid;
        score = std::min(score + (r & RuleScoreMask), static_cast<int>(RuleScoreMask));
        flags |= r & RuleLeftMatched;
    }
    return static_cast<std::uint16_t>(score | flags);
}

void RuleLattice::addScoreTo(int pos, int len, const std::array<std::uint16_t, 4>& codes, int sema,
                             int weight, bool fixed)
{
    speech::addScoreTo(*this, pos, len, codes, sema, weight, fixed);
}

// Adds weight to the first valid candidate at pos of length len whose first len codes equal codes:
// to its first sense under sema when sema is non-zero, else to the candidate itself. Out-of-range
// positions or lengths do nothing.
void addScoreTo(RuleLattice& lattice, int pos, int len, const std::array<std::uint16_t, 4>& codes, int sema,
                int weight, bool fixed)
{
    if (pos < 0 || pos >= lattice.positionCount() || len < 1 || len > 4)
        return;
    for (int c = lattice.firstCandidate(pos), guard = 0; c >= 0 && guard < 4096;
         c = lattice.nextCandidate(c), ++guard) {
        if (!lattice.candidateValid(c) || lattice.candidateLength(c) != len)
            continue;
        const auto have = lattice.candidateCodes(c);
        if (!std::equal(have.begin(), have.begin() + len, codes.begin()))
            continue;
        if (sema != 0) {
            for (int s = 0; s < lattice.senseCount(c); ++s)
                if (lattice.branchTo(sema, lattice.senseSema(c, s))) {
                    lattice.addSenseScore(c, s, weight);
                    return;
                }
        }
        lattice.addCandidateScore(c, weight);
        return;
    }
    // When no candidate matched, a free variable creates the word with the given codes and weight;
    // a fixed one adds nothing.
    if (!fixed)
        lattice.createCandidate(pos, len, codes, len == 1 ? 6 : 8, len == 1 ? 0 : 8, weight);
}

} // namespace speech
