// Loading and releasing the reading tables, done by the engine for every utterance.
// The tables are built from the system's zhuyin dictionary into a temporary folder first,
// the same way the build makes SPKTAB/.
#include "speech/readings/win_s2p.h"
#include "tools/spktab-build/ChewingDictionary.h"
#include "tools/spktab-build/ReadingTables.h"
#include "tools/spktab-build/TableWriter.h"
#include "tools/spktab-build/UnihanReadings.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Gives installS2p a prompter that shows nothing and declines every retry, so loading never waits
// on a user.
class QuietPrompter : public speech::s2pPrompter
{
public:
    void notice(int, const QString&) override { }
    bool retry(int, const QString&) override { return false; }
};

// Builds the tables once; empty when the dictionary is not installed.
std::string tablesFolder()
{
    // Built on first use and shared by every later run of the benchmark in this process.
    static const std::string folder = [] {
        const auto root
            = std::filesystem::temp_directory_path() / ("vellora-tables-bench-" + std::to_string(getpid()));
        std::string error;
        std::vector<spktab::DictPhrase> phrases;
        std::unordered_map<char32_t, std::uint16_t> mandarin;
        spktab::ReadingTablesBuilder builder;
        spktab::TableSet set;
        spktab::TableBytes bytes;
        spktab::WriteReport report;
        if (!spktab::readChewingDictionary("/usr/share/libchewing/index_tree.dat",
                                           "/usr/share/libchewing/dictionary.dat", phrases, error)
            || !spktab::readUnihanMandarin("/usr/share/unicode/Unihan_Readings.txt.bz2", mandarin, error)
            || !builder.addDictionary(phrases, mandarin, error) || !builder.finish(1, set, error)
            || !spktab::writeTables(set, bytes, report, error)
            || !spktab::saveTables(bytes, (root / "SPKTAB").string(), error))
            return std::string();
        // Writes a user dictionary holding one empty line, so the USER.DIC path passed to
        // installS2p points to an existing file.
        std::ofstream(root / "SPKTAB" / "USER.DIC") << "\n";
        // Removed when the program ends.
        static const struct Cleanup
        {
            std::filesystem::path path;
            ~Cleanup() { std::filesystem::remove_all(path); }
        } cleanup {root};
        return root.string();
    }();
    return folder;
}

// Each pass installs the built tables together with the user dictionary and then releases them,
// timing one full load and unload.
void InstallAndUninstallTables(benchmark::State& state)
{
    const std::string folder = tablesFolder();
    if (folder.empty()) {
        state.SkipWithError("the zhuyin dictionary (libchewing3-data) is not installed");
        return;
    }
    QuietPrompter prompter;
    speech::s2pBase.setPrompter(&prompter);
    const std::string userDictionary = folder + "/SPKTAB/USER.DIC";
    for (auto _ : state) {
        // On the first failure the benchmark is marked skipped and the loop ends, rather than
        // timing failed loads.
        if (speech::installS2p(userDictionary.c_str(), folder) != 0) {
            state.SkipWithError("installS2p failed");
            break;
        }
        speech::uninstallS2p();
    }
    // The prompter is cleared before the local it points to goes out of scope.
    speech::s2pBase.setPrompter(nullptr);
    // Reports the size of the S2P.TAB image that each pass loads.
    state.counters["image_bytes"]
        = static_cast<double>(std::filesystem::file_size(folder + "/SPKTAB/S2P.TAB"));
}
BENCHMARK(InstallAndUninstallTables)->Unit(benchmark::kMillisecond);

} // namespace
