#include "speech/EngineSettings.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>

#if __has_include("platform/Registry.h")
#include "platform/Registry.h"
#define SPEECH_HAVE_REGISTRY 1
#endif
#if __has_include("platform/Profile.h")
#include "platform/Profile.h"
#define SPEECH_HAVE_PROFILE 1
#endif

namespace speech {

namespace {

constexpr std::size_t SettingBytes = 41; // 40 bytes of text and the terminator

const QString TtsKey = QStringLiteral("Software\\Morvane\\TTS");
const QString TovinKey = QStringLiteral("Software\\Morvane\\IME\\Tovin32");

#ifdef SPEECH_HAVE_REGISTRY
std::optional<std::string> readString(platform::Hive hive, const QString& path, const char* name)
{
    platform::RegistryKey key;
    if (platform::RegistryKey::open(hive, path, platform::RegistryKey::Access::Read, key)
        != platform::RegStatus::Ok)
        return std::nullopt;
    std::string data;
    platform::RegType type = platform::RegType::String;
    if (key.queryBytes(QString::fromLatin1(name), SettingBytes, data, &type) != platform::RegStatus::Ok
        || type != platform::RegType::String)
        return std::nullopt;
    // The read includes the terminator.
    if (const auto nul = data.find('\0'); nul != std::string::npos)
        data.resize(nul);
    return data;
}
#else
std::optional<std::string> readString(int, const QString&, const char*)
{
    return std::nullopt;
}
#endif

std::optional<long> readNumber(std::optional<std::string> text)
{
    if (!text || text->empty())
        return std::nullopt;
    return settingNumber(*text);
}

} // namespace

long settingNumber(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

std::optional<long> readTtsNumber(const char* name)
{
#ifdef SPEECH_HAVE_REGISTRY
    return readNumber(readString(platform::Hive::CurrentUser, TtsKey, name));
#else
    return readNumber(readString(0, TtsKey, name));
#endif
}

std::optional<long> readCodePage()
{
#ifdef SPEECH_HAVE_REGISTRY
    return readNumber(readString(platform::Hive::CurrentUser, TovinKey, "DCodePg"));
#else
    return readNumber(readString(0, TovinKey, "DCodePg"));
#endif
}

void writeTtsParams(int rest, int freq, int echo)
{
#ifdef SPEECH_HAVE_REGISTRY
    platform::RegistryKey key;
    if (platform::RegistryKey::create(platform::Hive::CurrentUser, TtsKey, key) != platform::RegStatus::Ok)
        return;
    (void)key.setString(QStringLiteral("Nrest"), QString::number(rest));
    (void)key.setString(QStringLiteral("Nfreq"), QString::number(freq));
    (void)key.setString(QStringLiteral("Necho"), QString::number(echo));
#else
    (void)rest;
    (void)freq;
    (void)echo;
#endif
}

std::string readDirectory32()
{
#ifdef SPEECH_HAVE_REGISTRY
    if (auto dir = readString(platform::Hive::LocalMachine, TovinKey, "Directory32"); dir && !dir->empty())
        return *dir;
#endif
#ifdef SPEECH_HAVE_PROFILE
    return platform::winIniString("TOVIN", "Directory32");
#else
    return {};
#endif
}

} // namespace speech
