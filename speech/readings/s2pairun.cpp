#include "speech/readings/s2pairun.h"

#include "speech/text/s2pwd.h"
#include "speech/units/phoneticCode.h"

#include <algorithm>

// ---- Rule passes ----

void analysisIntegrator::runRulesOfLength(int minLen, int maxLen, const std::array<int, 5>& classes)
{
    if (rules == nullptr)
        return;
    for (int pos = std::max(leastUpdate - 1, 0); pos < mostUpdate; ++pos) {
        for (int c = au[static_cast<std::size_t>(pos)].splink; c >= 0; c = voc(c).next) {
            const int len = voc(c).len;
            if (!voc(c).valid || len < minLen || len > maxLen)
                continue;
            for (int k = 0; k < voc(c).rcNum; ++k) {
                ruleInfo& r = rule(voc(c).rcInd + k);
                if (!r.valid || r.rulen == 0)
                    continue;
                const int cls = 2 * (r.repellent ? 1 : 0) + (r.runFirst ? 1 : 0);
                if ((classes[static_cast<std::size_t>(len)] >> cls & 1) == 0)
                    continue;
                const int mask = len > 1 ? 3 : (r.runFirst ? 1 : 2);
                const bool wholeName = len == 1 && nameOverWord[static_cast<std::size_t>(pos)]
                    && tab->branchTo(tab->category(semCategory::Fname), r.sema);
                const ruleWindow window {leastUpdate, mostUpdate - 1, pos,
                                         wholeName ? mostUpdate : pos + len};
                const uint16_t result = rules->runCluster(r, mask, window, *this);
                int score = result & ruleResult::scoreMask;
                if (result & ruleResult::invalid) {
                    // An exclusion matched: the sense loses what it had; a repellent one is out.
                    r.score = 0;
                    if (r.repellent)
                        r.valid = false;
                    continue;
                }
                if (!r.repellent || score != 0) {
                    r.score = static_cast<uint8_t>(std::min(r.score + score, 255));
                    r.lApplied = r.lApplied || (result & ruleResult::leftMatched) != 0;
                } else {
                    r.valid = false;
                }
            }
        }
    }
}

void analysisIntegrator::useRulesOfVoc()
{
    std::array<int, 5> classes {0, 10, 12, 12, 12};
    runRulesOfLength(4, 4, classes);
    classes[4] = 3;
    runRulesOfLength(4, 4, classes);
    concludeOfLength(4, 4);

    runRulesOfLength(2, 3, classes);
    classes[2] = 3;
    classes[3] = 3;
    runRulesOfLength(1, 3, classes);
    preferNamesOverWords();
    concludeOfLength(2, 3);
}

bool analysisIntegrator::surnameStartsName(int pos, int end)
{
    // The surname sense's own rule is tried as the character pass would see it: with no
    // word running over the character, so that its exclusions (曾經, 單位, 解釋 ...) judge
    // the word that follows, or with its right side past the end when what follows the
    // name is judged elsewhere. The trial leaves the lattice as it was.
    const uint8_t surname = tab->category(semCategory::Fname);
    const auto savedVocs = samePhonLink::vocs;
    const auto savedRules = samePhonLink::rules;
    const int savedTotal = totalVoc, savedMin = minRuleInfo;
    std::array<int16_t, auMax + 1> savedLinks {};
    for (int q = 0; q <= auTotal; ++q)
        savedLinks[static_cast<std::size_t>(q)] = au[static_cast<std::size_t>(q)].splink;

    for (int q = std::max(0, pos - 3); q <= pos; ++q)
        for (int c = au[static_cast<std::size_t>(q)].splink; c >= 0; c = voc(c).next)
            if (voc(c).len >= 2 && q + voc(c).len > pos)
                voc(c).valid = false;
    bool found = false;
    for (int c = au[static_cast<std::size_t>(pos)].splink; c >= 0 && !found; c = voc(c).next) {
        if (!voc(c).valid || voc(c).len != 1)
            continue;
        for (int k = 0; k < voc(c).rcNum && !found; ++k) {
            const ruleInfo r = rule(voc(c).rcInd + k);
            if (!r.valid || r.rulen == 0 || !tab->branchTo(surname, r.sema))
                continue;
            const ruleWindow window {leastUpdate, mostUpdate - 1, pos, end};
            const uint16_t result = rules->runCluster(r, r.runFirst ? 1 : 2, window, *this);
            found = (result & ruleResult::invalid) == 0 && (result & ruleResult::leftMatched) != 0
                && (result & ruleResult::scoreMask) > 0;
        }
    }

    samePhonLink::vocs = savedVocs;
    samePhonLink::rules = savedRules;
    totalVoc = savedTotal;
    minRuleInfo = savedMin;
    for (int q = 0; q <= auTotal; ++q)
        au[static_cast<std::size_t>(q)].splink = savedLinks[static_cast<std::size_t>(q)];
    return found;
}

bool analysisIntegrator::nameOutlastsWord(int pos)
{
    // 被告單純華否認: the surname and the first character of the given name make a word
    // (單純), the next character is stranded, in no word of its own or with its neighbours
    // but one with the start of a verb that follows names, and what follows names in court text comes after
    // it: a verb of appearing, testifying or procedure (否認, 到庭, 證稱 ...) or a connective (經, 於 ...).
    // That shape is a name of three characters, so the word gives way, provided the surname's rule finds a
    // name's place on its left; what would follow the surname alone (純, ruled out) no longer counts. When
    // the given name makes a word too (經緯 in 曾經緯), only such a verb shows the name. A verb and its
    // object after the word (曾經騎機車) show none.
    const uint8_t name = tab->category(semCategory::Name);
    const auto wordAt = [&](int p, int minLen, int maxLen, bool names) {
        for (int c = au[static_cast<std::size_t>(p)].splink; c >= 0; c = voc(c).next) {
            const vocaInfo& w = voc(c);
            if (!w.valid || w.len < minLen || w.len > maxLen)
                continue;
            bool isName = false;
            for (int k = 0; k < w.rcNum; ++k)
                isName = isName || (rule(w.rcInd + k).valid && tab->branchTo(name, rule(w.rcInd + k).sema));
            if (isName == names)
                return true;
        }
        return false;
    };
    const auto hanzi = [&](int p) {
        if (p >= mostUpdate || !isChineseAt(p))
            return false;
        const auto c = static_cast<uint16_t>(au[static_cast<std::size_t>(p)].b5code);
        return ((c & 0xFF) << 8 | c >> 8) >= 0xA440;
    };
    // Surname, two given-name characters and at least one character after them.
    if (pos + 3 >= mostUpdate)
        return false;
    const int stranded = pos + 2;
    if (!hanzi(pos + 1) || !hanzi(stranded) || followsNameAt(stranded))
        return false;
    if (!wordAt(pos, 2, 2, false) || wordAt(pos, 3, 4, false) || wordAt(pos, 2, 4, true))
        return false;
    // The stranded character may make a word with the next one only where that next one
    // starts what its bearer does (元代 of 解開元代理, 平聲 of 任何平聲請).
    const int next = stranded + 1;
    if (wordAt(pos + 1, 3, 4, false) || wordAt(stranded, 3, 4, false)
        || (wordAt(stranded, 2, 2, false) && !nameFollowerAt(next, true)))
        return false;
    const bool followed = nameFollowerAt(next, wordAt(pos + 1, 2, 2, false));
    if (!followed)
        return false;
    if (!surnameStartsName(pos, mostUpdate))
        return false;
    nameOverWord[static_cast<std::size_t>(pos)] = true;
    return true;
}

void analysisIntegrator::preferNamesOverWords()
{
    // A surname that its own rule finds in a name's place on its left (after a role word
    // such as 被告 or 證人, or after 姓) starts a name: a dictionary word that begins with
    // it (查理 in 律師查理明, 樂天 in 告訴人樂天成) would swallow the surname and read it
    // the everyday way. Compound surnames (歐陽, 單于) are names themselves and stay.
    if (rules == nullptr)
        return;
    const uint8_t surname = tab->category(semCategory::Fname);
    const uint8_t name = tab->category(semCategory::Name);
    for (int pos = leastUpdate; pos < mostUpdate; ++pos) {
        // The given name follows: at least one more character of the same phrase.
        const auto next = static_cast<uint16_t>(au[static_cast<std::size_t>(pos + 1)].b5code);
        if (!isChineseAt(pos + 1) || ((next & 0xFF) << 8 | next >> 8) < 0xA440)
            continue;
        bool swallowed = false;
        bool surnameHere = false;
        for (int c = au[static_cast<std::size_t>(pos)].splink; c >= 0; c = voc(c).next) {
            const vocaInfo& w = voc(c);
            if (!w.valid)
                continue;
            for (int k = 0; k < w.rcNum; ++k) {
                const ruleInfo& r = rule(w.rcInd + k);
                const bool under = r.valid && tab->branchTo(w.len == 1 ? surname : name, r.sema);
                surnameHere = surnameHere || (w.len == 1 && under && r.rulen > 0);
            }
            swallowed = swallowed || w.len >= 2;
        }
        // A word that joins the surname to the character before it (委任, 管理員) means
        // the character is no surname here, unless that character already ends the word
        // before it: the 人 of 上訴人 cannot start 人種 as well.
        const auto endsWordAt = [&](int q) {
            for (int s = std::max(leastUpdate, q - 3); s < q; ++s)
                for (int c = au[static_cast<std::size_t>(s)].splink; c >= 0; c = voc(c).next)
                    if (voc(c).valid && s + voc(c).len == q + 1)
                        return true;
            return false;
        };
        bool joinedLeft = false;
        for (int q = std::max(leastUpdate, pos - 3); q < pos && !joinedLeft; ++q)
            for (int c = au[static_cast<std::size_t>(q)].splink; c >= 0 && !joinedLeft; c = voc(c).next)
                joinedLeft = voc(c).valid && q + voc(c).len > pos && !endsWordAt(q);
        if (!surnameHere || !swallowed || joinedLeft
            || !(surnameStartsName(pos, pos + 1) || nameOutlastsWord(pos)))
            continue;
        for (int c = au[static_cast<std::size_t>(pos)].splink; c >= 0; c = voc(c).next) {
            vocaInfo& w = voc(c);
            bool isName = false;
            for (int k = 0; k < w.rcNum; ++k)
                isName = isName || (rule(w.rcInd + k).valid && tab->branchTo(name, rule(w.rcInd + k).sema));
            if (w.valid && w.len >= 2 && !isName)
                w.valid = false;
        }
    }
}

void analysisIntegrator::useRulesOfChar()
{
    std::array<int, 5> classes {0, 5, 0, 0, 0};
    runRulesOfLength(1, 1, classes);
    concludeOfLength(1, 1);
    // Characters without any reading stay silent.
    for (int pos = leastUpdate; pos < mostUpdate; ++pos) {
        if (!isChineseAt(pos))
            continue;
        analysisUnit& a = au[static_cast<std::size_t>(pos)];
        voiceUnit& v = vu[static_cast<std::size_t>(a.vuInd)];
        if (v.pcode != 0)
            continue;
        a.len = 1;
        v.cut = voiceCut::none;
        v.semantic = 0;
        v.tone = identityTone();
        v.tone.attr[1].num = 0;
    }
}

// ---- Committing words ----

void analysisIntegrator::concludeOfLength(int minLen, int maxLen)
{
    nailFrom = leastUpdate;
    for (;;) {
        const int count = getClosure(minLen, maxLen);
        if (count == 0)
            break;
        const sameScoreRecord& won = closure[static_cast<std::size_t>(getClosureChampion(count))];
        nailVoc(won.pos, won.spNode);
        nailFrom = won.pos + won.len;
    }
}

int analysisIntegrator::getClosure(int minLen, int maxLen)
{
    int count = 0;
    int reach = nailFrom;
    for (int pos = nailFrom; pos < mostUpdate; ++pos) {
        if (count > 0 && pos >= reach)
            break;
        for (int c = au[static_cast<std::size_t>(pos)].splink; c >= 0; c = voc(c).next) {
            vocaInfo& v = voc(c);
            if (!v.valid || v.len < minLen || v.len > maxLen || pos + v.len > mostUpdate)
                continue;
            int best = -1;
            int bestValue = 0;
            for (int k = 0; k < v.rcNum; ++k) {
                const ruleInfo& r = rule(v.rcInd + k);
                if (!r.valid)
                    continue;
                const int value = 2 * r.score + (r.lApplied ? 1 : 0);
                if (best < 0 || value > bestValue) {
                    best = k;
                    bestValue = value;
                }
            }
            if (v.rcNum > 0 && best < 0) {
                v.valid = false; // every sense was ruled out
                continue;
            }
            v.nailOrd = static_cast<uint8_t>(best < 0 ? noNail : best);
            if (count >= static_cast<int>(closure.size()))
                return count;
            const int o = 3 * (bestValue + 2 * v.score) / 2;
            closure[static_cast<std::size_t>(count++)]
                = sameScoreRecord {pos, v.len, v.rFreq + o, v.len >= 2 ? v.lFreq + o : v.lFreq, c};
            reach = std::max(reach, pos + v.len);
        }
    }
    return count;
}

int analysisIntegrator::getClosureChampion(int count) const
{
    const auto& e = closure;
    auto at = [&](int i) -> const sameScoreRecord& { return e[static_cast<std::size_t>(i)]; };
    if (count == 1)
        return 0;

    // Groups: entries of the same position and length, in the order first taken.
    std::array<int, 16> groupOf {};
    std::array<int, 16> groupFirst {};
    int groups = 0;
    for (int i = 0; i < count; ++i) {
        int g = 0;
        while (g < groups
               && !(at(groupFirst[static_cast<std::size_t>(g)]).pos == at(i).pos
                    && at(groupFirst[static_cast<std::size_t>(g)]).len == at(i).len))
            ++g;
        if (g == groups)
            groupFirst[static_cast<std::size_t>(groups++)] = i;
        groupOf[static_cast<std::size_t>(i)] = g;
    }
    auto rightFreq = [&](int i) { return 4 * at(i).rFreq + at(i).len; };
    auto leftFreq = [&](int i) { return 4 * at(i).lFreq + at(i).len; };
    auto bothFreq = [&](int i) { return at(i).lFreq + at(i).rFreq; };
    // First entry of group g with the largest positive f, or its first entry.
    auto best = [&](int g, auto f) {
        int chosen = -1;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (groupOf[static_cast<std::size_t>(i)] != g)
                continue;
            if (f(i) > value) {
                chosen = i;
                value = f(i);
            }
        }
        return chosen >= 0 ? chosen : groupFirst[static_cast<std::size_t>(g)];
    };
    if (groups == 1)
        return best(0, bothFreq);

    const int c0 = best(0, rightFreq);
    const int c1 = best(1, leftFreq);
    auto tail = [&](int i) { return at(i).pos + at(i).len - 1; };
    if (groups == 2) {
        if (at(c0).pos == at(c1).pos)
            return at(c0).len < at(c1).len ? c1 : c0;
        if (tail(c0) == tail(c1))
            return c0;
        if (at(c1).pos != tail(c0))
            return c0;
        return at(c1).lFreq > at(c0).rFreq ? c1 : c0;
    }

    std::array<int, 3> x {c0, c1, best(2, leftFreq)};
    if (at(x[0]).pos == at(x[1]).pos && at(x[1]).len < at(x[0]).len)
        std::swap(x[0], x[1]);
    const sameScoreRecord& e0 = at(x[0]);
    const sameScoreRecord& e1 = at(x[1]);
    const sameScoreRecord& e2 = at(x[2]);
    const int tail0 = tail(x[0]);

    if (e2.pos <= tail0) {
        if (e1.pos == tail0 && e2.pos == tail0) {
            int k = 0;
            for (int i = 1; i < 3; ++i)
                if (leftFreq(x[static_cast<std::size_t>(i)]) > leftFreq(x[static_cast<std::size_t>(k)]))
                    k = i;
            if (k != 0 && e1.len > e2.len)
                k = 1;
            if (k != 0 && e2.len > e1.len)
                k = 2;
            return x[static_cast<std::size_t>(k)];
        }
        if (e2.pos == e0.pos)
            return e2.len > e1.len ? x[2] : x[1];
        return e0.pos == e1.pos ? x[1] : x[0];
    }

    // Entry 1 challenges its neighbours.
    int contests = 0;
    bool lost = false;
    const int tail1 = tail(x[1]);
    if (e1.pos == e0.pos) {
        ++contests;
        lost = lost || e0.lFreq + 3 > e1.lFreq;
    }
    if (e1.pos == tail0) {
        ++contests;
        lost = lost || e0.rFreq + 3 > e1.lFreq;
    }
    if (e2.pos == tail1) {
        ++contests;
        lost = lost || e2.lFreq + 3 > e1.rFreq;
    }
    if (tail(x[2]) == tail1) {
        ++contests;
        lost = lost || e2.rFreq + 3 > e1.rFreq;
    }
    return contests > 0 && !lost ? x[1] : x[0];
}

void analysisIntegrator::nailVoc(int pos, int vocIndex)
{
    vocaInfo& word = voc(vocIndex);
    const int len = word.len;
    au[static_cast<std::size_t>(pos)].len = static_cast<uint8_t>(len);

    // Whatever overlaps the word is no longer a candidate.
    for (int q = std::max(0, pos - 3); q < pos + len; ++q)
        for (int c = au[static_cast<std::size_t>(q)].splink; c >= 0; c = voc(c).next)
            if (c != vocIndex && q + voc(c).len > pos)
                voc(c).valid = false;

    const int first = au[static_cast<std::size_t>(pos)].vuInd;
    for (int k = 0; k < len; ++k) {
        wordStart[static_cast<std::size_t>(pos + k)] = static_cast<int16_t>(pos);
        voiceUnit& v = vu[static_cast<std::size_t>(au[static_cast<std::size_t>(pos + k)].vuInd)];
        v.pcode = word.pcode[k] & 0x3FFF;
        wordPcode[static_cast<std::size_t>(au[static_cast<std::size_t>(pos + k)].vuInd)] = v.pcode;
        v.tone = identityTone();
        v.semantic = 0;
    }
    groupVoices(first, len);

    uint8_t sema = tab->category(semCategory::Na);
    if (word.nailOrd == noNail) {
        for (int k = 0; k < word.rcNum; ++k)
            if (rule(word.rcInd + k).valid) {
                sema = rule(word.rcInd + k).sema;
                break;
            }
    } else if (word.rcNum > 0) {
        const ruleInfo& r = rule(word.rcInd + word.nailOrd);
        std::array<sparseToneElem, 16> mods {};
        const int n = r.tonel > 0 ? tab->getToneModifiers(r, mods.data(), static_cast<int>(mods.size())) : 0;
        for (int k = 0; k < std::min(n, static_cast<int>(mods.size())); ++k) {
            const sparseToneElem& m = mods[static_cast<std::size_t>(k)];
            if (m.vord >= len || m.type >= 3)
                continue;
            attrModifier& a = vu[static_cast<std::size_t>(first + m.vord)].tone.attr[m.type];
            a.num = m.num & 0xF;
            a.den = m.den & 0xF;
            a.inc = m.inc;
        }
        if (len == 1) {
            // A surname its rule found in a name's place on its left (a role word, 姓, a word
            // joining parties, the sentence's start) starts a name; so does one its rule found
            // before a title, committed already: the surname and its title are said as one word
            // wherever they stand (李小姐 ㄌㄧˊ ㄒㄧㄠˊ ㄐㄧㄝˇ).
            const bool surname = tab->branchTo(tab->category(semCategory::Fname), r.sema) && r.score > 0;
            if (surname && (r.lApplied || titleAt(pos + 1)))
                nameMark[static_cast<std::size_t>(pos)] = nameAttr::surname;
            else if (tab->branchTo(tab->category(semCategory::Gname), r.sema))
                nameMark[static_cast<std::size_t>(pos)] = nameAttr::givenName;
        } else if (len == 2 && tab->branchTo(tab->category(semCategory::Fname), r.sema) && r.score > 0
                   && r.lApplied) {
            // A compound surname (歐陽, 百里) found in a name's place starts a name as well.
            nameMark[static_cast<std::size_t>(pos)] = nameAttr::surname;
            nameMark[static_cast<std::size_t>(pos + 1)] = nameAttr::surname;
        }
        sema = r.sema;
    }
    vu[static_cast<std::size_t>(first)].semantic = sema;
}

// ---- The engine of the library ----

namespace {
analysisIntegrator& engineObject()
{
    static analysisIntegrator engine;
    return engine;
}
} // namespace

analysisIntegrator& cvtBase()
{
    return engineObject();
}

int getSentencePhon(const char* text, uint8_t* vind, int vindSize, voiceUnit* voice, int maxVoices)
{
    return cvtBase().translate(text, vind, vindSize, voice, maxVoices);
}

int convertChunk(analysisIntegrator& engine, std::string& chunk, voiceUnit* units, int maxUnits,
                 long voiceOfNum2)
{
    speech::setPhObj special;
    speech::analysisNumInSentence(chunk, special, voiceOfNum2);
    std::array<uint8_t, speech::RewriteLimit> vind {};
    std::array<voiceUnit, analysisIntegrator::auMax> converted {};
    const int produced = engine.translate(chunk.c_str(), vind.data(), static_cast<int>(vind.size()),
                                          converted.data(), static_cast<int>(converted.size()));
    if (produced <= 0)
        return produced;
    const int count = std::min({produced, static_cast<int>(converted.size()), maxUnits});
    special.work(chunk, vind.data(), vind.size(), converted.data(), count);
    speech::combineVoc1(converted.data(), count);
    std::copy(converted.begin(), converted.begin() + count, units);
    return count;
}
