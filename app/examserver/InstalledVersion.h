#pragma once
// The installed version, read once from the registry at start-up and shown in the set-up
// dialog's caption and the about box, compared by the server version check and sent with
// every score upload. Process-wide: one per thread, and the program uses it from its
// user-interface thread only (the load test runs an exam visit per thread).

#include <cstdint>
#include <string>

struct InstalledVersion
{
    std::string BuildDay; // at most 11 bytes, Big5, as stored
    std::uint32_t CurVersion = 0;
    std::uint32_t CurRevision = 0;
};

InstalledVersion& installedVersion();
