#include "tools/tvsay/ReadingMode.h"

#include "platform/Cp950.h"
#include "speech/pcodex/pcodex.h"
#include "speech/readings/ConsolePrompter.h"
#include "speech/readings/textReading.h"
#include "speech/readings/win_s2p.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <string>

namespace tvsay {

namespace {

std::string characterText(std::uint16_t big5)
{
    if (big5 == 0)
        return "?";
    const char bytes[3] = {static_cast<char>(big5 >> 8), static_cast<char>(big5 & 0xFF), 0};
    return platform::cp950ToUtf8(bytes);
}

std::string zhuyinText(std::uint16_t code)
{
    char text[PCODEX_TEXT_MAX] = {};
    _pcode2str14(code, text);
    return platform::cp950ToUtf8(text);
}

} // namespace

void printReadHelp()
{
    std::printf("  read [--data DIR] [--line] TEXT...\n"
                "                          print the reading of TEXT (UTF-8) unit by unit: the\n"
                "                          character, its zhuyin and its group (first, inner,\n"
                "                          last) and the pause marks; --line prints\n"
                "                          the zhuyin only, on one line; --data names the folder\n"
                "                          holding SPKTAB/ (default: the program's folder)\n");
}

int runReadCommand(int argc, char** argv)
{
    std::string dataDir = QCoreApplication::applicationDirPath().toStdString();
    bool oneLine = false;
    std::string text;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--line") {
            oneLine = true;
        } else if (arg == "--help" || arg == "-h") {
            printReadHelp();
            return 0;
        } else {
            text += (text.empty() ? "" : " ") + arg;
        }
    }
    if (text.empty()) {
        std::fprintf(stderr, "tvsay read: no text given (see --help)\n");
        return 2;
    }
    speech::ConsolePrompter prompter;
    speech::s2pBase.setPrompter(&prompter);
    if (speech::installS2p(nullptr, dataDir) != 0) {
        std::fprintf(stderr, "tvsay read: cannot load the reading tables from %s/SPKTAB\n", dataDir.c_str());
        speech::s2pBase.setPrompter(nullptr);
        return 1;
    }
    int failed = 0;
    const auto units = speech::readText(platform::utf8ToCp950(text), 1, &failed);
    speech::uninstallS2p();
    speech::s2pBase.setPrompter(nullptr);

    static const char* const kGroup[] = {"", "last", "first", "inner"};
    std::string line;
    for (const speech::readingUnit& u : units) {
        const bool pause = u.pcode >= 0x2E00;
        if (oneLine) {
            if (u.pcode != 0 && !pause)
                line += (line.empty() ? "" : " ") + zhuyinText(u.pcode);
            continue;
        }
        if (pause)
            std::printf("%s\tpause\n", characterText(u.character).c_str());
        else if (u.pcode == 0)
            std::printf("%s\t(no reading)\n", characterText(u.character).c_str());
        else
            std::printf("%s\t%s\t%s\n", characterText(u.character).c_str(), zhuyinText(u.pcode).c_str(),
                        kGroup[u.cut & 3]);
    }
    if (oneLine)
        std::printf("%s\n", line.c_str());
    if (failed > 0) {
        std::fprintf(stderr, "tvsay read: %d part(s) of the text did not fit the engine and were skipped\n",
                     failed);
        return 1;
    }
    return 0;
}

} // namespace tvsay
