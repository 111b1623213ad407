#include "shell/RegistryValuesSource.h"

#include "examserver/ScramblingClient.h"

bool RegistryValuesSource::openKey()
{
    return platform::RegistryKey::open(platform::Hive::CurrentUser, QString::fromLatin1(kKeyPath),
                                       platform::RegistryKey::Access::Read, m_key)
        == platform::RegStatus::Ok;
}

void RegistryValuesSource::closeKey()
{
    m_key.close();
}

std::optional<std::string> RegistryValuesSource::readText(const char* name, std::size_t bufferSize)
{
    std::string data;
    platform::RegType type = platform::RegType::String;
    if (m_key.queryBytes(QString::fromLatin1(name), bufferSize, data, &type) != platform::RegStatus::Ok
        || type != platform::RegType::String) {
        return std::nullopt;
    }
    // The buffer holds the terminator too.
    if (const auto end = data.find('\0'); end != std::string::npos) {
        data.resize(end);
    }
    return data;
}

std::optional<std::uint32_t> RegistryValuesSource::readNumber(const char* name)
{
    std::uint32_t number = 0;
    if (m_key.queryDword(QString::fromLatin1(name), number) != platform::RegStatus::Ok) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> RegistryValuesSource::decode(const std::string& scrambled)
{
    ScrambleResult decoded = ScramblingClient::Decode(scrambled);
    if (!decoded.ok) {
        return std::nullopt;
    }
    return std::move(decoded.text);
}
