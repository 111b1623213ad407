// spktab-build lookup: the readings the engine finds in built tables, for checking them.
#include "platform/Cp950.h"
#include "speech/pcodex/pcodex.h"
#include "speech/readings/ConsolePrompter.h"
#include "speech/readings/win_s2p.h"
#include "tools/spktab-build/Commands.h"

#include <cstdio>
#include <string>
#include <vector>

namespace spktab {

namespace {

std::string zhuyinText(const vocaIndexInfo& v)
{
    std::string out;
    for (int i = 0; i < v.len; ++i) {
        char text[PCODEX_TEXT_MAX];
        _pcode2str14(v.pcode[i], text);
        out += (i ? " " : "") + platform::cp950ToUtf8(text);
    }
    return out;
}

} // namespace

void printLookupHelp()
{
    std::printf("  lookup DIR WORD...\n"
                "                 print the candidates the engine finds in the tables of DIR\n"
                "                 (the folder holding SPKTAB/) for each word of 1-4 characters\n");
}

int runLookupCommand(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "spktab-build lookup: DIR and at least one WORD are needed (see --help)\n");
        return 2;
    }
    speech::ConsolePrompter prompter;
    speech::WNDbase4s2p tables;
    tables.setPrompter(&prompter);
    if (const int rc = tables.loadTable(speech::s2pFilesIn(argv[0]))) {
        std::fprintf(stderr, "spktab-build lookup: the tables of %s cannot be loaded (%d)\n", argv[0], rc);
        return 1;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string big5 = platform::utf8ToCp950(argv[i]);
        std::vector<std::uint16_t> chars;
        for (std::size_t j = 0; j + 1 < big5.size(); j += 2)
            chars.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(big5[j])
                                                       | static_cast<unsigned char>(big5[j + 1]) << 8));
        if (chars.empty() || chars.size() > 4 || big5.size() % 2 != 0) {
            std::fprintf(stderr, "spktab-build lookup: '%s' is not 1-4 Big5 characters\n", argv[i]);
            status = 1;
            continue;
        }
        vocaIndexInfo found[32];
        const int n = chars.size() == 1
            ? tables.getChrIndices(chars[0], found, 32)
            : tables.getVocIndices(chars.data(), static_cast<int>(chars.size()), found, 32);
        std::printf("%s:", argv[i]);
        if (n == 0)
            std::printf(" (none)");
        for (int c = 0; c < n; ++c)
            std::printf(" [%s L%d R%d senses %d]", zhuyinText(found[c]).c_str(), found[c].lFreq,
                        found[c].rFreq, found[c].rcNum);
        std::printf("\n");
    }
    return status;
}

} // namespace spktab
