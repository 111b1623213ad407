// spktab-build tables: the reading tables from the zhuyin dictionary and Unihan.
#include "tools/spktab-build/ChewingDictionary.h"
#include "tools/spktab-build/Commands.h"
#include "tools/spktab-build/ReadingTables.h"
#include "tools/spktab-build/RuleSource.h"
#include "tools/spktab-build/TableWriter.h"
#include "tools/spktab-build/UnihanReadings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace spktab {

void printTablesHelp()
{
    std::printf("  tables --out DIR [--chewing DIR] [--unihan FILE] [--rules FILE] [--stamp N]\n"
                "                 write S2P.TAB, B2P.TAB, CAMN.TAB and ENV.TAB into DIR from the\n"
                "                 zhuyin dictionary (index_tree.dat and dictionary.dat in the\n"
                "                 --chewing folder, default /usr/share/libchewing) and the Unihan\n"
                "                 readings (default /usr/share/unicode/Unihan_Readings.txt.bz2);\n"
                "                 --rules adds the senses and reading rules of a rule source\n"
                "                 (UTF-8, the syntax of speech/README.md);\n"
                "                 --stamp sets the creation stamp (default SOURCE_DATE_EPOCH or now)\n");
}

int runTablesCommand(int argc, char** argv)
{
    std::string out;
    std::string chewing = "/usr/share/libchewing";
    std::string unihan = "/usr/share/unicode/Unihan_Readings.txt.bz2";
    std::string rulesPath;
    std::uint32_t stamp = static_cast<std::uint32_t>(std::time(nullptr));
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"))
        stamp = static_cast<std::uint32_t>(std::strtoul(epoch, nullptr, 10));
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            printTablesHelp();
            return 0;
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--chewing" && hasValue) {
            chewing = argv[++i];
        } else if (arg == "--unihan" && hasValue) {
            unihan = argv[++i];
        } else if (arg == "--rules" && hasValue) {
            rulesPath = argv[++i];
        } else if (arg == "--stamp" && hasValue) {
            char* end = nullptr;
            stamp = static_cast<std::uint32_t>(std::strtoul(argv[++i], &end, 10));
            if (end == nullptr || *end != 0) {
                std::fprintf(stderr, "spktab-build tables: --stamp needs a number\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "spktab-build tables: unexpected argument '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "spktab-build tables: --out DIR is required (see --help)\n");
        return 2;
    }

    std::string error;
    std::vector<DictPhrase> phrases;
    if (!readChewingDictionary(chewing + "/index_tree.dat", chewing + "/dictionary.dat", phrases, error)) {
        std::fprintf(stderr, "spktab-build tables: %s\n", error.c_str());
        return 1;
    }
    std::unordered_map<char32_t, std::uint16_t> mandarin;
    if (!readUnihanMandarin(unihan, mandarin, error)) {
        std::fprintf(stderr, "spktab-build tables: %s\n", error.c_str());
        return 1;
    }

    ReadingTablesBuilder builder;
    TableSet set;
    TableBytes bytes;
    WriteReport written;
    if (!builder.addDictionary(phrases, mandarin, error)
        || (!rulesPath.empty() && !addRuleSource(builder, rulesPath, error))
        || !builder.finish(stamp, set, error) || !writeTables(set, bytes, written, error)
        || !saveTables(bytes, out, error)) {
        std::fprintf(stderr, "spktab-build tables: %s\n", error.c_str());
        return 1;
    }

    const BuildReport& r = builder.report();
    std::printf("S2P.TAB %zu bytes, B2P.TAB %zu bytes, CAMN.TAB %zu bytes, ENV.TAB %zu bytes\n",
                bytes.s2p.size(), bytes.b2p.size(), bytes.camn.size(), bytes.env.size());
    std::printf("characters: %d with readings (%d with several), %d single-character entries read\n",
                r.characters, r.polyphones, r.dictionaryCharacters);
    std::printf(
        "words: %d of 2, %d of 3, %d of 4 characters; %d single-character entries; rule area %zu bytes\n",
        written.wordsWritten[2], written.wordsWritten[3], written.wordsWritten[4], written.wordsWritten[1],
        written.ruleAreaSize);
    std::printf(
        "left out: %d characters and %d phrases code page 950 cannot hold, %d phrases longer than four "
        "characters, %d words over the 65535 per length, %d rare readings that no word uses (no room "
        "in B2P), %zu words outside the format\n",
        r.droppedCharacters, r.droppedPhrases, r.longPhrases, r.droppedOverCapacity, r.droppedReadings,
        written.dropped.size());
    if (r.droppedOverCapacity > 0)
        std::printf("over the capacity: %d of 2, %d of 3, %d of 4 characters; of them %d choose a reading "
                    "(a later reading of a polyphone or a neutral tone), %d group two third tones, %d "
                    "have only characters of one reading\n",
                    r.droppedByLength[2], r.droppedByLength[3], r.droppedByLength[4],
                    r.droppedChoosingReadings, r.droppedThirdTonePairs, r.droppedMonophonic);
    if (!r.droppedSamples.empty()) {
        std::printf("for example:");
        for (const std::string& s : r.droppedSamples)
            std::printf(" %s", s.c_str());
        std::printf("\n");
    }
    return 0;
}

} // namespace spktab
