#include "session/ProgramExit.h"

#include <cstdio>
#include <cstdlib>

namespace session {

namespace {
TerminateHook g_hook = nullptr;
}

void SetTerminateHook(TerminateHook hook)
{
    g_hook = hook;
}

void TerminateProgram()
{
    std::fflush(nullptr);
    if (g_hook)
        g_hook();
    // Process-wide destructors would tear down widgets and loaded modules mid-dialog.
    std::_Exit(EXIT_FAILURE);
}

} // namespace session
