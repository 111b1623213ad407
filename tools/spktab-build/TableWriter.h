// The binary layout of the reading tables (S2P.TAB, B2P.TAB, CAMN.TAB, ENV.TAB), written
// from an in-memory description. The engine reads exactly this layout (speech/win_s2p).
#ifndef VELLORA_TOOLS_SPKTAB_BUILD_TABLEWRITER_H
#define VELLORA_TOOLS_SPKTAB_BUILD_TABLEWRITER_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace spktab {

// One sense of a word: its semantic code, tone changes and rule cluster.
struct RuleGroup
{
    std::uint8_t sema = 0;
    std::vector<std::array<std::uint8_t, 3>> tones; // sparse tone records, stored before the cluster
    std::vector<std::uint8_t> cluster {0}; // a head byte 0 is the null cluster
};

struct Word
{
    std::vector<std::uint16_t> chars; // Big5 codes, lead byte low
    std::vector<int> readings; // reading number of each character
    std::uint8_t lFreq = 0; // 0-15, words of 2-4 characters only
    std::uint8_t rFreq = 0;
    std::vector<RuleGroup> groups;
};

struct EnvNode
{
    std::uint8_t parent = 0;
    std::string engName;
};

struct TableSet
{
    std::uint32_t camnTime = 1;
    std::uint32_t b2pTime = 1;
    std::uint32_t envTime = 1;

    std::array<std::uint8_t, 12> categories {}; // stored order of the category codes
    std::vector<std::uint8_t> csParent; // parent of code i + 1

    std::uint16_t b5From = 0x40A1; // A140
    std::vector<std::vector<std::uint16_t>> readings; // by character number

    std::array<std::uint8_t, 8> envAssign {};
    std::vector<EnvNode> envs; // environment i + 1

    // General rules as stored: head (gnTotal, sgrTotal, saveTop) and body; empty = none.
    std::vector<std::uint8_t> generalRules;
    std::vector<Word> words; // 1-4 characters, any order
};

struct TableBytes
{
    std::vector<std::uint8_t> s2p;
    std::vector<std::uint8_t> b2p;
    std::vector<std::uint8_t> camn;
    std::vector<std::uint8_t> env;
};

struct WriteReport
{
    int wordsWritten[5] = {};
    std::vector<std::string> dropped; // why words or readings were left out
    std::size_t ruleAreaSize = 0;
};

// Lays the tables out; false with a message in error when they cannot be represented.
// Words the format cannot hold (too many of a length, reading numbers beyond the format)
// are left out and listed in report.dropped.
bool writeTables(const TableSet& set, TableBytes& out, WriteReport& report, std::string& error);

// Writes the four files into dir (created when missing).
bool saveTables(const TableBytes& bytes, const std::string& dir, std::string& error);

} // namespace spktab

#endif
