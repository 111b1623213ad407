// The phonetic conversion of one full chunk (128 bytes of court text) over the real
// reading tables with the engine's reading rules, built first into a temporary folder
// the same way the build makes SPKTAB/.
#include "platform/Cp950.h"
#include "speech/readings/s2pairun.h"
#include "speech/readings/win_s2p.h"
#include "tools/spktab-build/ChewingDictionary.h"
#include "tools/spktab-build/ReadingTables.h"
#include "tools/spktab-build/RuleSource.h"
#include "tools/spktab-build/TableWriter.h"
#include "tools/spktab-build/UnihanReadings.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Gives installS2p a prompter that shows nothing and declines every retry, so a failed load cannot
// stop an unattended run.
class QuietPrompter : public speech::s2pPrompter
{
public:
    void notice(int, const QString&) override { }
    bool retry(int, const QString&) override { return false; }
};

// Builds the tables once; empty when the dictionary is not installed.
std::string tablesFolder()
{
    // A static initialised by a lambda, so the tables are built on the first call only. Later
    // calls and the other benchmark reuse the folder.
    static const std::string folder = [] {
        // The process id in the name keeps runs that happen at the same time from sharing or
        // deleting each other's folder.
        const auto root = std::filesystem::temp_directory_path()
            / ("vellora-conversion-bench-" + std::to_string(getpid()));
        // The rules file is found relative to this source file, so the benchmark must run where
        // the source tree exists.
        const auto rules = std::filesystem::path(__FILE__).parent_path() / "../../data/speech/readings.rules";
        std::string error;
        std::vector<spktab::DictPhrase> phrases;
        std::unordered_map<char32_t, std::uint16_t> mandarin;
        spktab::ReadingTablesBuilder builder;
        spktab::TableSet set;
        spktab::TableBytes bytes;
        spktab::WriteReport report;
        // Each step runs only if the one before it succeeded. Any failure yields an empty folder
        // name, which installTables reports as a skip, and the error text is dropped.
        if (!spktab::readChewingDictionary("/usr/share/libchewing/index_tree.dat",
                                           "/usr/share/libchewing/dictionary.dat", phrases, error)
            || !spktab::readUnihanMandarin("/usr/share/unicode/Unihan_Readings.txt.bz2", mandarin, error)
            || !builder.addDictionary(phrases, mandarin, error)
            || !spktab::addRuleSource(builder, rules.string(), error) || !builder.finish(1, set, error)
            || !spktab::writeTables(set, bytes, report, error)
            || !spktab::saveTables(bytes, (root / "SPKTAB").string(), error))
            return std::string();
        // This is built only after a successful save. Its static lifetime deletes the folder when
        // the program exits.
        static const struct Cleanup
        {
            std::filesystem::path path;
            ~Cleanup() { std::filesystem::remove_all(path); }
        } cleanup {root};
        return root.string();
    }();
    return folder;
}

// 64 characters (128 bytes) of a judgment: names, polyphones, numbers and marks.
const std::string& fullChunk()
{
    // The text is converted to CP950 once and kept, so the conversion cost stays out of every
    // timed loop.
    static const std::string chunk = platform::utf8ToCp950(
        "被告曾志明於民國一百一十二年三月十五日前往銀行，將款項二十五萬元交給證人單美惠，"
        "法院認為其行為應負擔責任，本案於當庭宣判後終結。");
    return chunk;
}

// Returns false after marking the benchmark skipped. Callers must return at once without entering
// the timing loop.
bool installTables(benchmark::State& state, QuietPrompter& prompter)
{
    const std::string folder = tablesFolder();
    if (folder.empty()) {
        state.SkipWithError("the zhuyin dictionary (libchewing3-data) is not installed");
        return false;
    }
    // The prompter is set before installS2p so that any message during loading reaches the quiet
    // one.
    speech::s2pBase.setPrompter(&prompter);
    if (speech::installS2p(nullptr, folder) != 0) {
        state.SkipWithError("installS2p failed");
        return false;
    }
    return true;
}

// The conversion alone, as getSentencePhon runs it on a rewritten chunk.
void TranslateFullChunk(benchmark::State& state)
{
    QuietPrompter prompter;
    if (!installTables(state, prompter))
        return;
    // The vind buffer and the 128 voice units are allocated once, outside the loop, so only the
    // conversion is timed.
    std::array<std::uint8_t, 300> vind {};
    std::array<voiceUnit, 128> units {};
    int produced = 0;
    for (auto _ : state) {
        produced = getSentencePhon(fullChunk().c_str(), vind.data(), static_cast<int>(vind.size()),
                                   units.data(), static_cast<int>(units.size()));
        benchmark::DoNotOptimize(units.data());
    }
    // The counters are set from the last pass only: the input size in bytes and the number of
    // units produced.
    state.counters["bytes"] = static_cast<double>(fullChunk().size());
    state.counters["units"] = produced;
    speech::uninstallS2p();
    // The prompter is reset here because prompter is a local that is about to be destroyed.
    speech::s2pBase.setPrompter(nullptr);
}
BENCHMARK(TranslateFullChunk)->Unit(benchmark::kMicrosecond);

// The whole chunk path: rewriting numbers, conversion, forced readings and grouping.
void ConvertChunkPath(benchmark::State& state)
{
    QuietPrompter prompter;
    if (!installTables(state, prompter))
        return;
    std::array<voiceUnit, 128> units {};
    for (auto _ : state) {
        // The chunk is copied inside the loop so that each pass starts from the same text. The
        // copy is part of the measured time.
        std::string chunk = fullChunk();
        benchmark::DoNotOptimize(
            convertChunk(cvtBase(), chunk, units.data(), static_cast<int>(units.size()), 1));
    }
    speech::uninstallS2p();
    speech::s2pBase.setPrompter(nullptr);
}
BENCHMARK(ConvertChunkPath)->Unit(benchmark::kMicrosecond);

} // namespace
