#pragma once
// RunCount: the runs finished since the last exam topic draw. 0 at start, one more per
// closed score report (the flow), 0 again when the set-up dialog draws a new exam topic.
// Process-wide: one per thread, and the program uses it from its user-interface thread only.

#include <cstdint>

std::int32_t& runCount();
