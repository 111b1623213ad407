#include "examserver/InstalledVersion.h"

InstalledVersion& installedVersion()
{
    thread_local InstalledVersion version;
    return version;
}
