// spktab-build: builds the installation data of the speech engine in SPKTAB/.
#include "tools/spktab-build/Commands.h"
#include "tools/spktab-build/VoiceCommand.h"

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

const Command kCommands[] = {
    {"tables", &spktab::runTablesCommand, &spktab::printTablesHelp},
    {"lookup", &spktab::runLookupCommand, &spktab::printLookupHelp},
    {"voices", &spktab::runVoicesCommand, &spktab::printVoicesHelp},
};

void printUsage()
{
    std::printf("Usage: spktab-build COMMAND [OPTIONS]\n\nBuilds the data files of SPKTAB/.\n\nCommands:\n");
    for (const Command& c : kCommands)
        c.help();
    std::printf("\n  --help         show this help\n");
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
    std::fprintf(stderr, "spktab-build: unknown command '%s' (see --help)\n", argv[1]);
    return 2;
}
