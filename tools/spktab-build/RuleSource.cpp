#include "tools/spktab-build/RuleSource.h"

#include "platform/Cp950.h"
#include "speech/pcodex/pcodex.h"
#include "speech/readings/RuleCompiler.h"

#include <fstream>
#include <set>
#include <sstream>

namespace spktab {

namespace {

// The words of 2-4 characters that patterns name ([先生 小姐 !經過]) as Big5 text: a
// rule matching them as a neighbour needs them in the tables. Read from the UTF-8 source,
// since Big5 trail bytes may look like brackets.
std::vector<std::string> namedWords(const std::string& utf8Source)
{
    std::set<std::string> words;
    std::istringstream lines(utf8Source);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t text = line.find_first_not_of(" \t");
        if (text == std::string::npos || line[text] == '#')
            continue;
        for (std::size_t at = line.find('['); at != std::string::npos; at = line.find('[', at)) {
            const std::size_t end = line.find(']', at);
            std::istringstream units(line.substr(at + 1, end == std::string::npos ? end : end - at - 1));
            for (std::string unit; units >> unit;) {
                if (unit.front() == '!')
                    unit.erase(0, 1);
                const std::string big5 = platform::utf8ToCp950(unit);
                bool chinese = big5.size() >= 4 && big5.size() <= 8 && big5.size() % 2 == 0;
                for (std::size_t i = 0; chinese && i < big5.size(); i += 2)
                    chinese = static_cast<unsigned char>(big5[i]) >= 0x81;
                if (chinese)
                    words.insert(big5);
            }
            if (end == std::string::npos)
                break;
            at = end;
        }
    }
    return {words.begin(), words.end()};
}

} // namespace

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
    builder.setRuleNamedWords(namedWords(text.str()));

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
