#pragma once
// The installed version, read once from the registry at start-up; and RunCount, the runs
// finished since the last topic draw. Process-wide.

#include <cstdint>
#include <string>

struct InstalledVersion
{
    std::string BuildDay; // at most 11 bytes, Big5, as stored
    std::uint32_t CurVersion = 0;
    std::uint32_t CurRevision = 0;
};

InstalledVersion& installedVersion();

// Finished runs: 0 at start, one more per closed score report, 0 again when the set-up
// dialog draws a new exam topic.
std::int32_t& runCount();
