/*
 * Loads the four conversion tables into one global base object and exposes install and uninstall
 * entry points around it. installS2p clears any earlier state, asks loadTable for the tables named
 * by s2pFilesIn, then allocates a separate analysis buffer and, when a name is given, loads a user
 * dictionary; uninstallS2p drops both. load reads the semantic tree whole, then the heads of the
 * reading, environment and main tables, checks the main table's three stamps against the other
 * heads, and only then allocates one image holding the reading body, environment body, main body
 * and user-dictionary space, setting pointers into it. Messages and retry questions go through the
 * prompter, which falls back to stderr and never retries.
 */
#include "speech/win_s2p.h"

#include "speech/pcodex/pcodex.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace speech {

// The single table set that installS2p fills and uninstallS2p empties; the analysis buffer below
// lives beside it.
WNDbase4s2p s2pBase;

namespace {

// Little-endian decode, independent of host byte order: bytes 0x34, 0x12 give 0x1234.
std::uint16_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A table file opened for reading, closed with its owner.
class tableFile
{
public:
    // Keeps the file only when fstat succeeds and reports a regular file; otherwise isOpen is
    // false and remaining is 0, so a directory with the table's name counts as missing.
    explicit tableFile(const std::string& name)
        : m_file(std::fopen(name.c_str(), "rb"), &std::fclose)
    {
        struct stat st
        {
        };
        if (m_file && fstat(fileno(m_file.get()), &st) == 0 && S_ISREG(st.st_mode))
            m_remaining = static_cast<std::uint64_t>(st.st_size);
        else
            m_file.reset();
    }
    bool isOpen() const { return m_file != nullptr; }
    // Bytes left, starting from the fstat size less what read returned; load uses it to refuse a
    // declared body size larger than the file before allocating.
    std::uint64_t remaining() const { return m_remaining; }
    // Reads up to size bytes; returns how many arrived.
    std::size_t read(void* to, std::size_t size)
    {
        const std::size_t got = std::fread(to, 1, size, m_file.get());
        // The min keeps the count from wrapping below zero if more bytes arrive than fstat
        // reported.
        m_remaining -= std::min<std::uint64_t>(got, m_remaining);
        return got;
    }
    // A short read, at end of file or on error, is just false; callers treat it as an unreadable
    // table.
    bool readAll(void* to, std::size_t size) { return read(to, size) == size; }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
    std::uint64_t m_remaining = 0;
};

// Used when no prompter is set: prints each text and declines every retry, so load's open and
// memory retry loops run only once.
class stderrPrompter : public s2pPrompter
{
public:
    void notice(int, const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool retry(int, const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return false;
    }
};

// Fills the printf-style directives of one of our message patterns (%s, %lu, %ld) with
// the given texts in order.
std::string format(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A '%' that is the pattern's last character is copied as it stands.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::size_t j = i + 1;
        // Any run of 'l' length letters is skipped, so %lu and %ld take one text just like %s.
        while (j < pattern.size() && pattern[j] == 'l')
            ++j;
        if (j < pattern.size() && (pattern[j] == 's' || pattern[j] == 'u' || pattern[j] == 'd')) {
            // Directives beyond the supplied texts become nothing, and extra texts are ignored;
            // e.g. "%s %ld K" with "x" and "12" gives "x 12 K".
            if (arg != args.end())
                out += *arg++;
            i = j;
        } else {
            // Any other character after '%' leaves the '%' copied, and the scan resumes at that
            // character on the next pass.
            out += pattern[i];
        }
    }
    return out;
}

// Work buffer of kAnalysisAreaSize bytes handed out by s2pAnalysisArea; null while nothing is
// installed.
std::unique_ptr<std::uint8_t[]> analysisArea;

} // namespace

// Returns the fixed multibyte text for a message number, or an empty string for any number not
// listed; some texts carry printf directives that format fills.
std::string s2pMessageText(int number)
{
    switch (number) {
        case 102: // 記憶體不足
            return "\xB0O\xBE\xD0\xC5\xE9\xA4\xA3\xA8\xAC";
        case 120: // 主資料檔與語意樹檔不符
            return "\xA5"
                   "D\xB8\xEA\xAE\xC6\xC0\xC9\xBBP\xBBy\xB7N\xBE\xF0\xC0\xC9\xA4\xA3\xB2\xC5\n";
        case 121: // 主資料檔與破音字表檔不符
            return "\xA5"
                   "D\xB8\xEA\xAE\xC6\xC0\xC9\xBBP\xAF}\xAD\xB5\xA6r\xAA\xED\xC0\xC9\xA4\xA3\xB2\xC5\n";
        case 122: // 主資料檔與語境樹表檔不符
            return "\xA5"
                   "D\xB8\xEA\xAE\xC6\xC0\xC9\xBBP\xBBy\xB9\xD2\xBE\xF0\xAA\xED\xC0\xC9\xA4\xA3\xB2\xC5\n";
        case 130: // 同音字表讀取失敗
            return "\xA6P\xAD\xB5\xA6r\xAA\xED\xC5\xAA\xA8\xFA\xA5\xA2\xB1\xD1\n";
        case 131: // 語境樹讀取失敗
            return "\xBBy\xB9\xD2\xBE\xF0\xC5\xAA\xA8\xFA\xA5\xA2\xB1\xD1\n";
        case 132: // 主資料庫讀取失敗 %lu/%lu
            return "\xA5"
                   "D\xB8\xEA\xAE\xC6\xAEw\xC5\xAA\xA8\xFA\xA5\xA2\xB1\xD1 %lu/%lu\n";
        case 140: // 語境樹檔 %s 開啟失敗
            return "\xBBy\xB9\xD2\xBE\xF0\xC0\xC9 %s \xB6}\xB1\xD2\xA5\xA2\xB1\xD1";
        case 160: // 載入 TABLE 失敗
            return "\xB8\xFC\xA4J TABLE \xA5\xA2\xB1\xD1";
        default:
            return {};
    }
}

// The fallback is a function-local static, built on first use and shared by every base object
// without its own prompter.
s2pPrompter& WNDbase4s2p::prompter() const
{
    static stderrPrompter fallback;
    return m_prompter != nullptr ? *m_prompter : fallback;
}

// Releases before loading so nothing from an earlier load survives, and releases again on any
// failure so a partial load never leaves pointers into a half-filled image.
int WNDbase4s2p::loadTable(const s2pFileNames& names, int userUnits)
{
    releaseTables();
    const int rc = load(names, userUnits);
    if (rc != S2pLoadOk)
        releaseTables();
    return rc;
}

int WNDbase4s2p::load(const s2pFileNames& names, int userUnits)
{
    // Semantic tree: small, read whole and checked so that every walk up the tree ends.
    {
        tableFile camn(names.camn);
        std::uint8_t head[22];
        if (!camn.isOpen() || !camn.readAll(head, sizeof head))
            return S2pErrOpen;
        m_camnTime = le32(head);
        m_cateCount = le16(head + 4);
        m_csCount = le16(head + 6);
        // Counts above 255 are refused before the parent list is read into the array from index 1
        // onward.
        if (m_csCount > 255)
            return S2pErrOpen;
        m_csParent.fill(0);
        if (!camn.readAll(m_csParent.data() + 1, static_cast<std::size_t>(m_csCount)))
            return S2pErrOpen;
        // Each code's parent must be smaller than the code, so following parents strictly
        // decreases and reaches 0; e.g. parents 0, 1, 1 for codes 1 to 3 pass, while code 2 with
        // parent 2 fails.
        for (int code = 1; code <= m_csCount; ++code)
            if (m_csParent[static_cast<std::size_t>(code)] >= code)
                return S2pErrOpen;
        // Each category's root code, taken from head byte 10 onward, must name an existing code
        // from 0 up to the count.
        for (int c = 0; c < CategoryCount; ++c) {
            m_categories[static_cast<std::size_t>(c)] = head[10 + c];
            if (head[10 + c] > m_csCount)
                return S2pErrOpen;
        }
    }

    // Reading table head; its body is read into the memory image below.
    tableFile b2p(names.b2p);
    // A missing reading table is only noted here; the stamp check below then fails with
    // S2pErrB2pStamp.
    bool haveB2p = b2p.isOpen();
    if (!haveB2p) {
        prompter().notice(0, format("FAIL OPEN %s TO READ\n", {names.b2p}));
    } else {
        std::uint8_t head[12];
        if (!b2p.readAll(head, sizeof head)) {
            // A short head is treated like a missing file and likewise surfaces at the stamp
            // check.
            haveB2p = false;
        } else {
            m_b2pTime = le32(head);
            m_b5From = le16(head + 4);
            m_b5Total = le16(head + 6);
            m_moreThan4 = le16(head + 8);
            m_mpBlockSz = le16(head + 10);
            std::uint8_t list[2 * kMaxManyReadings];
            // The head must give a first code that passes _isBig5, a count from 1 to
            // kMaxCharNumbers, a list length within kMaxManyReadings, and an even body block of at
            // least two bytes per character; the list itself is read as the last condition.
            const bool sane = _isBig5(m_b5From) && m_b5Total > 0 && m_b5Total <= kMaxCharNumbers
                && m_moreThan4 <= kMaxManyReadings
                && m_mpBlockSz >= 2u * static_cast<std::uint32_t>(m_b5Total) && m_mpBlockSz % 2 == 0
                && b2p.readAll(list, 2 * static_cast<std::size_t>(m_moreThan4));
            if (!sane) {
                prompter().notice(130, s2pMessageText(130));
                return S2pErrB2pRead;
            }
            // Each list entry must be below m_b5Total, or the table counts as unreadable.
            for (int i = 0; i < m_moreThan4; ++i) {
                m_manyPcodeLst[static_cast<std::size_t>(i)] = le16(list + 2 * i);
                if (m_manyPcodeLst[static_cast<std::size_t>(i)] >= m_b5Total) {
                    prompter().notice(130, s2pMessageText(130));
                    return S2pErrB2pRead;
                }
            }
        }
    }

    // Environment tree head; the user may retry when the file cannot be opened.
    std::unique_ptr<tableFile> env;
    // Tries again while the prompter agrees; with the stderr fallback it gives up after one failed
    // open, leaving env empty.
    for (;;) {
        env = std::make_unique<tableFile>(names.env);
        if (env->isOpen())
            break;
        env.reset();
        if (!prompter().retry(140, format(s2pMessageText(140), {names.env})))
            break;
    }
    // A head that cannot be read drops env, which is again reported at the stamp check.
    if (env) {
        std::uint8_t head[15];
        if (!env->readAll(head, sizeof head)) {
            env.reset();
        } else {
            m_envNum = head[0];
            std::memcpy(m_envAssign.data(), head + 1, 8);
            m_envTime = le32(head + 9);
            m_envSize = le16(head + 13);
            // The body holds 3 bytes per environment entry, so it must be at least 3 × count
            // bytes; e.g. 10 entries need 30.
            if (3 * m_envNum > m_envSize) {
                prompter().notice(131, s2pMessageText(131));
                return S2pErrEnvRead;
            }
        }
    }

    // Main table: its stamps must match the three tables just read.
    tableFile s2p(names.s2p);
    // Three 4-byte little-endian stamps, in the order semantic tree, reading table, environment
    // tree.
    std::uint8_t stamps[12];
    if (!s2p.isOpen() || !s2p.readAll(stamps, sizeof stamps))
        return S2pErrOpen;
    if (le32(stamps) != m_camnTime) {
        prompter().notice(120, s2pMessageText(120));
        return S2pErrCamnStamp;
    }
    // Also taken when the reading table was missing or its head was short, so that failure is
    // reported with message 121.
    if (!haveB2p || le32(stamps + 4) != m_b2pTime) {
        prompter().notice(121, s2pMessageText(121));
        return S2pErrB2pStamp;
    }
    if (!env || le32(stamps + 8) != m_envTime) {
        prompter().notice(122, s2pMessageText(122));
        return S2pErrEnvStamp;
    }

    // Reports bytes read against bytes expected with message 132 and yields S2pErrS2pRead; zeros
    // for got mean a head or count problem rather than a short body.
    auto s2pFailure = [&](std::uint64_t got, std::uint64_t expected) {
        prompter().notice(132, format(s2pMessageText(132), {std::to_string(got), std::to_string(expected)}));
        return S2pErrS2pRead;
    };

    // General rules.
    std::uint8_t gnHead[6];
    if (!s2p.readAll(gnHead, sizeof gnHead))
        return s2pFailure(0, sizeof gnHead);
    // The counts are signed 16-bit on disk; a negative one is refused before it could turn into a
    // huge size.
    const int gnTotal = static_cast<std::int16_t>(le16(gnHead));
    const int sgrTotal = static_cast<std::int16_t>(le16(gnHead + 2));
    const int saveTop = static_cast<std::int16_t>(le16(gnHead + 4));
    if (gnTotal < 0 || sgrTotal < 0 || saveTop < 0)
        return s2pFailure(0, 0);
    // Section texts of saveTop bytes, then 4 bytes per semantic index entry, then 3 per rule
    // pointer; e.g. 100, 5 and 10 give 100 + 20 + 30 = 150 bytes.
    const std::size_t gnBody = static_cast<std::size_t>(saveTop) + 4u * static_cast<std::size_t>(sgrTotal)
        + 3u * static_cast<std::size_t>(gnTotal);
    std::vector<std::uint8_t> rules(gnBody);
    if (s2p.read(rules.data(), gnBody) != gnBody)
        return s2pFailure(0, gnBody);
    m_sectionTexts.assign(rules.begin(), rules.begin() + saveTop);
    m_semnIndex.resize(static_cast<std::size_t>(sgrTotal));
    for (int i = 0; i < sgrTotal; ++i) {
        const std::uint8_t* p = rules.data() + saveTop + 4 * i;
        m_semnIndex[static_cast<std::size_t>(i)] = {p[0], p[1], le16(p + 2)};
    }
    m_rulePointers.resize(static_cast<std::size_t>(gnTotal));
    for (int i = 0; i < gnTotal; ++i) {
        const std::uint8_t* p = rules.data() + saveTop + 4 * sgrTotal + 3 * i;
        m_rulePointers[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(le16(p)), p[2]};
    }

    std::uint8_t sizes[12];
    if (!s2p.readAll(sizes, sizeof sizes))
        return s2pFailure(0, sizeof sizes);
    // Word lengths 1 to kMaxWordLen take one 16-bit count each from the start of sizes; bytes 8 to
    // 11 give the rule area size.
    for (int len = 1; len <= kMaxWordLen; ++len)
        m_counts[static_cast<std::size_t>(len)] = le16(sizes + 2 * (len - 1));
    m_ruleSize = le32(sizes + 8);
    // Head-index entries per word length, derived from the character count: 100 characters give
    // (100 + 15) / 8 = 14.
    m_blocks = (m_b5Total + 15) / 8;
    std::uint64_t s2pBody = m_ruleSize + static_cast<std::uint64_t>(kMaxWordLen) * 2u * m_blocks;
    for (int len = 1; len <= kMaxWordLen; ++len)
        s2pBody += static_cast<std::uint64_t>(m_counts[static_cast<std::size_t>(len)]) * kEntrySize[len];
    // A size that the file cannot hold is damage; refuse it before allocating.
    if (s2pBody > s2p.remaining())
        return s2pFailure(s2p.remaining(), s2pBody);

    // One block: B2P body, ENV body, S2P body, user dictionary.
    const std::size_t userBytes = 2 * static_cast<std::size_t>(std::max(userUnits, 0));
    // Image layout in order: reading body, environment body, main body, then two bytes per
    // user-dictionary unit; a negative userUnits reserves nothing.
    const std::size_t total = m_mpBlockSz + m_envSize + static_cast<std::size_t>(s2pBody) + userBytes;
    // A failed allocation rings the bell and offers a retry with the size in kilobytes rounded up,
    // e.g. 1500 bytes shows 2 K.
    for (;;) {
        m_image.reset(new (std::nothrow) std::uint8_t[total]);
        if (m_image)
            break;
        std::fputc('\a', stderr);
        if (!prompter().retry(
                102, format("%s %ld K\n", {s2pMessageText(102), std::to_string((total + 1023) / 1024)})))
            return S2pErrMemory;
    }
    m_imageSize = total;
    std::uint8_t* at = m_image.get();

    // b2p stays open from its head read, so this continues right after the many-readings list.
    if (b2p.read(at, m_mpBlockSz) != m_mpBlockSz) {
        prompter().notice(130, s2pMessageText(130));
        return S2pErrB2pRead;
    }
    // The first 2 × m_b5Total bytes are per-character entries and the rest are 2-byte codes; e.g.
    // a 1000-byte block for 300 characters leaves 200 codes.
    m_multiPos = at;
    m_multiPcode = at + 2 * m_b5Total;
    m_multiPcodeCount = (m_mpBlockSz - 2u * static_cast<std::uint32_t>(m_b5Total)) / 2;
    at += m_mpBlockSz;

    // env is never empty here, since the stamp check already returned when it was.
    if (env->read(at, m_envSize) != m_envSize) {
        prompter().notice(131, s2pMessageText(131));
        return S2pErrEnvRead;
    }
    m_envBody = at;
    // Each entry's first byte must name an earlier entry, so walks through it end as in the
    // semantic tree; entry 1 must hold 0.
    for (int e = 1; e <= m_envNum; ++e)
        if (m_envBody[3 * (e - 1)] >= e) {
            prompter().notice(131, s2pMessageText(131));
            return S2pErrEnvRead;
        }
    at += m_envSize;

    const std::size_t got = s2p.read(at, static_cast<std::size_t>(s2pBody));
    if (got != s2pBody)
        return s2pFailure(got, s2pBody);
    // Main body order in the file: entries for lengths 1 to kMaxWordLen, the rule area, then one
    // head index per length.
    for (int len = 1; len <= kMaxWordLen; ++len) {
        m_entries[static_cast<std::size_t>(len)] = at;
        at += static_cast<std::size_t>(m_counts[static_cast<std::size_t>(len)]) * kEntrySize[len];
    }
    m_ruleArea = at;
    at += m_ruleSize;
    for (int len = 1; len <= kMaxWordLen; ++len) {
        m_headIndex[static_cast<std::size_t>(len)] = at;
        at += 2 * static_cast<std::size_t>(m_blocks);
    }
    // The user-dictionary space is the image's tail and starts empty; with no units it is null.
    m_userArea = userBytes > 0 ? at : nullptr;
    m_userUsed = 0;
    return S2pLoadOk;
}

// Adds a '/' unless the directory is empty or already ends in one, so an empty dataDir gives paths
// relative to the working directory.
s2pFileNames s2pFilesIn(const std::string& dataDir)
{
    std::string dir = dataDir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return {dir + "SPKTAB/S2P.TAB", dir + "SPKTAB/B2P.TAB", dir + "SPKTAB/CAMN.TAB", dir + "SPKTAB/ENV.TAB"};
}

// Returns 0 on success and -1 on failure; a failed table load or buffer allocation leaves nothing
// installed, and the user dictionary's outcome does not change the return value.
short installS2p(const char* userDictionary, const std::string& dataDir)
{
    uninstallS2p();
    if (s2pBase.loadTable(s2pFilesIn(dataDir), kUserDictUnits) != S2pLoadOk) {
        s2pBase.prompter().notice(160, s2pMessageText(160));
        return -1;
    }
    analysisArea.reset(new (std::nothrow) std::uint8_t[kAnalysisAreaSize]);
    if (!analysisArea) {
        s2pBase.unloadTable();
        s2pBase.prompter().notice(160, s2pMessageText(160));
        return -1;
    }
    if (userDictionary != nullptr)
        s2pBase.loadUserDict(userDictionary);
    return 0;
}

// Frees the buffer, then the tables; installS2p calls this first, so installing again replaces
// everything.
void uninstallS2p()
{
    analysisArea.reset();
    s2pBase.unloadTable();
}

// Null unless installS2p has succeeded since the last uninstall.
std::uint8_t* s2pAnalysisArea()
{
    return analysisArea.get();
}

} // namespace speech
