#include "shell/InstalledVersion.h"

InstalledVersion& installedVersion()
{
    static InstalledVersion version;
    return version;
}

std::int32_t& runCount()
{
    static std::int32_t count = 0;
    return count;
}
