// The pronunciation rule language: rule text compiled to stored clusters and general
// rules, normalised and run against a small lattice, for each rule form.

#include "Big5Text.h"
#include "TestLattice.h"
#include "speech/readings/RuleCompiler.h"
#include "speech/readings/s2ppset.h"

#include <gtest/gtest.h>

using namespace speech;
using speechtest::b5;
using speechtest::Ordinals;
using speechtest::TestLattice;

namespace {

const std::string kDeclarations = "semantic N\n"
                                  "semantic Na < N\n"
                                  "semantic Nf < N\n"
                                  "semantic Nfa < Nf\n"
                                  "semantic Nec\n"
                                  "semantic V\n"
    + b5("env 法律\n"
         "env 民事 < 法律\n");

class Rules : public ::testing::Test
{
protected:
    // Compiles the declarations plus body; the first word's first sense is the rule under test.
    void compile(const std::string& body)
    {
        std::string error;
        auto compiled = compileRuleSource(kDeclarations + b5(body), std::ref(ordinals), &error);
        ASSERT_TRUE(compiled) << error;
        rules = std::move(*compiled);
        std::string loadError;
        ASSERT_TRUE(general.load(rules.generalRules, &loadError)) << loadError;
    }
    const std::vector<std::uint8_t>& cluster(std::size_t word = 0, std::size_t sense = 0)
    {
        return rules.words.at(word).senses.at(sense).cluster;
    }
    int sema(const char* name) const { return rules.semanticCode(name); }

    // A lattice of single characters, each a one-character word of category Na; the
    // rule's word is the character at wordPos.
    TestLattice sentence(const std::string& utf8)
    {
        TestLattice l(ordinals, rules.semanticParents);
        const std::string text = b5(utf8);
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            l.addChar(text.substr(i, 2));
            l.addWord(static_cast<int>(i / 2), 1, {sema("Na")},
                      static_cast<std::uint16_t>(0x0200 + 8 * (i / 2)));
        }
        return l;
    }
    std::uint16_t run(TestLattice& l, int wordPos, int wordLen = 1, int mask = BothHalves,
                      std::size_t word = 0)
    {
        NormalCluster c;
        std::string error;
        EXPECT_TRUE(ruleCluster::normalize(cluster(word), mask, &general, c, &error)) << error;
        const RuleWindow w {0, l.positionCount() - 1, wordPos, wordPos + wordLen};
        return runCluster(c, l, w);
    }

    Ordinals ordinals;
    CompiledRules rules;
    gnRuleManager general;
};

} // namespace

TEST_F(Rules, CharacterPatternVotesForTheWordItMatches)
{
    compile("word 長 ㄓㄤˇ\n  sense Na\n    when score 2 right [大]\n");
    EXPECT_EQ(cluster()[0] & 1, 1) << "one short section is stored as a simple rule";

    TestLattice hit = sentence("長大");
    EXPECT_EQ(run(hit, 0), 12); // section score 2 + a character vote of 10
    EXPECT_EQ(hit.candidates[1].score, 10);

    TestLattice miss = sentence("長小");
    EXPECT_EQ(run(miss, 0), 0);
    EXPECT_EQ(miss.candidates[1].score, 0);
}

TEST_F(Rules, ACharacterMatchesTheNeighbouringEdgeOfALongerWord)
{
    // A right neighbour is found by its first character, a left one by its last, when the
    // neighbour is only there as a longer word (大小 after 長, 小大 before 去).
    compile("word 長 ㄓㄤˇ\n  sense Na\n    when score 2 right [大]\n"
            "word 去 ㄑㄩˋ\n  sense Na\n    when score 2 left [大]\n");
    auto onlyWords = [&](const std::string& utf8, int first) {
        TestLattice l(ordinals, rules.semanticParents);
        const std::string text = b5(utf8);
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            l.addChar(text.substr(i, 2));
        l.addWord(first == 0 ? 2 : 0, 1, {sema("Na")});
        l.addWord(first, 2, {sema("N")});
        return l;
    };
    TestLattice right = onlyWords("長大小", 1);
    EXPECT_EQ(run(right, 0, 1, BothHalves, 0), 12);
    TestLattice rightMiss = onlyWords("長小大", 1);
    EXPECT_EQ(run(rightMiss, 0, 1, BothHalves, 0), 0);
    TestLattice left = onlyWords("小大去", 0);
    EXPECT_EQ(run(left, 2, 1, BothHalves, 1) & RuleScoreMask, 12);
    TestLattice leftMiss = onlyWords("大小去", 0);
    EXPECT_EQ(run(leftMiss, 2, 1, BothHalves, 1) & RuleScoreMask, 0);
}

TEST_F(Rules, DistanceLimitCountsOnlySpeakablePositions)
{
    compile("word 長 ㄓㄤˇ\n  sense Na\n    when score 1 right [dist=1 大]\n");
    // dist=1 lets the word stand up to 1 + 1 = 2 positions away.
    EXPECT_EQ(run(*std::make_unique<TestLattice>(sentence("長小小大")), 0), 11);
    EXPECT_EQ(run(*std::make_unique<TestLattice>(sentence("長小小小大")), 0), 0);

    TestLattice gaps(ordinals, rules.semanticParents);
    gaps.addChar(b5("長"));
    gaps.addWord(0, 1, {sema("Na")});
    gaps.addSilent();
    gaps.addSilent();
    gaps.addSilent();
    gaps.addChar(b5("大"));
    gaps.addWord(4, 1, {sema("Na")});
    EXPECT_EQ(run(gaps, 0), 11);
}

TEST_F(Rules, SequencesMatchOnTheirSideAndBeyondEachOther)
{
    compile("word 長 ㄓㄤˇ\n  sense Na\n    when left [\"朋友\"] \n"
            "word 長 ㄔㄤˊ\n  sense Na\n    when right [\"朋友\"]\n"
            "word 去 ㄑㄩˋ\n  sense Na\n    when left [小] [大]\n"
            "word 來 ㄌㄞˊ\n  sense Na\n    when left [opt 小] [大]\n");
    // Left: a word ending with the sequence; right: a word starting with it.
    TestLattice left = sentence("朋友長");
    left.addWord(0, 2, {sema("N")});
    EXPECT_EQ(run(left, 2, 1, BothHalves, 0) & RuleScoreMask, 10);
    TestLattice right = sentence("長朋友");
    right.addWord(1, 2, {sema("N")});
    EXPECT_EQ(run(right, 0, 1, BothHalves, 1), 10);
    EXPECT_EQ(run(right, 0, 1, BothHalves, 0), 0);

    // The first set is the nearest, the next lies beyond it.
    TestLattice ordered = sentence("大小去");
    EXPECT_EQ(run(ordered, 2, 1, BothHalves, 2), RuleLeftMatched | 20);
    TestLattice reversed = sentence("小大去");
    EXPECT_EQ(run(reversed, 2, 1, BothHalves, 2), 0);
    // An optional set that finds nothing lets the next one search.
    TestLattice optional = sentence("大來");
    EXPECT_EQ(run(optional, 1, 1, BothHalves, 3), RuleLeftMatched | 10);
}

TEST_F(Rules, SemanticPatternsVoteForTheSenseTheyMatch)
{
    compile("word 長 ㄓㄤˇ\n  sense Na\n    when left [@Nf*3/1]\n"
            "word 長 ㄔㄤˊ\n  sense Na\n    when score 1 left [@Nec]\n");
    TestLattice l(ordinals, rules.semanticParents);
    l.addChar(b5("個"));
    const int ge = l.addWord(0, 1, {sema("V"), sema("Nfa")});
    l.addChar(b5("長"));
    l.addWord(1, 1, {sema("Na")});
    EXPECT_EQ(run(l, 1), RuleLeftMatched | 3);
    EXPECT_EQ(l.candidates[static_cast<std::size_t>(ge)].senses[1].score, 3)
        << "the sense under Nf gets the vote";
    EXPECT_EQ(l.candidates[static_cast<std::size_t>(ge)].senses[0].score, 0);

    // /1: one-character words only.
    TestLattice longer(ordinals, rules.semanticParents);
    longer.addChar(b5("小"));
    longer.addChar(b5("個"));
    longer.addWord(0, 2, {sema("Nf")});
    longer.addChar(b5("長"));
    longer.addWord(2, 1, {sema("Na")});
    EXPECT_EQ(run(longer, 2), 0);

    // A number run has no candidates but a category of its own.
    TestLattice number(ordinals, rules.semanticParents);
    number.addRun(sema("Nec"));
    number.addChar(b5("長"));
    number.addWord(1, 1, {sema("Na")});
    EXPECT_EQ(run(number, 1, 1, BothHalves, 1), RuleLeftMatched | 1);
}

TEST_F(Rules, ExclusionsInvalidateAndMarginsMatchTheSentenceEdge)
{
    compile("word 人 ㄖㄣˊ\n  sense N repel\n    when right [!們 @N]\n"
            "word 長 ㄓㄤˇ\n  sense Na\n    when score 1 left [^]\n");
    NormalCluster c;
    ASSERT_TRUE(ruleCluster::normalize(cluster(0), BothHalves, &general, c));
    EXPECT_TRUE(c.isRepel);

    TestLattice excluded = sentence("人們");
    EXPECT_EQ(run(excluded, 0), RuleInvalid);
    TestLattice allowed = sentence("人大");
    allowed.candidates[1].senses[0].sema = sema("N");
    EXPECT_EQ(run(allowed, 0), 0) << "a semantic vote of weight 0 and no section score";
    EXPECT_EQ(run(*std::make_unique<TestLattice>(sentence("人小")), 0), 0);

    TestLattice atStart = sentence("長大");
    EXPECT_EQ(run(atStart, 0, 1, BothHalves, 1), RuleLeftMatched | 1);
    TestLattice inside = sentence("大長");
    EXPECT_EQ(run(inside, 1, 1, BothHalves, 1), 0);
}

TEST_F(Rules, SectionsCountOnlyUnderTheUsersEnvironments)
{
    compile("word 長 ㄓㄤˇ\n  sense Na\n    when score 2 env 民事 right [大]\n"
            "word 長 ㄔㄤˊ\n  sense Na\n    when score 2 env 法律 right [大]\n");
    TestLattice l = sentence("長大");
    l.env.setTree(rules.envParents);
    EXPECT_EQ(run(l, 0, 1, BothHalves, 0), 0);
    l.env.setUserEnv(static_cast<std::uint8_t>(rules.envCode(b5("法律"))));
    EXPECT_EQ(run(l, 0, 1, BothHalves, 0), 0) << "民事 is not above 法律";
    EXPECT_EQ(run(l, 0, 1, BothHalves, 1), 12);
    l.env.removeUserEnv(static_cast<std::uint8_t>(rules.envCode(b5("法律"))));
    l.env.setUserEnv(static_cast<std::uint8_t>(rules.envCode(b5("民事"))));
    EXPECT_EQ(run(l, 0, 1, BothHalves, 0), 12);
    EXPECT_EQ(run(l, 0, 1, BothHalves, 1), 12) << "法律 is above 民事";
}

TEST_F(Rules, VariablesRaiseOrCreateTheBoundReading)
{
    compile("word 王 ㄨㄤˊ\n  sense Na\n    when right [$AB*7]\n");
    // No two-character word follows: the two characters' first readings become one.
    TestLattice free = sentence("王小朋");
    EXPECT_EQ(run(free, 0), 10);
    ASSERT_EQ(free.candidates.size(), 4u);
    const auto& made = free.candidates.back();
    EXPECT_TRUE(made.madeByRule);
    EXPECT_EQ(made.pos, 1);
    EXPECT_EQ(made.len, 2);
    EXPECT_EQ(made.codes[0], free.candidates[1].codes[0]);
    EXPECT_EQ(made.codes[1], free.candidates[2].codes[0]);
    EXPECT_EQ(made.score, 10);
    EXPECT_EQ(made.lFreq, 8);
    EXPECT_EQ(made.rFreq, 8);

    // A word of that length is bound and raised; nothing is created.
    TestLattice bound = sentence("王小朋");
    const int word = bound.addWord(1, 2, {sema("N")});
    EXPECT_EQ(run(bound, 0), 10);
    EXPECT_EQ(bound.candidates.size(), 4u);
    EXPECT_EQ(bound.candidates[static_cast<std::size_t>(word)].score, 10);
}

TEST_F(Rules, GeneralRulesExpandByDirectionAndSemanticIndex)
{
    compile("general G\n"
            "  for Nf 1\n"
            "  left when score 1 left [大]\n"
            "  right when score 2 right [小]\n"
            "end\n"
            "word 長 ㄓㄤˇ\n  sense Na\n    use G\n"
            "word 長 ㄔㄤˊ\n  sense Na\n    when score 3\n    use G\n");
    EXPECT_EQ(cluster(0).size(), 1u);
    EXPECT_EQ(cluster(0)[0] & 0x0F, 0x08) << "a lone reference is stored as a general cluster";

    const auto score = [&](int mask, std::size_t word) {
        TestLattice l = sentence("大長小");
        return run(l, 1, 1, mask, word);
    };
    EXPECT_EQ(score(BothHalves, 0), RuleLeftMatched | 23);
    EXPECT_EQ(score(RightHalves, 0), 12);
    EXPECT_EQ(score(LeftHalves, 0), RuleLeftMatched | 11);
    EXPECT_EQ(score(BothHalves, 1), RuleLeftMatched | 26) << "a section and a reference in one cluster";

    const auto parentOf = [&](int code) { return rules.semanticParents.at(static_cast<std::size_t>(code)); };
    std::vector<RuleSection> sections;
    ASSERT_TRUE(general.expandFromSemn(sema("Nfa"), 1, BothHalves, parentOf, sections));
    EXPECT_EQ(sections.size(), 2u) << "found through the parent Nf";
    sections.clear();
    ASSERT_TRUE(general.expandFromSemn(sema("Nfa"), 3, BothHalves, parentOf, sections));
    EXPECT_TRUE(sections.empty()) << "indexed for one-character words only";
}

TEST_F(Rules, HighGeneralRuleNumbersTakeTheWideForms)
{
    // Rule 129 is beyond both the head's inline number (0-14) and a section's (0-126).
    std::string source;
    for (int k = 0; k < 130; ++k)
        source
            += "general G" + std::to_string(k) + "\n  right when score " + std::to_string(k % 8) + "\nend\n";
    compile(source
            + "word 長 ㄓㄤˇ\n  sense Na prior\n    use G129\n"
              "word 長 ㄔㄤˊ\n  sense Na\n    when right [大]\n    use G129\n");
    EXPECT_EQ(cluster(0), (std::vector<std::uint8_t> {0xF0 | 8 | 4, 129}));
    ASSERT_EQ(cluster(1).size(), 1u + 2 + 3 + 2 + 2);
    EXPECT_EQ(cluster(1)[8], 0xFF);
    EXPECT_EQ(cluster(1)[9], 129);
    EXPECT_EQ(ruleCluster::size(cluster(0)), 2);
    EXPECT_EQ(ruleCluster::size(cluster(1)), 10);

    TestLattice l = sentence("長大");
    EXPECT_EQ(run(l, 0, 1, BothHalves, 0), 129 % 8);
    EXPECT_EQ(run(l, 0, 1, BothHalves, 1), 10 + 129 % 8);
    EXPECT_EQ(run(l, 0, 1, LeftHalves, 0), 0) << "G129 has no left half";
}

TEST_F(Rules, NullAndAlwaysMatchingClusters)
{
    compile("word 長 ㄓㄤˇ\n  sense Na\n"
            "word 長 ㄔㄤˊ\n  sense Na prior\n    when score 3\n");
    EXPECT_EQ(cluster(0), std::vector<std::uint8_t> {0});
    EXPECT_EQ(cluster(1), std::vector<std::uint8_t> {1 | 4 | 3 << 3 | 3 << 5});
    TestLattice l = sentence("長");
    EXPECT_EQ(run(l, 0, 1, BothHalves, 0), 0);
    EXPECT_EQ(run(l, 0, 1, BothHalves, 1), 3);
}

TEST_F(Rules, NearestLetsTheMatchShareTheEdgeCharacter)
{
    compile("word 長 ㄓㄤˇ\n  sense Na\n    when right [near \"長大\"]\n"
            "word 長 ㄔㄤˊ\n  sense Na\n    when right [\"長大\"]\n");
    TestLattice l = sentence("長大");
    l.addWord(0, 2, {sema("V")});
    EXPECT_EQ(run(l, 0, 1, BothHalves, 0), 10);
    EXPECT_EQ(run(l, 0, 1, BothHalves, 1), 0);
}

TEST_F(Rules, ASearchThatKeepsFailingDeepStopsInsteadOfExploding)
{
    // Fourteen sets that bind any noun anywhere (sharing edges), then one that never
    // matches: without a bound on the search this would try 16^14 combinations.
    std::string sets;
    for (int k = 0; k < 14; ++k)
        sets += " [near nodist @N]";
    compile("word 長 ㄓㄤˇ\n  sense Na\n    when left" + sets + " [王]\n");
    TestLattice l = sentence("大大大大大大大大大大大大大大大長");
    EXPECT_EQ(run(l, 15), 0);
    for (const auto& c : l.candidates)
        EXPECT_EQ(c.senses[0].score, 0) << "no votes of a failed search remain";
}

TEST_F(Rules, EveryStoredFieldSurvivesCompileAndNormalize)
{
    compile("word 長大 ㄓㄤˇ ㄉㄚˋ\n  sense V\n    tone 1 2 3/4-5\n"
            "    when score 5 env 民事,法律 left [dist=4 near opt !們 大 \"朋友\" @Nf*3/2 $AB@N*5 ^] right "
            "[nodist 小]\n");
    const CompiledWord& w = rules.words[0];
    EXPECT_EQ(w.codes.size(), 2u);
    const auto group = w.senses[0].group();
    ASSERT_GE(group.size(), 5u);
    EXPECT_EQ(group[0], sema("V"));
    EXPECT_EQ(group[1], 0x11);
    EXPECT_EQ(group[2], 3 | 4 << 4);
    EXPECT_EQ(static_cast<std::int8_t>(group[3]), -5);
    EXPECT_EQ(group[4], 1 | 2 << 4);
    EXPECT_EQ(ruleCluster::size(cluster()), static_cast<int>(cluster().size()));

    NormalCluster c;
    ASSERT_TRUE(ruleCluster::normalize(cluster(), BothHalves, &general, c));
    ASSERT_EQ(c.sections.size(), 1u);
    const RuleSection& s = c.sections[0];
    EXPECT_EQ(s.score, 5);
    EXPECT_EQ(s.envs, (std::vector<std::uint8_t> {2, 1}));
    ASSERT_EQ(s.left.size(), 1u);
    ASSERT_EQ(s.right.size(), 1u);
    const PatternSet& set = s.left[0];
    EXPECT_TRUE(set.nearest && set.optional && !set.noDist);
    EXPECT_EQ(set.farest, 4);
    EXPECT_EQ(set.distanceLimit(), 6);
    ASSERT_EQ(set.exclusions.size(), 1u);
    EXPECT_EQ(set.exclusions[0].chars, (std::vector<int> {ordinals.of(b5("們"))}));
    ASSERT_EQ(set.patterns.size(), 5u);
    EXPECT_EQ(set.patterns[0].chars, (std::vector<int> {ordinals.of(b5("大"))}));
    EXPECT_EQ(set.patterns[1].kind, PatternUnit::Chars);
    EXPECT_EQ(set.patterns[1].chars, (std::vector<int> {ordinals.of(b5("朋")), ordinals.of(b5("友"))}));
    EXPECT_EQ(set.patterns[2].kind, PatternUnit::Semantic);
    EXPECT_EQ(set.patterns[2].sema, sema("Nf"));
    EXPECT_EQ(set.patterns[2].weight, 3);
    EXPECT_EQ(set.patterns[2].lengthMode, 2);
    EXPECT_EQ(set.patterns[3].kind, PatternUnit::Variable);
    EXPECT_EQ(set.patterns[3].name, "AB");
    EXPECT_EQ(set.patterns[3].sema, sema("N"));
    EXPECT_EQ(set.patterns[3].weight, 5);
    EXPECT_EQ(set.patterns[4].kind, PatternUnit::Variable);
    EXPECT_TRUE(set.patterns[4].name.empty());
    EXPECT_TRUE(s.right[0].noDist);
    EXPECT_EQ(s.right[0].distanceLimit(), 0);
}

TEST(RuleCompiler, ErrorsNameTheLine)
{
    Ordinals ordinals;
    const std::pair<std::string, std::string> cases[] = {
        {"semantic N\nword 長 ㄓㄤˇ\n  sense Nx\n", "line 3: unknown semantic category \"Nx\""},
        {"semantic N\nword 長大 ㄓㄤˇ\n", "line 2: the reading gives 1 syllables for 2 characters"},
        {"semantic N\nword 長 ㄓㄤˇ\n sense N\n  when right [大\n", "line 4: a pattern set is not closed"},
        {"semantic N\nword 長 ㄓㄤˇ\n sense N\n  use G\n", "line 4: general rule \"G\" is not declared"},
        {"semantic N\nword 長 ㄓㄤˇ\n sense N repel\n", "line 4: repel and prior need a rule"},
        {"general G\n left when right [大]\n", "line 1: general rule \"G\" is not closed"},
        {"semantic N\nsemantic N\n", "line 2: semantic \"N\" declared twice"},
        {"semantic N\nword 長 ㄓㄤˇ\n sense N\n  when right [dist=11 大]\n",
         "line 4: dist must be a number from 0 to 10"},
        {"semantic N\nword 長 ㄓㄤˇ\n sense N\n  when right [$ABCDE]\n", "line 4: a variable name is 1 to 4"},
        {"semantic N\nword 長 ㄓㄤˇ\n sense N\nword 長 ㄓㄤˇ\n",
         "line 4: the same word and reading is already given on line 2"},
        {"frobnicate\n", "line 1: unknown statement"},
        {"semantic N\nword 長 ㄓㄤˇ\n sense N\n  when right [" +
             [] {
                 std::string many;
                 for (int k = 0; k < 130; ++k)
                     many += "大 ";
                 return many;
             }()
             + "]\n",
         "line 5: the rules of a sense take 266 bytes"},
    };
    for (const auto& [source, message] : cases) {
        std::string error;
        EXPECT_FALSE(compileRuleSource(b5(source), std::ref(ordinals), &error)) << source;
        EXPECT_TRUE(error.starts_with(message)) << error << " / expected " << message;
    }
}

TEST(RuleBytes, DamagedClustersAreRefused)
{
    gnRuleManager none;
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {0xF2}, // normal head with 15 sections and no bytes
        {0x01 | 0 << 5}, // simple rule that needs a right pattern set
        {0x09}, // general rule 0 with no general rules loaded
        {0x12, 0x00, 0x10, 0x01}, // section whose right set is cut short
        {0x12, 0x03}, // a reference to a missing general rule
    };
    for (const auto& bytes : damaged) {
        NormalCluster c;
        std::string error;
        EXPECT_FALSE(ruleCluster::normalize(bytes, BothHalves, &none, c, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(c.sections.empty());
    }
    EXPECT_EQ(ruleCluster::size(std::vector<std::uint8_t> {0xF2}), -1);

    // A general-rule block whose head claims more than it holds.
    const std::vector<std::uint8_t> shortBlock = {1, 0, 0, 0, 10, 0, 1, 2};
    std::string error;
    EXPECT_FALSE(none.load(shortBlock, &error));
    EXPECT_NE(error.find("shorter"), std::string::npos);

    // A general rule that refers to itself is cut off instead of recursing forever.
    const std::vector<std::uint8_t> loop = {2, 0, 0, 0, 1, 0, 0x01, 0, 0, 1, 0xFF, 0xFF, 0};
    gnRuleManager looping;
    ASSERT_TRUE(looping.load(loop));
    std::vector<RuleSection> out;
    EXPECT_FALSE(looping.expand(0, BothHalves, out));
}
