#pragma once
// The installed values as the program keeps them: the key Software\Morvane\Vellora of the
// current user's registry hive, and the scrambling component "Crypto.Encryption.1" for
// the stored connection text.

#include "platform/Registry.h"
#include "shell/StartupFlow.h"

class RegistryValuesSource : public InstalledValuesSource
{
public:
    static constexpr char kKeyPath[] = "Software\\Morvane\\Vellora";

    bool openKey() override;
    void closeKey() override;
    std::optional<std::string> readText(const char* name, std::size_t bufferSize) override;
    std::optional<std::uint32_t> readNumber(const char* name) override;
    std::optional<std::string> decode(const std::string& scrambled) override;

private:
    platform::RegistryKey m_key;
};
