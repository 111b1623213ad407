/*
 * Reads and writes the engine's settings in the registry through the platform layer. Text values
 * are read from an open key by valueOf, cut at the first NUL and turned into numbers by
 * settingNumber. readEngineSettings opens the TTS key once for its four numbers, then adds the
 * code page and the data directory. currentEngineSettings uses a reader installed with
 * setEngineSettingsReader and falls back to the store.
 */
#include "speech/sound/EngineSettings.h"

#include "platform/ProfileFile.h"
#include "platform/Registry.h"

#include <cstdlib>

namespace speech {

namespace {

constexpr std::size_t SettingBytes = 41; // 40 bytes of text and the terminator

const QString TtsKey = QStringLiteral("Software\\Morvane\\TTS");
const QString TovinKey = QStringLiteral("Software\\Morvane\\IME\\Tovin32");

std::optional<std::string> valueOf(const platform::RegistryKey& key, const char* name);

std::optional<std::string> readString(platform::Hive hive, const QString& path, const char* name)
{
    platform::RegistryKey key;
    if (platform::RegistryKey::open(hive, path, platform::RegistryKey::Access::Read, key)
        != platform::RegStatus::Ok)
        return std::nullopt;
    return valueOf(key, name);
}

std::optional<long> readNumber(std::optional<std::string> text)
{
    // A missing or empty value gives nullopt; text without leading digits, such as "abc", still
    // gives 0.
    if (!text || text->empty())
        return std::nullopt;
    return settingNumber(*text);
}

// A text value of an open key, as readString reads it.
std::optional<std::string> valueOf(const platform::RegistryKey& key, const char* name)
{
    std::string data;
    platform::RegType type = platform::RegType::String;
    // At most SettingBytes bytes are asked for; a failed read or a value that is not of string
    // type gives nullopt.
    if (key.queryBytes(QString::fromLatin1(name), SettingBytes, data, &type) != platform::RegStatus::Ok
        || type != platform::RegType::String)
        return std::nullopt;
    // The bytes may run past the terminator, so only the text before the first NUL is kept: "12\0"
    // becomes "12".
    if (const auto nul = data.find('\0'); nul != std::string::npos)
        data.resize(nul);
    return data;
}

EngineSettingsReader& installedReader()
{
    // Built on first use; an empty function means no reader has been installed.
    static EngineSettingsReader reader;
    return reader;
}

} // namespace

long settingNumber(const std::string& text)
{
    // Base 10 with no end pointer: "  -7x" gives -7 and "x" gives 0.
    return std::strtol(text.c_str(), nullptr, 10);
}

std::optional<long> readTtsNumber(const char* name)
{
    return readNumber(readString(platform::Hive::CurrentUser, TtsKey, name));
}

std::optional<long> readCodePage()
{
    return readNumber(readString(platform::Hive::CurrentUser, TovinKey, "DCodePg"));
}

void writeTtsParams(int rest, int freq, int echo)
{
    platform::RegistryKey key;
    // When the key cannot be created nothing is written; a failure of any single write is ignored.
    if (platform::RegistryKey::create(platform::Hive::CurrentUser, TtsKey, key) != platform::RegStatus::Ok)
        return;
    (void)key.setString(QStringLiteral("Nrest"), QString::number(rest));
    (void)key.setString(QStringLiteral("Nfreq"), QString::number(freq));
    (void)key.setString(QStringLiteral("Necho"), QString::number(echo));
}

EngineSettingsSnapshot readEngineSettings()
{
    EngineSettingsSnapshot settings;
    platform::RegistryKey tts;
    // When the TTS key cannot be opened, the four numbers stay nullopt, but the code page and the
    // directory are still read.
    if (platform::RegistryKey::open(platform::Hive::CurrentUser, TtsKey, platform::RegistryKey::Access::Read,
                                    tts)
        == platform::RegStatus::Ok) {
        settings.nRest = readNumber(valueOf(tts, "nRest"));
        settings.nFreq = readNumber(valueOf(tts, "nFreq"));
        settings.nEcho = readNumber(valueOf(tts, "nEcho"));
        settings.maxWidx = readNumber(valueOf(tts, "MAXWIDX"));
    }
    settings.codePage = readCodePage();
    settings.directory32 = readDirectory32();
    return settings;
}

void setEngineSettingsReader(EngineSettingsReader reader)
{
    installedReader() = std::move(reader);
}

EngineSettingsSnapshot currentEngineSettings()
{
    // An empty std::function tests false, so the store is read instead.
    return installedReader() ? installedReader()() : readEngineSettings();
}

std::string readDirectory32()
{
    // An empty HKLM value counts as unset; the profile lookup then defaults to "" and reads into a
    // 261-byte buffer.
    if (auto dir = readString(platform::Hive::LocalMachine, TovinKey, "Directory32"); dir && !dir->empty())
        return *dir;
    return platform::winIniString("TOVIN", "Directory32", "", 261);
}

} // namespace speech
