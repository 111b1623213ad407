// tvsay: speaks a text with the speech engine, renders it into a WAV file, or reports on
// the voices. Text on the command line is UTF-8.
#include "tools/tvsay/ReadingMode.h"
#include "tools/tvsay/SpeakCommand.h"
#include "tools/tvsay/VoiceReport.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {

struct Command
{
    const char* name;
    int (*run)(int, char**);
    void (*help)();
};

// Each mode is one subcommand; `say` is taken when the first word is none of them.
const Command kCommands[] = {
    {"say", &tvsay::runSayCommand, &tvsay::printSayHelp},
    {"voice-report", &tvsay::runVoiceReportCommand, &tvsay::printVoiceReportHelp},
    {"read", &tvsay::runReadCommand, &tvsay::printReadHelp},
};

void printUsage()
{
    std::printf(
        "Usage: tvsay [COMMAND] [OPTIONS] [TEXT...]\n\nSpeaks Traditional Chinese text.\n\nCommands:\n");
    for (const Command& c : kCommands)
        c.help();
    std::printf("\n  --help                  show this help\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printUsage();
        return argc < 2 ? 2 : 0;
    }
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    return tvsay::runSayCommand(argc - 1, argv + 1);
}
