/*
 * Loads four table files into one allocated image and installs the converter over them. The load
 * order matters. The semantic tree is read whole, then the heads of the reading and environment
 * files, then the heads of the main file, whose three stamps must match the other files. Only once
 * every size is known and checked against the file is the image allocated and filled with the
 * bodies in a fixed order. Messages go through a prompter: a message box when a QApplication
 * exists, stderr otherwise. Any failure releases the tables.
 */
#include "speech/readings/win_s2p.h"

#include "speech/pcodex/pcodex.h"
#include "speech/readings/s2pairun.h"
#include "speech/readings/tableRuleRunner.h"
#include "speech/sound/winmain.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace speech {

WNDbase4s2p s2pBase;

namespace {

std::uint16_t le16(const std::uint8_t* p)
{
    // Multi-byte fields in the table files are little-endian.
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
    explicit tableFile(const std::string& name)
        : m_file(std::fopen(name.c_str(), "rb"), &std::fclose)
    {
        struct stat st
        {
        };
        // Only regular files count as open. Their size seeds remaining, which read lowers and
        // never takes below zero.
        if (m_file && fstat(fileno(m_file.get()), &st) == 0 && S_ISREG(st.st_mode))
            m_remaining = static_cast<std::uint64_t>(st.st_size);
        else
            m_file.reset();
    }
    bool isOpen() const { return m_file != nullptr; }
    std::uint64_t remaining() const { return m_remaining; }
    // Reads up to size bytes; returns how many arrived.
    std::size_t read(void* to, std::size_t size)
    {
        const std::size_t got = std::fread(to, 1, size, m_file.get());
        m_remaining -= std::min<std::uint64_t>(got, m_remaining);
        return got;
    }
    bool readAll(void* to, std::size_t size) { return read(to, size) == size; }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
    std::uint64_t m_remaining = 0;
};

class enginePrompter : public s2pPrompter
{
public:
    void notice(int, const QString& text) override { showEngineMessage(text); }
    bool retry(int, const QString& text) override
    {
        const QString title = getAppTxt(101, engine().codePg);
        // Without a GUI application, such as a console tool, the message goes to stderr and no
        // retry is offered, so retry loops end after one try.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
            return false;
        }
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Retry | QMessageBox::Cancel);
        box.setWindowModality(Qt::ApplicationModal);
        return box.exec() == QMessageBox::Retry;
    }
};

// Fills the printf-style directives of one of our message patterns (%s, %lu, %ld) with
// the given texts in order.
std::string format(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string out;
    auto arg = args.begin();
    // A '%' followed by any number of 'l' and then s, u or d takes the next argument. For example,
    // "%s %ld K" with {"x", "12"} gives "x 12 K". A directive with no argument left disappears,
    // and any other '%', including a trailing one, is copied.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::size_t j = i + 1;
        while (j < pattern.size() && pattern[j] == 'l')
            ++j;
        if (j < pattern.size() && (pattern[j] == 's' || pattern[j] == 'u' || pattern[j] == 'd')) {
            if (arg != args.end())
                out += *arg++;
            // Skips past the directive's letters; the loop's increment then moves beyond it.
            i = j;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The rules stored with the tables run unless a caller sets others.
ruleRunner* s2pRules = &tableRules();

} // namespace

QString s2pMessage(int number, std::initializer_list<std::string> args)
{
    // Number 0 uses a built-in pattern for open failures. Other numbers fetch the application text
    // in the engine's code page.
    const std::string pattern = number == 0 ? std::string("FAIL OPEN %s TO READ\n")
                                            : getAppTxt(number, engine().codePg).toStdString();
    return QString::fromStdString(format(pattern, args));
}

s2pPrompter& WNDbase4s2p::prompter() const
{
    static enginePrompter fallback;
    // A prompter set on the base wins; otherwise one shared default serves every base.
    return m_prompter != nullptr ? *m_prompter : fallback;
}

int WNDbase4s2p::loadTable(const s2pFileNames& names, int userUnits)
{
    // Released before and after a failed load, so no part of an earlier or partial load survives.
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
        // The head holds the stamp at byte 0, the category count at 4, the code count at 6 and the
        // category codes from byte 10.
        if (!camn.isOpen() || !camn.readAll(head, sizeof head))
            return S2pErrOpen;
        m_camnTime = le32(head);
        m_cateCount = le16(head + 4);
        m_csCount = le16(head + 6);
        // Parents are indexed by one-byte codes, so more than 255 codes cannot be stored.
        if (m_csCount > 255)
            return S2pErrOpen;
        m_csParent.fill(0);
        if (!camn.readAll(m_csParent.data() + 1, static_cast<std::size_t>(m_csCount)))
            return S2pErrOpen;
        // Every parent must be lower than its code, so each walk up strictly decreases and reaches
        // 0: for example, 5 to 3 to 0.
        for (int code = 1; code <= m_csCount; ++code)
            if (m_csParent[static_cast<std::size_t>(code)] >= code)
                return S2pErrOpen;
        for (int c = 0; c < CategoryCount; ++c) {
            m_categories[static_cast<std::size_t>(c)] = head[10 + c];
            // Each category must name a code present in the tree.
            if (head[10 + c] > m_csCount)
                return S2pErrOpen;
        }
    }

    // Reading table head; its body is read into the memory image below.
    tableFile b2p(names.b2p);
    bool haveB2p = b2p.isOpen();
    // A missing reading file is only reported here; the load fails later at the stamp check.
    if (!haveB2p) {
        prompter().notice(0, s2pMessage(0, {names.b2p}));
    } else {
        std::uint8_t head[12];
        if (!b2p.readAll(head, sizeof head)) {
            haveB2p = false;
        } else {
            m_b2pTime = le32(head);
            m_b5From = le16(head + 4);
            m_b5Total = le16(head + 6);
            m_moreThan4 = le16(head + 8);
            m_mpBlockSz = le16(head + 10);
            std::uint8_t list[2 * kMaxManyReadings];
            // The body must hold two bytes per character and an even number of bytes. The list is
            // read only if the head checks before it pass.
            const bool sane = _isBig5(m_b5From) && m_b5Total > 0 && m_b5Total <= kMaxCharNumbers
                && m_moreThan4 <= kMaxManyReadings
                && m_mpBlockSz >= 2u * static_cast<std::uint32_t>(m_b5Total) && m_mpBlockSz % 2 == 0
                && b2p.readAll(list, 2 * static_cast<std::size_t>(m_moreThan4));
            if (!sane) {
                prompter().notice(130, s2pMessage(130));
                return S2pErrB2pRead;
            }
            for (int i = 0; i < m_moreThan4; ++i) {
                m_manyPcodeLst[static_cast<std::size_t>(i)] = le16(list + 2 * i);
                // Each many-reading entry must name a character inside the table.
                if (m_manyPcodeLst[static_cast<std::size_t>(i)] >= m_b5Total) {
                    prompter().notice(130, s2pMessage(130));
                    return S2pErrB2pRead;
                }
            }
        }
    }

    // Environment tree head; the user may retry when the file cannot be opened.
    std::unique_ptr<tableFile> env;
    // Keeps reopening until the file opens or the user cancels; without a GUI that is a single
    // try.
    for (;;) {
        env = std::make_unique<tableFile>(names.env);
        if (env->isOpen())
            break;
        env.reset();
        if (!prompter().retry(140, s2pMessage(140, {names.env})))
            break;
    }
    if (env) {
        std::uint8_t head[15];
        // A short head drops the file, which then fails the stamp check below.
        if (!env->readAll(head, sizeof head)) {
            env.reset();
        } else {
            m_envNum = head[0];
            std::memcpy(m_envAssign.data(), head + 1, 8);
            m_envTime = le32(head + 9);
            m_envSize = le16(head + 13);
            // Each environment takes three bytes of the body.
            if (3 * m_envNum > m_envSize) {
                prompter().notice(131, s2pMessage(131));
                return S2pErrEnvRead;
            }
        }
    }

    // Main table: its stamps must match the three tables just read.
    tableFile s2p(names.s2p);
    std::uint8_t stamps[12];
    if (!s2p.isOpen() || !s2p.readAll(stamps, sizeof stamps))
        return S2pErrOpen;
    // The main file starts with three stamps, in order: semantic tree, readings, environments.
    if (le32(stamps) != m_camnTime) {
        prompter().notice(120, s2pMessage(120));
        return S2pErrCamnStamp;
    }
    if (!haveB2p || le32(stamps + 4) != m_b2pTime) {
        prompter().notice(121, s2pMessage(121));
        return S2pErrB2pStamp;
    }
    if (!env || le32(stamps + 8) != m_envTime) {
        prompter().notice(122, s2pMessage(122));
        return S2pErrEnvStamp;
    }

    auto s2pFailure = [&](std::uint64_t got, std::uint64_t expected) {
        prompter().notice(132, s2pMessage(132, {std::to_string(got), std::to_string(expected)}));
        return S2pErrS2pRead;
    };

    // General rules.
    std::uint8_t gnHead[6];
    if (!s2p.readAll(gnHead, sizeof gnHead))
        return s2pFailure(0, sizeof gnHead);
    // The counts are signed 16-bit values, and a negative one is damage.
    const int gnTotal = static_cast<std::int16_t>(le16(gnHead));
    const int sgrTotal = static_cast<std::int16_t>(le16(gnHead + 2));
    const int saveTop = static_cast<std::int16_t>(le16(gnHead + 4));
    if (gnTotal < 0 || sgrTotal < 0 || saveTop < 0)
        return s2pFailure(0, 0);
    // For example, saveTop 100, 2 sgr entries and 5 rules give 100 + 8 + 15 = 123 bytes. These are
    // kept after their 6-byte head, as the rule loader expects.
    const std::size_t gnBody = static_cast<std::size_t>(saveTop) + 4u * static_cast<std::size_t>(sgrTotal)
        + 3u * static_cast<std::size_t>(gnTotal);
    m_generalRules.assign(gnHead, gnHead + sizeof gnHead);
    m_generalRules.resize(sizeof gnHead + gnBody);
    if (s2p.read(m_generalRules.data() + sizeof gnHead, gnBody) != gnBody)
        return s2pFailure(0, gnBody);

    std::uint8_t sizes[12];
    if (!s2p.readAll(sizes, sizeof sizes))
        return s2pFailure(0, sizeof sizes);
    for (int len = 1; len <= kMaxWordLen; ++len)
        m_counts[static_cast<std::size_t>(len)] = le16(sizes + 2 * (len - 1));
    // Word counts per length are read from the start of the sizes record, and the rule area size
    // from byte 8.
    m_ruleSize = le32(sizes + 8);
    // For example, 13000 characters give (13000 + 15) / 8 = 1626.
    m_blocks = (m_b5Total + 15) / 8;
    std::uint64_t s2pBody = m_ruleSize + static_cast<std::uint64_t>(kMaxWordLen) * 2u * m_blocks;
    for (int len = 1; len <= kMaxWordLen; ++len)
        s2pBody += static_cast<std::uint64_t>(m_counts[static_cast<std::size_t>(len)]) * kEntrySize[len];
    // A size that the file cannot hold is damage; refuse it before allocating.
    if (s2pBody > s2p.remaining())
        return s2pFailure(s2p.remaining(), s2pBody);

    // One block: B2P body, ENV body, S2P body, user dictionary.
    const std::size_t userBytes = 2 * static_cast<std::size_t>(std::max(userUnits, 0));
    // The user dictionary adds two bytes per unit; a negative unit count adds none.
    const std::size_t total = m_mpBlockSz + m_envSize + static_cast<std::size_t>(s2pBody) + userBytes;
    for (;;) {
        m_image.reset(new (std::nothrow) std::uint8_t[total]);
        if (m_image)
            break;
        std::fputc('\a', stderr);
        // The size is shown in K rounded up: 5000 bytes show as 5 K. Cancelling gives up with a
        // memory error.
        if (!prompter().retry(102,
                              QString::fromStdString(format("%s %ld K\n",
                                                            {getAppTxt(102, engine().codePg).toStdString(),
                                                             std::to_string((total + 1023) / 1024)}))))
            return S2pErrMemory;
    }
    m_imageSize = total;
    std::uint8_t* at = m_image.get();

    if (b2p.read(at, m_mpBlockSz) != m_mpBlockSz) {
        prompter().notice(130, s2pMessage(130));
        return S2pErrB2pRead;
    }
    m_multiPos = at;
    m_multiPcode = at + 2 * m_b5Total;
    // The bytes after the two-per-character position table are two-byte codes. A 30000-byte block
    // with 13000 characters leaves (30000 - 26000) / 2 = 2000.
    m_multiPcodeCount = (m_mpBlockSz - 2u * static_cast<std::uint32_t>(m_b5Total)) / 2;
    at += m_mpBlockSz;

    // env is set here because a missing environment file was already refused at the stamp check.
    if (env->read(at, m_envSize) != m_envSize) {
        prompter().notice(131, s2pMessage(131));
        return S2pErrEnvRead;
    }
    m_envBody = at;
    // The first of each environment's three bytes is its parent and must be below its number, as
    // in the semantic tree.
    for (int e = 1; e <= m_envNum; ++e)
        if (m_envBody[3 * (e - 1)] >= e) {
            prompter().notice(131, s2pMessage(131));
            return S2pErrEnvRead;
        }
    at += m_envSize;

    const std::size_t got = s2p.read(at, static_cast<std::size_t>(s2pBody));
    if (got != s2pBody)
        return s2pFailure(got, s2pBody);
    // The main body is laid out as the entries of each word length, then the rule area, then one
    // head index per length; the pointers follow that order.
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
    // The user area follows the main body and is null when no units were asked for.
    m_userArea = userBytes > 0 ? at : nullptr;
    m_userUsed = 0;
    return S2pLoadOk;
}

s2pFileNames s2pFilesIn(const std::string& dataDir)
{
    std::string dir = dataDir;
    // A trailing slash is added; an empty directory gives paths relative to the working directory.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return {dir + "SPKTAB/S2P.TAB", dir + "SPKTAB/B2P.TAB", dir + "SPKTAB/CAMN.TAB", dir + "SPKTAB/ENV.TAB"};
}

void setS2pRuleRunner(ruleRunner* rules)
{
    // installS2p passes the runner value at install time, so a runner set later reaches the
    // converter only at the next install.
    s2pRules = rules;
}

short installS2p(const char* userDictionary, const std::string& dataDir)
{
    // Any installed tables are released first, so a reinstall starts from an empty base.
    uninstallS2p();
    if (s2pBase.loadTable(s2pFilesIn(dataDir), kUserDictUnits) != S2pLoadOk) {
        s2pBase.prompter().notice(160, s2pMessage(160));
        return -1;
    }
    cvtBase().install(s2pBase, s2pRules, kOutputUnits);
    // The user dictionary is loaded only after the converter is installed, and only when a
    // non-empty name is given.
    if (userDictionary != nullptr && *userDictionary != 0)
        s2pBase.loadUserDict(userDictionary);
    return 0;
}

void uninstallS2p()
{
    s2pBase.unloadTable();
}

} // namespace speech
