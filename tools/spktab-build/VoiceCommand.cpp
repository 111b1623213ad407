#include "tools/spktab-build/VoiceCommand.h"

#include "tools/spktab-build/VoiceBuilder.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace spktab {

void printVoicesHelp()
{
    std::printf("  voices --out DIR [OPTIONS]\n"
                "                 write OKMAIN.NDX/.WAV (voices m and w), CUSTOM.NDX/.WAV and NOTICE\n"
                "                 into DIR (the SPKTAB folder)\n"
                "      --recordings DIR   per-syllable recordings (default /usr/share/gcin-voice/ogg)\n"
                "      --chewing FILE     phone index of the syllables to cover\n"
                "                         (default /usr/share/libchewing/index_tree.dat)\n"
                "      --syllables FILE   more syllables to cover, zhuyin with tone digit, one a line\n"
                "      --tables DIR       the built reading tables (SPKTAB folder): every syllable they\n"
                "                         can read must get a sound, or the build fails\n"
                "      --espeak PROGRAM   synthesiser for syllables without recordings (default espeak-ng;\n"
                "                         \"\" for none)\n"
                "      --jobs N           worker threads (default 2)\n");
}

int runVoicesCommand(int argc, char** argv)
{
    VoiceBuildOptions options;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "spktab-build voices: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--out")
            options.outDir = value();
        else if (arg == "--recordings")
            options.recordings = value();
        else if (arg == "--chewing")
            options.chewingTree = value();
        else if (arg == "--syllables")
            options.syllableList = value();
        else if (arg == "--tables")
            options.tablesDir = value();
        else if (arg == "--espeak")
            options.espeak = value();
        else if (arg == "--jobs")
            options.jobs = std::max(1, std::atoi(value()));
        else if (arg == "--help" || arg == "-h") {
            printVoicesHelp();
            return 0;
        } else {
            std::fprintf(stderr, "spktab-build voices: unknown option '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }
    if (options.outDir.empty()) {
        std::fprintf(stderr, "spktab-build voices: --out DIR is required\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    VoiceBuildReport report;
    const bool ok = buildVoices(options, report);
    for (const std::string& missing : report.missing)
        std::fprintf(stderr, "spktab-build voices: cannot make %s\n", missing.c_str());
    for (const std::string& error : report.errors)
        std::fprintf(stderr, "spktab-build voices: %s\n", error.c_str());
    std::printf("voices: %d syllables; m: %d recorded (%d bent onto their tone), %d from another tone, "
                "%d synthesised; w: %d recorded (%d bent), %d from another tone, %d synthesised; %.1f s\n",
                report.required, report.recorded[0], report.reshaped[0], report.otherTone[0],
                report.synthesised[0], report.recorded[1], report.reshaped[1], report.otherTone[1],
                report.synthesised[1], double(timer.elapsed()) / 1000.0);
    std::printf("voices: tones in shape and register (first, second, third, fourth): m");
    for (double share : report.toneShare[0])
        std::printf(" %.1f %%", 100.0 * share);
    std::printf("; w");
    for (double share : report.toneShare[1])
        std::printf(" %.1f %%", 100.0 * share);
    std::printf(" (at least %.0f %% each)\n", 100.0 * options.minToneShare);
    if (!ok) {
        std::fprintf(stderr,
                     "spktab-build voices: failed (%zu syllables could not be made, %zu other errors)\n",
                     report.missing.size(), report.errors.size());
        return 1;
    }
    return 0;
}

} // namespace spktab
