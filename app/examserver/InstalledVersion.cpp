#include "examserver/InstalledVersion.h"

InstalledVersion& installedVersion()
{
    static InstalledVersion version;
    return version;
}
