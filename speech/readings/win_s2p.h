// Loading the reading tables from SPKTAB/ into one memory block, and the engine-wide
// install and release done for every utterance.
#ifndef VELLORA_SPEECH_WIN_S2P_H
#define VELLORA_SPEECH_WIN_S2P_H

#include "speech/readings/ruleRunner.h"
#include "speech/readings/s2pbase.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace speech {

// Failure codes of loadTable.
enum s2pLoadError : int
{
    S2pLoadOk = 0,
    S2pErrOpen = 3841, // CAMN.TAB or S2P.TAB missing or damaged
    S2pErrB2pStamp = 3842, // S2P.TAB made with another B2P.TAB
    S2pErrCamnStamp = 3843, // ... another CAMN.TAB
    S2pErrEnvStamp = 3844, // ... another ENV.TAB
    S2pErrMemory = 3845,
    S2pErrB2pRead = 3846,
    S2pErrEnvRead = 3847,
    S2pErrS2pRead = 3848,
};

// How the loader talks to the user. By default notices are the engine's message boxes and
// a Retry/Cancel question is a warning box (Cancel without a widget application); tests
// install their own.
class s2pPrompter
{
public:
    virtual ~s2pPrompter() = default;
    // A message with an OK button; number is the message number, 0 for "FAIL OPEN".
    virtual void notice(int number, const QString& text) = 0;
    // A warning with Retry and Cancel; true means Retry.
    virtual bool retry(int number, const QString& text) = 0;
};

// The text of one of the loader's messages with its place holders filled in order.
QString s2pMessage(int number, std::initializer_list<std::string> args = {});

struct s2pFileNames
{
    std::string s2p;
    std::string b2p;
    std::string camn;
    std::string env;
};

class WNDbase4s2p : public base4s2p
{
public:
    // Loads the four tables with room for userUnits two-byte units of user dictionary;
    // 0 or one of s2pLoadError. Nothing stays loaded after a failure.
    int loadTable(const s2pFileNames& names, int userUnits = kUserDictUnits);
    void unloadTable() { releaseTables(); }

    void setPrompter(s2pPrompter* prompter) { m_prompter = prompter; }
    s2pPrompter& prompter() const;

    std::uint32_t camnTime() const { return m_camnTime; }
    std::uint32_t b2pTime() const { return m_b2pTime; }
    std::uint32_t envTime() const { return m_envTime; }
    std::size_t imageSize() const { return m_imageSize; }

private:
    int load(const s2pFileNames& names, int userUnits);
    s2pPrompter* m_prompter = nullptr;
};

// The engine's tables.
extern WNDbase4s2p s2pBase;

inline constexpr int kOutputUnits = 128;

// The table files under a data directory ("" = the current directory).
s2pFileNames s2pFilesIn(const std::string& dataDir);

// The rules the conversion runs once installed: by default the clusters stored with the
// loaded tables; nullptr runs none.
void setS2pRuleRunner(ruleRunner* rules);

// Loads the tables of dataDir into s2pBase, installs the conversion engine over them with
// 128 output units, then loads the user dictionary (nullptr or "": none): 0 on success,
// -1 on failure (after showing message 160).
short installS2p(const char* userDictionary, const std::string& dataDir);
// Releases the tables; the conversion must not run until the next installS2p.
void uninstallS2p();

} // namespace speech

#endif
