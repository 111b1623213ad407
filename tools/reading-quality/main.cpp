// reading-quality: measures the speech engine's readings against a reading set.
#include "platform/Cp950.h"
#include "speech/pcodex/pcodex.h"
#include "speech/readings/ConsolePrompter.h"
#include "speech/readings/textReading.h"
#include "speech/readings/win_s2p.h"
#include "tools/reading-quality/ReadingQuality.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void printHelp()
{
    std::printf("Usage: reading-quality [OPTIONS] FILE\n\n"
                "Reads every sentence of FILE (UTF-8 lines: sentence, TAB, the zhuyin of each\n"
                "syllable separated by blanks; # starts a comment) with the speech engine and\n"
                "reports the share of syllables read right, over all syllables and over the\n"
                "syllables of polyphonic characters (more than one reading in the tables).\n\n"
                "  --data DIR            folder holding SPKTAB/ (default: the program's folder)\n"
                "  --list                list every sentence, not only those read wrongly\n"
                "  --min-syllables P     exit with status 3 when fewer than P %% of syllables are right\n"
                "  --min-polyphones P    exit with status 3 when fewer than P %% of polyphones are right\n"
                "  --help                show this help\n");
}

// Turns a syllable code into zhuyin text for the report. Code 0, and codes that convert to no
// text, print as "?".
std::string zhuyinText(std::uint16_t code)
{
    if (code == 0)
        return "?";
    char text[PCODEX_TEXT_MAX] = {};
    _pcode2str14(code, text);
    const std::string s = platform::cp950ToUtf8(text);
    return s.empty() ? "?" : s;
}

bool isPolyphonic(std::uint16_t big5)
{
    if (big5 == 0)
        return false;
    // Swaps the two bytes of the character code before the lookup, e.g. 0xA440 becomes 0x40A4.
    const std::uint16_t stored = static_cast<std::uint16_t>((big5 & 0xFF) << 8 | big5 >> 8);
    const int k = speech::s2pBase.charNumber(stored);
    std::uint16_t codes[16] = {};
    // A character counts as polyphonic only when the tables know it and list more than one reading
    // for it; codes has room for 16 readings.
    return k >= 0 && speech::s2pBase.getBlockPhon(k, codes, 16) > 1;
}

// Prints the expected and read rows column by column in alignment order. A column is bracketed in
// both rows when it is a gap or the codes differ, and a gap shows as "-".
void printSentence(const readingquality::SentenceResult& r)
{
    std::printf("line %d: %s\n  expected:", r.line, r.sentence.c_str());
    for (const auto& p : r.pairs) {
        const bool wrong = p.expected < 0 || p.read < 0
            || r.expected[static_cast<std::size_t>(p.expected)]
                != r.read[static_cast<std::size_t>(p.read)].pcode;
        const std::string e
            = p.expected < 0 ? "-" : zhuyinText(r.expected[static_cast<std::size_t>(p.expected)]);
        std::printf(wrong ? " [%s]" : " %s", e.c_str());
    }
    std::printf("\n  read:    ");
    for (const auto& p : r.pairs) {
        const bool wrong = p.expected < 0 || p.read < 0
            || r.expected[static_cast<std::size_t>(p.expected)]
                != r.read[static_cast<std::size_t>(p.read)].pcode;
        const std::string g = p.read < 0 ? "-" : zhuyinText(r.read[static_cast<std::size_t>(p.read)].pcode);
        std::printf(wrong ? " [%s]" : " %s", g.c_str());
    }
    std::printf("\n");
}

double percent(int part, int whole)
{
    // An empty denominator counts as 100 %, so a set without polyphones never fails
    // --min-polyphones.
    return whole > 0 ? 100.0 * part / whole : 100.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string dataDir = QCoreApplication::applicationDirPath().toStdString();
    std::string file;
    bool listAll = false;
    // -1 means no threshold: the final check applies a threshold only when it is 0 or more.
    double minSyllables = -1, minPolyphones = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but is the last argument falls through to the "unexpected
        // argument" error.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            printHelp();
            return 0;
        } else if (arg == "--data" && hasValue) {
            dataDir = argv[++i];
        } else if (arg == "--list") {
            listAll = true;
        } else if (arg == "--min-syllables" && hasValue) {
            minSyllables = std::atof(argv[++i]);
        } else if (arg == "--min-polyphones" && hasValue) {
            minPolyphones = std::atof(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            std::fprintf(stderr, "reading-quality: unexpected argument '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "reading-quality: no reading set given (see --help)\n");
        return 2;
    }
    // Opened in binary mode, so a CR ending a line is kept by getline and stripped by hand in the
    // loop.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "reading-quality: cannot open %s\n", file.c_str());
        return 1;
    }
    speech::ConsolePrompter prompter;
    speech::s2pBase.setPrompter(&prompter);
    // Exit statuses used: 2 for usage errors, 1 for an unreadable file, missing tables or bad
    // lines, 3 for a missed threshold.
    if (speech::installS2p(nullptr, dataDir) != 0) {
        std::fprintf(stderr, "reading-quality: cannot load the reading tables from %s/SPKTAB\n",
                     dataDir.c_str());
        return 1;
    }

    readingquality::Totals totals;
    std::string text;
    int lineNumber = 0;
    int bad = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        const auto tab = text.find('\t');
        if (tab == std::string::npos) {
            std::fprintf(stderr, "reading-quality: line %d: no TAB between sentence and reading\n",
                         lineNumber);
            ++bad;
            continue;
        }
        const std::string sentence = text.substr(0, tab);
        // At most 256 syllables are parsed from a reading; the vector is then cut to the count
        // returned.
        std::vector<std::uint16_t> expected(256);
        const int n
            = _str2pcodeArr14(expected.data(), platform::utf8ToCp950(text.substr(tab + 1)).c_str(), 256);
        // A line whose reading gives no codes is counted as bad and skipped. The run still prints
        // its summary, then exits with status 1.
        if (n <= 0) {
            std::fprintf(stderr, "reading-quality: line %d: the reading is not zhuyin\n", lineNumber);
            ++bad;
            continue;
        }
        expected.resize(static_cast<std::size_t>(n));

        std::vector<readingquality::ReadSyllable> read;
        // Units with code 0 or a code of 0x2E00 or above are left out, so they take part neither
        // in the alignment nor in the counts.
        for (const speech::readingUnit& u : speech::readText(platform::utf8ToCp950(sentence)))
            if (u.pcode != 0 && u.pcode < 0x2E00)
                read.push_back({u.pcode, isPolyphonic(u.character)});

        const auto r = readingquality::score(lineNumber, sentence, expected, read);
        ++totals.sentences;
        // The denominator is the number of expected syllables. An extra read syllable does not add
        // to it and only shows up as a miss in the listing.
        totals.syllables += static_cast<int>(expected.size());
        totals.correct += r.correct;
        totals.polyphones += r.polyphones;
        totals.polyphonesCorrect += r.polyphonesCorrect;
        // A sentence is listed as a miss when any expected syllable was not matched, or when the
        // engine read a different number of syllables even though all expected ones matched.
        if (listAll || r.correct != static_cast<int>(expected.size()) || r.read.size() != expected.size())
            printSentence(r);
    }
    speech::uninstallS2p();

    const double syllables = percent(totals.correct, totals.syllables);
    const double polyphones = percent(totals.polyphonesCorrect, totals.polyphones);
    std::printf("\nsentences: %d\nsyllables right: %d of %d (%.2f %%)\npolyphonic characters right: %d of %d "
                "(%.2f %%)\n",
                totals.sentences, totals.correct, totals.syllables, syllables, totals.polyphonesCorrect,
                totals.polyphones, polyphones);
    // Bad lines take precedence: the status is 1 even when a threshold was also missed.
    if (bad > 0)
        return 1;
    if ((minSyllables >= 0 && syllables < minSyllables) || (minPolyphones >= 0 && polyphones < minPolyphones))
        return 3;
    return 0;
}
