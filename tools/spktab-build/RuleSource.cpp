#include "tools/spktab-build/RuleSource.h"

#include "platform/Cp950.h"
#include "speech/pcodex/pcodex.h"
#include "speech/readings/RuleCompiler.h"

#include <fstream>
#include <sstream>

namespace spktab {

bool addRuleSource(ReadingTablesBuilder& builder, const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the rule source " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Characters in patterns are stored as their ordinal after 　 (A140).
    const auto ordinal = [](std::uint16_t character) -> int { return _b5Diff(character, 0x40A1); };
    std::string compileError;
    const auto rules = speech::compileRuleSource(platform::utf8ToCp950(text.str()), ordinal, &compileError);
    if (!rules) {
        error = path + ": " + compileError;
        return false;
    }
    builder.setSemanticTree(NamedTree {rules->semanticNames, rules->semanticParents});
    builder.setEnvironmentTree(NamedTree {rules->envNames, rules->envParents});
    builder.setGeneralRules(rules->generalRules);
    builder.setRuleNamedWords(rules->namedWords);

    std::vector<SenseSource> senses;
    for (const speech::CompiledWord& word : rules->words) {
        SenseSource s;
        s.big5 = word.text;
        s.codes = word.codes;
        for (const speech::CompiledSense& sense : word.senses) {
            RuleGroup g;
            g.sema = sense.sema;
            for (const speech::CompiledToneModifier& t : sense.tones)
                g.tones.push_back({static_cast<std::uint8_t>((t.num & 15) | (t.den & 15) << 4),
                                   static_cast<std::uint8_t>(t.inc),
                                   static_cast<std::uint8_t>((t.vord & 15) | (t.type & 15) << 4)});
            g.cluster = sense.cluster;
            s.groups.push_back(std::move(g));
        }
        senses.push_back(std::move(s));
    }
    return builder.attachSenses(senses, error);
}

} // namespace spktab
