// Cost of one scoring call (normalisation of both texts, alignment, marks, untyped
// position) as the test window makes it every 500 ms: the whole pending text against
// the whole answer box.
#include "platform/Cp950.h"
#include "scoring/Comparison.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Ideographs with valid trail bytes, picked with a skew so some recur often, as in prose.
std::vector<std::string> ideographPool()
{
    std::vector<std::string> pool;
    for (unsigned lead = 0xA4; lead <= 0xAF && pool.size() < 1200; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail > 0x7E && trail < 0xA1)
                continue;
            pool.push_back({static_cast<char>(lead), static_cast<char>(trail)});
        }
    }
    return pool;
}

struct Unit
{
    std::string bytes;
    bool punctuation;
};

std::vector<Unit> prose(std::mt19937& rng, std::size_t units)
{
    static const std::vector<std::string> pool = ideographPool();
    std::uniform_real_distribution<double> skew(0.0, 1.0);
    std::uniform_int_distribution<int> clause(6, 18);
    std::vector<Unit> text;
    int untilComma = clause(rng);
    for (std::size_t n = 0; n < units; ++n) {
        const double u = skew(rng);
        text.push_back({pool[static_cast<std::size_t>(u * u * static_cast<double>(pool.size() - 1))], false});
        if (--untilComma == 0) {
            text.push_back({n % 3 == 0 ? "\xA1\x43" : "\xA1\x41", true}); // 。 or ，
            untilComma = clause(rng);
        }
    }
    return text;
}

std::string join(const std::vector<Unit>& text)
{
    std::string all;
    for (const Unit& unit : text)
        all += unit.bytes;
    return all;
}

// The exam text typed with the given share of errors: wrong, left out or extra
// characters in equal parts; punctuation is mostly not typed.
std::string typedWithErrors(std::mt19937& rng, const std::vector<Unit>& exam, double errorRate)
{
    static const std::vector<std::string> pool = ideographPool();
    std::uniform_real_distribution<double> roll(0.0, 1.0);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> kind(0, 2);
    std::string typed;
    for (const Unit& unit : exam) {
        if (unit.punctuation)
            continue;
        if (roll(rng) >= errorRate) {
            typed += unit.bytes;
            continue;
        }
        switch (kind(rng)) {
            case 0:
                typed += pool[pick(rng)];
                break;
            case 1:
                break;
            default:
                typed += pool[pick(rng)] + unit.bytes;
                break;
        }
    }
    return typed;
}

void scoreTexts(benchmark::State& state, const std::string& exam, const std::string& typed)
{
    for (auto _ : state) {
        scoring::ScoreResult result = scoring::compareTexts(exam, typed);
        benchmark::DoNotOptimize(result);
    }
    state.counters["exam_bytes"] = static_cast<double>(exam.size());
    state.counters["typed_bytes"] = static_cast<double>(typed.size());
}

void ScatteredErrors(benchmark::State& state)
{
    std::mt19937 rng(static_cast<unsigned>(state.range(0)));
    const std::vector<Unit> exam = prose(rng, static_cast<std::size_t>(state.range(0)));
    scoreTexts(state, join(exam), typedWithErrors(rng, exam, 0.05));
}
BENCHMARK(ScatteredErrors)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same with the server's work at the boundary: both texts arrive as UTF-16 and the
// revised answer goes back as UTF-16.
void ScatteredErrorsFromUtf16(benchmark::State& state)
{
    std::mt19937 rng(static_cast<unsigned>(state.range(0)));
    const std::vector<Unit> exam = prose(rng, static_cast<std::size_t>(state.range(0)));
    const std::u16string examText = platform::cp950ToUtf16(join(exam));
    const std::u16string typedText = platform::cp950ToUtf16(typedWithErrors(rng, exam, 0.05));
    for (auto _ : state) {
        const scoring::ScoreResult result
            = scoring::compareTexts(platform::utf16ToCp950(examText), platform::utf16ToCp950(typedText));
        std::u16string revised = platform::cp950ToUtf16(result.revisedAnswer);
        benchmark::DoNotOptimize(revised);
    }
}
BENCHMARK(ScatteredErrorsFromUtf16)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Every typed character is absent from the exam text: each step tries three anchors
// that are nowhere to be found and looks ahead to the very end of both texts.
void AdversarialNothingMatches(benchmark::State& state)
{
    const std::size_t units = static_cast<std::size_t>(state.range(0));
    std::string exam, typed;
    for (std::size_t n = 0; n < units; ++n) {
        exam += n % 2 == 0 ? "\xA5\xD2" : "\xA4\x41"; // 甲乙
        typed += n % 2 == 0 ? "\xA4\xFE" : "\xA4\x42"; // 丙丁
    }
    scoreTexts(state, exam, typed);
}
BENCHMARK(AdversarialNothingMatches)->Arg(10000)->Unit(benchmark::kMillisecond);

// Two characters alternate in the exam text while the typed text doubles them: every
// anchor's first characters occur at every other position, its whole never.
void AdversarialNearMisses(benchmark::State& state)
{
    const std::size_t units = static_cast<std::size_t>(state.range(0));
    std::string exam, typed;
    for (std::size_t n = 0; n < units; ++n) {
        exam += n % 2 == 0 ? "\xA5\xD2" : "\xA4\x41"; // 甲乙甲乙…
        typed += n % 4 < 2 ? "\xA5\xD2" : "\xA4\x41"; // 甲甲乙乙…
    }
    scoreTexts(state, exam, typed);
}
BENCHMARK(AdversarialNearMisses)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
