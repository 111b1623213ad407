#include "speech/readings/RuleCompiler.h"

#include "speech/pcodex/pcodex.h"
#include "speech/readings/s2ppset.h"
#include "speech/text/readutl.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <stdexcept>
#include <variant>

namespace speech {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CompileError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what)
{
    throw CompileError(what);
}

bool isLead(char c)
{
    return isLeadByte(static_cast<unsigned char>(c));
}

// Splits a line into tokens on blanks, with "[" and "]" tokens of their own; "#" starts
// a comment. Two-byte characters are kept whole, so a trail byte is never taken for a
// bracket or a comment mark.
std::vector<std::string> tokenize(std::string_view line)
{
    std::vector<std::string> tokens;
    std::string current;
    const auto flush = [&] {
        if (!current.empty())
            tokens.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (isLead(c) && i + 1 < line.size()) {
            current.append(line.substr(i, 2));
            i += 2;
            continue;
        }
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            flush();
        } else if (c == '[' || c == ']') {
            flush();
            tokens.emplace_back(1, c);
        } else {
            current += c;
        }
        ++i;
    }
    flush();
    return tokens;
}

// The two-byte characters of s; fails when s holds anything else.
std::vector<std::uint16_t> big5Chars(std::string_view s, const char* what)
{
    std::vector<std::uint16_t> chars;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        if (!isLead(s[i]) || i + 1 >= s.size())
            fail(std::string(what) + " must be Big5 characters");
        chars.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(s[i])
                                                   | static_cast<unsigned char>(s[i + 1]) << 8));
    }
    return chars;
}

int number(std::string_view s, int lo, int hi, const char* what)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc {} || end != s.data() + s.size() || value < lo || value > hi)
        fail(std::string(what) + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi)
             + ", not \"" + std::string(s) + "\"");
    return value;
}

// ---- encoding of the parsed forms ---------------------------------------------------

void putWord(Bytes& out, unsigned w)
{
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8 & 0xFF));
}

void encodeUnit(const PatternUnit& u, Bytes& out)
{
    switch (u.kind) {
        case PatternUnit::Char:
            putWord(out, static_cast<unsigned>(u.chars[0]) << 2);
            break;
        case PatternUnit::Chars:
            for (std::size_t k = 0; k < u.chars.size(); ++k) {
                const unsigned low = k == 0 ? 1u : k == 1 ? static_cast<unsigned>(u.chars.size() - 2) : 0u;
                putWord(out, static_cast<unsigned>(u.chars[k]) << 2 | low);
            }
            break;
        case PatternUnit::Semantic:
            out.push_back(static_cast<std::uint8_t>(2 | u.weight << 2 | u.lengthMode << 5));
            out.push_back(static_cast<std::uint8_t>(u.sema));
            break;
        case PatternUnit::Variable:
            out.push_back(static_cast<std::uint8_t>(3 | u.weight << 2 | u.name.size() << 5));
            if (!u.name.empty()) {
                out.push_back(static_cast<std::uint8_t>(u.sema));
                out.insert(out.end(), u.name.begin(), u.name.end());
            }
            break;
    }
}

bool fitsSimpleSet(const PatternSet& s)
{
    return !s.noDist && !s.nearest && s.farest == 0 && s.patterns.size() <= 15 && s.exclusions.size() <= 3;
}

void encodeSet(const PatternSet& s, bool simple, Bytes& out)
{
    if (simple) {
        out.push_back(static_cast<std::uint8_t>(1 | (s.optional ? 2 : 0) | s.patterns.size() << 2
                                                | s.exclusions.size() << 6));
    } else {
        if (s.patterns.size() > 511 || s.exclusions.size() > 255)
            fail("a pattern set holds too many units");
        putWord(out,
                (s.noDist ? 1u : 0u) | (s.optional ? 2u : 0u) | (s.nearest ? 4u : 0u)
                    | static_cast<unsigned>(s.farest) << 3 | static_cast<unsigned>(s.patterns.size()) << 7);
        out.push_back(static_cast<std::uint8_t>(s.exclusions.size()));
    }
    for (const auto& u : s.exclusions)
        encodeUnit(u, out);
    for (const auto& u : s.patterns)
        encodeUnit(u, out);
}

void encodeSection(const RuleSection& s, Bytes& out)
{
    if (s.envs.size() > 15 || s.left.size() > 15 || s.right.size() > 15)
        fail("a section may hold at most 15 environments and 15 pattern sets on each side");
    out.push_back(static_cast<std::uint8_t>(s.score << 1 | s.envs.size() << 4));
    out.push_back(static_cast<std::uint8_t>(s.left.size() | s.right.size() << 4));
    out.insert(out.end(), s.envs.begin(), s.envs.end());
    for (const auto& set : s.left)
        encodeSet(set, false, out);
    for (const auto& set : s.right)
        encodeSet(set, false, out);
}

void encodeReference(int rule, Bytes& out)
{
    if (rule <= 126) {
        out.push_back(static_cast<std::uint8_t>(1 | rule << 1));
    } else {
        out.push_back(0xFF);
        out.push_back(static_cast<std::uint8_t>(rule));
    }
}

// A line of a sense or a general-rule half: a section, or a general rule by number.
using RuleLine = std::variant<RuleSection, int>;

// The shortest stored form of a sense's rule lines.
Bytes encodeCluster(const std::vector<RuleLine>& lines, bool repel, bool prior)
{
    const std::uint8_t flags = static_cast<std::uint8_t>((repel ? 2 : 0) | (prior ? 4 : 0));
    Bytes out;
    if (lines.empty()) {
        if (repel || prior)
            fail("repel and prior need a rule (when or use) in the sense");
        out.push_back(0);
        return out;
    }
    if (lines.size() == 1 && std::holds_alternative<int>(lines[0])) {
        const int rule = std::get<int>(lines[0]);
        if (rule < 15) {
            out.push_back(static_cast<std::uint8_t>(8 | flags | rule << 4));
        } else {
            out.push_back(static_cast<std::uint8_t>(0xF0 | 8 | flags));
            out.push_back(static_cast<std::uint8_t>(rule));
        }
        return out;
    }
    if (lines.size() == 1) {
        const RuleSection& s = std::get<RuleSection>(lines[0]);
        const auto shape = std::find_if(joinAttr.begin(), joinAttr.end(), [&](const joinComposite& j) {
            return j.envLen == s.envs.size() && j.lPats == s.left.size() && j.rPats == s.right.size();
        });
        const bool setsFit = std::all_of(s.left.begin(), s.left.end(), fitsSimpleSet)
            && std::all_of(s.right.begin(), s.right.end(), fitsSimpleSet);
        if (shape != joinAttr.end() && s.score <= 3 && setsFit) {
            const int joind = static_cast<int>(shape - joinAttr.begin());
            out.push_back(static_cast<std::uint8_t>(1 | flags | s.score << 3 | joind << 5));
            out.insert(out.end(), s.envs.begin(), s.envs.end());
            for (const auto& set : s.left)
                encodeSet(set, true, out);
            for (const auto& set : s.right)
                encodeSet(set, true, out);
            return out;
        }
    }
    if (lines.size() > 15)
        fail("a sense may hold at most 15 rule lines");
    out.push_back(static_cast<std::uint8_t>(flags | lines.size() << 4));
    for (const auto& line : lines) {
        if (std::holds_alternative<int>(line))
            encodeReference(std::get<int>(line), out);
        else
            encodeSection(std::get<RuleSection>(line), out);
    }
    // The tables give a sense's rules one byte of length; a longer cluster would be
    // dropped when the tables are loaded, together with the senses after it.
    if (out.size() > 255)
        fail("the rules of a sense take " + std::to_string(out.size())
             + " bytes, more than 255: split them between two senses");
    return out;
}

// ---- the source ------------------------------------------------------------------------

struct GeneralRule
{
    std::string name;
    std::vector<RuleLine> left, right;
    int line = 0;
};

class Compiler
{
public:
    explicit Compiler(const CharOrdinal& o)
        : ordinal(o)
    {
        rules.semanticNames.emplace_back();
        rules.semanticParents.push_back(0);
        rules.envNames.emplace_back();
        rules.envParents.push_back(0);
    }

    void line(const std::vector<std::string>& t);
    CompiledRules finish();

private:
    void declare(const std::vector<std::string>& t, std::vector<std::string>& names,
                 std::vector<std::uint8_t>& parents, const char* what);
    RuleLine ruleLine(const std::vector<std::string>& t, std::size_t from);
    RuleSection section(const std::vector<std::string>& t, std::size_t from);
    PatternSet patternSet(const std::vector<std::string>& t, std::size_t& at);
    PatternUnit unit(std::string_view token);
    int semantic(std::string_view name) const;
    int characterOrdinal(std::uint16_t c) const;
    void closeSense();

    const CharOrdinal& ordinal;
    CompiledRules rules;
    std::vector<GeneralRule> generals;
    std::vector<semnGnRuleIndex> semanticIndex;
    GeneralRule* openGeneral = nullptr;
    std::vector<RuleLine> senseLines;
    bool senseOpen = false;
    std::map<std::pair<std::string, std::vector<std::uint16_t>>, int> seenWords;
    std::set<std::string> namedWords;

public:
    int lineNo = 0;
};

int Compiler::semantic(std::string_view name) const
{
    const int code = rules.semanticCode(name);
    if (code < 0)
        fail("unknown semantic category \"" + std::string(name) + "\"");
    return code;
}

int Compiler::characterOrdinal(std::uint16_t c) const
{
    const int ord = ordinal ? ordinal(c) : -1;
    if (ord < 0 || ord > 0x3FFF)
        fail("a character in a pattern cannot be stored (no place in the Big5 order)");
    return ord;
}

void Compiler::declare(const std::vector<std::string>& t, std::vector<std::string>& names,
                       std::vector<std::uint8_t>& parents, const char* what)
{
    if (t.size() != 2 && !(t.size() == 4 && t[2] == "<"))
        fail(std::string("expected: ") + what + " NAME [< PARENT]");
    if (std::find(names.begin() + 1, names.end(), t[1]) != names.end())
        fail(std::string(what) + " \"" + t[1] + "\" declared twice");
    if (names.size() > 255)
        fail(std::string("more than 255 ") + what + " declarations");
    int parent = 0;
    if (t.size() == 4) {
        const auto it = std::find(names.begin() + 1, names.end(), t[3]);
        if (it == names.end())
            fail(std::string("parent ") + what + " \"" + t[3] + "\" is not declared before");
        parent = static_cast<int>(it - names.begin());
    }
    names.push_back(t[1]);
    parents.push_back(static_cast<std::uint8_t>(parent));
}

// Calls `handle(mark, value)` for each suffix of a pattern token after position `cut`: a
// mark (one of `marks`) and the text up to the next mark.
template<class Handler>
void forEachSuffix(std::string_view token, std::size_t cut, std::string_view marks, Handler&& handle)
{
    std::string_view rest = cut == std::string_view::npos ? std::string_view {} : token.substr(cut);
    while (!rest.empty()) {
        const auto next = rest.find_first_of(marks, 1);
        handle(rest[0], rest.substr(1, next == std::string_view::npos ? next : next - 1));
        rest = next == std::string_view::npos ? std::string_view {} : rest.substr(next);
    }
}

PatternUnit Compiler::unit(std::string_view token)
{
    PatternUnit u;
    if (token == "^") {
        u.kind = PatternUnit::Variable;
        return u;
    }
    if (token.starts_with("@")) {
        u.kind = PatternUnit::Semantic;
        std::string_view rest = token.substr(1);
        const auto cut = rest.find_first_of("*/");
        const std::string_view name = rest.substr(0, cut);
        u.sema = semantic(name);
        forEachSuffix(rest, cut, "*/", [&](char mark, std::string_view value) {
            if (mark == '*')
                u.weight = number(value, 0, 7, "a weight");
            else
                u.lengthMode = number(value, 1, 2, "a length (/1 or /2)");
        });
        return u;
    }
    if (token.starts_with("$")) {
        u.kind = PatternUnit::Variable;
        std::string_view rest = token.substr(1);
        const auto cut = rest.find_first_of("@*");
        const std::string_view name = rest.substr(0, cut);
        if (name.empty() || name.size() > 4 || !std::all_of(name.begin(), name.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            }))
            fail("a variable name is 1 to 4 ASCII letters (one per character it binds), not \""
                 + std::string(name) + "\"");
        u.name = std::string(name);
        forEachSuffix(rest, cut, "@*", [&](char mark, std::string_view value) {
            if (mark == '*')
                u.weight = number(value, 0, 7, "a weight");
            else
                u.sema = semantic(value);
        });
        return u;
    }
    std::string_view text = token;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    const auto chars = big5Chars(text, "a character pattern");
    if (chars.empty() || chars.size() > 5)
        fail("a character pattern holds 1 to 5 characters");
    u.kind = chars.size() == 1 ? PatternUnit::Char : PatternUnit::Chars;
    if (chars.size() >= 2 && chars.size() <= 4)
        namedWords.insert(std::string(text));
    for (auto c : chars)
        u.chars.push_back(characterOrdinal(c));
    return u;
}

PatternSet Compiler::patternSet(const std::vector<std::string>& t, std::size_t& at)
{
    if (at >= t.size() || t[at] != "[")
        fail("expected a pattern set in [ ]");
    PatternSet set;
    for (++at; at < t.size() && t[at] != "]"; ++at) {
        const std::string& tok = t[at];
        if (tok.starts_with("dist="))
            set.farest = number(std::string_view(tok).substr(5), 0, 10, "dist");
        else if (tok == "nodist")
            set.noDist = true;
        else if (tok == "near")
            set.nearest = true;
        else if (tok == "opt")
            set.optional = true;
        else if (tok.starts_with("!") && tok.size() > 1)
            set.exclusions.push_back(unit(std::string_view(tok).substr(1)));
        else
            set.patterns.push_back(unit(tok));
    }
    if (at >= t.size())
        fail("a pattern set is not closed with ]");
    ++at;
    if (set.patterns.empty() && set.exclusions.empty())
        fail("an empty pattern set");
    return set;
}

RuleSection Compiler::section(const std::vector<std::string>& t, std::size_t at)
{
    RuleSection s;
    while (at < t.size()) {
        const std::string& key = t[at];
        if (key == "score" && at + 1 < t.size()) {
            s.score = number(t[at + 1], 0, 7, "score");
            at += 2;
        } else if (key == "env" && at + 1 < t.size()) {
            std::string_view list = t[at + 1];
            while (!list.empty()) {
                const auto comma = list.find(',');
                const std::string_view name = list.substr(0, comma);
                const int code = rules.envCode(name);
                if (code < 0)
                    fail("unknown environment \"" + std::string(name) + "\"");
                s.envs.push_back(static_cast<std::uint8_t>(code));
                list = comma == std::string_view::npos ? std::string_view {} : list.substr(comma + 1);
            }
            at += 2;
        } else if (key == "left" || key == "right") {
            auto& sets = key == "left" ? s.left : s.right;
            ++at;
            if (at >= t.size() || t[at] != "[")
                fail("expected a pattern set in [ ] after " + key);
            while (at < t.size() && t[at] == "[")
                sets.push_back(patternSet(t, at));
        } else {
            fail("unexpected \"" + key + "\" in a rule (expected score, env, left or right)");
        }
    }
    return s;
}

RuleLine Compiler::ruleLine(const std::vector<std::string>& t, std::size_t from)
{
    if (from >= t.size())
        fail("expected when or use");
    if (t[from] == "use") {
        if (from + 2 != t.size())
            fail("expected: use GENERALRULE");
        const auto it = std::find(rules.generalNames.begin(), rules.generalNames.end(), t[from + 1]);
        if (it == rules.generalNames.end() || (openGeneral && t[from + 1] == openGeneral->name))
            fail("general rule \"" + t[from + 1] + "\" is not declared before");
        return static_cast<int>(it - rules.generalNames.begin());
    }
    if (t[from] != "when")
        fail("expected when or use, not \"" + t[from] + "\"");
    return section(t, from + 1);
}

void Compiler::closeSense()
{
    if (!senseOpen)
        return;
    CompiledSense& s = rules.words.back().senses.back();
    s.cluster = encodeCluster(senseLines, s.isRepel, s.isPrior);
    senseLines.clear();
    senseOpen = false;
}

void Compiler::line(const std::vector<std::string>& t)
{
    if (t.empty())
        return;
    const std::string& key = t[0];
    if (openGeneral) {
        if (key == "end") {
            openGeneral = nullptr;
        } else if (key == "for") {
            if (t.size() < 2 || t.size() > 3)
                fail("expected: for CATEGORY [LENGTH]");
            const int code = semantic(t[1]);
            const int len = t.size() == 3 ? number(t[2], 1, 2, "the word length") : 1;
            semanticIndex.push_back({static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(len),
                                     static_cast<std::uint16_t>(generals.size() - 1)});
        } else if (key == "left" || key == "right") {
            (key == "left" ? openGeneral->left : openGeneral->right).push_back(ruleLine(t, 1));
        } else {
            fail("unexpected \"" + key + "\" in a general rule (expected for, left, right or end)");
        }
        return;
    }
    if (key == "semantic" || key == "env" || key == "general" || key == "word")
        closeSense();
    if (key == "semantic") {
        declare(t, rules.semanticNames, rules.semanticParents, "semantic");
    } else if (key == "env") {
        declare(t, rules.envNames, rules.envParents, "env");
    } else if (key == "general") {
        if (t.size() != 2)
            fail("expected: general NAME");
        if (std::find(rules.generalNames.begin(), rules.generalNames.end(), t[1]) != rules.generalNames.end())
            fail("general rule \"" + t[1] + "\" declared twice");
        if (generals.size() >= 256)
            fail("more than 256 general rules");
        generals.push_back({t[1], {}, {}, lineNo});
        rules.generalNames.push_back(t[1]);
        openGeneral = &generals.back();
    } else if (key == "word") {
        if (t.size() < 3)
            fail("expected: word CHARACTERS READING");
        const auto chars = big5Chars(t[1], "a word");
        if (chars.empty() || chars.size() > 4)
            fail("a word holds 1 to 4 characters");
        std::string reading;
        for (std::size_t k = 2; k < t.size(); ++k)
            reading += (k > 2 ? " " : "") + t[k];
        CompiledWord w;
        w.text = t[1];
        w.codes = getPcode(reading);
        w.line = lineNo;
        if (w.codes.size() != chars.size())
            fail("the reading gives " + std::to_string(w.codes.size()) + " syllables for "
                 + std::to_string(chars.size()) + " characters");
        const auto [it, fresh] = seenWords.emplace(std::make_pair(w.text, w.codes), lineNo);
        if (!fresh)
            fail("the same word and reading is already given on line " + std::to_string(it->second));
        rules.words.push_back(std::move(w));
    } else if (key == "sense") {
        closeSense();
        if (rules.words.empty())
            fail("a sense outside a word");
        if (t.size() < 2)
            fail("expected: sense CATEGORY [repel] [prior]");
        CompiledSense s;
        s.sema = static_cast<std::uint8_t>(semantic(t[1]));
        s.line = lineNo;
        for (std::size_t k = 2; k < t.size(); ++k) {
            if (t[k] == "repel")
                s.isRepel = true;
            else if (t[k] == "prior")
                s.isPrior = true;
            else
                fail("unexpected \"" + t[k] + "\" after the sense category (expected repel or prior)");
        }
        auto& senses = rules.words.back().senses;
        if (senses.size() >= 15)
            fail("a word may hold at most 15 senses");
        senses.push_back(std::move(s));
        senseOpen = true;
    } else if (key == "tone") {
        if (!senseOpen)
            fail("a tone modifier outside a sense");
        if (t.size() != 4)
            fail("expected: tone SYLLABLE RECORD NUM/DEN+INC");
        CompiledToneModifier m;
        m.vord = static_cast<std::uint8_t>(number(t[1], 0, 15, "the syllable"));
        m.type = static_cast<std::uint8_t>(number(t[2], 0, 2, "the tone record"));
        const std::string_view modifier = t[3];
        const auto slash = modifier.find('/');
        const auto sign = modifier.find_first_of("+-", slash == std::string_view::npos ? 0 : slash);
        if (slash == std::string_view::npos || sign == std::string_view::npos)
            fail("a tone modifier is written NUM/DEN+INC, such as 1/1+2");
        m.num = static_cast<std::uint8_t>(number(modifier.substr(0, slash), 0, 15, "num"));
        m.den = static_cast<std::uint8_t>(number(modifier.substr(slash + 1, sign - slash - 1), 1, 15, "den"));
        const int inc = number(modifier.substr(sign + 1), 0, 128, "inc");
        m.inc = static_cast<std::int8_t>(modifier[sign] == '-' ? -inc : std::min(inc, 127));
        auto& tones = rules.words.back().senses.back().tones;
        if (tones.size() >= 15)
            fail("a sense may hold at most 15 tone modifiers");
        tones.push_back(m);
    } else if (key == "when" || key == "use") {
        if (!senseOpen)
            fail("a rule outside a sense");
        senseLines.push_back(ruleLine(t, 0));
    } else {
        fail("unknown statement \"" + key + "\"");
    }
}

CompiledRules Compiler::finish()
{
    if (openGeneral) {
        lineNo = openGeneral->line;
        fail("general rule \"" + openGeneral->name + "\" is not closed with end");
    }
    closeSense();

    Bytes texts;
    std::vector<rulePointer> pointers;
    for (const auto& g : generals) {
        for (const auto* half : {&g.left, &g.right}) {
            if (half->empty()) {
                pointers.push_back({-1, 0});
                continue;
            }
            if (texts.size() > 32767)
                fail("the general rules take more than 32767 bytes");
            pointers.push_back(
                {static_cast<std::int16_t>(texts.size()), static_cast<std::uint8_t>(half->size())});
            if (half->size() > 255)
                fail("a general rule half may hold at most 255 sections");
            for (const auto& line : *half) {
                if (std::holds_alternative<int>(line))
                    encodeReference(std::get<int>(line), texts);
                else
                    encodeSection(std::get<RuleSection>(line), texts);
            }
        }
    }
    if (texts.size() > 32767)
        fail("the general rules take more than 32767 bytes");
    std::stable_sort(semanticIndex.begin(), semanticIndex.end(), [](const auto& a, const auto& b) {
        return a.csCode != b.csCode ? a.csCode < b.csCode : a.length < b.length;
    });
    Bytes& out = rules.generalRules;
    putWord(out, static_cast<unsigned>(pointers.size()));
    putWord(out, static_cast<unsigned>(semanticIndex.size()));
    putWord(out, static_cast<unsigned>(texts.size()));
    out.insert(out.end(), texts.begin(), texts.end());
    for (const auto& e : semanticIndex) {
        out.push_back(e.csCode);
        out.push_back(e.length);
        putWord(out, e.ruleID);
    }
    for (const auto& p : pointers) {
        putWord(out, static_cast<std::uint16_t>(p.runRulePos));
        out.push_back(p.sectNum);
    }
    rules.namedWords.assign(namedWords.begin(), namedWords.end());
    return std::move(rules);
}

int codeOf(const std::vector<std::string>& names, std::string_view name)
{
    if (name.empty())
        return -1;
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

} // namespace

int big5Ordinal(std::uint16_t character)
{
    constexpr unsigned short ideographicSpace = 0x40A1; // 　, lead byte low
    const short ordinal = _b5Diff(character, ideographicSpace);
    return ordinal < 0 ? -1 : ordinal;
}

std::vector<std::uint8_t> CompiledSense::group() const
{
    std::vector<std::uint8_t> out;
    out.push_back(sema);
    out.push_back(static_cast<std::uint8_t>(tones.size() | tones.size() << 4));
    for (const auto& m : tones) {
        out.push_back(static_cast<std::uint8_t>(m.num | m.den << 4));
        out.push_back(static_cast<std::uint8_t>(m.inc));
        out.push_back(static_cast<std::uint8_t>(m.vord | m.type << 4));
    }
    out.insert(out.end(), cluster.begin(), cluster.end());
    return out;
}

std::vector<std::uint8_t> CompiledWord::ruleGroups() const
{
    std::vector<std::uint8_t> out;
    for (const auto& s : senses) {
        const auto g = s.group();
        out.insert(out.end(), g.begin(), g.end());
    }
    return out;
}

int CompiledRules::semanticCode(std::string_view name) const
{
    return codeOf(semanticNames, name);
}
int CompiledRules::envCode(std::string_view name) const
{
    return codeOf(envNames, name);
}

std::vector<std::uint8_t> CompiledRules::ruleArea(std::vector<std::uint32_t>* offsets) const
{
    std::vector<std::uint8_t> area;
    if (offsets)
        offsets->clear();
    for (const auto& w : words) {
        if (offsets)
            offsets->push_back(static_cast<std::uint32_t>(area.size()));
        const auto g = w.ruleGroups();
        area.insert(area.end(), g.begin(), g.end());
    }
    return area;
}

std::optional<CompiledRules> compileRuleSource(std::string_view source, const CharOrdinal& ordinal,
                                               std::string* error)
{
    Compiler compiler(ordinal);
    try {
        std::size_t at = 0;
        while (at <= source.size()) {
            const std::size_t end = std::min(source.find('\n', at), source.size());
            ++compiler.lineNo;
            compiler.line(tokenize(source.substr(at, end - at)));
            at = end + 1;
        }
        return compiler.finish();
    } catch (const CompileError& e) {
        if (error)
            *error = "line " + std::to_string(compiler.lineNo) + ": " + e.what();
        return std::nullopt;
    }
}

} // namespace speech
